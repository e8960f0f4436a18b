/*
 * Wraps one dlopen handle: Load opens it, Symbol answers from a cache that LookUp fills, and the
 * destructor closes it. The crash hook is a single atomic value for the whole process, read after
 * every attempt to open a module.
 */
#include "plugin_library.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>

namespace Korvel
{

namespace
{

std::atomic<Shell::CrashHook> gCrashHook{nullptr};

} // namespace

CPluginLibrary::~CPluginLibrary()
{
    if (mHandle)
        dlclose(mHandle);
}

bool CPluginLibrary::Load(const wxString& path)
{
    if (mHandle)
    {
        dlclose(mHandle);
        mHandle = nullptr;
    }
    // The cached addresses point into the module just closed, so they must go with it.
    mSymbols.clear();
    mError.clear();
    // Clears an error left by an earlier call.
    dlerror();
    mHandle = dlopen(path.utf8_str().data(), RTLD_NOW | RTLD_LOCAL);
    if (!mHandle)
    {
        const char* reason = dlerror();
        mError = reason ? reason : "unknown reason";
    }
    if (const Shell::CrashHook hook = gCrashHook.load())
        Shell::InstallCrashFilter(hook);
    return mHandle != nullptr;
}

void* CPluginLibrary::Symbol(const char* name) const
{
    if (!mHandle || !name)
        return nullptr;
    const auto [it, added] = mSymbols.try_emplace(name, nullptr);
    if (added)
        it->second = LookUp(name);
    return it->second;
}

void* CPluginLibrary::LookUp(const char* name) const
{
    void* symbol = dlsym(mHandle, name);
    if (!symbol)
        return nullptr;
    // dlsym also searches the libraries the module depends on; only the module's own export counts.
    link_map* map = nullptr;
    Dl_info info{};
    if (dlinfo(mHandle, RTLD_DI_LINKMAP, &map) != 0 || !map || !dladdr(symbol, &info))
        return nullptr;
    // A symbol found in a dependency has that library's base address and counts as missing.
    return info.dli_fbase == reinterpret_cast<void*>(map->l_addr) ? symbol : nullptr;
}

void CPluginLibrary::SetCrashHook(Shell::CrashHook hook)
{
    gCrashHook.store(hook);
}

Shell::CrashHook CPluginLibrary::GetCrashHook()
{
    return gCrashHook.load();
}

} // namespace Korvel
