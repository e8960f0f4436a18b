// storix must use its own encrypting engine even when the plain engine is already loaded globally into
// the process (the web view brings it), and must export none of the engine's symbols.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "storix/engine_info.h"

TEST(EngineTest, EncryptingEngineIsUsedAfterPlainEngineWasLoadedGlobally)
{
    void* plain = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!plain)
        GTEST_SKIP() << "libsqlite3.so.0 not installed";
    using Version = const char* (*)();
    const auto plainVersion = reinterpret_cast<Version>(dlsym(plain, "sqlite3_libversion"));
    ASSERT_NE(plainVersion, nullptr);

    ASSERT_TRUE(Korvel::IsEngineAvailable());
    const std::string info = Korvel::GetEngineVersionInfo();
    EXPECT_NE(info.find("SQLCipher 3."), std::string::npos) << info;
    EXPECT_EQ(info.find(plainVersion()), std::string::npos) << "bound to the plain engine: " << info;
}

TEST(EngineTest, StorixExportsNoEngineSymbols)
{
    Dl_info where{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&Korvel::GetEngineVersionInfo), &where), 0);
    void* storix = dlopen(where.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(storix, nullptr);
    for (const char* name : {"sqlite3_open_v2", "sqlite3_key", "sqlite3_exec", "sqlite3_libversion"})
    {
        void* sym = dlsym(storix, name);
        Dl_info owner{};
        // The symbol may come from another library in the process, but never from storix.
        if (sym && dladdr(sym, &owner))
        {
            EXPECT_STRNE(owner.dli_fname, where.dli_fname) << name;
        }
    }
    dlclose(storix);
}
