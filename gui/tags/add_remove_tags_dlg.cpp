// The tag dialog and its two pages.
#include "add_remove_tags_dlg.h"

#include <wx/button.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "storix/db_backend.h"
#include "error_boxes.h"
#include "logger.h"
#include "storix/records.h"
#include "tag_picture.h"
#include "tags_text.h"

namespace Korvel
{

namespace
{

// Edits the tags text of a chosen set of items from a dialog with two pages. Each page fills its
// list from the database while it is constructed, and selection events then enable the buttons
// that need a selection. A button handler works out each item's new text and passes it to
// WriteTags. When the loop over the items finishes, CloseDialogOf ends the dialog; an error
// returns before that call. A disabled list means that its only row is a placeholder, not a tag.
std::vector<std::wstring> SelectedLabels(const wxListCtrl* list)
{
    std::vector<std::wstring> labels;
    // The search resumes after the index passed in; -1 is both the start value and the end result,
    // so no selection gives an empty vector.
    long i = -1;
    while ((i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1)
        labels.push_back(list->GetItemText(i).ToStdWstring());
    return labels;
}

wxListCtrl* NewTagList(wxWindow* parent)
{
    // The width of 1 is only a minimum: LayOutPage gives the list the spare width of its row.
    auto* list = new wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(1, 150), kTagListStyle);
    // AssignImageList makes the control the owner that deletes the image list; SetImageList would
    // leave that to the caller. Rows refer to its picture as index 0, and -1 means no picture.
    list->AssignImageList(NewTagImageList(), wxIMAGE_LIST_SMALL);
    return list;
}

// The page's column of buttons beside its list, under the explanation.
void LayOutPage(wxPanel* page, const wxString& explanation, wxListCtrl* list, wxSizer* buttons)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(page, wxID_ANY, explanation);
    // Wrapping comes before the sizers measure the page, so that the minimum size counts the
    // height of the broken lines.
    text->Wrap(400);
    column->Add(text, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(list, 1, wxEXPAND | wxALL, 10);
    row->Add(buttons, 0, wxALIGN_BOTTOM | wxALL, 10);
    column->Add(row, 1, wxEXPAND);
    page->Layout();
    page->SetSizer(column);
    column->SetSizeHints(page);
}

// A successful operation ends the dialog that holds the page.
void CloseDialogOf(wxWindow* page)
{
    // The page sits inside a notebook, so the dialog is found by climbing to the top-level window;
    // when that is not a wxDialog, nothing is closed.
    auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(page));
    if (!dialog)
        return;
    // EndModal is valid only while ShowModal runs, and wxID_OK is what ShowModal then returns,
    // which tells a finished operation from Cancel.
    if (dialog->IsModal())
        dialog->EndModal(wxID_OK);
    else
        dialog->Close();
}

// Writes one item's tags text; false after the failure was shown over the page.
bool WriteTags(wxWindow* page, IDbBackend* db, Item& item, uint32_t itemId, const std::wstring& tags)
{
    // Id and text are both set on every call, so a caller can reuse one Item for several ids.
    item.ItemId_() = itemId;
    item.Tags_() = tags;
    uint32_t revision = 0;
    const Result r = db->WriteItem(item, ItemWrite::kTags, true, revision);
    if (IsError(r))
    {
        ShowError2(page, r);
        return false;
    }
    return true;
}

} // namespace

std::wstring JoinSelectedTags(const wxListCtrl* list)
{
    return JoinTagLabels(SelectedLabels(list));
}

// ---- adding and assigning ----

// clang-format off
wxBEGIN_EVENT_TABLE(CAddTagsWnd, wxPanel)
    EVT_BUTTON(CAddTagsWnd::ID_NEW_TAG, CAddTagsWnd::OnNewTag)
    EVT_BUTTON(CAddTagsWnd::ID_ADD, CAddTagsWnd::OnAdd)
    EVT_BUTTON(CAddTagsWnd::ID_ASSIGN, CAddTagsWnd::OnAssign)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, CAddTagsWnd::OnListSelChanged)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, CAddTagsWnd::OnListSelChanged)
wxEND_EVENT_TABLE()
// clang-format on

CAddTagsWnd::CAddTagsWnd(wxWindow* parent, IDbBackend* db, const std::vector<uint32_t>& itemIds,
                         const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE), mDb(db), mItemIds(itemIds)
{
    KV_ENTRY("Korvel::CAddTagsWnd::CAddTagsWnd");
    // Creation order is also the Tab order: the list, then the buttons from top to bottom.
    mTagList = NewTagList(this);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, ID_NEW_TAG, _("New tags...")), 0, wxEXPAND);
    buttons->AddSpacer(12);
    mAssignButton = new wxButton(this, ID_ASSIGN, _("Assign"));
    buttons->Add(mAssignButton, 0, wxEXPAND);
    buttons->AddSpacer(4);
    mAddButton = new wxButton(this, ID_ADD, _("Add"));
    buttons->Add(mAddButton, 0, wxEXPAND);
    LayOutPage(this,
               _("Choose the tags that you would like to add or assign to the selected database items.\n\n"
                 "The \"add\" operation preserves existing tags in the items and adds the new tags on top of "
                 "them. The \"assign\"operation replaces the old tags with the selected tags."),
               mTagList, buttons);
    PopulateTags();
    // Nothing is selected yet; OnListSelChanged enables both buttons once a row is.
    mAssignButton->Disable();
    mAddButton->Disable();
}

void CAddTagsWnd::PopulateTags()
{
    KV_ENTRY("Korvel::CAddTagsWnd::PopulateTags");
    TagSet tags;
    const Result r = mDb->GetAllTags(tags);
    if (IsError(r))
    {
        ShowError2(this, r);
        // Returning here skips the placeholder, so a failed read is not shown as a database
        // without tags.
        return;
    }
    for (const std::wstring& tag : tags)
        mTagList->InsertItem(mTagList->GetItemCount(), tag, 0);
    if (mTagList->GetItemCount() == 0)
    {
        // Disabling the list keeps this row from being selected and written as a tag, and OnNewTag
        // reads the same disabled state.
        mTagList->InsertItem(0, _("No tags in database"), -1);
        mTagList->Disable();
    }
}

// Rebuilds the list from its present rows plus the typed tags. Nothing goes to the database here;
// a new tag is stored only when it is then selected and added or assigned.
void CAddTagsWnd::OnNewTag(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CAddTagsWnd::OnNewTag");
    wxTextEntryDialog dialog(this,
                             _("Enter new comma-separated tags that you wish to appear in the tag list. "),
                             _("New tags"), wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK || dialog.GetValue().empty())
        return;
    TagSet tags;
    // A disabled list holds the placeholder text, which must not be collected as a tag.
    if (mTagList->IsEnabled())
    {
        for (long i = 0; i < mTagList->GetItemCount(); ++i)
            tags.insert(mTagList->GetItemText(i).ToStdWstring());
    }
    // The set already holds the listed tags, so typing one of them again gives no second row: with
    // a and c listed, typing b,c gives a, b and c. The null pointer means that no tags are left
    // out, unlike in OnRemove.
    SplitTags(dialog.GetValue().ToStdWstring(), nullptr, tags);
    mTagList->DeleteAllItems();
    for (const std::wstring& tag : tags)
        mTagList->InsertItem(mTagList->GetItemCount(), tag, 0);
    // Ends the placeholder state, so the rows can be selected and the next call collects them.
    mTagList->Enable();
}

// Serves selecting and deselecting alike, so it counts the rows afresh: with two selected,
// deselecting one must leave the buttons enabled.
void CAddTagsWnd::OnListSelChanged(wxListEvent& event)
{
    const bool any = mTagList->GetSelectedItemCount() > 0;
    mAssignButton->Enable(any);
    mAddButton->Enable(any);
}

// Each item keeps its own tags, so its text is read and extended before it is written. The
// selection is the same for all items and is joined once.
void CAddTagsWnd::OnAdd(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CAddTagsWnd::OnAdd");
    // The wait cursor ends with this scope, early returns included.
    wxBusyCursor busy;
    const std::wstring selection = JoinSelectedTags(mTagList);
    for (uint32_t itemId : mItemIds)
    {
        Item item;
        const Result r = mDb->ReadItem(itemId, item, ItemRead::kTags);
        if (IsError(r))
        {
            ShowError2(this, r);
            return;
        }
        if (!WriteTags(this, mDb, item, itemId, AppendTagsText(item.Tags_(), selection)))
            return;
    }
    CloseDialogOf(this);
}

// The old text is replaced, so no read is needed and one Item serves the whole loop.
void CAddTagsWnd::OnAssign(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CAddTagsWnd::OnAssign");
    wxBusyCursor busy;
    const std::wstring tags = JoinSelectedTags(mTagList);
    Item item;
    for (uint32_t itemId : mItemIds)
    {
        if (!WriteTags(this, mDb, item, itemId, tags))
            return;
    }
    CloseDialogOf(this);
}

// ---- removing ----

// clang-format off
wxBEGIN_EVENT_TABLE(CRemoveTagsWnd, wxPanel)
    EVT_BUTTON(CRemoveTagsWnd::ID_REMOVE, CRemoveTagsWnd::OnRemove)
    EVT_BUTTON(CRemoveTagsWnd::ID_CLEAR_ALL, CRemoveTagsWnd::OnClearAll)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, CRemoveTagsWnd::OnListSelChanged)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, CRemoveTagsWnd::OnListSelChanged)
wxEND_EVENT_TABLE()
// clang-format on

CRemoveTagsWnd::CRemoveTagsWnd(wxWindow* parent, IDbBackend* db, const std::vector<uint32_t>& itemIds,
                               const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE), mDb(db), mItemIds(itemIds)
{
    KV_ENTRY("Korvel::CRemoveTagsWnd::CRemoveTagsWnd");
    mTagList = NewTagList(this);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    mClearAllButton = new wxButton(this, ID_CLEAR_ALL, _("Clear ALL tags"));
    buttons->Add(mClearAllButton, 0, wxEXPAND);
    buttons->AddSpacer(60);
    mRemoveButton = new wxButton(this, ID_REMOVE, _("Remove selected"));
    buttons->Add(mRemoveButton, 0, wxEXPAND);
    LayOutPage(
        this,
        _("The listed tags are common for the items you selected. Choose the tags you would like to "
          "remove from the selected items and press the \"Remove selected\" button.\n\nUse the \"Clear "
          "ALL tags\" button to remove all tags from the selected items (including tags that are not "
          "listed here)."),
        mTagList, buttons);
    PopulateTags();
    // Only this button waits for a selection; clearing stays available even when the items share
    // no tag.
    mRemoveButton->Disable();
}

void CRemoveTagsWnd::PopulateTags()
{
    KV_ENTRY("Korvel::CRemoveTagsWnd::PopulateTags");
    std::vector<std::wstring> texts;
    for (uint32_t itemId : mItemIds)
    {
        Item item;
        const Result r = mDb->ReadItem(itemId, item, ItemRead::kTags);
        if (IsError(r))
        {
            ShowError2(this, r);
            // The texts read so far could share a tag that the unread item lacks, so nothing is
            // listed.
            return;
        }
        texts.push_back(item.Tags_());
    }
    // Items with the tags a, b and b, c list only b.
    for (const std::wstring& tag : CommonTags(texts))
        mTagList->InsertItem(mTagList->GetItemCount(), tag, 0);
    if (mTagList->GetItemCount() == 0)
    {
        mTagList->InsertItem(0, _("No common tags found"), -1);
        mTagList->Disable();
    }
}

void CRemoveTagsWnd::OnListSelChanged(wxListEvent& event)
{
    mRemoveButton->Enable(mTagList->GetSelectedItemCount() > 0);
}

// Reads each item again instead of relying on the list, because an item can have tags that are not
// common and so not listed; those must survive.
void CRemoveTagsWnd::OnRemove(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CRemoveTagsWnd::OnRemove");
    wxBusyCursor busy;
    const std::vector<std::wstring> labels = SelectedLabels(mTagList);
    const TagSet removed(labels.begin(), labels.end());
    for (uint32_t itemId : mItemIds)
    {
        Item item;
        const Result r = mDb->ReadItem(itemId, item, ItemRead::kTags);
        if (IsError(r))
        {
            ShowError2(this, r);
            return;
        }
        // Starts empty for each item, so no tags carry over from the one before. Removing b from
        // a, b, c leaves a and c.
        TagSet rest;
        SplitTags(item.Tags_(), &removed, rest);
        if (!WriteTags(this, mDb, item, itemId, JoinTags(rest)))
            return;
    }
    CloseDialogOf(this);
}

void CRemoveTagsWnd::OnClearAll(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CRemoveTagsWnd::OnClearAll");
    // Asked before the busy cursor and the first write, so an answer other than Yes leaves the
    // items alone.
    if (wxMessageBox(_("Warning: all tags will be removed from the selected items. Do you want to continue?"),
                     _("Clear all tags"), wxYES_NO, this) != wxYES)
        return;
    wxBusyCursor busy;
    Item item;
    for (uint32_t itemId : mItemIds)
    {
        // The empty text overwrites whatever the item holds, so no read is needed.
        if (!WriteTags(this, mDb, item, itemId, std::wstring()))
            return;
    }
    CloseDialogOf(this);
}

// ---- the dialog ----

CAddRemoveTagsDlg::CAddRemoveTagsDlg(wxWindow* parent, IDbBackend* db, const std::vector<uint32_t>& itemIds)
    : wxDialog(parent, wxID_ANY, _("Add or remove item tags"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX)
{
    KV_ENTRY("Korvel::CAddRemoveTagsDlg::CAddRemoveTagsDlg");
    wxIcon icon;
    icon.CopyFromBitmap(TagPicture(16));
    SetIcon(icon);

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, TagPicture(48)), 0, wxALIGN_CENTER | wxLEFT | wxTOP, 10);
    auto* intro =
        new wxStaticText(this, wxID_ANY,
                         _("This dialog allows you to add/assign tags to the selected items, to remove "
                           "common tags from them, or to remove all tags from them."));
    intro->Wrap(400);
    top->Add(intro, 0, wxALL, 10);
    column->Add(top, 0, wxEXPAND);

    mNotebook = new wxNotebook(this, wxID_ANY);
    // Both pages query the database in their constructors, so an error box can appear before the
    // dialog is visible.
    mAddTagsWnd = new CAddTagsWnd(mNotebook, db, itemIds);
    mRemoveTagsWnd = new CRemoveTagsWnd(mNotebook, db, itemIds);
    mNotebook->AddPage(mAddTagsWnd, _("Add/assign tags to items"), true);
    mNotebook->AddPage(mRemoveTagsWnd, _("Remove tags from items"), false);
    column->Add(mNotebook, 1, wxEXPAND | wxALL, 10);
    // Cancel is the only standard button, since the pages' own buttons finish the dialog.
    column->Add(CreateStdDialogButtonSizer(wxCANCEL), 0, wxEXPAND | wxALL, 10);
    // Fitting comes last, because it takes the size from the finished contents.
    SetSizerAndFit(column);
}

} // namespace Korvel
