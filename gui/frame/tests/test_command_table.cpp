// The command vocabulary without a window: the id blocks, the keystroke texts, the menus in their layout
// for several sets of plug-ins and the toolbar's places.
#include "command_table.h"
#include "menu_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Korvel
{
namespace
{

// A menu as text: ids, "-" for a separator, "R" for the recent submenu, "[...]" for a submenu.
std::string Shape(const std::vector<MenuLine>& lines)
{
    // The text holds layout order, not sorted ids, so a moved entry changes it as surely as a
    // missing one. Labels and pictures leave no trace here and need checks of their own.
    std::string text;
    for (const MenuLine& line : lines)
    {
        if (!text.empty())
            text += ' ';
        switch (line.mKind)
        {
        case MenuLine::Separator:
            text += '-';
            break;
        case MenuLine::RecentSubmenu:
            text += 'R';
            break;
        case MenuLine::Submenu:
            // The recursion keeps nesting visible: a submenu holding 291 and 294 reads "[291
            // 294]", while the same lines placed directly in the menu would read "291 294".
            text += "[" + Shape(line.mChildren) + "]";
            break;
        // A kind without its own case also lands here and prints as a bare id, so a new kind needs
        // a case to be told apart from a command.
        default:
            text += std::to_string(line.mId);
        }
    }
    return text;
}

PluginEntry Plugin(const std::wstring& typeId, const std::wstring& name, bool icon = true)
{
    return PluginEntry{typeId, name, icon};
}

TEST(IdBlocks, EachIdFallsInItsBlockAndTheGapsInNone)
{
    // Each block is probed at two ids 49 apart, such as 168 and 217, which spans fifty ids
    // inclusive. The ids 218, 269, 406 and 165 check that a block stops there instead of running
    // on by one.
    const struct
    {
        int mId;
        IdBlock mBlock;
    } cases[] = {
        {168, IdBlock::NewItem},      {217, IdBlock::NewItem},      {218, IdBlock::None},
        {219, IdBlock::FromTemplate}, {268, IdBlock::FromTemplate}, {269, IdBlock::None},
        {305, IdBlock::Import},       {354, IdBlock::Import},       {356, IdBlock::Export},
        {405, IdBlock::Export},       {406, IdBlock::None},         {412, IdBlock::ToolCommand},
        {461, IdBlock::ToolCommand},  {115, IdBlock::Recent},       {164, IdBlock::Recent},
        {165, IdBlock::None},         {101, IdBlock::None},         {480, IdBlock::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockOfId(c.mId), c.mBlock) << c.mId;
}

TEST(CommandTable, IdsAndNamesAreUniqueAndEveryEntryIsFound)
{
    std::set<int> ids;
    std::set<std::wstring> names;
    for (const CommandEntry& entry : CommandTable())
    {
        // insert reports false in second when the value is already in the set, so a duplicate
        // fails at its second occurrence.
        EXPECT_TRUE(ids.insert(entry.mId).second) << entry.mId;
        EXPECT_TRUE(names.insert(entry.mName).second);
        // Addresses are compared, not contents: the lookup must return the table's own entry, and
        // the table must be the same object on each call. A copy with equal fields would fail.
        EXPECT_EQ(FindCommand(entry.mId), &entry);
        // A fixed command placed inside a block could share its id with a generated entry, for
        // instance a new-item command at 168.
        EXPECT_EQ(BlockOfId(entry.mId), IdBlock::None) << entry.mId;
    }
    EXPECT_EQ(FindCommand(103), nullptr) << "the recent-list tool has no menu entry";
}

TEST(CommandTable, KeystrokesReadAsTheKeysDialogShowsThem)
{
    const struct
    {
        int mId;
        const wchar_t* mText;
    } cases[] = {
        {ID_NEW_DATABASE, L"Ctrl-N"},   {ID_SEARCH_ADVANCED, L"Ctrl-Alt-F"},
        {ID_DELETE_ITEM, L"Ctrl-Del"},  {ID_DELETE_ITEM_PERM, L"Shift-Del"},
        {ID_SHIFT_UP, L"Ctrl-Up"},      {ID_ITEM_BACK, L"Ctrl-<"},
        {ID_ITEM_FORWARD, L"Ctrl->"},   {ID_LABEL_FORMATTING, L"F3"},
        {ID_JUMP_TO_REF_SOURCE, L"F2"}, {ID_FOCUS_SEARCH_BOX, L"F8"},
        {ID_CLOSE_DATABASE, L""},       {ID_QUIT, L""},
    };
    for (const auto& c : cases)
    {
        // The assertion ends the test before the next line would dereference a null pointer.
        // Commands without a keystroke must still be found; their key reads as empty text.
        ASSERT_NE(FindCommand(c.mId), nullptr);
        EXPECT_EQ(FindCommand(c.mId)->mKey.ToString(), c.mText) << c.mId;
    }
}

TEST(MenuLayout, FileViewAndHelpMenusHaveTheirFixedLayout)
{
    const std::vector<MenuSpec> menus = BuildMenuLayout(PluginLists(), false);
    // A shorter list must stop the test here, because the checks below index up to menus[4]. The
    // Items and Tools menus, at 1 and 3, vary with the plug-ins and are covered by
    // GeneratedBlocks.
    ASSERT_EQ(menus.size(), 5u);
    EXPECT_EQ(menus[0].mTitle, L"File");
    EXPECT_EQ(Shape(menus[0].mLines), "101 102 104 105 - 106 107 108 - 109 110 - 111 112 113 114 - R - 480");
    EXPECT_EQ(menus[2].mTitle, L"View");
    EXPECT_EQ(Shape(menus[2].mLines),
              "285 286 - 290 287 288 289 - [291 294 292 293] - 295 - 296 297 298 - 299");
    EXPECT_EQ(menus[4].mTitle, L"Help");
    EXPECT_EQ(Shape(menus[4].mLines), "469 - 470 475 - 5014");
    EXPECT_EQ(menus[4].mLines[0].mLabel, L"Help\tF1");
    EXPECT_TRUE(menus[4].mLines[0].mPictureInTestMode);
}

struct GeneratedCase
{
    // This becomes the end of the generated test's name, so it must be unique among the cases and
    // hold only letters, digits or underscores.
    const char* mName;
    PluginLists mPlugins;
    bool mTestMode;
    std::string mItems;
    std::string mTools;
};

class GeneratedBlocks : public ::testing::TestWithParam<GeneratedCase>
{
};

TEST_P(GeneratedBlocks, ItemsAndToolsMenusFollowThePlugins)
{
    const std::vector<MenuSpec> menus = BuildMenuLayout(GetParam().mPlugins, GetParam().mTestMode);
    EXPECT_EQ(Shape(menus[1].mLines), GetParam().mItems);
    EXPECT_EQ(Shape(menus[3].mLines), GetParam().mTools);
}

// The tail opens with its separator, which stays even when no data types precede it. A case with
// data types therefore prepends their ids and a trailing space.
const std::string kItemsTail = "- 270 271 - 272 273 - 274 275 276 277 - 278 279 280 - 281 - 282";

PluginLists Everything()
{
    // Ids follow list position within each block: the four data types become 168 to 171, the
    // importer 305, the exporters 356 and 357, and the tool titles 412 and 413.
    PluginLists lists;
    lists.mDataTypes = {Plugin(L"A|1", L"Folder"), Plugin(L"B|2", L"Text"), Plugin(L"C|3", L"Web page"),
                        Plugin(L"D|4", L"No icon", false)};
    lists.mImporters = {Plugin(L"I|1", L"Import files")};
    lists.mExporters = {Plugin(L"E|1", L"Export to folder"), Plugin(L"F|2", L"Export to database")};
    lists.mToolTitles = {L"First tool", L"Second tool"};
    return lists;
}

PluginLists ImportersOnly()
{
    PluginLists lists;
    lists.mImporters = {Plugin(L"I|1", L"Import files"), Plugin(L"J|2", L"Import mail")};
    return lists;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GeneratedBlocks,
    ::testing::Values(
        // Neither importers nor exporters: two separators follow "Search in this branch..." in a row.
        GeneratedCase{"Nothing", PluginLists(), false, kItemsTail,
                      "302 303 - 304 - - 407 408 - 409 410 411 - 463 464"},
        GeneratedCase{"Everything", Everything(), false, "168 169 170 171 " + kItemsTail,
                      "302 303 - 304 - 305 - 356 357 - 407 408 - 409 410 411 - 412 413 - 463 464"},
        // Without exporters the importers are followed by one separator.
        GeneratedCase{"ImportersOnly", ImportersOnly(), false, kItemsTail,
                      "302 303 - 304 - 305 306 - 407 408 - 409 410 411 - 463 464"},
        GeneratedCase{"TestMode", PluginLists(), true, kItemsTail,
                      "302 303 - 304 - - 407 408 - 409 410 411 - 463 464 466"}),
    [](const ::testing::TestParamInfo<GeneratedCase>& info) { return std::string(info.param.mName); });

TEST(MenuLayout, GeneratedEntriesCarryTheirTextsNamesAndPictures)
{
    // Test mode is on so that the Tools menu ends with entry 466, which tools.back() reads below.
    const std::vector<MenuSpec> menus = BuildMenuLayout(Everything(), true);
    const MenuLine& folder = menus[1].mLines[0];
    EXPECT_EQ(folder.mKind, MenuLine::Command);
    EXPECT_EQ(folder.mLabel + folder.mSuffix, L"New: Folder");
    EXPECT_EQ(folder.mCommandName, L"A|1");
    EXPECT_EQ(folder.mCategory, L"NEW_ITEM");
    EXPECT_EQ(folder.mPicture, MenuPicture::DataTypeIcon);
    // A missing icon costs the entry only its picture: the fourth type still has its menu line,
    // whereas the toolbar leaves it out.
    EXPECT_EQ(menus[1].mLines[3].mPicture, MenuPicture::None) << "the type without an icon";

    const std::vector<MenuLine>& tools = menus[3].mLines;
    // Separators count as lines: 302, 303, a separator, 304 and another separator fill 0 to 4, so
    // the first importer is at 5. The File menu's index 10 is reached the same way.
    EXPECT_EQ(tools[5].mLabel + tools[5].mSuffix, L"Import files...");
    EXPECT_FALSE(tools[5].mTranslate);
    EXPECT_EQ(tools.back().mLabel, L"Crash!");
    EXPECT_FALSE(tools.back().mTranslate);
    const MenuLine& advanced = menus[0].mLines[10];
    EXPECT_EQ(advanced.mId, ID_SEARCH_COMPLEX);
    EXPECT_EQ(advanced.mLabel + advanced.mSuffix, L"Advanced search...");
}

// The toolbar as text: ids, "-" separators, "S" the search box; hidden tools in parentheses.
std::string ToolShape(const std::vector<ToolLine>& tools)
{
    std::string text;
    for (const ToolLine& tool : tools)
    {
        if (!text.empty())
            text += ' ';
        // The kind is tested before visibility, so separators and the search box are never put in
        // parentheses, whatever their default.
        if (tool.mKind == ToolLine::Separator)
            text += '-';
        else if (tool.mKind == ToolLine::SearchBox)
            text += 'S';
        else if (tool.mShownByDefault)
            text += std::to_string(tool.mId);
        else
            text += "(" + std::to_string(tool.mId) + ")";
    }
    return text;
}

TEST(ToolbarLayout, FixedPlacesAndPluginGroupsHiddenByDefault)
{
    // With no plug-ins their groups vanish along with their separators, leaving a single one
    // between 107 and 274.
    EXPECT_EQ(ToolShape(BuildToolbarLayout(PluginLists())),
              "101 102 103 104 105 - 285 286 - 106 (108) 107 - 274 275 276 270 271 - 279 302 303 (282) - 295 "
              "(296) (297) (298) - 109 S - (407) 408 - 469");
    // The type without an icon gets no tool, and the next type keeps its own id.
    PluginLists lists = Everything();
    // The swap puts the type without an icon second, where its id is 169. The expected text then
    // goes from 168 to 170: the id is skipped, not handed on.
    std::swap(lists.mDataTypes[1], lists.mDataTypes[3]);
    EXPECT_EQ(
        ToolShape(BuildToolbarLayout(lists)),
        "101 102 103 104 105 - 285 286 - 106 (108) 107 - (168) (170) (171) - (305) - (356) (357) - 274 275 "
        "276 270 271 - 279 302 303 (282) - 295 (296) (297) (298) - 109 S - (407) 408 - 469");
    // The tool is copied because the returned list is a temporary; a reference into it would
    // dangle after this statement. In the unswapped list index 14 is the second data type, after
    // 168 at 13.
    const ToolLine newText = BuildToolbarLayout(Everything())[14];
    EXPECT_EQ(newText.mId, 169);
    EXPECT_EQ(newText.mCommandName, L"B|2");
    EXPECT_EQ(newText.mTooltip + newText.mSuffix, L"New Text");
    EXPECT_TRUE(newText.mTooltipIsDialogText);
}

} // namespace
} // namespace Korvel
