// Spelling on a small hand-made dictionary: which words are marked, suggestions, the ignore list and
// settings across runs, and that the marks kept through an edit are the marks a full check would make.
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "spell_check.h"
#include "temp_dir.h"

using namespace Korvel::Spell;

namespace
{

// Fixture paths are built as kDict + "/name", so the macro has to be a string without a closing
// slash.
const std::string kDict = KV_SPELL_FIXTURES;

// A file that cannot be opened reads as an empty string, so a missing fixture shows up in the
// later checks and not here.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The folder must exist already, since an output stream creates
// none, and a failed write is not reported.
void Write(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

std::wstring Repeat(const std::wstring& piece, int times)
{
    std::wstring out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// GoogleTest builds a new fixture object for each test, so a word ignored in one test is unknown
// again in the next.
struct SpellFixture : ::testing::Test
{
    void SetUp() override
    {
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so a missing dictionary is
        // reported once with its reason and not as a row of wrong marks.
        ASSERT_TRUE(checker.OpenDictionary(kDict + "/TestSpell.lex", error)) << error;
    }
    // Starts from empty Marks each time, which makes it the reference that incrementally updated
    // marks are compared with. It sees the words ignored in the fixture's checker so far.
    std::vector<Range> Full(const std::wstring& text)
    {
        Marks m;
        m.CheckAll(text, checker);
        return m.Ranges();
    }
    Checker checker;
};

} // namespace

TEST_F(SpellFixture, MarksTheMisspeltWordsAsRanges)
{
    // Suffixed forms, an inner apostrophe and quotes around a word are words of the dictionary;
    // numbers, mixed runs and addresses are not checked at all.
    const std::wstring text = L"Hello wrold, the cats sat on 'the' matz. don't 42 x86 www.exampel.org "
                              L"mail@exampel.org http://exampel.org colour\ncolor";
    // Ranges are half-open character offsets: "wrold" starts at 6 and ends before the comma at 11,
    // "matz" takes 35 to 39. The last word is counted from the end of the text; "colour" before it
    // is in the dictionary, "color" is not.
    const std::vector<Range> expected = {{6, 11}, {35, 39}, {int32_t(text.size()) - 5, int32_t(text.size())}};
    EXPECT_EQ(Full(text), expected);
}

TEST_F(SpellFixture, AnAddressSignCountsWithinItsReachInARunWithoutBlanks)
{
    // Sixty pieces of six characters put the sign at offset 360 in a text of 362, with no blank
    // anywhere in the run.
    const std::wstring text = Repeat(L"wrold,", 60) + L"@x";
    const std::vector<Range> marks = Full(text);
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.front(), (Range{0, 5})) << "far from the sign a word is checked";
    // The last mark has to end more than kAddressContext characters before the end of the text, so
    // the misspelt words next to the sign stay unmarked.
    EXPECT_LT(marks.back().second + int32_t(kAddressContext), int32_t(text.size())) << "near it, not";
}

TEST_F(SpellFixture, SuggestsAndIgnores)
{
    const std::vector<std::wstring> suggestions = checker.Suggest(L"wrold");
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions.front(), L"world");
    // Checked before ignoring, so that the true result below can only come from the ignore list.
    EXPECT_FALSE(checker.IsCorrect(L"Korvel"));
    checker.Ignore(L"Korvel");
    EXPECT_TRUE(checker.IsCorrect(L"Korvel"));
    // Ignoring is exact: another case is another word.
    EXPECT_FALSE(checker.IsCorrect(L"korvel"));
}

TEST(Spell, WithoutADictionaryNothingIsMarked)
{
    // Without a dictionary each word counts as correct; otherwise a whole text would be marked
    // when none is installed.
    Checker checker;
    EXPECT_TRUE(checker.IsCorrect(L"wrold"));
    EXPECT_TRUE(checker.Suggest(L"wrold").empty());
    std::string error;
    EXPECT_FALSE(checker.OpenDictionary(kDict + "/Missing.lex", error));
    EXPECT_FALSE(checker.HasDictionary());
}

TEST(Spell, ADictionaryInAnotherEncodingChecksAndSuggestsInUnicode)
{
    Checker checker;
    std::string error;
    ASSERT_TRUE(checker.OpenDictionary(kDict + "/Latin.dic", error)) << error;
    EXPECT_TRUE(checker.IsCorrect(L"gr\u00fcn"));
    // The plain u is a different letter from the one in the dictionary word, so the converted text
    // must keep the two apart, and the suggestion must come back as Unicode.
    EXPECT_FALSE(checker.IsCorrect(L"grun"));
    const std::vector<std::wstring> s = checker.Suggest(L"grun");
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.front(), L"gr\u00fcn");
    // A word with a character the encoding lacks cannot be in the dictionary.
    EXPECT_FALSE(checker.IsCorrect(L"gr\u0151n"));
}

TEST(Spell, SwitchingDictionariesClosesTheFirst)
{
    Checker checker;
    std::string error;
    ASSERT_TRUE(checker.OpenDictionary(kDict + "/TestSpell.lex", error));
    // Closing goes by path: naming a dictionary that is not the open one returns false.
    EXPECT_FALSE(checker.CloseDictionary(kDict + "/Latin.dic"));
    // Opened without closing the first. That "hello" is then unknown shows that the words of the
    // first dictionary are gone and not merged with the second's.
    ASSERT_TRUE(checker.OpenDictionary(kDict + "/Latin.dic", error));
    EXPECT_EQ(checker.DictionaryPath(), kDict + "/Latin.dic");
    EXPECT_FALSE(checker.IsCorrect(L"hello"));
    EXPECT_TRUE(checker.CloseDictionary(kDict + "/Latin.dic"));
    EXPECT_FALSE(checker.HasDictionary());
    EXPECT_TRUE(checker.DictionaryPath().empty());
}

// One .lex content and whether it may resolve to a dictionary pair.
struct LexCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string lex;
    bool resolves;
};

class LexFiles : public ::testing::TestWithParam<LexCase>
{
};

TEST_P(LexFiles, NameAPairBesideThem)
{
    Korvel::Testing::TempDir dir;
    // The pair is real and lies one folder above the .lex file. The case that names ../a.aff and
    // ../a.dic is therefore refused for where it points, not because the files are missing.
    Write(dir.File("a.aff"), Read(kDict + "/TestSpell.aff"));
    Write(dir.File("a.dic"), Read(kDict + "/TestSpell.dic"));
    ::mkdir(dir.File("sub").c_str(), 0700);
    Write(dir.File("sub/x.lex"), GetParam().lex);
    DictionaryFiles files;
    std::string error;
    EXPECT_EQ(ResolveDictionary(dir.File("sub/x.lex"), files, error), GetParam().resolves) << error;
}

// All rows expect a refusal; a .lex file that does resolve is covered by the listing test below.
INSTANTIATE_TEST_SUITE_P(
    Spell, LexFiles,
    ::testing::Values(LexCase{"names_a_pair_elsewhere", "aff=../a.aff\ndic=../a.dic\n", false},
                      LexCase{"absolute_names", "aff=/etc/passwd\ndic=/etc/passwd\n", false},
                      LexCase{"no_dic", "aff=a.aff\n", false}, LexCase{"empty", "", false},
                      LexCase{"missing_files", "aff=b.aff\ndic=b.dic\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Spell, ALexFileAndItsPairAreListedOnce)
{
    Korvel::Testing::TempDir dir;
    for (const char* name : {"TestSpell.aff", "TestSpell.dic", "TestSpell.lex", "Latin.aff", "Latin.dic"})
        Write(dir.File(name), Read(kDict + "/" + name));
    // Has no .aff beside it, so it is no usable pair and must not be listed.
    Write(dir.File("Lonely.dic"), "1\nx\n");
    Write(dir.File("notes.txt"), "");
    // TestSpell.dic is missing here because its .lex file stands for the pair, while Latin has no
    // .lex and is listed by its .dic. The vectors are compared in order, so the listing must be
    // sorted as well.
    const std::vector<std::string> expected = {dir.File("Latin.dic"), dir.File("TestSpell.lex")};
    EXPECT_EQ(ListDictionaries(dir.Path()), expected);
    DictionaryFiles files;
    std::string error;
    ASSERT_TRUE(ResolveDictionary(dir.File("TestSpell.lex"), files, error)) << error;
    EXPECT_EQ(files.dic, dir.File("TestSpell.dic"));
    EXPECT_TRUE(ListDictionaries(dir.File("none")).empty());
}

TEST(Spell, TheIgnoreListAndSettingsPersistAcrossRuns)
{
    Korvel::Testing::TempDir dir;
    // The folders are made as needed.
    const std::string ignore = dir.File("conf/korvel/ignore.ini"),
                      settings = dir.File("conf/korvel/spell.ini");
    {
        // The inner block destroys this checker before the second one loads, so what the second
        // knows can only come from the files.
        Checker first;
        first.Ignore(L"Korvel");
        first.Ignore(L"gr\u00fcnlich");
        ASSERT_TRUE(first.SaveIgnoreList(ignore));
        ASSERT_TRUE(first.SaveSettings(settings));
    }
    Checker second;
    // The ignore list belongs to one checker object; nothing is shared before the file is loaded.
    EXPECT_FALSE(second.IsIgnored(L"Korvel"));
    ASSERT_TRUE(second.LoadIgnoreList(ignore));
    EXPECT_TRUE(second.IsIgnored(L"Korvel"));
    EXPECT_TRUE(second.IsIgnored(L"gr\u00fcnlich"));
    EXPECT_TRUE(second.LoadSettings(settings));
    EXPECT_FALSE(second.LoadIgnoreList(dir.File("conf/korvel/none.ini")));

    // Pairs written by hand come back as they were.
    Write(settings, "[Other]\nx=y\n[AutoCorrect]\nteh = the\n");
    // The third checker loads and saves, the fourth reads the result, so the pair has to survive a
    // whole cycle. The key in the other section must not turn up as a pair, and the blanks around
    // the equals sign are not part of the words.
    Checker third;
    ASSERT_TRUE(third.LoadSettings(settings));
    ASSERT_TRUE(third.SaveSettings(settings));
    Checker fourth;
    ASSERT_TRUE(fourth.LoadSettings(settings));
    const std::map<std::wstring, std::wstring> pairs = {{L"teh", L"the"}};
    EXPECT_EQ(fourth.AutoCorrections(), pairs);
}

TEST(Spell, ASaveThatCannotWriteKeepsTheOldFile)
{
    Korvel::Testing::TempDir dir;
    Write(dir.File("ignore.ini"), "kept\n");
    ::chmod(dir.Path().c_str(), 0500);
    Checker checker;
    checker.Ignore(L"new");
    // The folder is read-only at this point, so no new file can be made in it. The result is kept
    // until the mode is restored.
    const bool saved = checker.SaveIgnoreList(dir.File("ignore.ini"));
    ::chmod(dir.Path().c_str(), 0700);
    // Root is not bound by the mode bits, so under root the save may succeed and only the other
    // users' result is fixed.
    if (::geteuid() != 0)
    {
        EXPECT_FALSE(saved);
    }
    if (!saved)
    {
        EXPECT_EQ(Read(dir.File("ignore.ini")), "kept\n");
    }
}

// A save cut short leaves its new file beside the old one; the next run removes exactly those files:
// not the file itself, not another file's, not a name of another shape, not a folder.
TEST(Spell, LeftoverSaveFilesAreRemovedAndNothingElse)
{
    Korvel::Testing::TempDir dir;
    const std::string ignore = dir.File("ignore.ini");
    Write(ignore, "kept\n");
    // Leftovers are the file's own name, a dot and exactly six letters or digits.
    for (const char* name : {"ignore.ini.Ab12Cd", "ignore.ini.zzzzzz"})
        Write(dir.File(name), "half");
    // Each name misses that shape in one way: three characters, five characters, a hyphen among
    // the six, another file's name, and a longer name that merely ends alike. The folder made
    // below has a matching name but is no file.
    for (const char* name : {"ignore.ini.bak", "ignore.ini.Ab12C", "ignore.ini.Ab-2Cd", "spell.ini.Ab12Cd",
                             "xignore.ini.Ab12Cd"})
        Write(dir.File(name), "other");
    ::mkdir(dir.File("ignore.ini.Folder").c_str(), 0700);

    EXPECT_EQ(RemoveLeftoverSaveFiles(ignore), 2u);
    // A directory iterator has no fixed order, so the names are compared as a set.
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        left.insert(entry.path().filename().string());
    const std::set<std::string> expected = {"ignore.ini",       "ignore.ini.bak",    "ignore.ini.Ab12C",
                                            "ignore.ini.Ab-2Cd", "spell.ini.Ab12Cd", "xignore.ini.Ab12Cd",
                                            "ignore.ini.Folder"};
    EXPECT_EQ(left, expected);
    EXPECT_EQ(Read(ignore), "kept\n");
    EXPECT_EQ(RemoveLeftoverSaveFiles(dir.File("none/ignore.ini")), 0u);
}

struct EditCase
{
    const char* name;
    std::wstring before;
    std::wstring after;
};

// SpellFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MarksThroughEdits : public SpellFixture, public ::testing::WithParamInterface<EditCase>
{
};

// Whatever the edit, the marks kept through it are exactly those of a full check of the new text.
TEST_P(MarksThroughEdits, EqualAFullCheck)
{
    const EditCase& c = GetParam();
    Marks marks;
    marks.CheckAll(c.before, checker);
    // The marks still hold offsets into the old text here, so the change must be computed from the
    // same two texts.
    marks.Update(c.after, FindChange(c.before, c.after), checker);
    EXPECT_EQ(marks.Ranges(), Full(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Spell, MarksThroughEdits,
    ::testing::Values(
        EditCase{"letter_mends_a_word", L"the wrld sat on the matz", L"the world sat on the matz"},
        EditCase{"letter_spoils_a_word", L"hello world cat", L"hello worlds catt"},
        EditCase{"typed_before_marks_moves_them", L"hello wrold and matz", L"the hello wrold and matz"},
        EditCase{"deleted_before_marks_moves_them", L"the hello wrold and matz", L"hello wrold and matz"},
        EditCase{"blank_splits_a_word", L"hellocat world", L"hello cat world"},
        EditCase{"joining_two_words", L"hello cat wrold", L"hellocat wrold"},
        EditCase{"paste_across_words", L"hello wrold cat matz on", L"hello xx yy zz on"},
        EditCase{"digit_makes_a_number", L"wrold hello", L"wrold2 hello"},
        EditCase{"address_made_by_typing", L"hello exampel.org cat", L"hello www.exampel.org cat"},
        EditCase{"all_removed", L"wrold matz", L""}, EditCase{"typed_into_empty", L"", L"wrold"},
        EditCase{"edit_at_the_end", L"hello wrold", L"hello wrold cat"},
        EditCase{"newline_ends_a_word", L"hellocat", L"hello\ncat"},
        // Long runs without blanks: an address sign far away counts only within its reach.
        EditCase{"at_sign_typed_far_in_a_run", Repeat(L"wrold,", 100),
                 Repeat(L"wrold,", 50) + L"@" + Repeat(L"wrold,", 50)},
        EditCase{"at_sign_removed_from_a_run", Repeat(L"cat,", 50) + L"@" + Repeat(L"wrold,", 100),
                 Repeat(L"cat,", 50) + Repeat(L"wrold,", 100)},
        EditCase{"letter_typed_in_a_long_run", Repeat(L"matz,", 200), L"x" + Repeat(L"matz,", 200)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpellFixture, AnIgnoredWordLosesItsMarks)
{
    const std::wstring text = L"Korvel on Korvel wrold";
    Marks marks;
    marks.CheckAll(text, checker);
    ASSERT_EQ(marks.Ranges().size(), 3u);
    // Offset 10 is the first letter of the second "Korvel", so a range's start belongs to it.
    EXPECT_EQ(marks.At(10), (Range{10, 16}));
    checker.Ignore(L"Korvel");
    // Ignoring a word changes only the checker; marks already made stay until this call tests them
    // again.
    marks.DropCorrect(text, checker);
    const std::vector<Range> left = {{17, 22}};
    EXPECT_EQ(marks.Ranges(), left);
    // Offset 22 is just past the last letter, yet it still finds the word, as for a caret standing
    // at its end. The pair of -1 below means no mark.
    EXPECT_EQ(marks.At(22), (Range{17, 22}));
    EXPECT_EQ(marks.At(3), (Range{-1, -1}));
}
