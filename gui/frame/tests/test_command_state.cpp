// The command states for the facts a user meets: no database, the root alone, one item, two items, the
// first, last and only child, a sorted parent; the template and reference reads; a failed read of the
// recycle bin; and the filter that shows a read failure that keeps coming back once.
#include "command_state.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "command_table.h"

namespace Korvel
{
namespace
{

// Sort modes as the facts carry them. In the table kManual goes with a check on ID_SORT_MANUAL and
// kDateMod with one on ID_SORT_DATEMOD; kAlpha serves only as a parent's mode.
constexpr int kManual = 0;
constexpr int kAlpha = 1;
constexpr int kDateMod = 2;

// One plug-in of each kind, so the generated blocks take part.
CommandFacts Base()
{
    // A count of one gives each generated block just its first id, such as FIRST_IMPORT_ID, which
    // is why kRuled lists only the first of each.
    CommandFacts facts;
    facts.mDataTypes = 1;
    facts.mImporters = 1;
    facts.mExporters = 1;
    facts.mToolCommands = 1;
    // The windows are all present here, so a command the table expects to be disabled is off
    // because of the database or the selection and not for want of its window. Later tests clear
    // some of these flags to show the other reason.
    facts.mUndeleteDialog = true;
    facts.mRevisionsDialog = true;
    facts.mItemViews = true;
    facts.mTagsPane = true;
    facts.mIconsDialog = true;
    facts.mSearchPages = true;
    facts.mReindexer = true;
    facts.mQueryEditor = true;
    return facts;
}

// The database stays closed because mOpen keeps its default. Plug-ins and windows are all there,
// yet the table expects ID_MONITORED_FOLDER_TOGGLE as the one enabled command of kRuled.
CommandFacts NoDatabase()
{
    return Base();
}

CommandFacts RootOnly()
{
    CommandFacts f = Base();
    f.mOpen = true;
    // The root counts as one selected node, so mRootSelected is what tells this case from OneItem.
    // The table expects delete, cut, copy, rename and export to be off for it.
    f.mSelected = 1;
    f.mRootSelected = true;
    f.mSortMode = kDateMod;
    // No other facts here set this, and the root's row is the only one that expects ID_EXPAND_ALL.
    f.mHasChildNodes = true;
    // Two deleted children make ID_UNDELETE enabled. The item cases leave the count at its default
    // and expect the command to be off.
    f.mDeletedChildren = 2;
    return f;
}

// The middle one of three children of a manually ordered parent.
CommandFacts OneItem()
{
    CommandFacts f = Base();
    f.mOpen = true;
    f.mSelected = 1;
    f.mSortMode = kManual;
    // Three children with a sibling on either side is the position from which both ID_SHIFT_UP and
    // ID_SHIFT_DOWN are expected. The variants below each change this position or the parent's
    // order and nothing else.
    f.mParentChildCount = 3;
    f.mHasPrevSibling = true;
    f.mHasNextSibling = true;
    // The parent's mode decides whether the item can be moved, while mSortMode above is the item's
    // own and decides which sort command is checked.
    f.mParentSortMode = kManual;
    // One revision is enough for ID_SHOW_ITEM_REVISIONS to be enabled; the root and the two-item
    // case set none and expect it to be off.
    f.mRevisions = 1;
    return f;
}

// Sibling, sort and revision facts keep their defaults, as they describe a single node. The row
// for this case expects no sort command to be enabled or checked.
CommandFacts TwoItems()
{
    CommandFacts f = Base();
    f.mOpen = true;
    f.mSelected = 2;
    return f;
}

CommandFacts FirstChild()
{
    CommandFacts f = OneItem();
    f.mHasPrevSibling = false;
    return f;
}

CommandFacts LastChild()
{
    CommandFacts f = OneItem();
    f.mHasNextSibling = false;
    return f;
}

// Both siblings are still there, so the sorted parent alone turns both moves off. The check stays
// on ID_SORT_MANUAL, because the item's own mode has not changed.
CommandFacts SortedParent()
{
    CommandFacts f = OneItem();
    f.mParentSortMode = kAlpha;
    return f;
}

// The parent is manually ordered, but with one child there is nowhere to move to, so neither shift
// command is expected.
CommandFacts OnlyChild()
{
    CommandFacts f = OneItem();
    f.mParentChildCount = 1;
    f.mHasPrevSibling = false;
    f.mHasNextSibling = false;
    return f;
}

// Every command the rules decide, with the new-item, import, export and tool ids of the first plug-in.
const int kRuled[] = {ID_SAVE_DATABASE,
                      ID_CLOSE_DATABASE,
                      ID_TAGS,
                      ID_ICONS,
                      ID_RECYCLE_BIN,
                      ID_SEARCH_ADVANCED,
                      ID_SEARCH_COMPLEX,
                      ID_COMPACT_DATABASE,
                      ID_PASSWORD_PROTECT,
                      ID_CLOSE_CLEAN,
                      ID_REINDEX,
                      FIRST_NEW_ITEM_ID,
                      ID_DELETE_ITEM,
                      ID_DELETE_ITEM_PERM,
                      ID_SHIFT_UP,
                      ID_SHIFT_DOWN,
                      ID_CUT,
                      ID_COPY,
                      ID_PASTE,
                      ID_PASTE_REFERENCE,
                      ID_ICONS_ITEM,
                      ID_LABEL_FORMATTING,
                      ID_RENAME,
                      ID_ADD_REMOVE_TAGS,
                      ID_IS_TEMPLATE,
                      FIRST_TOOL_COMMAND_ID,
                      ID_UNDELETE,
                      ID_SHOW_ITEM_REVISIONS,
                      FIRST_IMPORT_ID,
                      FIRST_EXPORT_ID,
                      ID_SEARCH_HERE,
                      ID_MONITORED_FOLDER_TOGGLE,
                      ID_ITEM_BACK,
                      ID_ITEM_FORWARD,
                      ID_EXPAND_ALL,
                      ID_SHOW_SEARCH_RESULTS,
                      ID_SHOW_TAGS,
                      ID_SORT_ALPHA,
                      ID_SORT_DATEMOD,
                      ID_SORT_MANUAL,
                      ID_JUMP_TO_REF_SOURCE,
                      ID_FOCUS_ITEM_VIEW};

// The File commands, which every row of the table with an open database expects to be enabled
// whatever is selected.
const std::set<int> kFile = {ID_SAVE_DATABASE,    ID_CLOSE_DATABASE,  ID_TAGS,           ID_ICONS,
                             ID_RECYCLE_BIN,      ID_SEARCH_ADVANCED, ID_SEARCH_COMPLEX, ID_COMPACT_DATABASE,
                             ID_PASSWORD_PROTECT, ID_CLOSE_CLEAN,     ID_REINDEX};

// The first set is taken by value, so the shared kFile and kOneItemBase stay as they are. An id
// present in both sets counts once.
std::set<int> With(std::set<int> a, const std::set<int>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// One row of the table. The sets hold exactly what must be on: an id of kRuled left out of
// mEnabled must be disabled, and one left out of mChecked must not be checked.
struct FactsCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* mName;
    CommandFacts mFacts;
    std::set<int> mEnabled;
    std::set<int> mChecked;
    bool mSearchBox;
};

class CommandStateTable : public ::testing::TestWithParam<FactsCase>
{
};

TEST_P(CommandStateTable, EnablesExactlyTheCommandsTheFactsAllow)
{
    const CommandStates states = ComputeCommandStates(GetParam().mFacts);
    for (int id : kRuled)
    {
        const CommandState* state = states.Find(id);
        // Stops the test on a missing entry, since the pointer is read right after. A ruled
        // command must have a state even when it is disabled.
        ASSERT_NE(state, nullptr) << id;
        EXPECT_EQ(state->mEnabled, GetParam().mEnabled.count(id) == 1) << "command " << id;
        // A command that carries no check at all passes as unchecked here.
        EXPECT_EQ(state->mChecked.value_or(false), GetParam().mChecked.count(id) == 1) << "check of " << id;
    }
    EXPECT_EQ(states.mSearchBoxEnabled, GetParam().mSearchBox);
    // These must have no entry at all, which is different from a disabled one: the rules say
    // nothing about them in any of the cases.
    for (int neverRuled : std::initializer_list<int>{ID_NEW_DATABASE, ID_OPEN_DATABASE, ID_QUIT, ID_SETTINGS,
                                                     ID_HELP, ID_CRASH})
        EXPECT_EQ(states.Find(neverRuled), nullptr) << neverRuled;
}

// What a single selected item enables wherever it stands among its siblings. The shift commands
// are left out because they depend on that place, and each row adds the ones it expects.
const std::set<int> kOneItemBase = {FIRST_NEW_ITEM_ID,
                                    ID_DELETE_ITEM,
                                    ID_DELETE_ITEM_PERM,
                                    ID_CUT,
                                    ID_COPY,
                                    ID_PASTE,
                                    ID_PASTE_REFERENCE,
                                    ID_ICONS_ITEM,
                                    ID_LABEL_FORMATTING,
                                    ID_RENAME,
                                    ID_ADD_REMOVE_TAGS,
                                    ID_IS_TEMPLATE,
                                    FIRST_TOOL_COMMAND_ID,
                                    ID_SHOW_ITEM_REVISIONS,
                                    FIRST_IMPORT_ID,
                                    FIRST_EXPORT_ID,
                                    ID_SEARCH_HERE,
                                    ID_MONITORED_FOLDER_TOGGLE,
                                    ID_SHOW_TAGS,
                                    ID_SORT_ALPHA,
                                    ID_SORT_DATEMOD,
                                    ID_SORT_MANUAL};

// The rows are compared only over kRuled, so a newly ruled command goes unchecked until it is
// listed there. The lambda names the tests by row, as in
// Table/CommandStateTable.EnablesExactlyTheCommandsTheFactsAllow/OneItem. No row enables back,
// forward, the item view's focus, the search results or the jump to a reference's source; three of
// these have tests of their own below.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandStateTable,
    ::testing::Values(
        FactsCase{"NoDatabase", NoDatabase(), {ID_MONITORED_FOLDER_TOGGLE}, {}, false},
        FactsCase{"RootOnly",
                  RootOnly(),
                  With(kFile, {FIRST_NEW_ITEM_ID, ID_PASTE, ID_PASTE_REFERENCE, FIRST_TOOL_COMMAND_ID,
                               ID_UNDELETE, FIRST_IMPORT_ID, ID_SEARCH_HERE, ID_MONITORED_FOLDER_TOGGLE,
                               ID_EXPAND_ALL, ID_SHOW_TAGS, ID_SORT_ALPHA, ID_SORT_DATEMOD, ID_SORT_MANUAL}),
                  {ID_SORT_DATEMOD},
                  true},
        FactsCase{"OneItem",
                  OneItem(),
                  With(kFile, With(kOneItemBase, {ID_SHIFT_UP, ID_SHIFT_DOWN})),
                  {ID_SORT_MANUAL},
                  true},
        FactsCase{"TwoItems",
                  TwoItems(),
                  With(kFile, {ID_DELETE_ITEM, ID_DELETE_ITEM_PERM, ID_CUT, ID_COPY, ID_ICONS_ITEM,
                               ID_LABEL_FORMATTING, ID_ADD_REMOVE_TAGS, FIRST_TOOL_COMMAND_ID,
                               FIRST_EXPORT_ID, ID_MONITORED_FOLDER_TOGGLE, ID_SHOW_TAGS}),
                  {},
                  true},
        FactsCase{"FirstChild",
                  FirstChild(),
                  With(kFile, With(kOneItemBase, {ID_SHIFT_DOWN})),
                  {ID_SORT_MANUAL},
                  true},
        FactsCase{
            "LastChild", LastChild(), With(kFile, With(kOneItemBase, {ID_SHIFT_UP})), {ID_SORT_MANUAL}, true},
        FactsCase{"SortedParent", SortedParent(), With(kFile, kOneItemBase), {ID_SORT_MANUAL}, true},
        FactsCase{"OnlyChild", OnlyChild(), With(kFile, kOneItemBase), {ID_SORT_MANUAL}, true}),
    [](const ::testing::TestParamInfo<FactsCase>& info) { return std::string(info.param.mName); });

TEST(CommandState, TheTemplateFlagIsCheckedAndAFailedReadDisablesTheCommand)
{
    CommandFacts f = OneItem();
    f.mIsTemplate = true;
    const CommandState* state = ComputeCommandStates(f).Find(ID_IS_TEMPLATE);
    EXPECT_TRUE(state->mEnabled);
    EXPECT_EQ(state->mChecked, true);
    // An empty value stands for a flag that could not be read, as distinct from false, which is a
    // flag read as not set.
    f.mIsTemplate.reset();
    state = ComputeCommandStates(f).Find(ID_IS_TEMPLATE);
    EXPECT_FALSE(state->mEnabled);
    // The check is optional, so this asks for a check that is present and off; a missing one would
    // not compare equal to false.
    EXPECT_EQ(state->mChecked, false);
}

TEST(CommandState, TemplateEntriesAreOfferedOnlyWithOneNodeSelectedAndOnlyInTheMenu)
{
    CommandFacts nothing = OneItem();
    // The database stays open, which sets this case apart from the first one.
    nothing.mSelected = 0;
    const std::pair<const char*, CommandFacts> cases[] = {{"no database", NoDatabase()},
                                                          {"nothing selected", nothing},
                                                          {"the root", RootOnly()},
                                                          {"one item", OneItem()},
                                                          {"two items", TwoItems()}};
    // Matched to the cases above by position, so a case added there needs its value here. The root
    // counts as one node and gets the templates too.
    const bool enabled[] = {false, false, true, true, false};
    for (size_t n = 0; n < std::size(cases); ++n)
    {
        SCOPED_TRACE(cases[n].first);
        CommandFacts f = cases[n].second;
        // Two templates give the ids FIRST_TEMPLATE_ID and FIRST_TEMPLATE_ID + 1. Both have
        // entries even while disabled, and the id after them has none.
        f.mTemplates = 2;
        const CommandStates states = ComputeCommandStates(f);
        for (int id : {FIRST_TEMPLATE_ID, FIRST_TEMPLATE_ID + 1})
        {
            const CommandState* state = states.Find(id);
            ASSERT_NE(state, nullptr);
            EXPECT_EQ(state->mEnabled, enabled[n]);
            EXPECT_FALSE(state->mToolbarToo);
        }
        EXPECT_EQ(states.Find(FIRST_TEMPLATE_ID + 2), nullptr);
    }
}

TEST(CommandState, JumpToReferenceSourceOnlyForAReferenceAndOnlyInTheMenu)
{
    CommandFacts f = OneItem();
    EXPECT_FALSE(ComputeCommandStates(f).Find(ID_JUMP_TO_REF_SOURCE)->mEnabled);
    f.mIsReference = true;
    const CommandState* state = ComputeCommandStates(f).Find(ID_JUMP_TO_REF_SOURCE);
    EXPECT_TRUE(state->mEnabled);
    EXPECT_FALSE(state->mToolbarToo);
}

// The failed read ends the tool rules at that point: the extension commands already have their
// states, the later ones get no entry instead of a disabled one, and the View rules carry on.
TEST(CommandState, AFailedRecycleBinReadLeavesTheToolsAfterItAlone)
{
    CommandFacts f = OneItem();
    f.mChildrenReadFailed = true;
    const CommandStates states = ComputeCommandStates(f);
    EXPECT_NE(states.Find(FIRST_TOOL_COMMAND_ID), nullptr) << "the extension commands come before the read";
    for (int id : std::initializer_list<int>{ID_UNDELETE, ID_SHOW_ITEM_REVISIONS, FIRST_IMPORT_ID,
                                             FIRST_EXPORT_ID, ID_SEARCH_HERE, ID_MONITORED_FOLDER_TOGGLE})
        EXPECT_EQ(states.Find(id), nullptr) << id;
    EXPECT_NE(states.Find(ID_SORT_ALPHA), nullptr) << "the View rules still run";
}

TEST(CommandState, CommandsWhoseWindowsAreNotBuiltStayDisabled)
{
    CommandFacts f = OneItem();
    // All are cleared together, so this shows that the commands go off but not which window each
    // one needs; the MissingWindow cases settle that for two of the windows.
    f.mItemViews = f.mTagsPane = f.mIconsDialog = f.mSearchPages = f.mReindexer = f.mQueryEditor = false;
    const CommandStates states = ComputeCommandStates(f);
    for (int id : {ID_SAVE_DATABASE, ID_CLOSE_CLEAN, ID_TAGS, ID_ICONS, ID_ICONS_ITEM, ID_RECYCLE_BIN,
                   ID_SEARCH_ADVANCED, ID_SEARCH_COMPLEX, ID_REINDEX})
        EXPECT_FALSE(states.Find(id)->mEnabled) << id;
    // With the same windows missing, these stay on, so an absent window does not turn off the
    // whole File or item group.
    for (int id : {ID_CLOSE_DATABASE, ID_COMPACT_DATABASE, ID_PASSWORD_PROTECT, ID_LABEL_FORMATTING})
        EXPECT_TRUE(states.Find(id)->mEnabled) << id;
}

// One missing window turns off the commands that open it and no others: the advanced search needs the
// query editor besides the search pages, Change icon the icons dialog like File > Icons.
struct MissingWindowCase
{
    // A pointer to the flag to clear, so that one test body serves any bool member of
    // CommandFacts.
    bool CommandFacts::*mWindow;
    std::vector<int> mOff;
    // These are checked with one item and with two, so a command that needs a single item, such as
    // ID_RENAME, does not belong here.
    std::vector<int> mStillOn;
};

class MissingWindow : public ::testing::TestWithParam<MissingWindowCase>
{
};

TEST_P(MissingWindow, DisablesOnlyTheCommandsThatOpenIt)
{
    // Each f is a copy, so the flag cleared in one round does not reach the next. Change icon is
    // enabled for both selections and must go off in both.
    for (CommandFacts f : {OneItem(), TwoItems()})
    {
        // The member access and the call bind tighter than the pointer-to-member operator, so this
        // clears the flag that the parameter names in f.
        f.*GetParam().mWindow = false;
        const CommandStates states = ComputeCommandStates(f);
        for (int id : GetParam().mOff)
            EXPECT_FALSE(states.Find(id)->mEnabled) << id;
        for (int id : GetParam().mStillOn)
            EXPECT_TRUE(states.Find(id)->mEnabled) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, MissingWindow,
                         ::testing::Values(MissingWindowCase{&CommandFacts::mQueryEditor,
                                                             {ID_SEARCH_COMPLEX},
                                                             {ID_SEARCH_ADVANCED, ID_RECYCLE_BIN}},
                                           MissingWindowCase{&CommandFacts::mIconsDialog,
                                                             {ID_ICONS, ID_ICONS_ITEM},
                                                             {ID_LABEL_FORMATTING, ID_ADD_REMOVE_TAGS}}));

TEST(CommandState, ReindexingNeedsAWritableDatabase)
{
    CommandFacts f = RootOnly();
    f.mReindexer = true;
    EXPECT_TRUE(ComputeCommandStates(f).Find(ID_REINDEX)->mEnabled);
    // Only this fact changes between the two checks, so the loss of ID_REINDEX comes from the
    // read-only database and not from a missing reindexer.
    f.mReadOnly = true;
    const CommandStates states = ComputeCommandStates(f);
    EXPECT_FALSE(states.Find(ID_REINDEX)->mEnabled);
    // Only the rebuild writes: the other File commands keep their state.
    EXPECT_TRUE(states.Find(ID_COMPACT_DATABASE)->mEnabled);
}

TEST(CommandState, TheItemViewDecidesBackForwardAndItsFocus)
{
    CommandFacts f = OneItem();
    // A step back is on offer, but without an item view to take it the command must stay off.
    // Setting mItemView below is what enables it.
    f.mBackAvailable = true;
    EXPECT_FALSE(ComputeCommandStates(f).Find(ID_ITEM_BACK)->mEnabled) << "no item view";
    f.mItemView = true;
    const CommandStates states = ComputeCommandStates(f);
    EXPECT_TRUE(states.Find(ID_ITEM_BACK)->mEnabled);
    // The view alone is not enough: the facts offer no step forward, so this one stays off.
    EXPECT_FALSE(states.Find(ID_ITEM_FORWARD)->mEnabled);
    EXPECT_TRUE(states.Find(ID_FOCUS_ITEM_VIEW)->mEnabled);
}

TEST(RepeatedFailureFilter, AFailureThatKeepsComingBackIsShownOnce)
{
    CRepeatedFailureFilter filter;
    // The first argument is the item and the second the failure. A pair is reported when it is
    // new, so the five repeats of 7 and 1027 that follow are silent.
    EXPECT_TRUE(filter.ShouldReport(7, 1027));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(filter.ShouldReport(7, 1027));
    // A change in either half makes a new pair: first the item goes from 7 to 8, then the failure
    // from 1027 to 1024.
    EXPECT_TRUE(filter.ShouldReport(8, 1027)) << "another item";
    EXPECT_TRUE(filter.ShouldReport(8, 1024)) << "another failure";
    // Clearing forgets the last pair too, so 8 and 1024, which would have been held back as a
    // repeat, is reported again.
    filter.Clear();
    EXPECT_TRUE(filter.ShouldReport(8, 1024)) << "after a read succeeded";
}

} // namespace
} // namespace Korvel
