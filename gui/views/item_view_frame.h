// One page of the item view notebook: a tab that shows one renderer above a 30-pixel info panel with
// the shown item's tags. The renderers it shows belong to the notebook's renderer store: when the tab
// switches away from one, shows its null renderer or is destroyed, the renderer is hidden and parked as
// a child of the notebook, where it keeps its unsaved edits until a tab takes it again.
//
// States: showing the null renderer (item id 0) <-> showing a stored renderer (item id not 0); exactly
// one renderer is shown at any time. The lock is toggled only by the notebook.
#pragma once

#include <cstdint>

#include <wx/panel.h>

#include "i_db_backend.h"
#include "i_plugin_windows.h"

class wxButton;
class wxStaticText;

namespace Korvel
{

class CTagsTextCtrl;
class IApplication;

// The placeholder a tab shows while it shows no item: an empty window.
class CNullRenderer : public IRenderer
{
public:
    explicit CNullRenderer(IRendererInitStruct* init) : IRenderer(init) {}
    Result Load() override { return Result(); }
    Result Save(bool) override { return Result(); }
    bool IsDirty() override { return false; }
    void Delete() override { Destroy(); }
};

// The tag line under the renderer: the shown item's tags, editable, with "..." (the tag dialog) and
// "Save tags". Both buttons and the line are enabled exactly while an item is shown and was read.
class CInfoPanel : public wxPanel
{
public:
    enum
    {
        ID_SAVE_TAGS = 10087,
        ID_EDIT_TAGS = 10088,
    };

    CInfoPanel(wxWindow* parent, IDbBackend* db, const wxPoint& pos, const wxSize& size,
               const wxString& name);

    // Shows the tags of the item (0: none) after offering to save unsaved tag edits of the previous one;
    // the item's title, empty for 0 or after a failed read (shown).
    wxString DisplayItemInfo(uint32_t iid);
    void OnSaveTags(wxCommandEvent& event);
    void OnEditTags(wxCommandEvent& event);
    // The label and hint only where the tab is wide enough for them.
    void ShowTexts(bool show);

    uint32_t GetItemId() const { return mItemId; }
    CTagsTextCtrl* GetTagsLine() const { return mTags; }
    wxButton* GetSaveButton() const { return mSave; }
    wxButton* GetMoreButton() const { return mMore; }
    wxStaticText* GetLabelText() const { return mLabel; }
    wxStaticText* GetHint() const { return mHint; }

private:
    void EnableTags(bool enable);

    IDbBackend* mDb;
    wxStaticText* mLabel = nullptr;
    wxStaticText* mHint = nullptr;
    CTagsTextCtrl* mTags = nullptr;
    wxButton* mSave = nullptr;
    wxButton* mMore = nullptr;
    uint32_t mItemId = 0;
    // What SetTags last showed: the line counts as changed while its text differs (case-sensitively).
    wxString mShownTags;
    bool mSaving = false;

    wxDECLARE_EVENT_TABLE();
};

class CKvItemViewFrame : public wxPanel, public ISubscriber
{
public:
    static constexpr int kInfoPanelHeight = 30;
    static constexpr int kWideEnough = 550;

    CKvItemViewFrame(IDbBackend* db, wxWindow* parent, IApplication* application);
    ~CKvItemViewFrame() override;

    IRenderer* GetRenderer() const { return mRenderer; }
    bool IsShowingNull() const { return mRenderer == mNullRenderer; }
    // Shows the stored renderer for the item; the title the info panel read, empty when it was shown.
    wxString RenderItem(IRenderer* renderer, uint32_t itemId);
    void SetNullRenderer();
    uint32_t GetItemId() const { return mItemId; }
    bool IsLocked() const { return mLocked; }
    void SetLocked(bool locked) { mLocked = locked; }
    CInfoPanel* GetInfoPanel() const { return mInfoPanel; }
    CNullRenderer* GetNullRenderer() const { return mNullRenderer; }

    void OnSize(wxSizeEvent& event);
    void DbEvent_OnWriteItem(const Item& item, int writeMask) override;

private:
    // Hides a stored renderer and hands it to the notebook.
    void Park(IRenderer* renderer);
    void Layout2();

    IDbBackend* mDb;
    CNullRenderer* mNullRenderer = nullptr;
    IRenderer* mRenderer = nullptr;
    uint32_t mItemId = 0;
    CInfoPanel* mInfoPanel = nullptr;
    bool mLocked = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
