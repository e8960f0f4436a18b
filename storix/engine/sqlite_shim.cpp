// Hidden forwarders for the engine's functions (see sqlite_engine.h). The library is opened with
// RTLD_LOCAL so its symbols never enter the process's global scope, and with RTLD_DEEPBIND so that its
// own internal calls bind to itself even when the plain engine was loaded globally before it.
#include "sqlite_engine.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace Korvel
{
namespace
{
#define KV_NOTHING
struct EngineApi
{
    void* handle = nullptr;
#define KV_SQLITE_FN(ret, name, params, args, fail) ret(*name) params = nullptr;
#include "sqlite_functions.inc"
#undef KV_SQLITE_FN
};

int OpenFlags()
{
    int flags = RTLD_NOW | RTLD_LOCAL;
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's run-time refuses RTLD_DEEPBIND; sanitized builds never load the plain engine.
    flags |= RTLD_DEEPBIND;
#endif
    return flags;
}

EngineApi LoadEngine()
{
    EngineApi api;
    for (const char* name : {"libsqlcipher.so.0", "libsqlcipher.so"})
    {
        api.handle = dlopen(name, OpenFlags());
        if (api.handle)
            break;
    }
    if (!api.handle)
    {
        std::fprintf(stderr, "storix: the database engine libsqlcipher.so.0 could not be loaded: %s\n", dlerror());
        return api;
    }
#define KV_SQLITE_FN(ret, name, params, args, fail)                                                           \
    api.name = reinterpret_cast<ret(*) params>(dlsym(api.handle, #name));
#include "sqlite_functions.inc"
#undef KV_SQLITE_FN
    return api;
}

const EngineApi& Api()
{
    static const EngineApi api = LoadEngine();
    return api;
}

int CollectFirstColumn(void* target, int columns, char** values, char**)
{
    if (columns > 0 && values[0])
        *static_cast<std::string*>(target) = values[0];
    return 0;
}
} // namespace

bool IsEngineAvailable()
{
    return Api().handle != nullptr && Api().sqlite3_open_v2 != nullptr;
}

std::string GetEngineVersionInfo()
{
    if (!IsEngineAvailable())
        return "engine not available";
    std::string info = std::string("SQLite ") + sqlite3_libversion();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK)
    {
        std::string cipher;
        sqlite3_exec(db, "PRAGMA cipher_version;", CollectFirstColumn, &cipher, nullptr);
        info += ", SQLCipher " + (cipher.empty() ? std::string("none") : cipher);
    }
    sqlite3_close(db);
    return info;
}

} // namespace Korvel

#define KV_SQLITE_FN(ret, name, params, args, fail)                                                           \
    extern "C" ret name params                                                                                \
    {                                                                                                         \
        const auto fn = ::Korvel::Api().name;                                                                 \
        if (!fn)                                                                                              \
            return fail;                                                                                      \
        return fn args;                                                                                       \
    }
#include "sqlite_functions.inc"
#undef KV_SQLITE_FN
