// The host's registry of loaded modules, announced plug-ins and tool commands, and the one way in which
// host and plug-in code obtain plug-in objects: by type id, by asking the modules' factory exports in
// turn. It also finds the data type for a file or the clipboard by rank, fetches and frees plug-in
// properties and collects the modules' option pages.
//
// Lifecycle: the first Instance call (during start-up, before the main window exists) creates the
// manager, whose constructor loads every module; the registries do not change afterwards. The
// application's exit handler deletes it (DeleteInstance), which unloads every module: by then every
// plug-in object must have been released. GUI thread only.
#pragma once

#include <vector>

#include <wx/string.h>

#include "i_plugins_common.h"
#include "plugin_loader.h"

namespace Korvel
{

class CPluginManager : public IPluginManager
{
public:
    // The single manager; the first call creates it, which loads all modules.
    static CPluginManager* Instance();
    // Deletes the manager (unloading every module) and clears the instance; the next Instance call would
    // load the modules again. Nothing happens when none exists.
    static void DeleteInstance();
    // The manager when one exists, else null; never creates one.
    static CPluginManager* Existing();

    ~CPluginManager() override;
    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;

    // A copy of the entries whose record has the flavour, in type-id order.
    PluginRegistry GetPluginsByFlavor(int flavor);
    IExtension* CreateExtension(const wxString& typeId, IExtensionInitStruct* init);
    // Appends the option pages of every module.
    void QueryConfigPages(IConfigPageInitStruct* init, std::vector<IConfigPage*>* pages);
    // Unloads every module and empties the module and plug-in registries.
    void Unload();

    const ModuleRegistry& GetModules() const { return mModules; }
    const CommandRegistry& GetCommands() const { return mCommands; }

    // IPluginManagerObjectFactory
    DocumentInitStruct* CreateDocumentInitStruct() override;
    RendererInitStruct* CreateRendererInitStruct() override;
    ImporterInitStruct* CreateImporterInitStruct() override;
    ExporterInitStruct* CreateExporterInitStruct() override;

    // IPluginManager
    const PluginRegistry& GetPlugins() override;
    bool GetPluginProperty(const wxString& typeId, int flavor, int property, void** value) override;
    void Delete(const wxString& typeId, void* value) override;
    IRenderer* CreateRenderer(const wxString& typeId, IRendererInitStruct* init) override;
    IDocument* CreateDocument(const wxString& typeId, IDocumentInitStruct* init) override;
    wxString GetDataTypeByFilename(const wxString& path) override;
    wxString GetDataTypeByClipboard() override;
    IImporter* CreateImporter(const wxString& typeId, IImporterInitStruct* init) override;
    IExporter* CreateExporter(const wxString& typeId, IExporterInitStruct* init) override;

private:
    // Runs the module loader over the empty registries.
    CPluginManager();

    ModuleRegistry mModules;
    PluginRegistry mPlugins;
    CommandRegistry mCommands;

    static CPluginManager* sInstance;
};

// A property of one plug-in through the module's GetDataTypeProperty, GetImporterProperty or
// GetExporterProperty export (named by exportName).
bool GetPluginProperty2(const char* exportName, CPluginLibrary* library, const wxString& typeId, int property,
                        void** value);

// Asks every module's factory export named functionName in turn; the first object returned wins, null
// when none. Made for the pairs (IDocument, IDocumentInitStruct), (IRenderer, IRendererInitStruct),
// (IImporter, IImporterInitStruct), (IExporter, IExporterInitStruct), (IExtension, IExtensionInitStruct).
template <class Object, class Init>
Object* CreateObject(const char* functionName, const wxString& objUuid, Init* init,
                     const ModuleRegistry& modules);

} // namespace Korvel
