// The exports of reminders.kvp: the reminder data type and the extension object that raises its alerts.
// Values handed out are kept in a table so that the Delete export frees each with its own type.
#include <memory>

#include <wx/image.h>
#include <wx/intl.h>

#include "handed_out_values.h"
#include "logger.h"
#include "plugin_exports.h"
#include "reminder_document.h"
#include "reminder_extension.h"
#include "reminder_renderer.h"

using namespace Korvel;

namespace
{

// Shared by the two property exports, which enter what they allocate, and by Delete, which looks
// it up.
CHandedOutValues gHandedOut;

// The catalog joins the host's locale when the module is loaded; without a locale there is nothing to
// add to.
struct CModuleLoad
{
    // Runs as the global below is constructed, before the host can call an export, so the
    // translated names in QueryPlugins can use the catalog.
    CModuleLoad()
    {
        if (wxLocale* locale = wxGetLocale())
            locale->AddCatalog("reminders");
    }
} gModuleLoad;

std::string Arg(const char* label, const wxString& value)
{
    return std::string("; ") + label + "=" + value.ToStdString(wxConvUTF8);
}

} // namespace

KV_PLUGIN_EXPORT void GetModuleInfo(ModuleInfo* info)
{
    KV_ENTRY("Korvel::GetModuleInfo");
    if (info)
        FillModuleInfo(*info);
}

// On true the caller holds a new string and must give it back through Delete; on false *value is
// left untouched.
KV_PLUGIN_EXPORT bool GetModuleProperty(int property, wxString** value)
{
    KV_ENTRY("Korvel::GetModuleProperty");
    KV_LOG(LOG_ENTRY) << "; (int)prop=" << property;
    if (!value)
        return false;
    // The moment this source was compiled: rebuilding only other sources leaves it unchanged.
    if (property == MODULE_PROPERTY_BUILD_TIME)
        *value = static_cast<wxString*>(gHandedOut.HandOut(new wxString(__DATE__ " " __TIME__)));
    else if (property == MODULE_PROPERTY_AUTHOR)
        *value = static_cast<wxString*>(gHandedOut.HandOut(new wxString("Calvanet Max developers")));
    else
        return false;
    return true;
}

// A void pointer has lost its type, so it cannot simply be deleted here; the table knows how to
// free it. Null is ignored, and a pointer the table does not hold is only logged.
KV_PLUGIN_EXPORT void Delete(void* memory)
{
    KV_ENTRY("Korvel::Delete");
    if (memory && !gHandedOut.Release(memory))
        KV_LOG(LOG_UNEXPECTED) << "Delete: not a value of this module";
}

// Appends to the vector without clearing it. The ids must be the ones the factories below compare
// with, or the host would ask for objects they refuse to make.
KV_PLUGIN_EXPORT void QueryPlugins(std::vector<PluginInfo>* plugins)
{
    KV_ENTRY("Korvel::QueryPlugins");
    if (!plugins)
        return;
    PluginInfo type;
    type.mInterfaceVersion = DATATYPE_INTERFACE_VERSION;
    type.mTypeId = kReminderDataType;
    type.mDisplayName = _("Reminder");
    type.mFlavor = FLAVOR_DATATYPE;
    plugins->push_back(type);
    PluginInfo tool;
    tool.mInterfaceVersion = EXTENSION_INTERFACE_VERSION;
    tool.mTypeId = kReminderExtensionType;
    tool.mDisplayName = _("Reminders processor");
    tool.mFlavor = FLAVOR_EXTENSION;
    plugins->push_back(tool);
}

// Leaves the vector as it is: the extension works without any tool command.
KV_PLUGIN_EXPORT void QueryExtensionCommands(std::vector<ExtensionCommand>* commands)
{
    KV_ENTRY("Korvel::QueryExtensionCommands");
}

// The object is not entered in gHandedOut, so Delete cannot free it. The constructor copes with a
// null init.
KV_PLUGIN_EXPORT IDocument* CreateDocument(const wxString& typeId, IDocumentInitStruct* init)
{
    KV_ENTRY("Korvel::CreateDocument");
    KV_LOG(LOG_ENTRY) << Arg("dataType.c_str()", typeId);
    return typeId == kReminderDataType ? new CReminderDocument(init) : nullptr;
}

// Unlike a document, a renderer is not made without an init structure.
KV_PLUGIN_EXPORT IRenderer* CreateRenderer(const wxString& typeId, IRendererInitStruct* init)
{
    KV_ENTRY("Korvel::CreateRenderer");
    KV_LOG(LOG_ENTRY) << Arg("dataType.c_str()", typeId);
    return typeId == kReminderDataType && init ? new CReminderRenderer(init) : nullptr;
}

KV_PLUGIN_EXPORT IExtension* CreateExtensionObject(const wxString& typeId, IExtensionInitStruct* init)
{
    KV_ENTRY("Korvel::CreateExtensionObject");
    KV_LOG(LOG_ENTRY) << Arg("extType.c_str()", typeId);
    return typeId == kReminderExtensionType ? new CReminderExtension(init) : nullptr;
}

// The property fixes what *value points to: a wxImage for the icon, a bool for the view flag. Even
// the bool is allocated, so that the host can return both through Delete.
KV_PLUGIN_EXPORT bool GetDataTypeProperty(const wxString& typeId, int property, void** value)
{
    KV_ENTRY("Korvel::GetDataTypeProperty");
    KV_LOG(LOG_ENTRY) << Arg("datatype.c_str()", typeId) << ", (int)prop=" << property;
    if (!value || typeId != kReminderDataType)
        return false;
    if (property == DATATYPE_PROPERTY_ICON)
        *value = gHandedOut.HandOut(CReminderDocument::GetDatatypeIcon());
    else if (property == DATATYPE_PROPERTY_HAS_VIEW)
        *value = gHandedOut.HandOut(new bool(true));
    else
        return false;
    return true;
}
