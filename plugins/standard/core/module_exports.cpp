// The exports of korvel.kvp, the standard module: each forwards to standard_plugins.cpp. Values handed
// out are kept in a table so that the Delete export frees each with its own type, and refuses what the
// module did not hand out.
#include <wx/image.h>
#include <wx/intl.h>

#include "handed_out_values.h"
#include "i_plugins_common.h"
#include "logger.h"
#include "standard_plugins.h"

using namespace Korvel;

namespace
{

CHandedOutValues gHandedOut;

// The module's catalog joins the host's locale when the module is loaded; the host makes its locale
// before it loads modules, and without one there is nothing to add to.
struct CModuleLoad
{
    CModuleLoad()
    {
        if (wxLocale* locale = wxGetLocale())
            locale->AddCatalog("korvel_plugins");
    }
} gModuleLoad;

} // namespace

KV_PLUGIN_EXPORT void GetModuleInfo(ModuleInfo* info)
{
    KV_ENTRY("Korvel::GetModuleInfo");
    if (info)
        FillModuleInfo(*info);
}

KV_PLUGIN_EXPORT bool GetModuleProperty(int property, wxString** value)
{
    KV_ENTRY("Korvel::GetModuleProperty");
    if (property != MODULE_PROPERTY_BUILD_TIME || !value)
        return false;
    *value = static_cast<wxString*>(gHandedOut.HandOut(new wxString(ModuleBuildTime())));
    return true;
}

KV_PLUGIN_EXPORT void Delete(void* memory)
{
    KV_ENTRY("Korvel::Delete");
    if (memory && !gHandedOut.Release(memory))
        KV_LOG(LOG_UNEXPECTED) << "Delete: not a value of this module";
}

KV_PLUGIN_EXPORT void QueryPlugins(std::vector<PluginInfo>* plugins)
{
    StandardQueryPlugins(plugins);
}

KV_PLUGIN_EXPORT void QueryConfigPages(IConfigPageInitStruct* init, std::vector<IConfigPage*>* pages)
{
    StandardQueryConfigPages(init, pages);
}

KV_PLUGIN_EXPORT IDocument* CreateDocument(const wxString& typeId, IDocumentInitStruct* init)
{
    return StandardCreateDocument(typeId, init);
}

KV_PLUGIN_EXPORT IRenderer* CreateRenderer(const wxString& typeId, IRendererInitStruct* init)
{
    return StandardCreateRenderer(typeId, init);
}

KV_PLUGIN_EXPORT IImporter* CreateImporter(const wxString& typeId, IImporterInitStruct* init)
{
    return StandardCreateImporter(typeId, init);
}

KV_PLUGIN_EXPORT IExporter* CreateExporter(const wxString& typeId, IExporterInitStruct* init)
{
    return StandardCreateExporter(typeId, init);
}

KV_PLUGIN_EXPORT uint8_t SupportsFilename(const wxString& typeId, const wxString& path)
{
    return StandardSupportsFilename(typeId, path);
}

KV_PLUGIN_EXPORT uint8_t SupportsClipboardFormat(const wxString& typeId)
{
    return StandardSupportsClipboardFormat(typeId);
}

KV_PLUGIN_EXPORT bool GetDataTypeProperty(const wxString& typeId, int property, void** value)
{
    bool flag = false;
    wxImage* image = nullptr;
    if (!value || !StandardDataTypeProperty(typeId, property, flag, image))
        return false;
    *value = image ? gHandedOut.HandOut(image) : gHandedOut.HandOut(new bool(flag));
    return true;
}

KV_PLUGIN_EXPORT bool GetImporterProperty(const wxString& typeId, int property, void** value)
{
    wxImage* image = value ? StandardImporterIcon(typeId, property) : nullptr;
    if (!image)
        return false;
    *value = gHandedOut.HandOut(image);
    return true;
}

KV_PLUGIN_EXPORT bool GetExporterProperty(const wxString& typeId, int property, void** value)
{
    wxImage* image = value ? StandardExporterIcon(typeId, property) : nullptr;
    if (!image)
        return false;
    *value = gHandedOut.HandOut(image);
    return true;
}
