// The host's side for the reminders module's window tests: a plug-in manager that makes reminder
// documents, as the host's manager does through the module.
#pragma once

#include "i_init_structs.h"
#include "i_plugin_manager.h"
#include "reminder_document.h"
#include "reminder_extension.h"

namespace Korvel::Testing
{

// Stands in for the plug-in manager without loading a module: it makes reminder documents directly
// and answers every other factory or lookup with null, false or an empty string.
class CReminderManager : public IPluginManager
{
public:
    // This and the next three methods allocate a new structure on each call and keep no pointer to
    // it, so releasing it is up to the caller.
    DocumentInitStruct* CreateDocumentInitStruct() override { return new DocumentInitStruct; }
    RendererInitStruct* CreateRendererInitStruct() override { return new RendererInitStruct; }
    ImporterInitStruct* CreateImporterInitStruct() override { return new ImporterInitStruct; }
    ExporterInitStruct* CreateExporterInitStruct() override { return new ExporterInitStruct; }
    const PluginRegistry& GetPlugins() override { return mRegistry; }
    // No property is ever handed out and the output pointer is not written, which is why Delete
    // has nothing to release.
    bool GetPluginProperty(const wxString&, int, int, void**) override { return false; }
    void Delete(const wxString&, void*) override {}
    IRenderer* CreateRenderer(const wxString&, IRendererInitStruct*) override { return nullptr; }
    IDocument* CreateDocument(const wxString& typeId, IDocumentInitStruct* init) override
    {
        return typeId == kReminderDataType ? new CReminderDocument(init) : nullptr;
    }
    wxString GetDataTypeByFilename(const wxString&) override { return wxString(); }
    wxString GetDataTypeByClipboard() override { return wxString(); }
    IImporter* CreateImporter(const wxString&, IImporterInitStruct*) override { return nullptr; }
    IExporter* CreateExporter(const wxString&, IExporterInitStruct*) override { return nullptr; }

private:
    // Stays empty, as nothing here adds to it. GetPlugins returns a reference to it, so that
    // reference is valid only as long as the manager lives.
    PluginRegistry mRegistry;
};

} // namespace Korvel::Testing
