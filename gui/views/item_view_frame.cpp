/*
 * Swaps renderers in and out of a tab page and keeps the tag line below in step with the item
 * shown. RenderItem and SetNullRenderer change the renderer and the item ids; the panel reads the
 * tags from the database and writes them back. A tag write reported by the database arrives in
 * DbEvent_OnWriteItem and refills the line, which also renews the text that edits are compared
 * with. The frame and its panel each hold an item id, and during a switch the two differ for a
 * moment.
 */
#include "item_view_frame.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "add_remove_tags_dlg.h"
#include "error_boxes.h"
#include "host_assert.h"
#include "logger.h"
#include "product_name.h"
#include "storix/records.h"
#include "tags_text_ctrl.h"

namespace Korvel
{

namespace
{
constexpr int32_t kReadTitleAndTags = ItemRead::kProperties | ItemRead::kTags;
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CInfoPanel, wxPanel)
    EVT_BUTTON(CInfoPanel::ID_SAVE_TAGS, CInfoPanel::OnSaveTags)
    EVT_BUTTON(CInfoPanel::ID_EDIT_TAGS, CInfoPanel::OnEditTags)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CKvItemViewFrame, wxPanel)
    EVT_SIZE(CKvItemViewFrame::OnSize)
wxEND_EVENT_TABLE()
    // clang-format on

    CInfoPanel::CInfoPanel(wxWindow* parent, IDbBackend* db, const wxPoint& pos, const wxSize& size,
                           const wxString& name)
    : wxPanel(parent, wxID_ANY, pos, size, wxNO_BORDER | wxTAB_TRAVERSAL, name), mDb(db)
{
    KV_ENTRY("Korvel::CInfoPanel::CInfoPanel");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    mLabel = new wxStaticText(this, wxID_ANY, _("Tags (separate with commas): "));
    row->Add(mLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    mTags = new CTagsTextCtrl(this, db, wxEmptyString);
    mTags->SetSize(30, -1);
    row->Add(mTags, 1, wxFIXED_MINSIZE | wxALIGN_CENTER_VERTICAL | wxALL, 2);
    mMore = new wxButton(this, ID_EDIT_TAGS, "...");
    row->Add(mMore, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    mSave = new wxButton(this, ID_SAVE_TAGS, _("Save tags"));
    row->Add(mSave, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    mMore->SetMinSize(wxSize(30, mSave->GetMinSize().GetHeight()));
    mHint = new wxStaticText(this, wxID_ANY, wxString("   ") + _("Ctrl+click tag to jump."));
    row->Add(mHint, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    EnableTags(false);
    SetSizer(row);
}

void CInfoPanel::EnableTags(bool enable)
{
    // "..." goes with "Save tags": without an item the tag dialog would work on the root.
    mSave->Enable(enable);
    mMore->Enable(enable);
    mTags->Enable(enable);
}

void CInfoPanel::ShowTexts(bool show)
{
    mLabel->Show(show);
    mHint->Show(show);
    Layout();
}

// Edits are offered for saving while mItemId still names the item they belong to, because
// OnSaveTags writes to that id. Showing the same item again asks nothing and replaces the line
// with the tags just read.
wxString CInfoPanel::DisplayItemInfo(uint32_t iid)
{
    KV_ENTRY("Korvel::CInfoPanel::DisplayItemInfo");
    const bool changed = mTags->GetValue() != mShownTags;
    if (changed && mItemId != 0 && iid != mItemId && !mSaving)
    {
        const int answer =
            wxMessageBox(_("You've changed the tags of the previous item. Would you like to save them?"),
                         kProductName, wxYES_NO, this);
        if (answer == wxYES)
        {
            // The write can notify the frame and lead back into DisplayItemInfo; the flag keeps
            // such an inner call from asking again.
            mSaving = true;
            wxCommandEvent none;
            OnSaveTags(none);
            mSaving = false;
        }
    }
    mItemId = iid;
    if (iid == 0)
    {
        mTags->SetTags(wxEmptyString, 0);
        mShownTags.clear();
        EnableTags(false);
        return wxString();
    }
    Item item;
    const Result r = mDb->ReadItem(iid, item, kReadTitleAndTags);
    if (IsError(r))
    {
        ShowError2(this, r);
        return wxString();
    }
    mShownTags = item.Tags_();
    mTags->SetTags(mShownTags, iid);
    EnableTags(true);
    return item.KeyText_();
}

void CInfoPanel::OnSaveTags(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CInfoPanel::OnSaveTags");
    if (mItemId == IItem::ROOT)
    {
        LogFailedAssert("mItemId != IItem::ROOT", __LINE__);
        return;
    }
    Item item;
    item.ItemId_() = mItemId;
    // Just the id and the tags are filled in; the kTags mask limits the write to the tags, so the
    // empty title of this Item is not stored.
    item.Tags_() = mTags->GetValue().ToStdWstring();
    uint32_t revision = 0;
    const Result r = mDb->WriteItem(item, ItemWrite::kTags, true, revision);
    if (IsError(r))
        ShowError2(this, r);
}

void CInfoPanel::OnEditTags(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CInfoPanel::OnEditTags");
    if (mItemId == IItem::ROOT)
        return;
    CAddRemoveTagsDlg dialog(this, mDb, std::vector<uint32_t>{mItemId});
    dialog.ShowModal();
}

CKvItemViewFrame::CKvItemViewFrame(IDbBackend* db, wxWindow* parent, IApplication* application)
    : wxPanel(parent, wxID_ANY), mDb(db)
{
    KV_ENTRY("Korvel::CKvItemViewFrame::CKvItemViewFrame");
    RendererInitStruct init;
    init.mApplication = application;
    init.mItemId = 0;
    init.mParent = this;
    init.mId = wxID_ANY;
    init.mPos = wxPoint(0, 0);
    init.mSize = GetClientSize();
    init.mStyle = wxSUNKEN_BORDER;
    mNullRenderer = new CNullRenderer(&init);
    mRenderer = mNullRenderer;
    mInfoPanel = new CInfoPanel(this, db, wxDefaultPosition, wxDefaultSize, wxPanelNameStr);
    mDb->AddSubscriber(this);
}

// A window destroys its children with itself, so a stored renderer has to be moved out first, or
// the notebook's store would keep a dangling pointer. The null renderer stays and goes with the
// frame.
CKvItemViewFrame::~CKvItemViewFrame()
{
    KV_ENTRY("Korvel::CKvItemViewFrame::~CKvItemViewFrame");
    if (mRenderer != mNullRenderer)
        Park(mRenderer);
    mDb->RemoveSubscriber(this);
}

void CKvItemViewFrame::Park(IRenderer* renderer)
{
    renderer->Hide();
    if (GetParent())
        renderer->Reparent(GetParent());
}

// Takes over a stored renderer and puts the previous one away after the new one is visible. A call
// with the renderer already shown returns at once and leaves the item id and the tags as they are.
wxString CKvItemViewFrame::RenderItem(IRenderer* renderer, uint32_t itemId)
{
    KV_ENTRY("Korvel::CKvItemViewFrame::RenderItem");
    if (renderer == mRenderer)
        return wxString();
    const wxSize size = GetClientSize();
    IRenderer* previous = mRenderer;
    mRenderer = renderer;
    if (renderer->GetParent() != this)
        renderer->Reparent(this);
    renderer->SetSize(0, 0, size.x, std::max(0, size.y - kInfoPanelHeight));
    renderer->Show();
    if (previous == mNullRenderer)
        previous->Hide();
    else
        Park(previous);
    // The frame's mItemId still names the previous item here, so a tag write made by the save
    // question matches it in DbEvent_OnWriteItem. The focus is set after this call, since a
    // message box may have taken it.
    const wxString title = mInfoPanel->DisplayItemInfo(itemId);
    renderer->SetFocus();
    mItemId = itemId;
    return title;
}

void CKvItemViewFrame::SetNullRenderer()
{
    KV_ENTRY("Korvel::CKvItemViewFrame::SetNullRenderer");
    if (mRenderer != mNullRenderer)
        Park(mRenderer);
    mRenderer = mNullRenderer;
    mItemId = 0;
    mInfoPanel->DisplayItemInfo(0);
    mNullRenderer->SetSize(GetClientSize());
    mNullRenderer->Show();
}

// At 600 by 400 the renderer gets 600 by 370 and the panel starts at y = 370; 600 reaches the
// limit of 550, so the label and the hint are shown. A height below 30 gives the renderer 0
// instead of a negative size.
void CKvItemViewFrame::Layout2()
{
    const wxSize size = GetClientSize();
    const int height = std::max(0, size.y - kInfoPanelHeight);
    mRenderer->SetSize(0, 0, size.x, height);
    mNullRenderer->SetSize(0, 0, size.x, height);
    mInfoPanel->SetSize(0, size.y - kInfoPanelHeight, size.x, kInfoPanelHeight);
    mInfoPanel->ShowTexts(size.x >= kWideEnough);
}

void CKvItemViewFrame::OnSize(wxSizeEvent&)
{
    Layout2();
}

void CKvItemViewFrame::DbEvent_OnWriteItem(const Item& item, int writeMask)
{
    if (item.ItemId_() == mItemId && mItemId != 0 && (writeMask & ItemWrite::kTags))
        mInfoPanel->DisplayItemInfo(mItemId);
}

} // namespace Korvel
