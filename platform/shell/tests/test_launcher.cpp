// A document opened with the desktop's program reaches the desktop's opener as one argument, byte for
// byte and as an absolute path, whatever its name holds: no shell reads it, nothing splits it. The checked
// open reads the opener's exit status and gives its meaning.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>

#include "fifo_reader.h"
#include "launcher.h"
#include "temp_dir.h"
#include "utf.h"

using namespace Korvel::Shell;
using Korvel::Utf8ToWide;
using Korvel::WideToUtf8;

namespace
{

struct DocumentCase
{
    const char* name;
    std::string fileName;
};

// An opener that writes the count of its arguments, then each on a line, into a FIFO.
class DesktopOpener : public ::testing::TestWithParam<DocumentCase>
{
protected:
    void SetUp() override
    {
        mFifo = mDir.File("opened.fifo");
        ASSERT_EQ(mkfifo(mFifo.c_str(), 0600), 0);
        mOpener = mDir.File("opener");
        std::ofstream script(mOpener);
        script << "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
               << mFifo << "'\n";
        script.close();
        ASSERT_EQ(chmod(mOpener.c_str(), 0700), 0);
    }

    std::string ReadRecord() { return Korvel::Shell::Testing::ReadFifo(mFifo); }

    Korvel::Testing::TempDir mDir;
    std::string mFifo;
    std::string mOpener;
};

} // namespace

TEST_P(DesktopOpener, TheDocumentIsTheOpenersOneArgument)
{
    const std::string path = mDir.File(GetParam().fileName);
    std::ofstream(path) << "x";
    CDesktopLauncher launcher(Utf8ToWide(mOpener));
    ASSERT_TRUE(launcher.OpenDocument(Utf8ToWide(path)));
    EXPECT_EQ(ReadRecord(), "1\n" + path + "\n");
    // Nothing in the name was run.
    EXPECT_FALSE(std::ifstream(mDir.File("pwned")).good());
}

INSTANTIATE_TEST_SUITE_P(
    Names, DesktopOpener,
    ::testing::Values(DocumentCase{"blanks", "two words.pdf"}, DocumentCase{"semicolon", "a;touch pwned;.pdf"},
                      DocumentCase{"substitution", "$(touch pwned).pdf"},
                      DocumentCase{"backticks", "`touch pwned`.txt"},
                      DocumentCase{"quotes", "\"double\" 'single'.odt"}, DocumentCase{"dash", "-rf.pdf"},
                      DocumentCase{"glob", "*.txt"}, DocumentCase{"wide", "Zoë 日本.txt"}));

TEST_F(DesktopOpener, ARelativePathIsHandedOverAbsolute)
{
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    ASSERT_EQ(chdir(mDir.Path().c_str()), 0);
    CDesktopLauncher launcher(Utf8ToWide(mOpener));
    const bool opened = launcher.OpenDocument(L"-r f.txt");
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
    ASSERT_TRUE(opened);
    EXPECT_EQ(ReadRecord(), "1\n" + mDir.File("-r f.txt") + "\n");
}

TEST(DesktopLauncher, FailsWithoutAnOpenerOrADocument)
{
    Korvel::Testing::TempDir dir;
    EXPECT_FALSE(CDesktopLauncher(Utf8ToWide(dir.File("no-such-opener"))).OpenDocument(L"/etc/hostname"));
    EXPECT_FALSE(CDesktopLauncher(L"/bin/true").OpenDocument(L""));
}

namespace
{

// An opener's answer: its script body after the shebang line, and what the checked open makes of it.
struct AnswerCase
{
    const char* name;
    const char* body;
    bool opened;
    int reasonCode; // the exit status whose text is the reason; 0: no reason
    bool stays;     // still at work after the checked open: ended through the stop file
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c)
{
    return out << c.name;
}

class OpenerAnswer : public ::testing::TestWithParam<AnswerCase>
{
};

} // namespace

// The checked open reads the opener's exit status: an opener that finds no program for the type (3) or
// whose program fails (4) has started all the same, and only its status tells; an opener still at work
// after its moment (one that runs the program in its own place) counts as opened.
TEST_P(OpenerAnswer, TheOpenersExitStatusDecides)
{
    Korvel::Testing::TempDir dir;
    const std::string opener = dir.File("opener");
    const std::string stop = dir.File("stop");
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\nexec >/dev/null\nSTOP='" << stop << "'\n" << GetParam().body << "\n";
    }
    ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
    const std::string document = dir.File("report.xyz");
    std::ofstream(document) << "x";
    CDesktopLauncher launcher(Utf8ToWide(opener));
    std::wstring reason = L"stale";
    EXPECT_EQ(launcher.OpenDocumentChecked(Utf8ToWide(document), reason), GetParam().opened);
    EXPECT_EQ(reason, GetParam().reasonCode ? OpenerFailureText(GetParam().reasonCode) : std::wstring());
    // The opener that stays ends now, and takes the mark away as it goes.
    std::ofstream(stop) << "x";
    for (int i = 0; GetParam().stays && i < 200 && std::ifstream(stop).good(); ++i)
        usleep(25000);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OpenerAnswer,
    ::testing::Values(AnswerCase{"Success", "exit 0", true, 0, false},
                      AnswerCase{"NothingForTheType",
                                 "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", false,
                                 3, false},
                      AnswerCase{"ProgramFailed", "exit 4", false, 4, false},
                      AnswerCase{"UnknownStatus", "exit 9", false, 9, false},
                      AnswerCase{"StillAtWork",
                                 "while [ ! -e \"$STOP\" ]; do sleep 0.05; done; rm -f \"$STOP\"; exit 4",
                                 true, 0, true}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(DesktopLauncher, TheCheckedOpenFailsWithAReasonWithoutAnOpener)
{
    Korvel::Testing::TempDir dir;
    std::wstring reason;
    EXPECT_FALSE(CDesktopLauncher(Utf8ToWide(dir.File("no-such-opener")))
                     .OpenDocumentChecked(L"/etc/hostname", reason));
    EXPECT_EQ(reason, OpenerFailureText(3));
    EXPECT_NE(OpenerFailureText(3), OpenerFailureText(4));
    EXPECT_NE(OpenerFailureText(9).find(L"9"), std::wstring::npos);
}
