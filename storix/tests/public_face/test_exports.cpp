// What libstorix.so exports, read from its dynamic symbol table: the facade and the interfaces, none of
// the engine's functions (another engine in the process would bind to them) and none of the internal
// table and statement classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The demangled names of the library's defined dynamic symbols.
std::vector<std::string> ExportedNames()
{
    const std::string command = std::string("nm -DC --defined-only '") + KV_STORIX_LIBRARY + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<std::string> names;
    if (!pipe)
        return names;
    char line[4096];
    while (fgets(line, sizeof line, pipe.get()))
    {
        std::string text(line);
        // "<address> <type> <name>"
        const size_t name = text.find(' ', text.find(' ') + 1);
        if (name != std::string::npos)
            names.push_back(text.substr(name + 1, text.find_last_not_of('\n') - name));
    }
    return names;
}
} // namespace

TEST(Exports, OnlyTheFacadeAndTheInterfacesLeaveTheLibrary)
{
    const std::vector<std::string> names = ExportedNames();
    ASSERT_FALSE(names.empty());
    bool facade = false;
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_NE(name.rfind("sqlite3", 0), 0u);
        // The symbol's own name, without its parameters (public operations may take internal types).
        const std::string owner = name.substr(0, name.find('('));
        for (const char* internal :
             {"Korvel::CDbItems", "Korvel::CDbTokens", "Korvel::CDbScalars", "Korvel::CDbIcons",
              "Korvel::CSqliteQuery", "Korvel::CDbUtil",
              "Korvel::CDbBackendTestAccess", "Korvel::CSearchConditionInfo", "Korvel::CConditionCompiler",
              "Converter::", "Korvel::PrepareFulltext"})
            EXPECT_EQ(owner.find(internal), std::string::npos);
        facade = facade || name.rfind("Korvel::CDbBackend::OpenDatabase(", 0) == 0;
    }
    EXPECT_TRUE(facade);
}
