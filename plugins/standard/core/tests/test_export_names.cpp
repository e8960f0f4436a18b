// Names of exported files: cleaned and cut titles with the status prefixes, numbered names in a real
// folder up to the limit, and text-mode output.
#include "export_names.h"

#include <fstream>

#include <gtest/gtest.h>

#include <wx/filename.h>

#include "dialog_texts.h"
#include "file_bytes.h"
#include "temp_dir.h"
#include "text_mode_file.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// The stream is a temporary that ends with the statement, so the file is closed and on disk before
// the next call of Exists.
void Touch(const wxString& path)
{
    std::ofstream(path.utf8_string()) << "x";
}

// Passed to ChooseExportPath as its test for a taken name. wxFileName::Exists is true for folders
// too, so a folder with the wanted name also counts as taken.
bool Exists(const wxString& path)
{
    return wxFileName::Exists(path);
}

} // namespace

TEST(ForbiddenToUnderscores, ReplacesTheNineCharactersOnly)
{
    std::wstring text = L"a:b/c?*d";
    ForbiddenToUnderscores(text);
    EXPECT_EQ(text, L"a_b_c__d");
    // The escaped quote and the escaped backslash are one character each, so nine characters give
    // nine underscores: one for one, with no runs merged.
    text = L"<>:\"\\/|?*";
    ForbiddenToUnderscores(text);
    EXPECT_EQ(text, L"_________");
    // Tab, control characters, brackets and an emoji stay, so the cleaning goes by the nine
    // characters and not by what is printable or ASCII.
    text = L"Az 09 \t\x01\x1f.-[]📒";
    const std::wstring unchanged = text;
    ForbiddenToUnderscores(text);
    EXPECT_EQ(text, unchanged);
}

struct NameCase
{
    const char* name;
    std::wstring title;
    // Status 2 gives the prefix with del and 4 the one with rev, both with itemId in them; with 1
    // the title stands alone and itemId goes unused.
    int32_t status;
    uint32_t itemId;
    std::wstring expected;
};

class ExportNames : public testing::TestWithParam<NameCase>
{
};

TEST_P(ExportNames, AreCutAndCleaned)
{
    EXPECT_EQ(ExportNameText(GetParam().title, GetParam().status, GetParam().itemId), GetParam().expected)
        << GetParam().name;
}

// The limit is 35 characters: [rev1234]_ takes 10, which leaves 25 of the 50 y. Replacing swaps
// one character for one, so a slash in place 35 stays as an underscore while the tail after it is
// cut. An empty title gives an empty name.
INSTANTIATE_TEST_SUITE_P(
    Titles, ExportNames,
    testing::Values(NameCase{"plain", L"Notes", 1, 5, L"Notes"},
                    NameCase{"deleted", L"Notes", 2, 17, L"[del17]_Notes"},
                    NameCase{"revision", L"Notes", 4, 3, L"[rev3]_Notes"},
                    NameCase{"fifty characters", std::wstring(50, L'x'), 1, 1, std::wstring(35, L'x')},
                    // The prefix counts towards the 35 characters.
                    NameCase{"revision of a long title", std::wstring(50, L'y'), 4, 1234,
                             L"[rev1234]_" + std::wstring(25, L'y')},
                    NameCase{"forbidden after the cut", L"a/b", 1, 1, L"a_b"},
                    NameCase{"slash at the edge of the cut", std::wstring(34, L'z') + L"/" + L"tail", 1, 1,
                             std::wstring(34, L'z') + L"_"},
                    NameCase{"non-BMP characters count once", std::wstring(34, L'n') + L"📒𝄞", 1, 1,
                             std::wstring(34, L'n') + L"📒"},
                    NameCase{"empty title", L"", 1, 1, L""}));

TEST(ChooseExportPath, NumbersTheNameUntilOneHundredThenFails)
{
    TempDir dir;
    const wxString folder = wxString::FromUTF8(dir.Path());
    wxString path;
    ASSERT_TRUE(ChooseExportPath("%s.txt", folder, L"title", Exists, path));
    EXPECT_EQ(path, folder + "/title.txt");
    Touch(path);
    ASSERT_TRUE(ChooseExportPath("%s.txt", folder, L"title", Exists, path));
    EXPECT_EQ(path, folder + "/2_title.txt");
    Touch(path);
    ASSERT_TRUE(ChooseExportPath("%s.txt", folder, L"title", Exists, path));
    EXPECT_EQ(path, folder + "/3_title.txt");
    // title.txt and 2_title.txt are there already, and 3_title.txt was chosen but not made,
    // because ChooseExportPath only picks a path. Filling 3 to 100 takes the last number it tries.
    for (int i = 3; i <= 100; ++i)
        Touch(folder + wxString::Format("/%d_title.txt", i));
    EXPECT_FALSE(ChooseExportPath("%s.txt", folder, L"title", Exists, path));
    // Another pattern of the same title is free.
    ASSERT_TRUE(ChooseExportPath("%s.rtf", folder, L"title", Exists, path));
    EXPECT_EQ(path, folder + "/title.rtf");
}

TEST(ChooseExportPath, NonAsciiNamesAreTheirOwn)
{
    TempDir dir;
    const wxString folder = wxString::FromUTF8(dir.Path());
    wxString path;
    ASSERT_TRUE(ChooseExportPath("%s.txt", folder, L"Zürich 📒", Exists, path));
    Touch(path);
    // Built from the literal and not from path, so it shows that the UTF-8 name used by Touch and
    // the wide name mean the same file.
    EXPECT_TRUE(wxFileName::FileExists(folder + L"/Zürich 📒.txt"));
    ASSERT_TRUE(ChooseExportPath("%s.txt", folder, L"Zürich 📒", Exists, path));
    EXPECT_EQ(path, folder + L"/2_Zürich 📒.txt");
}

TEST(TextModeFile, WritesTheBytesAsTheyAre)
{
    TempDir dir;
    CTextModeFile file;
    ASSERT_TRUE(file.Open(wxString::FromUTF8(dir.File("a.txt"))));
    EXPECT_EQ(file.Write("a\nb"), 3u);
    // Write returns bytes, not characters: CR, LF, two for the é and LF make 5. No line end is
    // translated, so the file holds the two texts joined.
    EXPECT_EQ(file.Write("\r\n\xC3\xA9\n"), 5u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(dir.File("a.txt")), "a\nb\r\n\xC3\xA9\n");
    // Opening again empties the file.
    ASSERT_TRUE(file.Open(wxString::FromUTF8(dir.File("a.txt"))));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(dir.File("a.txt")), "");
    EXPECT_FALSE(file.Open(wxString::FromUTF8(dir.File("missing/a.txt"))));
}

struct ExtensionCase
{
    const char* pattern;
    std::wstring text;
    std::wstring name;
};

class ExportExtensions : public testing::TestWithParam<ExtensionCase>
{
};

// A title that already ends with the pattern's extension, as an imported file's title does, keeps it once.
TEST_P(ExportExtensions, AreNotDoubled)
{
    TempDir dir;
    const wxString folder = wxString::FromUTF8(dir.Path());
    wxString path;
    ASSERT_TRUE(ChooseExportPath(GetParam().pattern, folder, GetParam().text, Exists, path));
    EXPECT_EQ(path, folder + "/" + GetParam().name);
    Touch(path);
    ASSERT_TRUE(ChooseExportPath(GetParam().pattern, folder, GetParam().text, Exists, path));
    EXPECT_EQ(path, folder + "/2_" + GetParam().name);
}

// The extension is compared without regard to case, and the title's own spelling is kept. The dot
// belongs to it, so notestxt still gets .txt.
INSTANTIATE_TEST_SUITE_P(Titles, ExportExtensions,
                         testing::Values(ExtensionCase{"%s.txt", L"notes.txt", L"notes.txt"},
                                         ExtensionCase{"%s.txt", L"NOTES.TXT", L"NOTES.TXT"},
                                         ExtensionCase{"%s.rtf", L"Zürich 📒.Rtf", L"Zürich 📒.Rtf"},
                                         ExtensionCase{"%s.txt", L"notes", L"notes.txt"},
                                         ExtensionCase{"%s.txt", L"notes.rtf", L"notes.rtf.txt"},
                                         ExtensionCase{"%s.txt", L"notestxt", L"notestxt.txt"},
                                         ExtensionCase{"%s.txt", L"notes.txt.txt", L"notes.txt.txt"},
                                         // Nothing but the extension stays a name of its own.
                                         ExtensionCase{"%s.txt", L".txt", L".txt.txt"}));

// The module's copy of the choice dialog breaks its notes after 64 characters, the host's after 90.
TEST(ModuleDialogTexts, NotesBreakAtTheModulesLineLength)
{
    // The space at index 70 is the first one past 64, and the break comes after it: 71 characters,
    // the newline, then the other 29. The space at 50 comes too early to be used, and with no
    // later one the text stays whole.
    std::wstring at70(100, L'x');
    at70[70] = L' ';
    EXPECT_EQ(InsertNewlinesEach(at70), at70.substr(0, 71) + L"\n" + at70.substr(71));
    std::wstring at50(100, L'x');
    at50[50] = L' ';
    EXPECT_EQ(InsertNewlinesEach(at50), at50);
}
