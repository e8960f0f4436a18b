// A document opened with the desktop's program reaches the desktop's opener as one argument, byte for
// byte and as an absolute path, whatever its name holds: no shell reads it, nothing splits it.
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
