// Choosers open in the folder of the user's last choice while it is still a folder, else in the home,
// never in the working directory (the program's folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "start_folder.h"
#include "temp_dir.h"

using namespace Korvel::Shell;

namespace
{

// Checks the rules for file choosers: where they open, which file name they suggest, how a typed
// name gets its extension and which folder is remembered. These rules are tested as tables of
// input and expected text, with the answer to "is it a folder" passed in, so the paths in the
// tables need not exist. The last test joins the parts on real folders: RememberFolder writes to
// an IFolderMemory, and StartFolder reads it back and falls back to HOME.
struct StartCase
{
    const wchar_t* last;
    bool lastIsFolder;
    const wchar_t* expected;
};

class StartFolderChoice : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(StartFolderChoice, IsTheLastFolderWhileItIsOneElseTheHome)
{
    EXPECT_EQ(ChooseStartFolder(GetParam().last, GetParam().lastIsFolder, L"/home/ann"), GetParam().expected);
}

// The title is a std::wstring, not a pointer, because one case builds its text at run time.
struct SuggestedCase
{
    std::wstring title;
    const wchar_t* extension;
    std::wstring expected;
};

class SuggestedNameChoice : public ::testing::TestWithParam<SuggestedCase>
{
};

// The third argument, "item", is the name used when nothing usable is left of the title.
TEST_P(SuggestedNameChoice, IsTheTitleAsALeafNameWithTheExtension)
{
    EXPECT_EQ(SuggestedFileName(GetParam().title, GetParam().extension, L"item"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestedNameChoice,
    ::testing::Values(SuggestedCase{L"Meeting notes", L".pdf", L"Meeting notes.pdf"},
                      SuggestedCase{L"Re: plans 1/2 \\ draft", L".eml", L"Re: plans 1 2   draft.eml"},
                      SuggestedCase{L"  tabs\tand\nlines  ", L"", L"tabs and lines"},
                      SuggestedCase{L"../..", L".kvd", L"item.kvd"}, SuggestedCase{L"", L".pdf", L"item.pdf"},
                      SuggestedCase{L"Report.pdf", L".pdf", L"Report.pdf"},
                      SuggestedCase{L"\u00c4pfel \U0001D11E", L".rtf", L"\u00c4pfel \U0001D11E.rtf"},
                      SuggestedCase{std::wstring(250, L'x'), L".pdf", std::wstring(200, L'x') + L".pdf"}));

struct SavedCase
{
    const wchar_t* chosen;
    const wchar_t* expected;
};

class SavedName : public ::testing::TestWithParam<SavedCase>
{
};

TEST_P(SavedName, HasTheFiltersExtensionWhenTypedWithoutOne)
{
    EXPECT_EQ(SavedFileName(GetParam().chosen, L".kvd"), GetParam().expected);
}

// Only a dot inside the last path part, with text after it, counts as an extension, so ".old"
// stays although the filter is ".kvd". A trailing dot is completed, not doubled; the leading dot
// of ".notes" and the dot in the folder "ann.d" do not count. A path without a file name comes
// back unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, SavedName,
                         ::testing::Values(SavedCase{L"/home/ann/notes", L"/home/ann/notes.kvd"},
                                           SavedCase{L"/home/ann/notes.kvd", L"/home/ann/notes.kvd"},
                                           SavedCase{L"/home/ann/notes.old", L"/home/ann/notes.old"},
                                           SavedCase{L"/home/ann/notes.", L"/home/ann/notes.kvd"},
                                           SavedCase{L"/home/ann/.notes", L"/home/ann/.notes.kvd"},
                                           SavedCase{L"/home/ann.d/notes", L"/home/ann.d/notes.kvd"},
                                           SavedCase{L"/home/ann/", L"/home/ann/"}, SavedCase{L"", L""}));

// "notes" gives the home although it is flagged as a folder: a relative path would depend on the
// working directory.
INSTANTIATE_TEST_SUITE_P(Cases, StartFolderChoice,
                         ::testing::Values(StartCase{L"", false, L"/home/ann"},
                                           StartCase{L"/data/notes", true, L"/data/notes"},
                                           StartCase{L"/data/gone", false, L"/home/ann"},
                                           StartCase{L"notes", true, L"/home/ann"},
                                           StartCase{L"/", true, L"/"}));

struct RememberCase
{
    const wchar_t* chosen;
    bool isFolder;
    const wchar_t* expected;
};

class RememberedFolder : public ::testing::TestWithParam<RememberCase>
{
};

TEST_P(RememberedFolder, IsTheChosenFilesFolderOrTheChosenFolder)
{
    EXPECT_EQ(FolderToRemember(GetParam().chosen, GetParam().isFolder), GetParam().expected);
}

// The root keeps its slash, while a chosen folder loses a trailing one. A bare file name has no
// folder part and gives an empty string.
INSTANTIATE_TEST_SUITE_P(Cases, RememberedFolder,
                         ::testing::Values(RememberCase{L"/data/notes/a.kvd", false, L"/data/notes"},
                                           RememberCase{L"/a.kvd", false, L"/"},
                                           RememberCase{L"/data/out/", true, L"/data/out"},
                                           RememberCase{L"/data/\u00e4 b", true, L"/data/\u00e4 b"},
                                           RememberCase{L"a.kvd", false, L""},
                                           RememberCase{L"", false, L""}));

// Keeps the folder in a member in place of lasting storage. It starts empty, which stands for a
// first run, and the member is public so that the test can look at what was written.
class MemoryFolder : public IFolderMemory
{
public:
    std::wstring ReadFolder() override { return mFolder; }
    void WriteFolder(const std::wstring& folder) override { mFolder = folder; }
    std::wstring mFolder;
};

} // namespace

TEST(StartFolder, FollowsTheRememberedFolderUntilItIsGone)
{
    Korvel::Testing::TempDir dir;
    const std::string home = dir.File("home");
    // The single quotes keep the blank in the folder's name from splitting it into two arguments.
    ASSERT_EQ(system(("mkdir -p '" + home + "' '" + dir.File("notes \u00e4") + "'").c_str()), 0);
    const char* oldHome = std::getenv("HOME");
    // Copied before setenv, which may invalidate the text getenv returned. Afterwards oldHome
    // serves only as a null test, to tell an unset HOME from an empty one.
    const std::string saved = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    MemoryFolder memory;
    EXPECT_EQ(StartFolder(&memory), dir.WFile("home")) << "a first run opens the home";
    EXPECT_EQ(StartFolder(nullptr), dir.WFile("home"));
    // a.kvd is never created: the folder is remembered from the path alone, and rmdir below can
    // succeed because the folder is empty.
    RememberFolder(&memory, dir.WFile("notes \u00e4") + L"/a.kvd");
    EXPECT_EQ(memory.mFolder, dir.WFile("notes \u00e4"));
    EXPECT_EQ(StartFolder(&memory), dir.WFile("notes \u00e4"));
    ASSERT_EQ(system(("rmdir '" + dir.File("notes \u00e4") + "'").c_str()), 0);
    EXPECT_EQ(StartFolder(&memory), dir.WFile("home")) << "a removed folder falls back to the home";
    if (oldHome)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}
