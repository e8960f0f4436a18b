// The query tree: building its rows from a condition tree, the Add menu and the delete mark.
#include "query_tree.h"

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/datetime.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/textdlg.h>

#include "host_assert.h"
#include "host_conditions.h"
#include "kv_app.h"
#include "logger.h"
#include "query_notifications.h"
#include "query_rules.h"
#include "storix/db_backend.h"
#include "storix/records.h"
#include "storix/result_info.h"
#include "storix/search_conditions.h"

namespace Korvel
{

namespace
{

// The tree column that holds the delete mark. PopulateItems puts the image there, and
// OnTreeSelChanging compares the column carried by the event with it.
constexpr int kDeleteColumn = 1;

std::wstring Addr(const void* p)
{
    // The address is written in decimal and serves the log only.
    return std::to_wstring(reinterpret_cast<uintptr_t>(p));
}

std::wstring Tr(const std::wstring& id)
{
    // Adapts the wx catalog to the Translate type of the rules; an id without a translation comes
    // back unchanged.
    return wxGetTranslation(id).ToStdWstring();
}

// A diagonal cross about three pixels thick in #D28282 on a transparent ground.
wxBitmap DeleteMark()
{
    wxBitmap bitmap(16, 16);
    {
        // The inner block ends the life of the device context, which releases the bitmap; wx needs
        // it released before a mask is made from it.
        wxMemoryDC dc(bitmap);
        // Magenta stands for transparent: the ground is filled with it, and the mask below removes
        // exactly this colour, so the pen must use another one.
        dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
        dc.Clear();
        dc.SetPen(wxPen(wxColour(0xD2, 0x82, 0x82), 3));
        dc.DrawLine(3, 3, 13, 13);
        dc.DrawLine(13, 3, 3, 13);
    }
    // The bitmap takes ownership of the mask, so it is not deleted here.
    bitmap.SetMask(new wxMask(bitmap, wxColour(255, 0, 255)));
    return bitmap;
}

wxColour Raised(RowColour kind)
{
    // The tint starts from the system's text colour and so follows the theme: black text becomes
    // (0, 80, 0) for a text condition.
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    unsigned char r = text.Red(), g = text.Green(), b = text.Blue();
    switch (kind)
    {
    case RowColour::Text:
        g = RaisedComponent(g);
        break;
    case RowColour::Status:
        b = RaisedComponent(b);
        break;
    case RowColour::Branch:
        r = RaisedComponent(r);
        g = RaisedComponent(g);
        b = RaisedComponent(b);
        break;
    case RowColour::Error:
        return wxColour(255, 0, 0, 255);
    case RowColour::Default:
        // The null colour tells AddConditionRow to leave the row in the control's own colour.
        return wxNullColour;
    }
    return wxColour(r, g, b, 255);
}

CQueryTree::TextAsker& TextAskerSlot()
{
    // Created at first use and shared by all query trees, so a setter changes the behaviour of
    // every tree at once.
    static CQueryTree::TextAsker asker;
    return asker;
}

CQueryTree::MenuRunner& MenuRunnerSlot()
{
    static CQueryTree::MenuRunner runner;
    return runner;
}

} // namespace

CTreeItemData::CTreeItemData(ISearchCondition* condition) : mCondition(condition)
{
    KV_LOG(LOG_DEBUG) << L"CTreeItemData this=" << Addr(this);
}

CQueryTreeAsyncRefresh::CQueryTreeAsyncRefresh(CQueryTree* tree, ISearchCondition* condition,
                                               ISearchCondition* select)
    : mTree(tree), mCondition(condition), mSelect(select)
{
    // A one-shot timer of one millisecond moves the rebuild out of the event handler that asked
    // for it. The object must come from new, because Notify deletes it.
    StartOnce(1);
}

void CQueryTreeAsyncRefresh::Notify()
{
    KV_ENTRY("Korvel::CQueryTreeAsyncRefresh::Notify");
    // The members are copied first because the object is gone before SetCondition runs.
    CQueryTree* tree = mTree;
    ISearchCondition* condition = mCondition;
    ISearchCondition* select = mSelect;
    // The timer must leave mPending before the rebuild: SetCondition deletes whatever is pending
    // when the condition changes, and would otherwise delete this object a second time.
    tree->RefreshDone(this);
    delete this;
    tree->SetCondition(condition, select);
}

// clang-format off
wxBEGIN_EVENT_TABLE(CQueryTree, CTreeListCtrl)
    EVT_TREE_SEL_CHANGING(wxID_ANY, CQueryTree::OnTreeSelChanging)
    EVT_TREE_SEL_CHANGED(wxID_ANY, CQueryTree::OnTreeSelChanged)
    EVT_MENU(wxID_ANY, CQueryTree::OnMenu)
wxEND_EVENT_TABLE()
// clang-format on

CQueryTree::CQueryTree(wxWindow* parent, CDbBackend* db, const wxPoint& pos, const wxSize& size,
                       const wxValidator& validator, const wxString& name)
    : CTreeListCtrl(parent, ID_QUERY_TREE, pos, size, wxTR_HIDE_ROOT, validator, name), mDb(db)
{
    KV_ENTRY("Korvel::CQueryTree::CQueryTree");
    SetLineSpacing(gTestMode ? 0 : 3);
    mImages = new wxImageList(16, 16, true, 1);
    // The cross gets index 0, the image number that PopulateItems uses.
    mImages->Add(DeleteMark());
    // The control takes ownership of the list, which is why the destructor does not delete it.
    AssignImageList(mImages);
    KV_LOG(LOG_DETAIL) << L"gAddNewCondition=" << Addr(&gAddNewCondition);
}

CQueryTree::~CQueryTree()
{
    // A rebuild still waiting for its timer must never reach a destroyed tree.
    for (CQueryTreeAsyncRefresh* refresh : mPending)
    {
        // A timer deletes itself only when it fires, so those still waiting must be deleted here.
        refresh->Stop();
        delete refresh;
    }
    mPending.clear();
}

void CQueryTree::SetTextAsker(TextAsker asker)
{
    // An empty function brings back the built-in dialog, since OnMenu tests the slot before using
    // it.
    TextAskerSlot() = std::move(asker);
}

void CQueryTree::SetMenuRunner(MenuRunner runner)
{
    MenuRunnerSlot() = std::move(runner);
}

void CQueryTree::ScheduleRefresh(ISearchCondition* select)
{
    // The root is captured now; if another one is set before the timer fires, SetCondition
    // discards this refresh. select may be null, which keeps the selection found at rebuild time.
    mPending.insert(new CQueryTreeAsyncRefresh(this, mCondition, select));
}

void CQueryTree::RefreshDone(CQueryTreeAsyncRefresh* refresh)
{
    // Only forgets the timer; Notify, the caller, deletes it.
    mPending.erase(refresh);
}

void CQueryTree::SetCondition(ISearchCondition* condition, ISearchCondition* select)
{
    KV_ENTRY_ARGS("Korvel::CQueryTree::SetCondition",
                  L"Condition=" + Addr(condition) + L", select=" + Addr(select));
    if (!KV_CHECK(condition != nullptr, "Condition!=NULL"))
        return;
    // A rebuild scheduled for another tree of conditions would show conditions that may be gone.
    if (condition != mCondition)
    {
        for (CQueryTreeAsyncRefresh* refresh : mPending)
        {
            refresh->Stop();
            delete refresh;
        }
        mPending.clear();
    }
    mCondition = condition;
    // Must be read before the rows are deleted, because the selected condition is known only
    // through the data of its row. If a "+" row was selected, its marker matches no condition in
    // PopulateItems, so it is not selected again.
    if (!select)
        select = GetSelectedCondition();
    if (GetRootItem().IsOk())
    {
        KV_LOG(LOG_DETAIL) << "Resetting...";
        UnselectAll();
        DeleteChildren(GetRootItem());
        DeleteRoot();
    }
    // This root is hidden by the window style and carries no data; the row of the top condition is
    // its child.
    const wxTreeItemId root = AddRoot("-");
    // The top condition gets no delete mark: it has no parent to be removed from, and the tree
    // always edits one root.
    PopulateItems(condition, root, select, false);
    const wxTreeItemId selection = GetSelection();
    if (selection.IsOk())
        SelectItem(selection, wxTreeItemId(), true, false);
}

ISearchCondition* CQueryTree::GetSelectedCondition() const
{
    const wxTreeItemId selection = GetSelection();
    if (!selection.IsOk())
        return nullptr;
    auto* data = dynamic_cast<CTreeItemData*>(GetItemData(selection));
    // PopulateItems and AddCompoundCondition give each visible row its data, so a selected row
    // without it means a broken build of the tree.
    if (!KV_CHECK(data != nullptr, "data!=NULL"))
        return nullptr;
    return data->GetCondition();
}

bool CQueryTree::CanDelete(const wxTreeItemId& item) const
{
    // The image itself is the record of what can be deleted. Only operands of a compound get it,
    // so the top row and the "+" rows answer false.
    return item.IsOk() && GetItemImage(item, kDeleteColumn, wxTreeItemIcon_Normal) != -1;
}

wxTreeItemId CQueryTree::AppendRow(const wxTreeItemId& parent, const wxString& text)
{
    KV_LOG(LOG_DEBUG) << L"AppendItem parent=" << Addr(parent.GetID()) << L", text=" << text.ToStdWstring();
    return AppendItem(parent, text);
}

wxTreeItemId CQueryTree::AddConditionRow(const wxTreeItemId& parent, ISearchCondition* condition)
{
    const auto branchTitle = [this](uint32_t itemId)
    {
        BranchTitle title;
        Item item;
        // Without a database the read counts as failed, and the row shows the description of that
        // error instead of a title.
        const Result r = mDb ? mDb->ReadItem(itemId, item, ItemRead::kProperties) : Result(ERR_NOT_OPEN);
        title.ok = !IsError(r);
        if (title.ok)
            title.title = item.KeyText_();
        else
            title.error = CResultInfo().GetDescription(r);
        return title;
    };
    const auto dateText = [](int64_t date)
    { return wxDateTime(static_cast<time_t>(date)).FormatDate().ToStdWstring(); };
    const RowLook look = QueryRowLook(*condition, Tr, branchTitle, dateText);
    if (!look.known)
    {
        KV_CHECK(false, "!\"Unknown search condition type\"");
        // The invalid id travels up to PopulateItems, which then attaches no data, mark or
        // selection.
        return wxTreeItemId();
    }
    const wxTreeItemId row = AppendRow(parent, look.text);
    if (look.bold)
        SetItemBold(row, true);
    const wxColour colour = Raised(look.colour);
    if (colour.IsOk())
        SetItemTextColour(row, colour);
    return row;
}

wxTreeItemId CQueryTree::AddCompoundCondition(const wxTreeItemId& parent, ISearchCondition* condition,
                                              ISearchCondition* prevSel)
{
    // The cast is unchecked because PopulateItems comes here only after its own dynamic_cast has
    // succeeded.
    auto* compound = static_cast<CCompoundCondition*>(condition);
    const wxTreeItemId row = AddConditionRow(parent, condition);
    if (!row.IsOk())
        return row;
    // PopulateItems and this method call each other, so nesting may have any depth. Operands are
    // deletable, hence the true.
    for (ISearchCondition* operand : compound->GetOperands())
        PopulateItems(operand, row, prevSel, true);
    // Appended after the operands so that it stays last: a compound with two operands has three
    // child rows.
    const wxTreeItemId plus = AppendRow(row, "  +  ");
    // One shared object marks the "+" row of every compound. It is recognised by its address, and
    // the parent row tells which compound is meant.
    SetItemData(plus, new CTreeItemData(&gAddNewCondition));
    SetItemBackgroundColour(plus, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetItemBold(plus, true);
    // Expanded only once the children exist, since a row without children has nothing to open.
    Expand(row);
    return row;
}

void CQueryTree::PopulateItems(ISearchCondition* condition, const wxTreeItemId& parent,
                               ISearchCondition* prevSel, bool deleteMark)
{
    if (!KV_CHECK(parent.IsOk(), "parent.IsOk()"))
        return;
    const wxTreeItemId row = dynamic_cast<CCompoundCondition*>(condition)
                                 ? AddCompoundCondition(parent, condition, prevSel)
                                 : AddConditionRow(parent, condition);
    if (!KV_CHECK(row.IsOk(), "new_item.IsOk()"))
        return;
    // The data must be attached before the row can be selected below, because the selection
    // handlers look up the condition through it.
    SetItemData(row, new CTreeItemData(condition));
    if (deleteMark)
        SetItemImage(row, kDeleteColumn, 0, wxTreeItemIcon_Normal);
    if (prevSel && prevSel == condition)
        SelectItem(row, wxTreeItemId(), true, false);
}

void CQueryTree::OnTreeSelChanged(wxTreeEvent& event)
{
    KV_USRENTRY("Korvel::CQueryTree::OnTreeSelChanged");
    // An ordinary row is none of this handler's business, so the event goes on to the window's
    // parents, where an editor can follow the selection.
    if (GetSelectedCondition() != &gAddNewCondition)
    {
        event.Skip();
        return;
    }
    std::vector<CDbBackend::AttrInfo> info;
    const Result r = mDb ? mDb->GetAttrInfo(info) : Result(ERR_NOT_OPEN);
    if (IsError(r))
    {
        KV_LOG(LOG_DETAIL) << "GetAttrInfo error";
        return;
    }
    wxMenu menu;
    menu.Append(MENU_CANCEL, _("Cancel"));
    menu.AppendSeparator();
    menu.Append(MENU_COMPOUND, _("Add compound condition"));
    menu.AppendSeparator();
    menu.Append(MENU_TEXT, _("Add text search condition"));
    menu.Append(MENU_STATUS, _("Add item status condition"));
    menu.Append(MENU_BRANCH, _("Add branch condition"));
    menu.Append(MENU_ICON, _("Add icon condition"));
    menu.Append(MENU_DATA_TYPE, _("Add item type condition"));
    // The ids refer to positions in info. OnMenu reads the list again and relies on getting the
    // same order.
    for (const OfferedAttribute& offer : OfferedAttributes(info))
        menu.Append(offer.id, wxString::Format(_("Add %s condition"), wxGetTranslation(offer.column)));
    // A runner, when set, replaces the popup. In both cases the choice is meant to arrive in
    // OnMenu as a menu command while the "+" row is still selected.
    if (MenuRunnerSlot())
        MenuRunnerSlot()(this, menu);
    else
        PopupMenu(&menu);
    event.Skip();
}

void CQueryTree::OnMenu(wxCommandEvent& event)
{
    KV_ENTRY_ARGS("Korvel::CQueryTree::OnMenu", L"id=" + std::to_wstring(event.GetId()));
    // Only the Add menu's choices are meant here; other commands (the page's accelerator) go on up.
    if (GetSelectedCondition() != &gAddNewCondition)
    {
        event.Skip();
        return;
    }
    const wxTreeItemId sel = GetSelection();
    if (!KV_CHECK(sel.IsOk(), "sel.IsOk()"))
        return;
    // The "+" row is a direct child of its compound's row, so the parent's data names the compound
    // that receives the new condition.
    const wxTreeItemId parent = GetItemParent(sel);
    if (!KV_CHECK(parent.IsOk(), "parent.IsOk()"))
        return;
    auto* data = dynamic_cast<CTreeItemData*>(GetItemData(parent));
    if (!KV_CHECK(data != nullptr, "data != NULL"))
        return;
    auto* cc = dynamic_cast<CCompoundCondition*>(data->GetCondition());
    if (!KV_CHECK(cc != nullptr, "cc!=NULL"))
        return;
    KV_LOG(LOG_DETAIL) << L"parent cond=" << Addr(cc);

    const int id = event.GetId();
    std::wstring text;
    // Only a text condition needs input before it exists. Cancelling leaves the text empty, for
    // which NewConditionFor returns null, so nothing is added.
    if (id == MENU_TEXT)
    {
        if (TextAskerSlot())
            text = TextAskerSlot()(this).ToStdWstring();
        else
        {
            wxTextEntryDialog dialog(this, _("Search query: "), _("Search query: "), wxString(),
                                     wxOK | wxCANCEL | wxCENTRE);
            if (dialog.ShowModal() == wxID_OK)
                text = dialog.GetValue().ToStdWstring();
        }
    }
    std::vector<CDbBackend::AttrInfo> info;
    // The fixed entries do not need the column list, so they still work when it cannot be read.
    if (id >= MENU_FIRST_ATTRIBUTE)
    {
        const Result r = mDb ? mDb->GetAttrInfo(info) : Result(ERR_NOT_OPEN);
        if (IsError(r))
        {
            KV_LOG(LOG_DETAIL) << "GetAttrInfo error";
            return;
        }
        // Id 203 means index 3 of the full list, including the columns that the menu left out.
        const size_t index = static_cast<size_t>(id - MENU_FIRST_ATTRIBUTE);
        if (!KV_CHECK(index < info.size(), "index < ai.size()"))
            return;
        if (info[index].mType == CDbBackend::AttrInfo::TYPE_BLOB)
        {
            KV_LOG(LOG_UNEXPECTED) << "Can't create condition+editor for blob";
            return;
        }
        if (info[index].mType == CDbBackend::AttrInfo::TYPE_UNKNOWN)
        {
            KV_LOG(LOG_UNEXPECTED) << "Can't create condition+editor for unknown";
            return;
        }
    }
    // In test mode the day is fixed, so the text of a new date row does not depend on when the
    // test runs.
    const int64_t today =
        gTestMode ? LocalMidnightOf(2012, 1, 1) : LocalMidnight(wxDateTime::Now().GetTicks());
    std::unique_ptr<ISearchCondition> created = NewConditionFor(id, text, info, today);
    // Reached with null for Cancel or an empty query; no notification is sent and no rebuild is
    // scheduled.
    if (!created)
        return;
    // The pointer is released because the compound holds the condition from here on and the smart
    // pointer must not free it at the end of the method.
    ISearchCondition* condition = created.release();
    cc->Append(condition);
    KV_LOG(LOG_DETAIL) << "added";
    SendQueryNotification(this, EVT_CONDITION_ADDED);
    // The rebuild waits for the timer because it deletes the very row whose command is being
    // handled; afterwards the new condition's row is selected.
    ScheduleRefresh(condition);
}

void CQueryTree::OnTreeSelChanging(wxTreeEvent& event)
{
    KV_USRENTRY("Korvel::CQueryTree::OnTreeSelChanging");
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    auto* data = dynamic_cast<CTreeItemData*>(GetItemData(item));
    if (!KV_CHECK(data != nullptr, "data!=NULL"))
        return;
    KV_LOG(LOG_DETAIL) << L"item=" << Addr(item.GetID()) << L", cond=" << Addr(data->GetCondition());
    // Only a click in the mark's column on a row that has the mark deletes; any other selection
    // change passes without a veto.
    if (event.GetInt() != kDeleteColumn || !CanDelete(item))
        return;
    KV_LOG(LOG_DETAIL) << "Deleting";
    // Clears the selection so that the later rebuild, which gets no condition to select, does not
    // pick up the removed one through its old row.
    UnselectAll();
    // The root is a compound whenever a delete mark exists, since only operands get one.
    auto* cc = dynamic_cast<CCompoundCondition*>(mCondition);
    if (!KV_CHECK(cc != nullptr, "cc!=NULL"))
        return;
    // Whoever edits conditions hears of the removal before the conditions go, so that no editor is left
    // holding one of them.
    SendQueryNotification(this, EVT_CONDITION_REMOVED);
    cc->Remove(data->GetCondition());
    ScheduleRefresh(nullptr);
    // Stops the selection from moving to the row whose condition has just been removed; the row
    // itself stays until the timer fires.
    event.Veto();
}

} // namespace Korvel
