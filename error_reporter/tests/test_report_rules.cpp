/*
 * Pins down how an error report is put together and where it goes: which log may be attached, the
 * text and its limits, the remote name, the zip, the private folder and the server settings. The
 * rules without state are checked by plain calls. The archive, folder and settings tests work on
 * real files in a temporary directory, and the archives are read back through ReadArchive, so
 * names, order and bytes are compared after decompression.
 */
#include "report_rules.h"

#include "registry_store.h"
#include "temp_dir.h"
#include "zip_read.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sys/stat.h>

using namespace ErrorReporter;
using ErrorReporter::Testing::ReadArchive;
using Korvel::Testing::TempDir;

namespace
{

TEST(ReportRulesTest, OnlyOneArgumentIsTheLogPath)
{
    // No argument and two arguments both give an empty path, which the next test shows is not
    // attachable.
    EXPECT_EQ(LogPathFromArguments({}), L"");
    EXPECT_EQ(LogPathFromArguments({L"/tmp/a.log"}), L"/tmp/a.log");
    EXPECT_EQ(LogPathFromArguments({L"/tmp/a.log", L"/tmp/b.log"}), L"");
}

TEST(ReportRulesTest, NoLogGoesAlongForAnEmptyPathNulOrAMissingFile)
{
    TempDir dir;
    std::ofstream(dir.File("korvel_1.log")) << "line\n";
    // A directory with a log's name exists on disk, so an existence check alone would accept it.
    mkdir(dir.File("folder.log").c_str(), 0700);
    // Shows that an ordinary file passes, so the refusals below cannot come from a rule that
    // refuses everything.
    EXPECT_TRUE(IsLogAttachable(dir.WFile("korvel_1.log")));
    for (const std::wstring& path : {std::wstring(), std::wstring(L"NUL"), std::wstring(L"nUl"),
                                     std::wstring(L"nul"), dir.WFile("missing.log"), dir.WFile("folder.log")})
        EXPECT_FALSE(IsLogAttachable(path));
}

struct TextCase
{
    std::wstring email;
    std::wstring description;
    std::string expected;
};

class ReportTextTest : public ::testing::TestWithParam<TextCase>
{
};

// A CR LF pair has to be taken as one line end: "a\r\nb" would otherwise gain a blank line, while
// "c\n\nd" must keep its own.
TEST_P(ReportTextTest, IsUtf8WithCrLfLineEnds)
{
    EXPECT_EQ(ReportText(GetParam().email, GetParam().description), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTextTest,
    ::testing::Values(TextCase{L"", L"", "Email: \r\n\r\n"},
                      TextCase{L"a@b.example", L"one\ntwo", "Email: a@b.example\r\n\r\none\r\ntwo"},
                      // Line ends of any kind come out as one CR LF each; no byte-order mark.
                      TextCase{L"x", L"a\r\nb\rc\n\nd", "Email: x\r\n\r\na\r\nb\r\nc\r\n\r\nd"},
                      TextCase{L"\u00e9@\u4e2d.example", L"\U0001F600 done",
                               "Email: \xc3\xa9@\xe4\xb8\xad.example\r\n\r\n\xf0\x9f\x98\x80 done"}));

TEST(ReportRulesTest, TheBoxesLimitsCutTheReport)
{
    // Both inputs have to be longer than their limits for the cut to show. ASCII letters keep one
    // character equal to one byte, so the expected lengths are the limits themselves.
    const std::string text = ReportText(std::wstring(5000, L'e'), std::wstring(20000, L'd'));
    EXPECT_EQ(text,
              "Email: " + std::string(kEmailLimit, 'e') + "\r\n\r\n" + std::string(kDescriptionLimit, 'd'));
}

TEST(ReportRulesTest, TheRemoteNameIsMadeOfTwoClockReadings)
{
    // The name is the low 32 bits of the first reading, then 4294967295 minus the low 32 bits of
    // the second, both in decimal without padding. In the next case the low halves are 7 and 1,
    // giving "7" and "4294967294".
    EXPECT_EQ(RemoteReportName(0, 0), "04294967295.zip");
    EXPECT_EQ(RemoteReportName(0x1234500000007ull, 0xffffffff00000001ull), "74294967294.zip");
    EXPECT_EQ(RemoteReportName(4294967295u, 4294967295u), "42949672950.zip");
    const std::string first = RemoteReportName(), second = RemoteReportName();
    // Each half has 1 to 10 digits, hence 2 to 20 together.
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9]{2,20}\\.zip")));
    EXPECT_NE(first, second);
}

class ReportArchiveTest : public ::testing::Test
{
protected:
    // Writes to the same path on each call, replacing the earlier log. Binary mode keeps the bytes
    // as given.
    std::string Log(const std::string& bytes)
    {
        const std::string path = mDir.File("korvel_1.log");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    TempDir mDir;
};

TEST_F(ReportArchiveTest, HoldsTheReportAndTheLogsBytes)
{
    std::string log;
    // 31 is odd, so the values run through all 256 bytes, zero and line ends included, before
    // repeating. The 200000 bytes also exceed ReadArchive's 65536-byte buffer, so reading back
    // takes several rounds.
    for (int i = 0; i < 200000; ++i)
        log += static_cast<char>(i * 31 % 256);
    const std::string archive = mDir.File("error_report.zip");
    ASSERT_EQ(WriteReportArchive(archive, "Email: \r\n\r\n", Log(log)), ArchiveResult::Written);
    const auto entries = ReadArchive(archive);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "report.txt");
    EXPECT_EQ(entries[0].second, "Email: \r\n\r\n");
    // The entry has a fixed name, not that of the file on disk.
    EXPECT_EQ(entries[1].first, "log.log");
    EXPECT_EQ(entries[1].second, log);
    struct stat st;
    ASSERT_EQ(stat(archive.c_str(), &st), 0);
    // Group and others get no permission bits on the archive.
    EXPECT_EQ(st.st_mode & 077, 0u);

    // The next send replaces it whole.
    ASSERT_EQ(WriteReportArchive(archive, "second", ""), ArchiveResult::Written);
    // An empty log path gives an archive with the report alone; a second entry here would be left
    // over from the first write.
    const auto again = ReadArchive(archive);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].second, "second");
}

TEST_F(ReportArchiveTest, AMissingLogOrAnUnwritableArchiveLeavesNoArchive)
{
    const std::string archive = mDir.File("error_report.zip");
    // An archive must already be there, so that its absence below proves the failed write took the
    // old one away too.
    ASSERT_EQ(WriteReportArchive(archive, "old", ""), ArchiveResult::Written);
    EXPECT_EQ(WriteReportArchive(archive, "r", mDir.File("gone.log")), ArchiveResult::LogFailed);
    struct stat st;
    EXPECT_NE(stat(archive.c_str(), &st), 0);
    EXPECT_EQ(WriteReportArchive(mDir.File("no/such/folder.zip"), "r", ""), ArchiveResult::ArchiveFailed);
}

TEST(ReportFolderTest, IsPrivateAndRefusedWhenOthersCanEnter)
{
    TempDir dir;
    const char* saved = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer only
    // tells whether the variable was set.
    const std::string savedValue = saved ? saved : "";
    setenv("TMPDIR", dir.Path().c_str(), 1);
    const std::string folder = ReportFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st;
    // lstat does not follow links, so the mode is that of the folder itself.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.rfind(dir.Path(), 0), 0u);

    // chmod is not narrowed by the umask, so the folder really is open to everyone.
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(ReportFolder(), "");
    // The name has to be free before the link can take it.
    rmdir(folder.c_str());
    // A link planted in its place is no folder of ours.
    symlink(dir.Path().c_str(), folder.c_str());
    EXPECT_EQ(ReportFolder(), "");
    // Removes the link only, not the directory it points to.
    unlink(folder.c_str());
    if (saved)
        setenv("TMPDIR", savedValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(ReporterConfigTest, ComesFromTheSettingsWithDefaults)
{
    TempDir dir;
    mkdir(dir.File("user").c_str(), 0700);
    Korvel::CRegistryStore store(dir.File("user"), dir.File("system"));
    // Read before anything is written, so these values can only be the defaults.
    const ReporterConfig defaults = ReadReporterConfig(&store);
    EXPECT_EQ(defaults.port, 21);
    EXPECT_TRUE(defaults.password.empty());
    // Only asks for some default server, so its name can change without touching this test.
    EXPECT_FALSE(defaults.server.empty());
    store.WriteText(L"ErrorReportServer", L"127.0.0.1");
    store.WriteInteger(L"ErrorReportPort", 2121);
    store.WriteText(L"ErrorReportUser", L"u");
    store.WriteText(L"ErrorReportPassword", L"p");
    store.WriteText(L"ErrorReportCaFile", L"/etc/ca.pem");
    store.WriteText(L"ContactAddress", L"help@example.org");
    // Read again through the same store, which must return what was just written.
    const ReporterConfig set = ReadReporterConfig(&store);
    EXPECT_EQ(set.server, L"127.0.0.1");
    EXPECT_EQ(set.port, 2121);
    EXPECT_EQ(set.user, L"u");
    EXPECT_EQ(set.password, L"p");
    EXPECT_EQ(set.caFile, L"/etc/ca.pem");
    EXPECT_EQ(set.contact, L"help@example.org");
}

} // namespace
