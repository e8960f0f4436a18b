// The shared part of the text views (see text_renderer_base.h).
#include "text_renderer_base.h"

#include <algorithm>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/fontenum.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "auto_delete_ptr.h"
#include "chooser_folder.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "i_item.h"
#include "i_settings.h"
#include "logger.h"
#include "rtf_ctrl.h"
#include "text_printing.h"

namespace Korvel
{

// Does the work that text views share around one rich-text control: default font, printing, find
// and replace, search highlighting and the spelling list. The control comes from GetTextCtrl,
// which may be null for the find handlers but not for TakeSharedKey and LayOutBelowBar. The find
// dialog's events and HighlightSearch both go through FindNext, and mSearchPosition is set to -1
// where a search has to begin anew. mHighlighted records that hits are marked, and mFindDialog is
// cleared when its dialog goes, so that no handler works on a dead one.
const wchar_t* const kDefaultFontKey = L"Plugins/RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4/DefaultFont";
const wchar_t* const kUrlAutoDetectKey = L"Plugins/RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4/UrlAutoDetect";

namespace
{

// Links the stored URL setting to the control. DetectsUrls reads the stored value at each call,
// and a change of that key only triggers the callback, which has to ask again. The registration
// lasts as long as the object, so the settings must outlive it.
class CRichEditSettings : public RichEdit::IRichEditSettings, public ISettingListener
{
public:
    explicit CRichEditSettings(ISettings& settings) : mSettings(settings)
    {
        mSettings.RegisterListener(this);
    }
    ~CRichEditSettings() override { mSettings.UnregisterListener(this); }

    // With nothing stored the default of 1 applies, so detection is on until a 0 is stored.
    bool DetectsUrls() override { return mSettings.ReadLong(kUrlAutoDetectKey, 1) != 0; }
    void OnChanged(std::function<void()> changed) override { mChanged = std::move(changed); }

    void OnSettingChanged_Long(const std::wstring& key, long value) override
    {
        // The callback is tested because a change can arrive before OnChanged has supplied one.
        if (key == kUrlAutoDetectKey && mChanged)
            mChanged();
    }

private:
    ISettings& mSettings;
    std::function<void()> mChanged;
};

wxFont FallbackFont()
{
    return wxFont(11, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxString(),
                  wxFONTENCODING_DEFAULT);
}

// The toolkit's dialog makes its field labels of one fixed width, which cuts off a longer text ("Replace
// with:" in a larger font or another language): they get the width of the longest, and the dialog the
// room for that.
void FitFindDialogLabels(wxFindReplaceDialog& dialog)
{
    // Two passes are needed, as the common width is known only once each label is measured: with
    // widths of 70, 95 and 80, all three get 95 and keep their own minimum height.
    std::vector<wxStaticText*> labels;
    int width = 0;
    for (wxWindow* child : dialog.GetChildren())
    {
        if (auto* label = wxDynamicCast(child, wxStaticText))
        {
            labels.push_back(label);
            // Drops the cached size, so that GetBestSize measures the text again.
            label->InvalidateBestSize();
            width = std::max({width, label->GetMinSize().x, label->GetBestSize().x});
        }
    }
    if (labels.empty())
        return;
    for (wxStaticText* label : labels)
        label->SetMinSize(wxSize(width, label->GetMinSize().y));
    // Resizes the dialog to the widened labels and makes that its minimum size.
    if (wxSizer* sizer = dialog.GetSizer())
        sizer->SetSizeHints(&dialog);
}

} // namespace

std::unique_ptr<RichEdit::IRichEditSettings> MakeRichEditSettings(ISettings* settings)
{
    // Without settings there is no object, so a caller must be ready for null.
    if (!settings)
        return nullptr;
    return std::make_unique<CRichEditSettings>(*settings);
}

// The init struct must not be null, but its application may be: mSettings is then null, which
// GetDefaultFont answers with the fallback font.
CTextRendererBase::CTextRendererBase(IRendererInitStruct* init)
    : IRenderer(init), mSettings(init->GetApplication() ? init->GetApplication()->GetSettings() : nullptr)
{
    // The control covers the view; erasing the view's background would only make it flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_FIND, &CTextRendererBase::OnFindDialog, this);
    Bind(wxEVT_FIND_NEXT, &CTextRendererBase::OnFindDialog, this);
    Bind(wxEVT_FIND_REPLACE, &CTextRendererBase::OnFindDialog, this);
    Bind(wxEVT_FIND_REPLACE_ALL, &CTextRendererBase::OnFindDialog, this);
    Bind(wxEVT_FIND_CLOSE, &CTextRendererBase::OnFindDialogClose, this);
}

CTextRendererBase::~CTextRendererBase()
{
    // Saves the checker's settings and ignore list.
    mSpellChecker.Disable();
    // The dialog works on the view's find data and sends its events here: it goes with the view.
    wxFindReplaceDialog* dialog = mFindDialog;
    // Cleared first, because the deletion can send a destroy event to OnFindDialogDestroyed. The
    // dialog is deleted at once, as Destroy would put that off until after mFindData is gone.
    mFindDialog = nullptr;
    delete dialog;
}

void CTextRendererBase::SetDefaultStyle(RichEdit::CRtfCtrl& ctrl)
{
    // Starting from the current default style keeps its other attributes; only the font is
    // replaced.
    wxRichTextAttr style = ctrl.GetDefaultStyleEx();
    const wxFont font = GetDefaultFont(mSettings);
    if (font.IsOk())
        style.SetFont(font);
    // Restyles the text already there. The range ends one past the last position, so that this
    // position is covered too.
    ctrl.SetStyle(0, ctrl.GetLastPosition() + 1, style);
    ctrl.SetDefaultStyle(style);
    // A click resets the typing style to the caret's, which in new text has no font of its own.
    ctrl.SetTextFont(font);
}

// The font is stored as the toolkit's native description string. A missing entry is read as the
// fallback's own description, and one that cannot be parsed leads to the same fallback.
wxFont CTextRendererBase::GetDefaultFont(ISettings* settings)
{
    const wxFont fallback = FallbackFont();
    if (!settings)
        return fallback;
    const std::wstring description =
        settings->ReadString(kDefaultFontKey, fallback.GetNativeFontInfoDesc().ToStdWstring());
    wxFont font;
    if (font.SetNativeFontInfo(description) && font.IsOk())
        return font;
    return fallback;
}

// A cancelled dialog counts as success: only a failure, which PrintTextControl has already shown
// to the user, gives false.
bool CTextRendererBase::PrintRtf(wxWindow* parent, RichEdit::CRtfCtrl& ctrl, const wxString& suggestedFile)
{
    return PrintTextControl(parent, ctrl, wxString(), nullptr, suggestedFile) != PrintOutcome::Failed;
}

// An empty title can mean no database, no item object or a failed read; the caller cannot tell
// these apart.
std::wstring CTextRendererBase::ReadItemTitle(IDbBackend* db, uint32_t itemId)
{
    if (!db)
        return std::wstring();
    CAutoDeletePtr<IItem> item(db->CreateItemObject());
    if (!item || IsError(db->ReadItem(itemId, *item, ItemRead::kProperties)))
        return std::wstring();
    return item->KeyText_();
}

wxString CTextRendererBase::SuggestedFile(const std::wstring& extension) const
{
    std::wstring folder = ChooserStartFolder(mSettings);
    // PrintTextControl wants an absolute path, so an empty folder becomes "/". "/home/a" gets a
    // slash added, and "/home/a/" stays as it is.
    if (folder.empty() || folder.back() != L'/')
        folder += L'/';
    return folder + Shell::SuggestedFileName(ItemTitle(), extension, _("item").ToStdWstring());
}

// Collects the hits of the terms first and marks them in a single call. CollectSearchHits works
// through three callbacks: one prepares a new term, one fetches the next hit, and one asks the
// user when there are many. The find event is made up here, so FindNext runs as it does for the
// dialog, but with no dialog open.
void CTextRendererBase::HighlightSearch(RichEdit::CRtfCtrl& ctrl, const wxArrayString& terms)
{
    KV_ENTRY("Korvel::CTextRendererBase::HighlightSearch");
    wxBusyCursor busy;
    RemoveSearchHighlight(ctrl, *this);
    ctrl.LeaveTable();
    wxFindDialogEvent event(wxEVT_FIND_NEXT);
    event.SetFlags(wxFR_DOWN);
    std::vector<std::wstring> words;
    for (const wxString& term : terms)
        words.push_back(term.ToStdWstring());
    const SearchHits hits = CollectSearchHits(
        words,
        [&](const std::wstring& term)
        {
            // Selection, caret and search position go back to the start for each term; otherwise a
            // second term would be looked for from the last hit of the first.
            ctrl.SetSelection(0, 0);
            ctrl.SetInsertionPoint(0);
            mSearchPosition = -1;
            KV_LOG(LOG_DETAIL) << "Term: " << term;
            event.SetFindString(term);
        },
        [&](long& start, long& end)
        {
            int32_t from = 0, to = 0;
            if (!FindNext(event, from, to))
            {
                KV_LOG(LOG_DETAIL) << "Not found";
                return false;
            }
            KV_LOG(LOG_DETAIL) << "Found: " << from << ", " << to;
            start = from;
            end = to;
            return true;
        },
        [&]()
        {
            KV_LOG(LOG_DETAIL) << "A lot of results";
            const int answer = wxMessageBox(_("There seem to be a lot of search results in this document. "
                                              "Highlighting all of them may take "
                                              "some time. Do you want highlight all of them?"),
                                            _("Search results"), wxYES_NO, this);
            if (answer != wxYES)
                return false;
            KV_LOG(LOG_DETAIL) << "A lot of results - continue anyway";
            return true;
        });
    ctrl.HighlightRanges(hits.ranges);
    KV_LOG(LOG_DETAIL) << "Finished";
    // A negative start means that no term was found: nothing is selected, and there is no
    // highlight to remove later.
    if (hits.earliest.first >= 0)
    {
        ctrl.SetSelection(hits.earliest.first, hits.earliest.second);
        mHighlighted = true;
    }
}

void RemoveSearchHighlight(RichEdit::CRtfCtrl& ctrl, CTextRendererBase& renderer)
{
    // TakeSharedKey comes here for each key that does not keep the highlight, so without marks the
    // control is left alone.
    if (!renderer.mHighlighted)
        return;
    wxBusyCursor busy;
    ctrl.ClearHighlights();
    renderer.mHighlighted = false;
}

void CTextRendererBase::ShowFindReplaceDialog(bool replace)
{
    KV_ENTRY_ARGS("Korvel::CTextRendererBase::ShowFindReplaceDialog", L"style=" + std::to_wstring(replace));
    RichEdit::CRtfCtrl* ctrl = GetTextCtrl();
    // Whether a dialog can replace is fixed when it is created, so an open one makes way for a new
    // one. Destroy puts the deletion off; the old dialog's destroy event may come when mFindDialog
    // already holds the new one, which OnFindDialogDestroyed tells apart.
    if (mFindDialog)
    {
        mFindDialog->Destroy();
        mFindDialog = nullptr;
    }
    mFindData.SetFlags(wxFR_DOWN);
    // A selection becomes the search text; without one, the text of the last search in mFindData
    // is proposed again.
    if (ctrl && ctrl->HasSelection())
        mFindData.SetFindString(ctrl->GetStringSelection());
    mFindDialog =
        new wxFindReplaceDialog(this, &mFindData, wxS("Find in this item"), replace ? wxFR_REPLACEDIALOG : 0);
    // The toolkit gives the dialog the top-level window as its parent and hands what the dialog does to
    // that window, never to this view: the view takes the events on the dialog itself, so that each open
    // dialog works on its own view wherever the view is parked.
    mFindDialog->Bind(wxEVT_FIND, &CTextRendererBase::OnFindDialog, this);
    mFindDialog->Bind(wxEVT_FIND_NEXT, &CTextRendererBase::OnFindDialog, this);
    mFindDialog->Bind(wxEVT_FIND_REPLACE, &CTextRendererBase::OnFindDialog, this);
    mFindDialog->Bind(wxEVT_FIND_REPLACE_ALL, &CTextRendererBase::OnFindDialog, this);
    mFindDialog->Bind(wxEVT_FIND_CLOSE, &CTextRendererBase::OnFindDialogClose, this);
    // The top-level window may destroy the dialog before the view goes (when the program closes). Bound
    // to members of the view, these handlers go with the view.
    mFindDialog->Bind(wxEVT_DESTROY, &CTextRendererBase::OnFindDialogDestroyed, this);
    FitFindDialogLabels(*mFindDialog);
    mFindDialog->Show();
}

// Find and Find next look for one hit, Replace changes the selection and then looks for the next
// hit, and Replace all repeats FindNext inside a single edit. Where the search stands is kept in
// the view, not in the event.
void CTextRendererBase::OnFindDialog(wxFindDialogEvent& event)
{
    KV_USRENTRY("Korvel::CTextRendererBase::OnFindDialog");
    RichEdit::CRtfCtrl* ctrl = GetTextCtrl();
    if (!ctrl)
        return;
    // The search and its hits are in the whole text; from a table's cell it goes on after the table.
    ctrl->LeaveTable();
    const wxEventType type = event.GetEventType();
    auto findOnce = [&]()
    {
        int32_t start = 0, end = 0;
        if (FindNext(event, start, end))
        {
            ctrl->SetSelection(start, end);
            ctrl->ShowPosition(start);
            return;
        }
        wxMessageBox(_("Edge of item reached. The requested text was not found."), _("Find"),
                     wxOK | wxICON_ERROR, this);
    };
    if (type == wxEVT_FIND || type == wxEVT_FIND_NEXT)
        findOnce();
    else if (type == wxEVT_FIND_REPLACE)
    {
        // With nothing selected, the first press of Replace only finds and selects a hit; the
        // second press replaces it and goes on to the next.
        if (ctrl->HasSelection())
        {
            long from = 0, to = 0;
            ctrl->GetSelection(&from, &to);
            ctrl->Replace(from, to, event.GetReplaceString());
        }
        findOnce();
    }
    else if (type == wxEVT_FIND_REPLACE_ALL)
    {
        const wxString replacement = event.GetReplaceString();
        // Filled by reference inside the edit, so the message below can show it only once
        // EditAsOne has run the function. With no hit it reports 0 instead of the "not found"
        // message.
        int count = 0;
        // One undo step, and one layout of the touched text when all are done.
        ctrl->EditAsOne(_("Replace all"),
                        [&]
                        {
                            // Each replacement can move the text behind it, which is why the
                            // length goes along: a hit from 10 to 13 replaced by five characters
                            // ends at 15.
                            count = ReplaceAll(
                                [&](long& start, long& end)
                                {
                                    int32_t from = 0, to = 0;
                                    if (!FindNext(event, from, to))
                                        return false;
                                    start = from;
                                    end = to;
                                    return true;
                                },
                                [&](long start, long end) { ctrl->Replace(start, end, replacement); },
                                static_cast<long>(replacement.length()), (event.GetFlags() & wxFR_DOWN) != 0,
                                mSearchPosition);
                        });
        wxMessageBox(wxString::Format(_("%d replacements."), count), _("Replace all"),
                     wxOK | wxICON_INFORMATION, this);
    }
}

void CTextRendererBase::OnFindDialogDestroyed(wxWindowDestroyEvent& event)
{
    // Destroy events climb from child windows to their parents, so the dialog's labels and buttons
    // report here too. Only the current dialog itself may clear the pointer.
    if (event.GetEventObject() == mFindDialog)
        mFindDialog = nullptr;
    event.Skip();
}

void CTextRendererBase::OnFindDialogClose(wxFindDialogEvent&)
{
    KV_USRENTRY("Korvel::CTextRendererBase::OnFindDialogClose");
    // The dialog only tells that it was closed: it goes now.
    if (mFindDialog)
    {
        mFindDialog->Destroy();
        mFindDialog = nullptr;
    }
    if (RichEdit::CRtfCtrl* ctrl = GetTextCtrl())
        ctrl->SetFocus();
    // Forgets where the last search stood, so that the next one begins anew.
    mSearchPosition = -1;
}

long CTextRendererBase::SearchCaret() const
{
    RichEdit::CRtfCtrl* ctrl = GetTextCtrl();
    if (!ctrl)
        return 0;
    // A selection counts from its start, whichever end the caret is at: with 5 to 9 selected the
    // result is 5. Without a control it is 0.
    if (ctrl->HasSelection())
        return ctrl->GetSelectionRange().GetStart();
    return ctrl->GetInsertionPoint();
}

// Keys that only move the caret, and the modifier keys pressed by themselves, leave the marks in
// place. A letter pressed with Ctrl arrives as its own key and is not in the list, so it removes
// them.
bool CTextRendererBase::KeepsSearchHighlight(int keyCode)
{
    switch (keyCode)
    {
    case WXK_SHIFT:
    case WXK_ALT:
    case WXK_CONTROL:
    case WXK_END:
    case WXK_HOME:
    case WXK_LEFT:
    case WXK_UP:
    case WXK_RIGHT:
    case WXK_DOWN:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_HOME:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_UP:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_DOWN:
    case WXK_NUMPAD_PAGEUP:
    case WXK_NUMPAD_PAGEDOWN:
    case WXK_NUMPAD_END:
        return true;
    default:
        return false;
    }
}

// Asks only which formats are on offer and fetches no data. Without a clipboard the fields keep
// their defaults.
ClipboardContent QueryClipboardContent()
{
    ClipboardContent content;
    wxClipboard* clipboard = wxTheClipboard;
    if (!clipboard)
        return content;
    content.text = clipboard->IsSupported(wxDF_TEXT) || clipboard->IsSupported(wxDF_UNICODETEXT);
    // One of the three names is enough; once one is found, the remaining ones are no longer asked
    // for.
    for (const char* format : {"text/rtf", "text/richtext", "application/rtf"})
        content.richText = content.richText || clipboard->IsSupported(wxDataFormat(format));
    content.bitmap = clipboard->IsSupported(wxDF_BITMAP) || clipboard->IsSupported(wxDataFormat("image/png"));
    return content;
}

const wxArrayString& CFontList::Faces()
{
    // The fonts are listed once, at the first call, and the same list is returned from then on. A
    // font installed later appears only after a restart.
    static const wxArrayString faces = []
    {
        wxArrayString names = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false);
        KV_LOG(LOG_DETAIL) << "Added " << names.size() << " fonts";
        return names;
    }();
    return faces;
}

// Returns true when the key was a shared shortcut and has been dealt with. The highlight is
// removed before the shortcuts are looked at, so Ctrl+F clears it as well.
bool CTextRendererBase::TakeSharedKey(wxKeyEvent& event)
{
    RichEdit::CRtfCtrl& ctrl = *GetTextCtrl();
    const int key = event.GetKeyCode();
    if (!KeepsSearchHighlight(key))
        RemoveSearchHighlight(ctrl, *this);
    // The modifiers must be exactly Ctrl: Ctrl+Shift+F, for instance, is not taken.
    if (event.GetModifiers() != wxMOD_CONTROL)
        return false;
    switch (key)
    {
    case 'F':
        ShowFindReplaceDialog(false);
        return true;
    case 'H':
    case 'R':
        ShowFindReplaceDialog(true);
        return true;
    case 'P':
        // The key counts as taken whatever the outcome, since PrintTextControl has already told
        // the user of a failure.
        PrintRtf(this, ctrl, SuggestedFile(L".pdf"));
        return true;
    default:
        return false;
    }
}

// Fills the list from the dictionary choices and puts the stored one into effect. Positions in the
// list and indexes of the choices must match, as the same number is used for both here and in
// OnSpellingCombo.
void CTextRendererBase::AddSpellingCombo(wxAuiToolBar& bar, int id)
{
    wxArrayString choices;
    CSpellingDictionaryChoices::Instance()->GenerateChoicesText(choices);
    mSpellingCombo = new wxComboBox(&bar, id, wxString(), wxDefaultPosition, wxDefaultSize, choices,
                                    wxCB_DROPDOWN | wxCB_READONLY);
    mSpellingCombo->SetToolTip(_("Spelling"));
    bar.AddControl(mSpellingCombo, _("Spelling"));
    // Bound on the view rather than on the list, so the bar must sit inside the view for the event
    // to climb up to it.
    Bind(wxEVT_COMBOBOX, &CTextRendererBase::OnSpellingCombo, this, id);
    const int stored = GetDefaultSpellCheckerSetting();
    // A stored index that now falls on "Get more..." (fewer dictionaries than when it was stored) would
    // ask about a download whenever a view opens: spelling stays off instead.
    const CSpellingDictionaryChoices& all = *CSpellingDictionaryChoices::Instance();
    // The size is compared first, so that ChoiceByIndex is not asked for an index past the end:
    // with 4 choices, a stored 4 goes to the other branch. That branch changes only the entry
    // shown and keeps the stored index.
    if (stored < static_cast<int>(choices.size()) && all.ChoiceByIndex(stored).kind != SPELLING_GET_MORE)
    {
        // SetSelection sends no event, so the handler is called directly to switch the checker on.
        mSpellingCombo->SetSelection(stored);
        wxCommandEvent empty;
        OnSpellingCombo(empty);
    }
    else
        mSpellingCombo->SetSelection(0);
}

void CTextRendererBase::OnSpellingCombo(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CTextRendererBase::OnSpellingCombo");
    if (!mSpellingCombo)
        return;
    const int i = mSpellingCombo->GetSelection();
    KV_LOG(LOG_DETAIL) << "Selection: " << i;
    const CSpellingDictionaryChoices& choices = *CSpellingDictionaryChoices::Instance();
    // No selection is reported as -1, which has to be caught before the cast would turn it into a
    // huge index.
    if (i < 0 || static_cast<size_t>(i) >= choices.size())
        return;
    const SpellingChoice& choice = choices.ChoiceByIndex(i);
    switch (choice.kind)
    {
    case SPELLING_OFF:
        mSpellChecker.Disable();
        SetDefaultSpellCheckerSetting(i);
        break;
    case SPELLING_DICTIONARY:
        // Only a dictionary that works is stored. After a failure the earlier setting remains and
        // is tried again when the next view opens.
        if (mSpellChecker.ApplyDictionary(choice.dictionary))
            SetDefaultSpellCheckerSetting(i);
        else
            wxMessageBox(_("Could not initialize spell checker. Spell checking will not be available."),
                         _("Error"), wxOK | wxICON_ERROR, this);
        break;
    case SPELLING_GET_MORE:
    {
        if (wxMessageBox(
                _("Would you like to download the additional dictionaries now (14 languages, 5 MB)?"),
                _("Calvanet Max"), wxYES_NO | wxICON_QUESTION, this) == wxYES)
            DownloadDictionaries();
        // The stored choice is shown again: "Get more..." is never a choice of its own.
        const int stored = GetDefaultSpellCheckerSetting();
        // The stored index is checked against the number of choices after the download question:
        // with 3 choices, a stored 3 shows entry 0 instead.
        mSpellingCombo->SetSelection(stored < static_cast<int>(choices.size()) ? stored : 0);
        break;
    }
    default:
        break;
    }
}

void CTextRendererBase::SetDefaultSpellCheckerSetting(int index)
{
    StoreDefaultSpellCheckerSetting(index);
}

// Places the bar across the top and gives the control the rest: in a view of 400 by 300 with a bar
// of 30, the control starts at 30 and is 270 high. Without the bar it fills the view.
void CTextRendererBase::LayOutBelowBar(wxWindow& bar, int barHeight, bool showBar)
{
    const wxSize client = GetClientSize();
    RichEdit::CRtfCtrl& ctrl = *GetTextCtrl();
    if (!showBar)
    {
        bar.Hide();
        ctrl.SetSize(0, 0, client.GetWidth(), client.GetHeight());
        return;
    }
    bar.SetSize(0, 0, client.GetWidth(), barHeight);
    // A view lower than its bar would give a negative height, and the toolkit reads -1 as a
    // default size: 20 minus 30 becomes 0.
    ctrl.SetSize(0, barHeight, client.GetWidth(), std::max(0, client.GetHeight() - barHeight));
}

} // namespace Korvel
