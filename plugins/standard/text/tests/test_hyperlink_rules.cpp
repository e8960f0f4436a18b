// The hyperlink dialog's rules: which kind an address opens as, and which address and shown text the
// fields give on OK, or which message keeps the dialog open.
#include "hyperlink_rules.h"

#include <string>

#include <gtest/gtest.h>

#include "kv_link.h"

using namespace Korvel;

namespace
{

// Rows are brace-initialised by position, so changing the order of these fields means changing
// every row below as well.
struct ClassifyCase
{
    const wchar_t* address;
    LinkKind kind;
    const wchar_t* box; // the content of the kind's box
    // Expected to be 0 for the other kinds and also for an ITEM link that names no item, so the id
    // says something only together with the kind.
    uint32_t itemId;
    // Tells a link that could not be read from an empty address: both open as WEB with an empty
    // box, and only this flag differs.
    bool unreadable;
};

class ClassifyLinkAddressTest : public ::testing::TestWithParam<ClassifyCase>
{
};

TEST_P(ClassifyLinkAddressTest, AddressOpensAsItsKind)
{
    const ClassifyCase& c = GetParam();
    const LoadedLink link = ClassifyLinkAddress(c.address);
    EXPECT_EQ(link.kind, c.kind);
    EXPECT_EQ(link.unreadable, c.unreadable);
    EXPECT_EQ(link.itemId, c.itemId);
    // An item has no text box of its own, so ITEM falls through to the web box; its rows thereby
    // check that the raw link does not show up there as a web address. The boxes of the kinds not
    // chosen are not compared.
    const std::wstring* box = c.kind == LinkKind::EMAIL  ? &link.email
                              : c.kind == LinkKind::FILE ? &link.filePath
                                                         : &link.webAddress;
    EXPECT_EQ(*box, c.box);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ClassifyLinkAddressTest,
    ::testing::Values(
        ClassifyCase{L"", LinkKind::WEB, L"", 0, false},
        ClassifyCase{L"http://example.org/a?b=1", LinkKind::WEB, L"http://example.org/a?b=1", 0, false},
        ClassifyCase{L"\\\\server\\share", LinkKind::WEB, L"\\\\server\\share", 0, false},
        ClassifyCase{L"mailto:me@example.org", LinkKind::EMAIL, L"me@example.org", 0, false},
        ClassifyCase{L"MailTo:Me@Example.org", LinkKind::EMAIL, L"Me@Example.org", 0, false},
        ClassifyCase{L"mailto:", LinkKind::EMAIL, L"", 0, false},
        // A drive letter with forward slashes is a file; with backslashes nothing follows ":/".
        ClassifyCase{L"C:/notes/plan ä.txt", LinkKind::FILE, L"C:/notes/plan ä.txt", 0, false},
        ClassifyCase{L"C:\\notes\\plan.txt", LinkKind::WEB, L"C:\\notes\\plan.txt", 0, false},
        ClassifyCase{L"/home/me/plan.txt", LinkKind::FILE, L"/home/me/plan.txt", 0, false},
        ClassifyCase{L"//server/share", LinkKind::WEB, L"//server/share", 0, false},
        ClassifyCase{L"file:///home/me/a.txt", LinkKind::WEB, L"file:///home/me/a.txt", 0, false},
        ClassifyCase{L"kvd://%7B%22cmd%22:%22jmp%22%2C%22iid%22:1234%7D", LinkKind::ITEM, L"", 1234, false},
        // The scheme is compared case-sensitively: in capitals it is an ordinary web address.
        ClassifyCase{L"KVD://%7B%22cmd%22:%22jmp%22%2C%22iid%22:1234%7D", LinkKind::WEB,
                     L"KVD://%7B%22cmd%22:%22jmp%22%2C%22iid%22:1234%7D", 0, false},
        // A link without a usable id names no item; one that is not a link at all cannot be shown.
        ClassifyCase{L"kvd://%7B%22cmd%22:%22jmp%22%2C%22iid%22:0%7D", LinkKind::ITEM, L"", 0, false},
        ClassifyCase{L"kvd://%7B%22cmd%22:%22jmp%22%2C%22iid%22:-5%7D", LinkKind::ITEM, L"", 0, false},
        ClassifyCase{L"kvd://garbage", LinkKind::WEB, L"", 0, true},
        ClassifyCase{L"kvd://%7B%22cmd%22:%22jmp%22%2C%22iid%22:12", LinkKind::WEB, L"", 0, true}));

struct BuildCase
{
    LinkKind kind;
    // For ITEM this holds the id in decimal digits, which std::stoul must be able to parse or it
    // throws; for REMOVE it is not used.
    const wchar_t* box;
    const wchar_t* text;
    int result;
    // This and the shown text are compared only when a link or a removal results; in
    // LINK_NO_CHANGE rows the empty strings check nothing.
    const wchar_t* address;
    const wchar_t* shownText;
    const wchar_t* missing;
};

class BuildLinkFromFieldsTest : public ::testing::TestWithParam<BuildCase>
{
};

TEST_P(BuildLinkFromFieldsTest, FieldsGiveAddressAndText)
{
    const BuildCase& c = GetParam();
    LinkFields fields;
    fields.kind = c.kind;
    // Every box is filled with something else, so that only the chosen kind's box may count.
    fields.webAddress = L"http://other/";
    fields.email = L"other@example.org";
    fields.filePath = L"/other";
    fields.itemId = 77;
    fields.itemTitle = L"Other item";
    switch (c.kind)
    {
    case LinkKind::WEB:
        fields.webAddress = c.box;
        break;
    case LinkKind::EMAIL:
        fields.email = c.box;
        break;
    case LinkKind::FILE:
        fields.filePath = c.box;
        break;
    case LinkKind::ITEM:
        fields.itemId = static_cast<uint32_t>(std::stoul(c.box));
        fields.itemTitle = L"Plan für 2027";
        break;
    // All the filler values stay in place here, so the REMOVE row shows that none of them leaks
    // into the address, which must come out empty.
    case LinkKind::REMOVE:
        break;
    }
    fields.text = c.text;
    const BuiltLink built = BuildLinkFromFields(fields);
    EXPECT_EQ(built.result, c.result);
    // Compared in every row, so a successful result must also leave the message empty.
    EXPECT_EQ(built.missing, c.missing);
    if (c.result != LINK_NO_CHANGE)
    {
        EXPECT_EQ(built.address, c.address);
        EXPECT_EQ(built.text, c.shownText);
    }
}

// The rows keep the c_str() pointer, not a copy, so this string has to outlive the test run; a
// temporary would leave them dangling.
const std::wstring kItem42 = L"kvd://%7B%22cmd%22:%22jmp%22%2C%22iid%22:42%7D";

// With an empty text each kind supplies its own: the whole web address, the email without
// "mailto:", the file name or the item title. Backslashes in a file path become forward slashes,
// as in "C:/notes/plan.txt"; the classification rows above open only that form as a file, the
// backslash form as a web address.
INSTANTIATE_TEST_SUITE_P(
    Fields, BuildLinkFromFieldsTest,
    ::testing::Values(
        BuildCase{LinkKind::WEB, L"http://example.org/", L"", LINK_WEB, L"http://example.org/",
                  L"http://example.org/", L""},
        BuildCase{LinkKind::WEB, L"http://example.org/", L"the site", LINK_WEB, L"http://example.org/",
                  L"the site", L""},
        BuildCase{LinkKind::WEB, L"", L"the site", LINK_NO_CHANGE, L"", L"", L"Please enter an URL."},
        BuildCase{LinkKind::EMAIL, L"me@example.org", L"", LINK_WEB, L"mailto:me@example.org",
                  L"me@example.org", L""},
        BuildCase{LinkKind::EMAIL, L"", L"", LINK_NO_CHANGE, L"", L"", L"Please enter an email."},
        BuildCase{LinkKind::FILE, L"C:\\notes\\plan.txt", L"", LINK_FILE, L"C:/notes/plan.txt", L"plan.txt",
                  L""},
        BuildCase{LinkKind::FILE, L"/home/me/ä b.odt", L"doc", LINK_FILE, L"/home/me/ä b.odt", L"doc", L""},
        BuildCase{LinkKind::FILE, L"", L"", LINK_NO_CHANGE, L"", L"", L"Please enter a path to a file."},
        BuildCase{LinkKind::ITEM, L"42", L"", LINK_ITEM, kItem42.c_str(), L"Plan für 2027", L""},
        BuildCase{LinkKind::ITEM, L"42", L"see", LINK_ITEM, kItem42.c_str(), L"see", L""},
        BuildCase{LinkKind::ITEM, L"0", L"", LINK_NO_CHANGE, L"", L"", L"Please select an item."},
        BuildCase{LinkKind::REMOVE, L"", L"kept", LINK_REMOVE, L"", L"kept", L""}));

// The limit counts the title without the dots: 20 characters pass unchanged, while 21 become the
// first 20 plus "...", 23 in all. The cut does not trim, so the space that is the 20th character
// of the last title stays before the dots.
TEST(HyperlinkRulesTest, ItemTitlesLongerThanTwentyCharactersAreCut)
{
    EXPECT_EQ(ShortItemTitle(L""), L"");
    EXPECT_EQ(ShortItemTitle(L"exactly twenty chars"), L"exactly twenty chars");
    EXPECT_EQ(ShortItemTitle(L"twenty-one characters"), L"twenty-one character...");
    EXPECT_EQ(ShortItemTitle(L"Übersicht über alle Pläne"), L"Übersicht über alle ...");
}

TEST(HyperlinkRulesTest, FileNameIsTheLastPartOfEitherSeparator)
{
    // Both separators are mixed with a backslash last: looking for "/" alone would give "b\c.txt".
    // A name without a separator comes back whole.
    EXPECT_EQ(LinkFileName(L"C:\\a/b\\c.txt"), L"c.txt");
    EXPECT_EQ(LinkFileName(L"/home/me/notes"), L"notes");
    EXPECT_EQ(LinkFileName(L"plain.txt"), L"plain.txt");
}

} // namespace
