// The tree pane: the main tree, quick find by title, and the item picker.
#include "tree_pane.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/app.h>
#include <wx/settings.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <memory>

#include "error_boxes.h"
#include "item_tree.h"
#include "logger.h"
#include "main_tree.h"
#include "storix/search_conditions.h"
#include "settings.h"

namespace Korvel
{

namespace
{

// How far from the opening press the rest of its click may land (pixels), as the toolkit's own
// double-click slop.
constexpr int kClickThroughSlop = 4;

} // namespace

// ---- the quick-find box ----

wxBEGIN_EVENT_TABLE(CFindByNameTextCtrl, wxTextCtrl)
    EVT_CHAR(CFindByNameTextCtrl::OnKeyDown)
wxEND_EVENT_TABLE()

CFindByNameTextCtrl::CFindByNameTextCtrl(wxWindow* parent, wxWindowID id)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER)
{
}

// Lets the user steer the result list without leaving the box. Arrow keys are consumed, so they
// move the list's selection and not the caret.
void CFindByNameTextCtrl::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE)
    {
        // Emptying the box fires its text event, and the pane answers that by bringing the main
        // tree back.
        SetValue(wxEmptyString);
        return;
    }
    if (key != WXK_UP && key != WXK_DOWN)
    {
        // Without Skip, ordinary characters would never reach the text control.
        event.Skip();
        return;
    }
    const wxTreeItemId selected = mList->GetSelection();
    if (selected.IsOk())
    {
        const wxTreeItemId to =
            key == WXK_UP ? mList->GetPrevSibling(selected) : mList->GetNextSibling(selected);
        // At the first or last result there is no such sibling, and the selection stays where it
        // is.
        if (to.IsOk())
            mList->SelectItem(to, wxTreeItemId(), true);
    }
    WriteAutoTestSelection(mList);
}

// ---- the pane ----

wxBEGIN_EVENT_TABLE(CTreePane, wxPanel)
    EVT_TREE_SEL_CHANGED(CTreePane::ID_FIND_BY_NAME_LIST, CTreePane::OnFindByNameList_SelChanged)
    EVT_TEXT(CTreePane::ID_FIND_BY_NAME, CTreePane::OnFindByNameTextChanged)
    EVT_TEXT_ENTER(CTreePane::ID_FIND_BY_NAME, CTreePane::OnFindByNameTxt_Enter)
    EVT_SIZE(CTreePane::OnSize)
    EVT_IDLE(CTreePane::OnIdle)
wxEND_EVENT_TABLE()

CTreePane::CTreePane(CDbBackend* db, wxWindow* parent, wxWindowID mainTreeId, wxStatusBar* statusBar,
                     const wxPoint& pos, const wxSize& size, long mainTreeStyle)
    : wxPanel(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxTAB_TRAVERSAL), mDb(db)
{
    KV_ENTRY("Korvel::CTreePane::CTreePane");
    // Before the main tree, so that the pane hears each database event first.
    mDb->AddSubscriber(this);
    mMainTree =
        new CMainTree(db, this, mainTreeId, statusBar, wxDefaultPosition, wxDefaultSize, mainTreeStyle);
    mFindByNameList = new CItemTree(db, this, "FindByNameList", ID_FIND_BY_NAME_LIST, wxDefaultPosition,
                                    wxDefaultSize, wxTR_HIDE_ROOT | wxTR_NO_LINES, "CItemTree");
    mFindByNameList->Hide();
    mFindByNameList->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CTreePane::OnFindByNameList_Activated, this);
    mFindByNameList->Bind(wxEVT_TREE_ITEM_MENU, &CTreePane::OnFindByNameList_Menu, this);
    mFindByNameList->Bind(wxEVT_LEFT_DOWN, &CTreePane::OnFindByNameList_LeftDown, this);
    // The second press of a double click arrives as a double-click event, not as another
    // left-down, so the guard has to listen to both.
    mMainTree->Bind(wxEVT_LEFT_DOWN, &CTreePane::OnMainTree_Press, this);
    mMainTree->Bind(wxEVT_LEFT_DCLICK, &CTreePane::OnMainTree_Press, this);
    mFindByName = new CFindByNameTextCtrl(this, ID_FIND_BY_NAME);
    mFindByName->SetFindByNameList(mFindByNameList);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, _("Quick find by title: ")), 0,
             wxALIGN_CENTER_VERTICAL | wxLEFT, 3);
    row->Add(mFindByName, 1, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The result list is left out of the sizer on purpose: it is laid over the main tree's
    // rectangle when text is typed.
    column->Add(mMainTree, 1, wxEXPAND);
    column->AddSpacer(4);
    column->Add(row, 0, wxEXPAND);
    column->AddSpacer(4);
    SetSizer(column);
}

// The database keeps a pointer to this subscriber, so it must outlive the pane and must drop the
// pointer here.
CTreePane::~CTreePane()
{
    mDb->RemoveSubscriber(this);
}

void CTreePane::SetFocusToFindByName()
{
    mFindByName->SetFocus();
}

void CTreePane::SetFocusToMainTree()
{
    mMainTree->SetFocus();
}

bool CTreePane::IsShowingResults() const
{
    return mFindByNameList->IsShown();
}

// Reads the button as it is at the time of the call, not as it was when an event arose. It is
// virtual so that a subclass can supply the state.
bool CTreePane::IsLeftButtonDown() const
{
    return wxGetMouseState().LeftIsDown();
}

// Switches between tree and list at once but leaves the search to idle time, so fast typing costs
// one search. Every SetValue on the box also comes through here, which is how the other methods
// bring the tree back.
void CTreePane::OnFindByNameTextChanged(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CTreePane::OnFindByNameTextChanged");
    if (!mDb->IsDatabaseOpened())
        return;
    const wxString text = mFindByName->GetValue();
    if (text.empty())
    {
        // Otherwise the next idle time would search for text that is no longer in the box.
        mSchedule.Cancel();
        mMainTree->Show();
        mFindByNameList->Hide();
        Layout();
        return;
    }
    // The hidden main tree keeps its last rectangle, so this also holds for later characters.
    // Layout is not called here: the sizer gives a hidden window no room, and the box would move
    // up.
    mFindByNameList->SetSize(mMainTree->GetRect());
    mSchedule.TextChanged(text.ToStdWstring());
    // Idle events come after other events have been handled; this makes sure one follows even if
    // nothing else happens.
    wxWakeUpIdle();
    if (!mFindByNameList->IsShown())
    {
        mFindByNameList->Show();
        mMainTree->Hide();
    }
}

void CTreePane::OnIdle(wxIdleEvent& event)
{
    RunPendingSearch();
    event.Skip();
}

// Reached from idle time and from Enter. Take uses up the pending change, so whichever comes first
// does the search and the other finds nothing to do.
void CTreePane::RunPendingSearch()
{
    if (!mSchedule.HasPending() || !mDb->IsDatabaseOpened())
        return;
    // The minimum length is read for each search, so a changed setting applies from the next one.
    const std::optional<CQuickFindSchedule::Work> work =
        mSchedule.Take(ReadSettingLong(L"QuickFindByTitleLength"));
    // SHOW_TREE needs no work here, because the text handler has already switched the windows.
    if (work && work->mRequest != CQuickFindSchedule::Request::SHOW_TREE)
        PopulateFindByNameList(*work);
}

void CTreePane::PopulateFindByNameList(const CQuickFindSchedule::Work& work)
{
    KV_ENTRY("Korvel::CTreePane::PopulateFindByNameList");
    // Clearing comes first, so a short query or a failed search leaves an empty list and not the
    // hits of the earlier text.
    mFindByNameList->ClearItems();
    if (work.mRequest == CQuickFindSchedule::Request::EMPTY_LIST)
    {
        KV_LOG(0) << "Query size below limit; return";
        return;
    }
    auto condition = std::make_unique<CCompoundCondition>(CCompoundCondition::AND);
    // The field argument is a bit mask; only the title's bit is set, so text elsewhere in an item
    // does not match.
    condition->Append(new CTextSearchCondition(work.mQuery, 1u << TITLE));
    condition->Append(new CItemStatusCondition(IItem::NORMAL));
    for (const wchar_t* column : {L"Items.KeyText", L"Items.Formatting", L"Items.Icon", L"Items.TimeCreated",
                                  L"Items.TimeModified", L"Items.Author", L"Items.DataType", L"Items.ItemId"})
        condition->NeedAttr(column);
    std::vector<Item> found;
    const Result r = mDb->Search2(*condition, found);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    KV_LOG(0) << "Populating the results (size=" << static_cast<unsigned long>(found.size()) << ")";
    mFindByNameList->AddKvRoot("Invisible root");
    for (Item& item : found)
    {
        // A hit's real parent is usually not in the list. Parent 0 puts each hit directly under
        // the hidden root, which makes the list flat.
        item.ParentId_() = 0;
        mFindByNameList->InsertKvItem(item, wxTreeItemId(), INSERT_LAST);
    }
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = mFindByNameList->GetFirstChild(mFindByNameList->GetKvRoot(), cookie);
    // Gives Enter a result to open and the arrow keys a place to start. It fires a selection
    // change, which does not jump while the mouse button is up.
    if (first.IsOk())
        mFindByNameList->SelectItem(first, wxTreeItemId(), true);
}

// The main tree loads its branches lazily, so the item must be made visible before its node is
// looked up. If there is still no node, the selection is left alone.
void CTreePane::RevealInMainTree(uint32_t itemId, bool lastFlag)
{
    mMainTree->KvEnsureVisible(itemId);
    const wxTreeItemId node = mMainTree->GetNode(itemId);
    if (node.IsOk())
        mMainTree->SelectItem(node, wxTreeItemId(), true, lastFlag);
}

// Returns true only if it jumped. On an invalid node, the hidden root or a node without an item
// id, it changes nothing, so the box keeps its text.
bool CTreePane::OpenResult(const wxTreeItemId& result)
{
    if (!result.IsOk() || result == mFindByNameList->GetKvRoot() || !mFindByNameList->CNodeMap::TestKvId(result))
        return false;
    const uint32_t itemId = mFindByNameList->GetNodeItemId(result);
    KV_LOG(0) << "itemId = " << itemId;
    // A jump function, where one is set, replaces the pane's own reveal.
    if (mJumpToItem)
        mJumpToItem(itemId);
    else
        RevealInMainTree(itemId, false);
    // Comes last: the text event hides the list and shows the main tree, which has already been
    // told where to go.
    mFindByName->SetValue(wxEmptyString);
    return true;
}

bool CTreePane::OpenResultByPress(const wxTreeItemId& result, const wxPoint& screenPoint)
{
    if (!OpenResult(result))
        return false;
    // Stored in screen coordinates, because the opening press falls on the list and the rest of
    // the click on the main tree, two windows with their own origins. With a double-click time of
    // 400 ms, a press 150 ms later and 1 pixel away still belongs to the click.
    mClickThrough.Opened(wxGetLocalTimeMillis().GetValue(), screenPoint.x, screenPoint.y,
                         wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC), kClickThroughSlop);
    return true;
}

// Once a result opens, the main tree appears under the pointer. Without this, the second half of a
// double click would hit whatever row lies there and undo the jump's selection.
void CTreePane::OnMainTree_Press(wxMouseEvent& event)
{
    const wxPoint screen = mMainTree->ClientToScreen(event.GetPosition());
    if (mClickThrough.Swallows(wxGetLocalTimeMillis().GetValue(), screen.x, screen.y))
    {
        KV_LOG(LOG_DETAIL) << "The press belongs to the click that opened a quick-find result";
        return;
    }
    event.Skip();
}

void CTreePane::OnFindByNameTxt_Enter(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CTreePane::OnFindByNameTxt_Enter");
    // The results must be those of the text the user sees.
    RunPendingSearch();
    // With no result selected this does nothing, and text and list stay.
    OpenResult(mFindByNameList->GetSelection());
}

void CTreePane::OnFindByNameList_Activated(wxTreeEvent& event)
{
    KV_USRENTRY("Korvel::CTreePane::OnFindByNameList_Activated");
    // Must run before the event is passed on, since the picker reads the main tree's selection
    // when it gets it.
    OpenResult(event.GetItem());
    // The picker picks what the main tree now has selected.
    event.Skip();
}

void CTreePane::OnFindByNameList_Menu(wxTreeEvent& event)
{
    KV_USRENTRY("Korvel::CTreePane::OnFindByNameList_Menu");
    if (!OpenResult(event.GetItem()))
        return;
    // The item's own context menu, over the tree that now shows it selected.
    wxTreeEvent menu(wxEVT_TREE_ITEM_MENU, mMainTree->GetId());
    menu.SetEventObject(mMainTree);
    menu.SetItem(mMainTree->GetSelection());
    // The event's own point is relative to the list, so the pointer's screen position is converted
    // for the main tree.
    menu.SetPoint(mMainTree->ScreenToClient(wxGetMousePosition()));
    mMainTree->GetEventHandler()->ProcessEvent(menu);
}

void CTreePane::OnFindByNameList_LeftDown(wxMouseEvent& event)
{
    // Skipped first so that the list still handles the press and selects the row.
    event.Skip();
    int flags = 0;
    const wxTreeItemId node = mFindByNameList->HitTest(event.GetPosition(), flags);
    // The press is known here, where the state of the button asked for later may already say up (a
    // quick click, a tap): the selection change does not see every click.
    if (!node.IsOk() || (flags & wxTREE_HITTEST_ONITEMBUTTON) || !mFindByNameList->CNodeMap::TestKvId(node))
        return;
    // The id is kept, not the node, because the list may be refilled before the deferred call
    // runs. An id that is gone then yields an invalid node, which OpenResult refuses.
    const uint32_t itemId = mFindByNameList->GetNodeItemId(node);
    const wxPoint screen = mFindByNameList->ClientToScreen(event.GetPosition());
    // After the list has had the press.
    CallAfter(
        [this, itemId, screen]
        {
            // The selection change may already have jumped for this same press. The list is then
            // hidden, and a second jump is skipped.
            if (IsShowingResults())
                OpenResultByPress(mFindByNameList->GetNode(itemId), screen);
        });
}

void CTreePane::OnFindByNameList_SelChanged(wxTreeEvent& event)
{
    KV_USRENTRY("Korvel::CTreePane::OnFindByNameList_SelChanged");
    WriteAutoTestSelection(mFindByNameList);
    // Arrow keys and the search's own first selection arrive with the button up; they only
    // highlight a result.
    if (!IsLeftButtonDown())
        return;
    const wxTreeItemId selected = mFindByNameList->GetSelection();
    if (selected.IsOk() && selected != mFindByNameList->GetKvRoot())
    {
        const uint32_t itemId = mFindByNameList->GetNodeItemId(selected);
        KV_LOG(0) << "itemId = " << itemId;
        RevealInMainTree(itemId, true);
        mClickThrough.Opened(wxGetLocalTimeMillis().GetValue(), wxGetMousePosition().x, wxGetMousePosition().y,
                             wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC), kClickThroughSlop);
    }
    else
        KV_LOG(0) << "!sel.IsOk()";
    // With the button down, the tree comes back even if no usable result was selected.
    mFindByName->SetValue(wxEmptyString);
}

void CTreePane::OnSize(wxSizeEvent& event)
{
    // Emptying the box shows the main tree before the skipped event leads to the layout. The
    // result list is outside the sizer and would keep its old size.
    if (!mFindByName->GetValue().empty())
        mFindByName->SetValue(wxEmptyString);
    event.Skip();
}

void CTreePane::DbEvent_OnOpenDatabase(const std::wstring& path)
{
    mFindByNameList->LoadDbIcons();
}

void CTreePane::DbEvent_OnCloseDatabase()
{
    mFindByNameList->ClearAll();
    // Done explicitly, because the text handler returns early when no database is open and then
    // does not cancel.
    mSchedule.Cancel();
    mFindByName->SetValue(wxEmptyString);
}

// ---- the item picker ----

wxBEGIN_EVENT_TABLE(CTreePaneDialog, wxDialog)
    EVT_BUTTON(wxID_OK, CTreePaneDialog::OnOk)
    EVT_TREE_ITEM_ACTIVATED(wxID_ANY, CTreePaneDialog::OnActivated)
wxEND_EVENT_TABLE()

CTreePaneDialog::CTreePaneDialog(wxWindow* parent, CDbBackend* db, const wxString& title,
                                 const wxString& message, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, pos, size, wxDEFAULT_DIALOG_STYLE)
{
    KV_ENTRY("Korvel::CTreePaneDialog::CTreePaneDialog");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, message), 0, wxALL, 10);
    // No multiple-selection style here, unlike what a main tree can have: Pick asks for one
    // selected item.
    mPane = new CTreePane(db, this, ID_PICKER_TREE, nullptr, wxDefaultPosition, wxDefaultSize,
                          wxTR_HAS_BUTTONS | wxTR_NO_LINES);
    // Fitting the dialog takes its size from the minimum sizes, so this must be set before
    // SetSizerAndFit.
    mPane->SetMinSize(wxSize(CMainTree::GetNaturalWidth(), 400));
    column->Add(mPane, 1, wxEXPAND | wxALL, 10);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    // No open event will come: the database is open already.
    // The picker's tree only picks.
    mPane->GetMainTree()->GetDrag().Enable(false);
    mPane->GetMainTree()->Populate();
    mPane->SetFocusToFindByName();
}

// The event is not skipped, since the dialog's default handling of OK would close it even when
// Pick refuses the selection.
void CTreePaneDialog::OnOk(wxCommandEvent& event)
{
    Pick();
}

// Bound to any id, so it hears the main tree and also the activation that the result list passes
// on.
void CTreePaneDialog::OnActivated(wxTreeEvent& event)
{
    Pick();
}

// Closes the dialog only for a real item; both refusals show a message and leave it open for
// another try.
void CTreePaneDialog::Pick()
{
    KV_USRENTRY("Korvel::CTreePaneDialog::OnOk");
    CMainTree* tree = mPane->GetMainTree();
    const wxTreeItemId selected = tree->GetSelection();
    if (!selected.IsOk())
    {
        KV_LOG(0) << "Nothing selected.";
        wxMessageBox(_("Please select an item."), "Calvanet", wxOK | wxICON_ERROR, this);
        return;
    }
    if (selected == tree->GetKvRoot())
    {
        mItemId = 0;
        KV_LOG(0) << "Root selected";
        wxMessageBox(_("You cannot select the root item. Please select a different item."), "Calvanet",
                     wxOK | wxICON_ERROR, this);
        return;
    }
    // Stored before the modal loop ends, because the caller reads the id once ShowModal has
    // returned.
    mItemId = tree->GetNodeItemId(selected);
    EndModal(wxOK);
}

} // namespace Korvel
