/*
 * Takes each module file through loading, the build check, reading its properties and registering
 * its records. LoadPlugins holds the library in a unique_ptr until QueryPlugins succeeds, so a
 * refusal at any step closes the module again. QueryPlugins gathers records and commands in
 * temporary lists and touches the shared registries only after the last record has been examined.
 * The table of required versions is shared by the whole process and filled by the loader's
 * constructor, so DesiredVersion has no versions to give before a loader exists.
 */
#include "plugin_loader.h"

#include <algorithm>
#include <map>
#include <memory>

#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "logger.h"
#include "product_name.h"

namespace Korvel
{

namespace
{

// Required interface versions by flavour, for the whole process.
std::map<int, uint16_t>& VersionTable()
{
    // Built on first use, so it does not depend on the order in which static objects of different
    // files are initialised.
    static std::map<int, uint16_t> table;
    return table;
}

std::wstring W(const wxString& text)
{
    return text.ToStdWstring();
}

int Flag(bool value)
{
    return value ? 1 : 0;
}

// Every "*.kvp" below the folder, hidden ones included. Links to folders are not followed, so a link
// loop cannot make the search endless. Sorted, so that the order (which decides the first of two
// modules announcing one type id) does not depend on the file system.
wxArrayString FindModuleFiles(const wxString& folder)
{
    wxArrayString files;
    // A missing folder counts as having no modules, so start-up goes on without plug-ins.
    if (!wxDir::Exists(folder))
        return files;
    wxDir::GetAllFiles(folder, &files, "*.kvp", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
    files.Sort();
    return files;
}

} // namespace

void ShowLoaderMessage(const wxString& text)
{
    // The box is modal: loading stops here until the user closes it.
    wxMessageBox(text, kProductName, wxOK, nullptr);
}

CPluginLoader::CPluginLoader(ModuleRegistry& modules, PluginRegistry& plugins, CommandRegistry& commands)
    : mModules(modules), mPlugins(plugins), mCommands(commands)
{
    KV_ENTRY("Korvel::CPluginLoader::CPluginLoader");
    auto& table = VersionTable();
    // emplace keeps an entry that is already there, so constructing another loader leaves the
    // table as it is.
    table.emplace(FLAVOR_DATATYPE, DATATYPE_INTERFACE_VERSION);
    table.emplace(FLAVOR_IMPORTER, IMPORTER_INTERFACE_VERSION);
    table.emplace(FLAVOR_EXPORTER, EXPORTER_INTERFACE_VERSION);
    table.emplace(FLAVOR_EXTENSION, EXTENSION_INTERFACE_VERSION);
}

void CPluginLoader::LoadPlugins()
{
    KV_ENTRY("Korvel::CPluginLoader::LoadPlugins");
    const wxString folder = wxGetCwd() + "/plugins";
    const wxArrayString files = FindModuleFiles(folder);
    for (const wxString& path : files)
    {
        // Owns the library for this turn of the loop; each continue below destroys it and thereby
        // unloads the module.
        auto library = std::make_unique<CPluginLibrary>();
        if (!library->Load(path))
        {
            KV_LOG(LOG_WARNING) << "Could not load plugin library " << W(path);
            KV_LOG(LOG_DETAIL) << library->Error();
            continue;
        }
        KV_LOG(LOG_DETAIL) << "Loaded plugin module " << W(path);
        ModuleEntry entry;
        // Must come before the calls below, which exchange wxString and std::vector objects with
        // the module. Those have the same layout on both sides only when compiler, standard
        // library, build mode and wxWidgets agree.
        if (!CheckBinaryCompatibility(library.get(), path))
            continue;
        // Has to run before QueryPlugins, which copies the entry into the module registry;
        // anything filled in later would not reach that copy.
        LogProperties(library.get(), entry);
        if (QueryPlugins(entry, path, library.get()))
            library.release(); // the module registry owns it now
    }
}

// Works in two passes: the first examines every announced record and can still give up, the second
// registers the accepted ones. On success the module registry holds the raw library pointer, so
// the caller must let go of its ownership.
bool CPluginLoader::QueryPlugins(ModuleEntry& entry, const wxString& path, CPluginLibrary* library)
{
    KV_ENTRY("Korvel::CPluginLoader::QueryPlugins");
    const auto query = library->Resolve<PfnQueryPlugins>(Exports::QueryPlugins);
    if (!query)
    {
        KV_LOG(LOG_WARNING) << "Could not get symbol QueryPlugins\n";
        ShowLoaderMessage(_("This file is not a valid Calvanet plugin module: \n\n") + path + "\n\n" +
                          "QueryPlugins not found.");
        return false;
    }
    KV_LOG(LOG_DETAIL) << "Got pfnQueryFunction. Reading supported types.\n";
    KV_LOG(LOG_DETAIL) << "Calling QueryPlugins...\n";
    std::vector<PluginInfo> announced;
    // The module fills the host's own vector through the pointer.
    query(&announced);
    KV_LOG(LOG_DETAIL) << "Returned from QueryPlugins\n";
    if (announced.empty())
    {
        KV_LOG(LOG_WARNING) << "This module reported zero plugins.\n";
        return false;
    }

    // Commands are gathered per module, so none from an earlier call may remain.
    mPendingCommands.clear();
    std::vector<PluginInfo> accepted;
    for (const PluginInfo& info : announced)
    {
        KV_LOG(LOG_DETAIL) << "Loading plugin:  " << W(info.mTypeId) << " | " << W(info.mDisplayName) << " | "
                           << static_cast<unsigned>(info.mInterfaceVersion) << " | "
                           << static_cast<int>(info.mFlavor) << "\n";
        const int flavor = static_cast<int>(info.mFlavor);
        const bool knownFlavor = flavor >= FLAVOR_DATATYPE && flavor <= FLAVOR_EXTENSION;
        // A flavour outside the known range is not looked up and gets 0, which then appears in the
        // message: a record of version 3 would read "0 =/= 3".
        const uint16_t required = knownFlavor ? DesiredVersion(flavor) : 0;
        if (!knownFlavor || info.mInterfaceVersion != required)
        {
            KV_LOG(LOG_WARNING) << "This plugin has an incompatible interface\n";
            ShowLoaderMessage(_("This plugin is incompatible with the current version of Calvanet") +
                              ": \n\n" + info.mDisplayName + "\n" + info.mTypeId + "\n" + path + "\n\n" +
                              wxString::Format("%u", static_cast<unsigned>(required)) + " =/= " +
                              wxString::Format("%u", static_cast<unsigned>(info.mInterfaceVersion)) + ".");
            // One incompatible record refuses the whole module, including records that already
            // passed. Nothing has reached the registries yet, so dropping the pending commands is
            // all the undoing needed.
            mPendingCommands.clear();
            return false;
        }
        // An extension without the command export loses only its own record, and the loop goes on
        // with the others. QueryExtensionCommands fails before it adds anything, so no pending
        // commands have to be taken back.
        if (info.mFlavor == FLAVOR_EXTENSION && !QueryExtensionCommands(library, info.mTypeId))
        {
            KV_LOG(LOG_DETAIL) << "Plugin not ok; won't register\n";
            continue;
        }
        accepted.push_back(info);
    }

    for (const PluginInfo& info : accepted)
    {
        // All records of a module share one library pointer; it does not own the library, which
        // belongs to the module registry alone.
        mPlugins.emplace(info, library);
        entry.mPlugins.push_back(info);
    }
    // The multimap keeps commands with the same type id in the order of insertion, so an
    // extension's commands stay in the module's order.
    for (auto& [typeId, command] : mPendingCommands)
        mCommands.emplace(typeId, std::move(command));
    mPendingCommands.clear();
    entry.mFileName = wxFileName(path).GetFullName();
    mModules[library] = entry;
    return true;
}

// The export is not told the type id; the commands it returns are filed under the id of the record
// being examined.
bool CPluginLoader::QueryExtensionCommands(CPluginLibrary* library, const wxString& extensionTypeId)
{
    KV_ENTRY("Korvel::CPluginLoader::QueryExtensionCommands");
    const auto query = library->Resolve<PfnQueryExtensionCommands>(Exports::QueryExtensionCommands);
    if (!query)
    {
        KV_LOG(LOG_WARNING) << "Could not get symbol QueryExtensionCommands\n";
        return false;
    }
    KV_LOG(LOG_DETAIL) << "Got pfnQueryFunction. Reading commands.\n";
    std::vector<ExtensionCommand> commands;
    query(&commands);
    KV_LOG(LOG_DETAIL) << "pfnQueryFunction ok.\n";
    // An empty list is only logged: an extension without commands is still accepted.
    if (commands.empty())
        KV_LOG(LOG_DETAIL) << "Plugin exports no commands\n";
    for (ExtensionCommand& command : commands)
    {
        KV_LOG(LOG_DETAIL) << "Registering tool command for type \"" << W(extensionTypeId) << "\":\n";
        KV_LOG(LOG_DETAIL) << static_cast<unsigned>(command.mCommandId) << " | " << W(command.mTitle) << " | "
                           << static_cast<int>(command.mKind) << "\n";
        // The command is moved from here, so the logging of its title has to come first.
        mPendingCommands.emplace_back(extensionTypeId, std::move(command));
    }
    return true;
}

uint16_t DesiredVersion(int flavor)
{
    KV_ENTRY("Korvel::DesiredVersion");
    const auto& table = VersionTable();
    // find leaves the table unchanged for an unknown flavour, where operator[] would add an entry
    // of 0.
    const auto it = table.find(flavor);
    if (it == table.end())
    {
        KV_LOG(LOG_WARNING) << "VerfionMatches: incorrect plugin flavor " << flavor;
        return 0;
    }
    return it->second;
}

ModuleInfo HostModuleInfo()
{
    ModuleInfo info;
    FillModuleInfo(info);
    return info;
}

// The log gets both values of the first mismatch, while reason gets only a short text for the
// message box. reason is left untouched when everything agrees.
bool CheckModuleInfo(const ModuleInfo& module, wxString& reason)
{
    KV_ENTRY("Korvel::CheckModuleInfo");
    const ModuleInfo host = HostModuleInfo();
    if (module.mCompilerVersion != host.mCompilerVersion)
    {
        KV_LOG(LOG_ENTRY) << "Compiler version mismatch! Them: " << module.mCompilerVersion
                          << ", us:" << host.mCompilerVersion << "\n";
        reason = "Compiler version mismatch.";
        return false;
    }
    // The one comparison that is not plain equality: StdLibVersionAccepted decides which pairs of
    // versions go together.
    if (!StdLibVersionAccepted(module.mStdLibVersion, host.mStdLibVersion))
    {
        KV_LOG(LOG_ENTRY) << "C++ standard library version mismatch! Them: " << module.mStdLibVersion
                          << ", us: " << host.mStdLibVersion << "\n";
        reason = "C++ standard library version mismatch.";
        return false;
    }
    if (module.mDebugBuild != host.mDebugBuild)
    {
        KV_LOG(LOG_ENTRY) << "Build mode (debug/release) mismatch! Them: " << Flag(module.mDebugBuild)
                          << ", us: " << Flag(host.mDebugBuild) << "\n";
        reason = "Build mode mismatch.";
        return false;
    }
    if (module.mSharedRuntime != host.mSharedRuntime)
    {
        KV_LOG(LOG_ENTRY) << "CRT mode mismatch! Them: " << Flag(module.mSharedRuntime)
                          << ", us: " << Flag(host.mSharedRuntime) << "\n";
        reason = "CRT mode mismatch.";
        return false;
    }
    // Only the major and minor numbers count: 3.2 against 3.1 is refused, while a difference in
    // the release number after them is not looked at.
    if (module.mWxMajorVersion != host.mWxMajorVersion || module.mWxMinorVersion != host.mWxMinorVersion)
    {
        KV_LOG(LOG_ENTRY) << "wxWidgets version mismatch! Them: "
                          << static_cast<unsigned>(module.mWxMajorVersion) << "."
                          << static_cast<unsigned>(module.mWxMinorVersion)
                          << ", us: " << static_cast<unsigned>(host.mWxMajorVersion) << "."
                          << static_cast<unsigned>(host.mWxMinorVersion) << "\n";
        reason = "wxWidgets version mismatch.";
        return false;
    }
    if (module.mWxUsesStl != host.mWxUsesStl)
    {
        KV_LOG(LOG_ENTRY) << "wxWidgets STL usage mismatch! Them: " << Flag(module.mWxUsesStl)
                          << ", us: " << Flag(host.mWxUsesStl) << "\n";
        reason = "wxWidgets STL usage mismatch.";
        return false;
    }
    return true;
}

bool CheckBinaryCompatibility(CPluginLibrary* library, const wxString& path)
{
    KV_ENTRY("Korvel::CheckBinaryCompatibility");
    // Starts with the host's own values, so a field the module does not write compares as equal.
    ModuleInfo info = HostModuleInfo();
    const auto getInfo = library->Resolve<PfnGetModuleInfo>(Exports::GetModuleInfo);
    if (!getInfo)
    {
        ShowLoaderMessage(_("This file is not a valid Calvanet plugin module") + ":\n\n" + path +
                          "\n\nGetModuleInfo() not found.");
        KV_LOG(LOG_WARNING) << "Module doesn't have GetModuleInfo(). Skipping.\n";
        return false;
    }
    KV_LOG(LOG_DETAIL) << "Calling GetModuleInfo...\n";
    getInfo(&info);
    KV_LOG(LOG_DETAIL) << "Returned from GetModuleInfo\n";
    wxString reason;
    if (CheckModuleInfo(info, reason))
        return true;
    KV_LOG(LOG_WARNING) << "Module failed CheckModuleInfo. Skipping.\n";
    ShowLoaderMessage(_("This plugin module is incompatible with the current version of Calvanet: \n\n") +
                      path + "\n\n" + _("Compatibility check failed") + ": " + reason);
    return false;
}

// Nothing here refuses a module: a missing export or an unsupported property leaves the field
// empty, and loading goes on.
void LogProperties(CPluginLibrary* library, ModuleEntry& entry)
{
    KV_ENTRY("Korvel::LogProperties");
    const auto getProperty = library->Resolve<PfnGetModuleProperty>(Exports::GetModuleProperty);
    if (!getProperty)
    {
        KV_LOG(LOG_WARNING) << "GetModuleProperty(): function not found\n";
        return;
    }
    // The module allocates the texts, so they go back through its own Delete and not through the
    // host's delete.
    const auto release = library->Resolve<PfnDelete>(Exports::Delete);
    if (!release)
        KV_LOG(LOG_WARNING) << "Delete() not found\n";

    struct PropertySlot
    {
        int property;
        const char* label;
        wxString* target;
    };
    // Ties each property to its log label and its field in the entry; the loop below treats every
    // row alike.
    const PropertySlot slots[] = {{MODULE_PROPERTY_BUILD_TIME, "Module build time: ", &entry.mBuildTime},
                                  {MODULE_PROPERTY_AUTHOR, "Module author: ", &entry.mAuthor}};
    for (const PropertySlot& slot : slots)
    {
        KV_LOG(LOG_DETAIL) << "Calling GetModuleProperty...\n";
        // Reset for each property, so that the pointer released in the turn before cannot be taken
        // for a new text.
        wxString* text = nullptr;
        const bool given = getProperty(slot.property, &text);
        KV_LOG(LOG_DETAIL) << "Returned from GetModuleProperty\n";
        // A module may report success and still hand over no text, so both are checked before the
        // pointer is used.
        if (!given || !text)
        {
            KV_LOG(LOG_WARNING) << slot.label << "unsupported property\n";
            continue;
        }
        KV_LOG(LOG_DETAIL) << slot.label << W(*text) << "\n";
        *slot.target = *text;
        // Must follow the copy into the entry, because the text may not be read once the module
        // has released it.
        if (release)
        {
            KV_LOG(LOG_DETAIL) << "Calling Delete()...\n";
            release(text);
            KV_LOG(LOG_DETAIL) << "Returned from Delete()\n";
        }
    }
}

} // namespace Korvel
