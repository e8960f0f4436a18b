// The combos of the search windows, over the good fixture module (two data types, "Fixture file" and
// "Fixture text", besides an importer, an exporter and an extension).
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "data_type_combo.h"
#include "fixture_ids.h"
#include "plugin_folder.h"
#include "search_frames_combo.h"

namespace Korvel::Testing
{
namespace
{

wxArrayString Entries(const wxComboBox& combo)
{
    wxArrayString entries;
    for (unsigned n = 0; n < combo.GetCount(); ++n)
        entries.push_back(combo.GetString(n));
    return entries;
}

wxArrayString Texts(std::initializer_list<const char*> texts)
{
    wxArrayString array;
    for (const char* text : texts)
        array.push_back(text);
    return array;
}

// The combos are locals of the tests, so they are gone before TearDown ends their parent frame. A
// destroyed window takes itself off its parent, which therefore does not delete it a second time.
class ComboTest : public PluginFolderTest
{
protected:
    void SetUp() override
    {
        PluginFolderTest::SetUp();
        Install("fixture_good", "good.kvp");
        mFrame = new wxFrame(nullptr, wxID_ANY, "Combos");
    }

    void TearDown() override
    {
        // The source belongs to the whole program and would reach into the next test; the test
        // without a source relies on this reset.
        SetSearchResultFramesSource(nullptr);
        // A frame is ended with Destroy instead of delete, as events for it may still be pending.
        mFrame->Destroy();
        PluginFolderTest::TearDown();
    }

    wxFrame* mFrame = nullptr;
};

// The open pages and what the combo should make of them. The panes "A" and "B" give three entries,
// with "A" both shown and answered; no panes give one entry, shown as its text but answered as
// "_new".
struct FramesCase
{
    const char* name;
    std::vector<const char*> panes;
    std::vector<const char*> entries;
    // The text in the field, which differs from the answered value only for the new-page entry.
    const char* shown;
    const char* value;
};

class SearchFramesComboTest : public ComboTest, public ::testing::WithParamInterface<FramesCase>
{
};

TEST_P(SearchFramesComboTest, ListsThePagesThenTheNewPageAndShowsTheFirst)
{
    const FramesCase& c = GetParam();
    wxArrayString panes;
    for (const char* pane : c.panes)
        panes.push_back(pane);
    // Set before the combo is built, because the constructor asks the source once and a later
    // change does not reach the list.
    SetSearchResultFramesSource([panes] { return panes; });

    CSearchFramesCombo combo(mFrame, wxDefaultPosition, wxDefaultSize);

    // The number is written out, so that a change of ID_SEARCH_FRAMES_COMBO fails here.
    EXPECT_EQ(combo.GetId(), 10179);
    wxArrayString entries;
    for (const char* entry : c.entries)
        entries.push_back(entry);
    EXPECT_EQ(Entries(combo), entries);
    // The qualified call goes past the override to the shown text; the next line calls the
    // override.
    EXPECT_EQ(combo.wxComboBox::GetValue(), c.shown);
    EXPECT_EQ(combo.GetValue(), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SearchFramesComboTest,
    ::testing::Values(
        FramesCase{"none", {}, {"New search result window"}, "New search result window", "_new"},
        FramesCase{"two", {"A", "B"}, {"A", "B", "New search result window"}, "A", "A"},
        FramesCase{"numbered",
                   {"Search results 2"},
                   {"Search results 2", "New search result window"},
                   "Search results 2",
                   "Search results 2"}));

TEST_F(ComboTest, SearchFramesComboAnswersTheMarkerOnlyForTheNewPageEntry)
{
    SetSearchResultFramesSource([] { return Texts({"A", "B"}); });
    CSearchFramesCombo combo(mFrame, wxDefaultPosition, wxDefaultSize);

    // Entries 0 and 1 are the pages "A" and "B"; entry 2 is the new page appended after them.
    combo.SetSelection(1);
    EXPECT_EQ(combo.GetValue(), "B");
    combo.SetSelection(2);
    EXPECT_EQ(combo.GetValue(), NEW_SEARCH_RESULT_FRAME);
}

TEST_F(ComboTest, SearchFramesComboWithoutSourceOffersOnlyANewPage)
{
    CSearchFramesCombo combo(mFrame, wxDefaultPosition, wxDefaultSize);

    EXPECT_EQ(Entries(combo), Texts({"New search result window"}));
    EXPECT_EQ(combo.GetValue(), "_new");
}

// "Fixture file" comes first although the module names "Fixture text" first, so the order is the
// manager's.
TEST_F(ComboTest, DataTypeComboListsAnyTypeThenTheDataTypesInTypeIdOrder)
{
    CDataTypeCombo combo(mFrame, 10169, wxDefaultPosition, wxDefaultSize);

    EXPECT_EQ(combo.GetId(), 10169);
    EXPECT_EQ(Entries(combo), Texts({"Any item type", "Fixture file", "Fixture text"}));
    EXPECT_EQ(combo.GetValue(), "Any item type");
    EXPECT_EQ(combo.GetSelectedDataType(), "");
}

// An id to set, the name then shown and the id read back. A data type's id makes the round trip
// unchanged; an id that no data type has shows "Any item type" and reads back empty.
struct TypeCase
{
    const char* name;
    const wchar_t* typeId;
    const char* shown;
    const wchar_t* selected;
};

class DataTypeComboTest : public ComboTest, public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(DataTypeComboTest, SetShowsTheTypesNameAndGetAnswersItsId)
{
    const TypeCase& c = GetParam();
    CDataTypeCombo combo(mFrame, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    // Start away from the any-type entry, so that falling back to it shows.
    combo.SetSelection(2);

    combo.SetSelectedDataType(c.typeId);

    EXPECT_EQ(combo.GetValue(), c.shown);
    EXPECT_EQ(combo.GetSelectedDataType(), wxString(c.selected));
}

INSTANTIATE_TEST_SUITE_P(
    Types, DataTypeComboTest,
    ::testing::Values(TypeCase{"file", FIXTURE_FILE_ID, "Fixture file", FIXTURE_FILE_ID},
                      TypeCase{"text", FIXTURE_TEXT_ID, "Fixture text", FIXTURE_TEXT_ID},
                      TypeCase{"unknown", L"Nothing|00000000-0000-0000-0000-000000000000", "Any item type",
                               L""},
                      TypeCase{"empty", L"", "Any item type", L""},
                      // Ids are compared exactly: another letter case is another type.
                      TypeCase{"other case", FIXTURE_TEXT_OTHER_CASE_ID, "Any item type", L""},
                      // An importer is no data type.
                      TypeCase{"importer", FIXTURE_IMPORT_ID, "Any item type", L""}));

} // namespace
} // namespace Korvel::Testing
