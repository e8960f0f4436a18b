// Outlook message files through ferrix: a real file made at test time converted by the real helper, and
// a helper that is missing, hangs, fails or answers nothing, each reported as such and never taken as an
// empty message.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include <wx/filefn.h>

#include "mime_message.h"
#include "outlook_conversion.h"
#include "temp_dir.h"
#include "utf.h"

using namespace Korvel;
using Korvel::Testing::TempDir;
using namespace std::chrono_literals;

namespace
{

// Writes an Outlook message file with a subject, a body and a sender name through the Perl module that
// the converter itself reads such files with.
bool MakeMsgFile(const std::string& path, const std::string& subject, const std::string& body)
{
    // The script sits beside the message under the same name plus ".pl", so two messages in one
    // directory get separate scripts.
    const std::string script = path + ".pl";
    // The stream is a temporary that ends with this statement, which flushes and closes the script
    // before perl is started on it.
    std::ofstream(script)
        << "use strict; use OLE::Storage_Lite;\n"
           "my ($out, $subject, $body) = @ARGV;\n"
           "my @s = map { OLE::Storage_Lite::PPS::File->new(OLE::Storage_Lite::Asc2Ucs($_->[0]),"
           " $_->[1]) } ([\"__substg1.0_0037001E\", $subject], [\"__substg1.0_1000001E\", $body],"
           " [\"__substg1.0_0C1A001E\", \"Ann Sender\"]);\n"
           "OLE::Storage_Lite::PPS::Root->new(undef, undef, \\@s)->save($out) or die;\n";
    // Single quotes keep a path such as "note with blanks.msg" one shell argument. The path,
    // subject and body must therefore hold no single quote themselves.
    const std::string command =
        "/usr/bin/perl '" + script + "' '" + path + "' '" + subject + "' '" + body + "'";
    // A script that dies, for instance because the module is not installed or the save fails,
    // gives a nonzero status and so false.
    return std::system(command.c_str()) == 0;
}

// Puts the given shell commands behind a "#!/bin/sh" line, makes the file executable and returns
// its path in the wide form the converter takes. The commands decide what the caller sees on
// standard output, on standard error and as exit status.
std::wstring FakeHelper(const TempDir& dir, const std::string& name, const std::string& body)
{
    const std::string path = dir.File(name);
    // The file has to be closed before it is run, since Linux refuses to execute a file still open
    // for writing; the temporary stream sees to that.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return Utf8ToWide(path.data(), path.size());
}

} // namespace

TEST(OutlookConversion, RealMsgFileThroughFerrix)
{
    TempDir dir;
    // The blanks check that the path reaches the helper as a single argument.
    const std::string msg = dir.File("note with blanks.msg");
    ASSERT_TRUE(MakeMsgFile(msg, "Quarterly numbers", "The body text"));
    std::string mime;
    // sizeof counts the terminating null, hence the minus one. This holds only while KV_FERRIX is
    // a character array such as a string literal, not a pointer.
    ASSERT_EQ(LoadOutlookMsgFile_Remote(wxString::FromUTF8(msg), mime,
                                        Utf8ToWide(KV_FERRIX, sizeof KV_FERRIX - 1), 60s),
              RemoteConversion::Converted);
    auto message = Mime::CMimeMessage::Parse(mime);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Subject(), "Quarterly numbers");
    EXPECT_NE(message->TextBody().find("The body text"), std::string::npos);
}

TEST(OutlookConversion, FerrixRefusesAFileThatIsNoOutlookMessage)
{
    TempDir dir;
    const std::string msg = dir.File("fake.msg");
    std::ofstream(msg) << "this is no compound file";
    // Filled beforehand so that the last check proves a failed conversion empties the output
    // instead of leaving old text in it.
    std::string mime = "stale";
    EXPECT_EQ(LoadOutlookMsgFile_Remote(wxString::FromUTF8(msg), mime,
                                        Utf8ToWide(KV_FERRIX, sizeof KV_FERRIX - 1), 60s),
              RemoteConversion::Failed);
    EXPECT_TRUE(mime.empty());
}

// One row of the failure table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct HelperCase
{
    const char* name;
    const char* script; // empty: no helper at all
    RemoteConversion expected;
};

class OutlookHelperFailures : public ::testing::TestWithParam<HelperCase>
{
};

TEST_P(OutlookHelperFailures, AreReportedNotTakenAsMessages)
{
    TempDir dir;
    const HelperCase& c = GetParam();
    // An empty script has the null character first, so that row gets a path at which nothing was
    // created.
    const std::wstring helper =
        *c.script ? FakeHelper(dir, "ferrix", c.script) : Utf8ToWide(dir.File("missing"));
    std::string mime;
    // The message path need not exist because the fake helpers ignore their arguments. The 500 ms
    // limit cuts off the hanging helper, while the others must finish within it.
    EXPECT_EQ(LoadOutlookMsgFile_Remote(L"/nowhere/a.msg", mime, helper, 500ms), c.expected);
    // Two of the helpers have already printed text by the time they fail, and that partial output
    // must not reach the caller.
    EXPECT_TRUE(mime.empty());
}

// "exec" replaces the shell with sleep, so stopping the started process stops the sleep too and
// leaves no child holding the pipe open. "FailsAfterOutput" prints a complete message, yet exit
// status 3 outweighs it; "WritesNothing" exits with 0, yet empty standard output still counts as
// failed.
INSTANTIATE_TEST_SUITE_P(Helpers, OutlookHelperFailures,
                         ::testing::Values(HelperCase{"Missing", "", RemoteConversion::NotStarted},
                                           HelperCase{"Hangs", "printf 'Subject: half'; exec sleep 30",
                                                      RemoteConversion::TimedOut},
                                           HelperCase{"FailsAfterOutput",
                                                      "printf 'Subject: x\\r\\n\\r\\nbody'; exit 3",
                                                      RemoteConversion::Failed},
                                           HelperCase{"WritesNothing", "echo 'only log text' >&2; exit 0",
                                                      RemoteConversion::Failed}),
                         [](const ::testing::TestParamInfo<HelperCase>& info) { return info.param.name; });

// A Linux pipe holds 65536 bytes by default, against 300000 written here. If the caller read only
// standard output, the helper would wait for room and the caller for the message, until the 20 s
// ran out.
TEST(OutlookConversion, ManyLogLinesBeforeTheMessageDoNotBlock)
{
    TempDir dir;
    // More than a pipe holds on standard error before a byte of the message.
    const std::wstring helper = FakeHelper(
        dir, "ferrix", "head -c 300000 /dev/zero | tr '\\0' x >&2; printf 'Subject: s\\r\\n\\r\\nb'");
    std::string mime;
    EXPECT_EQ(LoadOutlookMsgFile_Remote(L"/a.msg", mime, helper, 20s), RemoteConversion::Converted);
    // The exact match also shows that nothing from standard error gets mixed into the message.
    EXPECT_EQ(mime, "Subject: s\r\n\r\nb");
}

// ".msg" files are e-mail files exactly when both the helper and the converter it runs can run.
TEST(OutlookConversion, OutlookFilesAreReadWhenTheHelperAndItsConverterCanRun)
{
    TempDir dir;
    const std::wstring runnable = FakeHelper(dir, "runnable", "exit 0");
    const std::string plain = dir.File("not-runnable");
    // Same kind of script as the runnable one, but mode 0644 leaves out the execute bit, so mere
    // existence is not enough to pass.
    std::ofstream(plain) << "#!/bin/sh\n";
    ::chmod(plain.c_str(), 0644);
    const std::wstring notRunnable = Utf8ToWide(plain);
    const std::wstring missing = Utf8ToWide(dir.File("missing"));
    // Directories usually carry execute permission, meaning search, so a check of that bit alone
    // would let one through.
    const std::wstring folder = Utf8ToWide(dir.File(""));
    // Each row expected to be false spoils just one of the two paths and keeps the other runnable,
    // so neither check can hide behind the other.
    const struct
    {
        const wchar_t* name;
        std::wstring helper, converter;
        bool expected;
    } cases[] = {
        {L"both", runnable, runnable, true},
        {L"no helper", missing, runnable, false},
        {L"helper not runnable", notRunnable, runnable, false},
        {L"no converter", runnable, missing, false},
        {L"converter not runnable", runnable, notRunnable, false},
        {L"a folder", runnable, folder, false},
        {L"relative", runnable, L"ferrix", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanConvertOutlookFiles(c.helper, c.converter), c.expected) << WideToUtf8(c.name);
    // This test program has no ferrix beside it.
    EXPECT_FALSE(IsOutlookInstalled());
}

TEST(OutlookConversion, OutlookFilesAreNeverWrittenAndNotConvertedInProcess)
{
    EXPECT_FALSE(CanUseMapi());
    std::string mime;
    EXPECT_FALSE(LoadOutlookMsgFile_Local("/a.msg", mime));
    TempDir dir;
    EXPECT_FALSE(SaveAsOutlookMsg_Local("Subject: x\r\n\r\n", wxString::FromUTF8(dir.File("out.msg"))));
    // A refusal must also leave no empty or partial file behind.
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(dir.File("out.msg"))));
}

// The lowest accepted version is 11: "Outlook.Application.10" fails and "Outlook.Application.11"
// passes. The prefix is case-sensitive, and a missing or non-numeric version is turned down.
TEST(OutlookConversion, CurVerValues)
{
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"Outlook.Application.10", false},
        {L"Outlook.Application.11", true},
        {L"Outlook.Application.14", true},
        {L"outlook.application.14", false},
        {L"Outlook.Application.x", false},
        {L"Outlook.Application", false},
        {L"", false},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(IsOutlookCurVer(value), expected) << WideToUtf8(value);
}
