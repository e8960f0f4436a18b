// Finding, checking and registering the plug-in modules at start-up: every "*.kvp" under "plugins" in
// the working directory (the program's folder) and its subfolders is loaded, its build record compared
// with the host's, its build time and author read, and its plug-ins (with the tool commands of its
// extensions) registered whole or not at all. A module that fails a check is reported, unloaded and
// left out. This runs once, inside the plug-in manager's constructor, before the main window exists.
#pragma once

#include <map>
#include <vector>

#include <wx/string.h>

#include "i_plugins_common.h"
#include "plugin_library.h"

namespace Korvel
{

// One loaded module.
struct ModuleEntry
{
    wxString mFileName;               // with its extension, without its folder
    wxString mBuildTime;              // module property 0; empty when not given
    wxString mAuthor;                 // module property 1; empty when not given
    std::vector<PluginInfo> mPlugins; // the accepted records, in the module's order
};

// The loaded modules; the registry owns the library objects (the plug-in manager deletes them).
using ModuleRegistry = std::map<CPluginLibrary*, ModuleEntry>;
// Tool commands under the type id of the extension record that brought them.
using CommandRegistry = std::multimap<wxString, ExtensionCommand>;

class CPluginLoader
{
public:
    // Keeps the three registries and fills the table of required interface versions.
    CPluginLoader(ModuleRegistry& modules, PluginRegistry& plugins, CommandRegistry& commands);

    // Finds, checks, loads and registers every module.
    void LoadPlugins();

    // Reads and registers the module's plug-in records; false when the module must be unloaded, and
    // then nothing of it is registered.
    bool QueryPlugins(ModuleEntry& entry, const wxString& path, CPluginLibrary* library);
    // Reads the module's tool commands for one extension record and keeps them under its type id until
    // QueryPlugins accepts the module; false when the module lacks the export.
    bool QueryExtensionCommands(CPluginLibrary* library, const wxString& extensionTypeId);

private:
    ModuleRegistry& mModules;
    PluginRegistry& mPlugins;
    CommandRegistry& mCommands;
    // Commands of the module being examined, under the type id of the record that brought them.
    std::vector<std::pair<wxString, ExtensionCommand>> mPendingCommands;
};

// The interface version required of a flavour; 0 for one the table lacks (logged).
uint16_t DesiredVersion(int flavor);

// Compares a module's build record with the host's in a fixed order and stops at the first difference,
// which it logs and names in reason. True when all compared values agree.
bool CheckModuleInfo(const ModuleInfo& module, wxString& reason);

// The host's own build record.
ModuleInfo HostModuleInfo();

// Calls the module's GetModuleInfo and CheckModuleInfo; a refusal is shown to the user. False when the
// module must be unloaded.
bool CheckBinaryCompatibility(CPluginLibrary* library, const wxString& path);

// Fills the entry's build time and author from GetModuleProperty, and logs them.
void LogProperties(CPluginLibrary* library, ModuleEntry& entry);

// The message boxes of the loader: caption "Calvanet Max", OK only, no parent (no main window exists).
void ShowLoaderMessage(const wxString& text);

} // namespace Korvel
