// A loaded plug-in module: a shared library opened with its imports bound at once and its symbols kept
// out of the process's global scope, so that no later library binds to them. Deleting the object
// unloads the module.
#pragma once

#include <string>
#include <unordered_map>

#include <wx/string.h>

#include "crash_filter.h"

namespace Korvel
{

class CPluginLibrary
{
public:
    CPluginLibrary() = default;
    ~CPluginLibrary();
    CPluginLibrary(const CPluginLibrary&) = delete;
    CPluginLibrary& operator=(const CPluginLibrary&) = delete;

    // Loads the file (RTLD_NOW | RTLD_LOCAL). False when it is no loadable library or an import is
    // missing; Error then says why. A module may install signal handlers of its own while it loads, so
    // the program's crash filter is installed again after every attempt (see SetCrashHook).
    bool Load(const wxString& path);
    bool IsLoaded() const { return mHandle != nullptr; }
    // The dynamic loader's reason for the last failed Load.
    const std::string& Error() const { return mError; }

    // The address of an exported symbol; null when the module does not export it. Each name is looked up
    // once per load: the host asks for the same exports for every file it types or imports, and a loaded
    // module's exports do not change until it is loaded again.
    void* Symbol(const char* name) const;
    template <class Function> Function Resolve(const char* name) const
    {
        return reinterpret_cast<Function>(Symbol(name));
    }

    // The hook of the program's crash filter, installed again after each module load; null (the start)
    // installs nothing.
    static void SetCrashHook(Shell::CrashHook hook);
    static Shell::CrashHook GetCrashHook();

private:
    void* LookUp(const char* name) const;

    void* mHandle = nullptr;
    std::string mError;
    // The answers of Symbol since the last Load, missing exports (null) among them.
    mutable std::unordered_map<std::string, void*> mSymbols;
};

} // namespace Korvel
