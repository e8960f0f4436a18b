// The functions a plug-in module exports, under their undecorated (extern "C") names, and the property
// numbers of the property exports. The host resolves each export by name when it needs it; only
// GetModuleInfo and QueryPlugins are required, and QueryExtensionCommands of a module that announces an
// extension. A module defines the exports it has with KV_PLUGIN_EXPORT and includes this header, so that
// a definition that strays from the declared signature does not compile.
//
// Modules are built with hidden visibility and export nothing else: a class that the host and a module
// both define must bind to its own binary's copy in each.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "i_init_structs.h"
#include "i_plugin_object.h"
#include "i_plugin_windows.h"
#include "plugin_records.h"

#define KV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace Korvel
{

// Properties of GetModuleProperty, each a new wxString.
enum ModuleProperty
{
    MODULE_PROPERTY_BUILD_TIME = 0,
    MODULE_PROPERTY_AUTHOR = 1,
};

// Properties of GetDataTypeProperty.
enum DataTypeProperty
{
    // bool: a new item whose title is entered as "-" gets a default title from its document.
    DATATYPE_PROPERTY_DEFAULT_TITLE = 0,
    // wxImage: the icon of the data type.
    DATATYPE_PROPERTY_ICON = 1,
    // bool: items may hold internal links, so their documents take part in RemapCrossLinks.
    DATATYPE_PROPERTY_HAS_CROSS_LINKS = 2,
    // bool: the module can show and fill an item of the type, so a new one is worth offering. A module
    // that does not answer leaves the type offered.
    DATATYPE_PROPERTY_HAS_VIEW = 3,
};

// Property 0 of GetImporterProperty and of GetExporterProperty: wxImage, the 24-pixel icon.
constexpr int IMPORTER_PROPERTY_ICON = 0;
constexpr int EXPORTER_PROPERTY_ICON = 0;

// Named properties of plug-in objects that cross the boundary (IPluginObject::GetProperty/SetProperty).
#define KV_PROPERTY_SOURCE_ITEM_ID L"SourceItemId"                      // reference document: uint32_t
#define KV_PROPERTY_TEXT L"Text"                                        // plain-text document: wxString*
#define KV_PROPERTY_RTF L"RTF"                                          // rich-text document: const char*
#define KV_PROPERTY_RENAME_FILES_AFTER_IMPORT L"RenameFilesAfterImport" // files importer: bool*

// Export names, as the host resolves them.
namespace Exports
{
constexpr const char* GetModuleInfo = "GetModuleInfo";
constexpr const char* GetModuleProperty = "GetModuleProperty";
constexpr const char* Delete = "Delete";
constexpr const char* QueryPlugins = "QueryPlugins";
constexpr const char* QueryExtensionCommands = "QueryExtensionCommands";
constexpr const char* QueryConfigPages = "QueryConfigPages";
constexpr const char* CreateDocument = "CreateDocument";
constexpr const char* CreateRenderer = "CreateRenderer";
constexpr const char* CreateImporter = "CreateImporter";
constexpr const char* CreateExporter = "CreateExporter";
constexpr const char* CreateExtensionObject = "CreateExtensionObject";
constexpr const char* SupportsFilename = "SupportsFilename";
constexpr const char* SupportsClipboardFormat = "SupportsClipboardFormat";
constexpr const char* GetDataTypeProperty = "GetDataTypeProperty";
constexpr const char* GetImporterProperty = "GetImporterProperty";
constexpr const char* GetExporterProperty = "GetExporterProperty";
} // namespace Exports

// The exports' types, as the host calls them.
using PfnGetModuleInfo = void (*)(ModuleInfo* info);
// True when a new text was handed out; the host releases it with the Delete export.
using PfnGetModuleProperty = bool (*)(int property, wxString** value);
// Releases a text or a property value that the module handed out.
using PfnDelete = void (*)(void* memory);
using PfnQueryPlugins = void (*)(std::vector<PluginInfo>* plugins);
using PfnQueryExtensionCommands = void (*)(std::vector<ExtensionCommand>* commands);
using PfnQueryConfigPages = void (*)(IConfigPageInitStruct* init, std::vector<IConfigPage*>* pages);
// Factories: a new object for a type id the module announced, null for every other id.
using PfnCreateDocument = IDocument* (*)(const wxString& typeId, IDocumentInitStruct* init);
using PfnCreateRenderer = IRenderer* (*)(const wxString& typeId, IRendererInitStruct* init);
using PfnCreateImporter = IImporter* (*)(const wxString& typeId, IImporterInitStruct* init);
using PfnCreateExporter = IExporter* (*)(const wxString& typeId, IExporterInitStruct* init);
using PfnCreateExtensionObject = IExtension* (*)(const wxString& typeId, IExtensionInitStruct* init);
// Ranks from 1 to 255; 0 means not this type.
using PfnSupportsFilename = uint8_t (*)(const wxString& typeId, const wxString& path);
using PfnSupportsClipboardFormat = uint8_t (*)(const wxString& typeId);
// True when a new value was handed out, released by the Delete export.
using PfnGetPluginProperty = bool (*)(const wxString& typeId, int property, void** value);

} // namespace Korvel

// Declarations of the exports, seen only by module code (korvel_add_plugin_module defines the macro);
// a module defines the ones it has.
#ifdef KORVEL_PLUGIN_MODULE
KV_PLUGIN_EXPORT void GetModuleInfo(Korvel::ModuleInfo* info);
KV_PLUGIN_EXPORT bool GetModuleProperty(int property, wxString** value);
KV_PLUGIN_EXPORT void Delete(void* memory);
KV_PLUGIN_EXPORT void QueryPlugins(std::vector<Korvel::PluginInfo>* plugins);
KV_PLUGIN_EXPORT void QueryExtensionCommands(std::vector<Korvel::ExtensionCommand>* commands);
KV_PLUGIN_EXPORT void QueryConfigPages(Korvel::IConfigPageInitStruct* init,
                                       std::vector<Korvel::IConfigPage*>* pages);
KV_PLUGIN_EXPORT Korvel::IDocument* CreateDocument(const wxString& typeId, Korvel::IDocumentInitStruct* init);
KV_PLUGIN_EXPORT Korvel::IRenderer* CreateRenderer(const wxString& typeId, Korvel::IRendererInitStruct* init);
KV_PLUGIN_EXPORT Korvel::IImporter* CreateImporter(const wxString& typeId, Korvel::IImporterInitStruct* init);
KV_PLUGIN_EXPORT Korvel::IExporter* CreateExporter(const wxString& typeId, Korvel::IExporterInitStruct* init);
KV_PLUGIN_EXPORT Korvel::IExtension* CreateExtensionObject(const wxString& typeId,
                                                           Korvel::IExtensionInitStruct* init);
KV_PLUGIN_EXPORT uint8_t SupportsFilename(const wxString& typeId, const wxString& path);
KV_PLUGIN_EXPORT uint8_t SupportsClipboardFormat(const wxString& typeId);
KV_PLUGIN_EXPORT bool GetDataTypeProperty(const wxString& typeId, int property, void** value);
KV_PLUGIN_EXPORT bool GetImporterProperty(const wxString& typeId, int property, void** value);
KV_PLUGIN_EXPORT bool GetExporterProperty(const wxString& typeId, int property, void** value);
#endif
