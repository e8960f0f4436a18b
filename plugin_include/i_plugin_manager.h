// The plug-in manager as plug-in objects see it (IApplication::GetPluginManager): objects of other
// plug-ins by type id, the data type for a file or the clipboard, plug-in properties, and init records
// that a module may fill and hand to another plug-in.
#pragma once

#include <map>

#include <wx/string.h>

#include "i_init_structs.h"
#include "i_plugin_object.h"
#include "i_plugin_windows.h"
#include "plugin_records.h"

namespace Korvel
{

// A loaded module as the host holds it; modules only pass the pointer around.
class CPluginLibrary;

// The announced plug-ins with the module of each, in type-id order; records with equal ids are all kept,
// in registration order.
using PluginRegistry = std::multimap<PluginInfo, CPluginLibrary*, PluginInfoOrder>;

// The host's factory of init records. Each returns a new record with every field zero, null or false;
// the caller fills it through the modifiable accessors and releases it with its Delete.
class IPluginManagerObjectFactory
{
public:
    virtual ~IPluginManagerObjectFactory() = default;
    virtual DocumentInitStruct* CreateDocumentInitStruct() = 0;
    virtual RendererInitStruct* CreateRendererInitStruct() = 0;
    virtual ImporterInitStruct* CreateImporterInitStruct() = 0;
    virtual ExporterInitStruct* CreateExporterInitStruct() = 0;
};

class IPluginManager : public IPluginManagerObjectFactory
{
public:
    // The registry itself, for iteration; callers must not change it.
    virtual const PluginRegistry& GetPlugins() = 0;
    // Hands out property `property` of the plug-in (see the property numbers): true with a value that
    // the caller releases with Delete (typeId, value); false, with nothing allocated, for an unknown
    // type id, a flavour that is not the plug-in's, or a property the plug-in does not give.
    virtual bool GetPluginProperty(const wxString& typeId, int flavor, int property, void** value) = 0;
    // Releases a property value through the module of that type id.
    virtual void Delete(const wxString& typeId, void* value) = 0;
    // Each asks every module in turn; null when none makes an object of that type.
    virtual IRenderer* CreateRenderer(const wxString& typeId, IRendererInitStruct* init) = 0;
    virtual IDocument* CreateDocument(const wxString& typeId, IDocumentInitStruct* init) = 0;
    // The data type that ranks the file highest (the first in type-id order on a tie); empty when none
    // ranks it above 0.
    virtual wxString GetDataTypeByFilename(const wxString& path) = 0;
    // The same for what the system clipboard holds now.
    virtual wxString GetDataTypeByClipboard() = 0;
    virtual IImporter* CreateImporter(const wxString& typeId, IImporterInitStruct* init) = 0;
    virtual IExporter* CreateExporter(const wxString& typeId, IExporterInitStruct* init) = 0;
};

} // namespace Korvel
