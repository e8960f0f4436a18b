/*
 * Builds the host's settings pages and moves values between their controls and the settings store.
 * A constructor reads the settings and puts them in its controls; nothing is written until OnOk,
 * which reads the controls again and stores them. Conversions go through settings_page_rules.h,
 * where a choice number is the position of a button or row, so the order in which controls are
 * made has to match those rules. Event tables tie the few live reactions (browsing, resizing, the
 * font check box) to their handlers.
 */
#include "settings_pages.h"

#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/fontpicker.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app_language.h"
#include "chooser_folder.h"
#include "logger.h"
#include "product_name.h"
#include "settings.h"
#include "settings_page_rules.h"

namespace Korvel
{

namespace
{

constexpr int kWrapWidth = 400;
constexpr int kSpinMaximum = 5;
constexpr int kBorder = 5;

// Wrap puts line breaks into the label once, for a fixed width; the text does not flow again when
// the dialog is resized.
wxStaticText* WrappedText(wxWindow* parent, const wxString& text)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    label->Wrap(kWrapWidth);
    return label;
}

// For settings that are plain on/off numbers. The label is wrapped before the caller adds the box
// to a sizer, so the sizer measures the box with its final line count.
CWrapCheckBox* WrappedCheckBox(wxWindow* parent, int id, const wxString& label, const wchar_t* key)
{
    auto* box = new CWrapCheckBox(parent, id, label);
    box->WrapLabel();
    box->SetValue(TickedFromSetting(ReadSettingLong(key)));
    return box;
}

// Takes the base class, so the plain boxes of the General page and the wrapped ones of the other
// pages both fit.
void WriteTicked(const wxCheckBox* box, const wchar_t* key)
{
    WriteSettingLong(key, SettingFromTicked(box->GetValue()));
}

// The index of the selected button of a group; the last one when none is (a group always has one).
template <size_t N> int SelectedChoice(wxRadioButton* const (&buttons)[N])
{
    // N comes from the array itself, 2 for the clipboard buttons and 3 for the drag buttons. The
    // index returned is the choice number that the functions of settings_page_rules.h take.
    for (size_t i = 0; i < N; ++i)
    {
        if (buttons[i]->GetValue())
            return static_cast<int>(i);
    }
    return static_cast<int>(N) - 1;
}

} // namespace

// The 0 and the value text are only a start: the Display page sets the stored number right after
// making the control.
CSpinCtrl::CSpinCtrl(int minimum, const wxSize& size, wxWindow* parent, wxWindowID id, const wxString& value,
                     const wxPoint& pos, const wxString& name)
    : wxSpinCtrl(parent, id, value, pos, size, wxSP_ARROW_KEYS, minimum, kSpinMaximum, 0, name)
{
}

CWrapCheckBox::CWrapCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                             const wxSize& size)
    : wxCheckBox(parent, id, label, pos, size)
{
}

// Wrap comes from wxTextWrapper and hands its result back through OnOutputLine and OnNewLine,
// which collect it in mWrapped. A label that needs two lines, "A" and "B", arrives as "A", a new
// line, "B" and becomes "A\nB".
void CWrapCheckBox::WrapLabel()
{
    const wxString label = GetLabel();
    // The callbacks only append, so without this a second call would add the text to that of the
    // first.
    mWrapped.clear();
    Wrap(this, label, kWrapWidth);
    SetLabel(mWrapped);
}

void CWrapCheckBox::OnOutputLine(const wxString& line)
{
    mWrapped += line;
}

// Called between two lines and not after the last, so a label that fits on one line stays as it
// was.
void CWrapCheckBox::OnNewLine()
{
    mWrapped += "\n";
}

// General

wxBEGIN_EVENT_TABLE(CGeneralSettingsPage, IConfigPage)
    EVT_BUTTON(CGeneralSettingsPage::ID_BROWSE, CGeneralSettingsPage::OnBrowse)
    EVT_SIZE(CGeneralSettingsPage::OnSize)
wxEND_EVENT_TABLE()

CGeneralSettingsPage::CGeneralSettingsPage(IConfigPageInitStruct* init) : IConfigPage(init)
{
    // The controls get their stored values while they are made, so there is no separate loading
    // step. The page is the parent of the controls and deletes them; the sizers only place them.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(WrappedText(this, _("Please specify your name or nickname. It will be stored along with the "
                                   "information items that you create.")),
               0, wxALL, kBorder);
    mAuthor = new wxTextCtrl(this, ID_AUTHOR, ReadSettingString(L"AuthorName"), wxDefaultPosition,
                             wxSize(200, -1));
    sizer->Add(mAuthor, 0, wxALL, kBorder);
    sizer->Add(WrappedText(this, _("Choose the monitored folder path. As soon as new files appear in the "
                                   "monitor folder, they are automatically imported.")),
               0, wxALL, kBorder);
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    mFolder = new wxTextCtrl(this, ID_FOLDER, ReadSettingString(L"SpecialFolder"), wxDefaultPosition,
                             wxSize(300, -1));
    folderRow->Add(mFolder, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    folderRow->Add(new wxButton(this, ID_BROWSE, _("Browse...")), 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(folderRow, 0, wxALL, kBorder);

    // Takes the finished state rather than a key, unlike the helpers of the other pages, because
    // the update box needs a different rule from the plain switches.
    const auto checkBox = [this, sizer](int id, const wxString& label, bool ticked)
    {
        auto* box = new wxCheckBox(this, id, label);
        box->SetValue(ticked);
        sizer->Add(box, 0, wxALL, kBorder);
        return box;
    };
    mBackups = checkBox(ID_BACKUPS, _("Create backup before opening a database"),
                        TickedFromSetting(ReadSettingLong(L"CreateBackups")));
    mOpenLast = checkBox(ID_OPEN_LAST, _("Automatically open last database on startup"),
                         TickedFromSetting(ReadSettingLong(L"OpenLastDatabase")));
    mMaximized = checkBox(ID_MAXIMIZED, _("Start maximized"), TickedFromSetting(ReadSettingLong(L"StartMaximized")));
    // The 30 in the label is only text; the number stored is kUpdateIntervalDays in
    // settings_page_rules.cpp, so the two have to change together.
    mUpdates = checkBox(ID_UPDATES, _("Check for updates every 30 days"),
                        UpdatesTickedFromSetting(ReadSettingLong(L"CheckForUpdates")));

    auto* readOnly = new wxStaticBoxSizer(wxVERTICAL, this, _("Opening a read-only database file"));
    // wxRB_GROUP starts a new group and the next button, made without it, joins. Creation order
    // therefore decides which buttons exclude each other.
    mReadOnlyMode = new wxRadioButton(readOnly->GetStaticBox(), wxID_ANY, _("Open database in read-only mode"),
                                      wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    mCopyFirst = new wxRadioButton(readOnly->GetStaticBox(), wxID_ANY,
                                   _("Prompt to copy to a writable location first"));
    (ZeroOrOtherChoiceFromSetting(ReadSettingLong(L"OpeningReadOnly")) == 0 ? mReadOnlyMode : mCopyFirst)
        ->SetValue(true);
    readOnly->Add(mReadOnlyMode, 0, wxALL, kBorder);
    readOnly->Add(mCopyFirst, 0, wxALL, kBorder);
    sizer->Add(readOnly, 0, wxALL | wxEXPAND, kBorder);

    auto* languageRow = new wxBoxSizer(wxHORIZONTAL);
    languageRow->Add(new wxStaticText(this, wxID_ANY, _("Language:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                     kBorder);
    mLanguage = new wxChoice(this, ID_LANGUAGE);
    size_t count = 0;
    const LanguageRow* rows = LanguageRows(count);
    // Entries go in by table order, so an entry's index is its table row. Sorting the choice or
    // adding an entry of another kind would make LanguageRowFromSetting and LanguageSettingFromRow
    // point at the wrong language.
    for (size_t row = 0; row < count; ++row)
        mLanguage->Append(rows[row].mDisplayName);
    // A stored number that no row has selects row 0 here, and OK then stores that row's number.
    mLanguage->SetSelection(static_cast<int>(LanguageRowFromSetting(ReadSettingLong(L"Language"))));
    languageRow->Add(mLanguage, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(languageRow, 0, wxALL, kBorder);

    SetSizer(sizer);
    KV_LOG(LOG_DETAIL) << "Read: " << mAuthor->GetValue().ToStdWstring() << ", "
                       << mFolder->GetValue().ToStdWstring();
}

wxString CGeneralSettingsPage::GetTitle()
{
    return _("General");
}

// Nothing is checked and the result is true in each case, so this page does not keep the dialog
// open.
bool CGeneralSettingsPage::OnOk()
{
    KV_USRENTRY("Korvel::CGeneralSettingsPage::OnOk");
    WriteSettingString(L"AuthorName", mAuthor->GetValue().ToStdWstring());
    WriteSettingString(L"SpecialFolder", mFolder->GetValue().ToStdWstring());
    WriteTicked(mBackups, L"CreateBackups");
    WriteTicked(mOpenLast, L"OpenLastDatabase");
    WriteTicked(mMaximized, L"StartMaximized");
    // Not WriteTicked, which would store 1: this setting is a number of days, so a ticked box has
    // to store 30.
    WriteSettingLong(L"CheckForUpdates", UpdatesSettingFromTicked(mUpdates->GetValue()));

    // Has to be read before the new number is written below; afterwards the two would be equal and
    // the restart message would never appear.
    const long stored = ReadSettingLong(L"Language");
    const int row = mLanguage->GetSelection();
    // GetSelection gives -1 when nothing is selected; that counts as row 0 instead of being cast
    // to a huge unsigned number.
    const long chosen = LanguageSettingFromRow(row < 0 ? 0 : static_cast<size_t>(row));
    WriteSettingLong(L"Language", chosen);
    // The message can appear although the user touched nothing: a stored 57 that no row has is
    // shown as the first row, OK writes 0, and 57 differs from 0.
    if (LanguageChangeNeedsRestart(stored, chosen))
    {
        // The box is modal, so OnOk waits here: the language is already stored, while the
        // read-only setting below is written after the box is closed.
        wxMessageBox(
            _("You've changed the language setting. Please restart the program for it to take effect."),
            kProductName, wxOK | wxICON_INFORMATION, nullptr);
    }

    // Asking one button is enough, as the two exclude each other.
    WriteSettingLong(L"OpeningReadOnly", ZeroOrOtherSettingFromChoice(mReadOnlyMode->GetValue() ? 0 : 1));
    return true;
}

// Changes only the text field; the setting itself is written by OnOk. If the chooser is cancelled
// the field keeps its text.
void CGeneralSettingsPage::OnBrowse(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CGeneralSettingsPage::OnBrowse");
    // The folder in the field while it is one; else the folder of the user's last choice or the home, never
    // the working folder (the program's own).
    const wxString current = mFolder->GetValue();
    wxDirDialog chooser(this, _("Please choose the folder that you want to be Calvanet's special folder."),
                        wxDirExists(current) ? current : wxString(ChooserStartFolder(CSettings::Instance())));
    if (chooser.ShowModal() == wxID_OK)
        mFolder->SetValue(chooser.GetPath());
}

// Fits the controls to the new size; Skip then lets the other size handling of the window run as
// well.
void CGeneralSettingsPage::OnSize(wxSizeEvent& event)
{
    Layout();
    event.Skip();
}

// Display

wxBEGIN_EVENT_TABLE(CDisplaySettingsPage, IConfigPage)
    EVT_CHECKBOX(CDisplaySettingsPage::ID_CUSTOM_FONT, CDisplaySettingsPage::OnTreeFontCheckBox)
wxEND_EVENT_TABLE()

CDisplaySettingsPage::CDisplaySettingsPage(IConfigPageInitStruct* init) : IConfigPage(init)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* tree = new wxStaticBoxSizer(wxVERTICAL, this, _("Item tree"));
    wxWindow* box = tree->GetStaticBox();

    // This one string decides both the check box and the font that the picker starts with.
    const std::wstring storedFont = ReadSettingString(L"TreeFont");
    // Not made with WrappedCheckBox, which reads a number: here the box is ticked because the font
    // string is not empty.
    mCustomFont = new CWrapCheckBox(box, ID_CUSTOM_FONT, _("Use custom font:"));
    mCustomFont->WrapLabel();
    mCustomFont->SetValue(CustomFontFromSetting(storedFont));
    tree->Add(mCustomFont, 0, wxALL, kBorder);
    wxFont font;
    if (mCustomFont->GetValue())
    {
        // A description that gives no valid font leaves the box ticked while the picker falls back
        // to the normal font, so OK then stores the normal font's description in its place.
        const wxFont stored(storedFont);
        if (stored.IsOk())
            font = stored;
    }
    mFont = new wxFontPickerCtrl(box, ID_FONT, font.IsOk() ? font : *wxNORMAL_FONT, wxDefaultPosition,
                                 wxSize(300, 26), wxFNTP_FONTDESC_AS_LABEL | wxFNTP_USEFONT_FOR_LABEL);
    tree->Add(mFont, 0, wxALL, kBorder);

    // The label and the spin control are children of the static box, not of the page, as they are
    // placed inside its sizer. The minimum differs by row: 0 for the padding, 2 for the query
    // length.
    const auto spinRow = [box, tree](int id, const wxString& label, int minimum, const wchar_t* key)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
        auto* spin = new CSpinCtrl(minimum, wxSize(54, -1), box, id, wxEmptyString, wxDefaultPosition, "wxSpinCtrl");
        spin->SetValue(static_cast<int>(ReadSettingLong(key)));
        row->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
        tree->Add(row, 0, wxALL, kBorder);
        return spin;
    };
    mTreePadding = spinRow(ID_TREE_PADDING, _("Vertical distance between items:"), 0, L"TreePadding");
    mQuickFindLength =
        spinRow(ID_QUICK_FIND_LENGTH, _("Ignore 'Quick Find' queries shorter than:"), 2, L"QuickFindByTitleLength");
    sizer->Add(tree, 0, wxALL | wxEXPAND, kBorder);

    const auto checkBox = [this, sizer](int id, const wxString& label, const wchar_t* key)
    {
        CWrapCheckBox* check = WrappedCheckBox(this, id, label, key);
        sizer->Add(check, 0, wxALL, kBorder);
        return check;
    };
    mShowToolbar = checkBox(ID_SHOW_TOOLBAR, _("Show toolbar"), L"ShowToolbar");
    mTrayIcon = checkBox(ID_TRAY_ICON, _("Show an icon in the system tray"), L"ShowTrayIcon");
    mHighlight = checkBox(ID_HIGHLIGHT, _("Highlight search results in items"), L"HighlightSearch");
    mMarkReferences = checkBox(ID_MARK_REFERENCES, _("Mark reference items"), L"MarkReferences");
    mAutoTabs = checkBox(ID_AUTO_TABS, _("Open each item in a separate tab"), L"AutoTabs");
    mAutoRefresh = checkBox(ID_AUTO_REFRESH, _("Auto-refresh search results by default"), L"AutoRefreshDefault");
    mWorkspaces = checkBox(ID_WORKSPACES, _("Save and load workspaces"), L"EnableWorkspaces");
    SetSizer(sizer);

    // SetValue sends no event, so the handler is called by hand to make the picker match the box;
    // without it the picker would be enabled beside an unticked box. It needs mFont and
    // mCustomFont, so it has to come after both are made.
    wxCommandEvent event;
    OnTreeFontCheckBox(event);
}

wxString CDisplaySettingsPage::GetTitle()
{
    return _("Display");
}

bool CDisplaySettingsPage::OnOk()
{
    KV_USRENTRY("Korvel::CDisplaySettingsPage::OnOk");
    WriteSettingLong(L"TreePadding", mTreePadding->GetValue());
    WriteTicked(mShowToolbar, L"ShowToolbar");
    WriteTicked(mTrayIcon, L"ShowTrayIcon");
    WriteTicked(mHighlight, L"HighlightSearch");
    WriteSettingLong(L"QuickFindByTitleLength", mQuickFindLength->GetValue());
    WriteTicked(mAutoTabs, L"AutoTabs");
    WriteTicked(mMarkReferences, L"MarkReferences");
    WriteTicked(mAutoRefresh, L"AutoRefreshDefault");
    WriteTicked(mWorkspaces, L"EnableWorkspaces");
    // A disabled picker still returns its font, so the state of the check box is passed along:
    // unticked with "Serif 11" in the picker stores an empty string. The description is asked for
    // only when the font is valid, as wxWidgets does not allow it on an invalid one.
    const wxFont font = mFont->GetSelectedFont();
    WriteSettingString(L"TreeFont",
                       TreeFontSettingFrom(mCustomFont->GetValue(), font.IsOk(),
                                           font.IsOk() ? font.GetNativeFontInfoDesc().ToStdWstring() : L""));
    return true;
}

// Reads the check box and not the event, which is why the constructor can pass an empty one.
void CDisplaySettingsPage::OnTreeFontCheckBox(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CDisplaySettingsPage::OnTreeFontCheckBox");
    mFont->Enable(mCustomFont->GetValue());
}

// Item operations

CItemOperationsPage::CItemOperationsPage(IConfigPageInitStruct* init) : IConfigPage(init)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const auto checkBox = [this, sizer](int id, const wxString& label, const wchar_t* key)
    {
        CWrapCheckBox* check = WrappedCheckBox(this, id, label, key);
        sizer->Add(check, 0, wxALL, kBorder);
        return check;
    };
    mConfirmDrag = checkBox(ID_CONFIRM_DRAG, _("Confirm drag-n-drop operations in the item tree"),
                            L"ConfirmTreeDragDrop");
    mConfirmDelete = checkBox(ID_CONFIRM_DELETE, _("Confirm deletion of items (to Recycle Bin)"), L"ConfirmItemDelete");
    mConfirmDeletePerm =
        checkBox(ID_CONFIRM_DELETE_PERM, _("Confirm permanent deletion of items"), L"ConfirmItemDeletePerm");
    mWarnExport = checkBox(ID_WARN_EXPORT, _("Warn before exporting unsaved database"), L"WarnExportUnsaved");

    // Makes one radio group and stores its buttons in out, which needs a slot for each entry of
    // the list. The position in the list becomes the choice number, so selected has to be below
    // the list's length.
    const auto group = [this, sizer](const wxString& title, std::initializer_list<std::pair<int, wxString>> buttons,
                                     wxRadioButton** out, int selected)
    {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        int index = 0;
        for (const auto& [id, label] : buttons)
        {
            // Only the first button carries wxRB_GROUP; the later ones join its group, and the
            // next call starts a separate one.
            out[index] = new wxRadioButton(box->GetStaticBox(), id, label, wxDefaultPosition, wxDefaultSize,
                                           index == 0 ? wxRB_GROUP : 0);
            box->Add(out[index], 0, wxALL, kBorder);
            ++index;
        }
        out[selected]->SetValue(true);
        sizer->Add(box, 0, wxALL | wxEXPAND, kBorder);
    };
    // The list order is fixed by the rules: position 0 stands for the stored 1, position 1 for 2.
    group(_("Copying branches using the clipboard"),
          {{ID_CLIPBOARD_PARENT, _("Copy the parent item only")},
           {ID_CLIPBOARD_CHILDREN, _("Copy all the children items, too")}},
          mClipboardChoices, ClipboardCopyChoiceFromSetting(ReadSettingLong(L"BranchCopyModeClipboard")));
    // Position 0 stands for the stored 1, position 1 for 2 and position 2 for 0. Swapping two
    // entries would store the wrong mode without any error.
    group(_("Copying branches using drag-n-drop"),
          {{ID_DRAG_PARENT, _("Copy the parent item only")},
           {ID_DRAG_CHILDREN, _("Copy all the children items, too")},
           {ID_DRAG_ASK, _("Ask every time")}},
          mDragChoices, DragCopyChoiceFromSetting(ReadSettingLong(L"BranchCopyMode")));
    SetSizer(sizer);
}

wxString CItemOperationsPage::GetTitle()
{
    return _("Item operations");
}

bool CItemOperationsPage::OnOk()
{
    WriteTicked(mConfirmDrag, L"ConfirmTreeDragDrop");
    WriteTicked(mConfirmDelete, L"ConfirmItemDelete");
    WriteTicked(mConfirmDeletePerm, L"ConfirmItemDeletePerm");
    WriteTicked(mWarnExport, L"WarnExportUnsaved");
    // Button position to stored number: the second button of either group is index 1 and writes 2;
    // the third drag button is index 2 and writes 0.
    WriteSettingLong(L"BranchCopyModeClipboard", ClipboardCopySettingFromChoice(SelectedChoice(mClipboardChoices)));
    WriteSettingLong(L"BranchCopyMode", DragCopySettingFromChoice(SelectedChoice(mDragChoices)));
    return true;
}

// Logs

CDiagnosticsPage::CDiagnosticsPage(IConfigPageInitStruct* init) : IConfigPage(init)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(WrappedText(this, _("Logs are temporary files that store technical information about Calvanet's "
                                   "operation. They are written to the system directory for temporary files. In "
                                   "case of an error, they are sent to the developer for analysis.")),
               0, wxALL, kBorder);
    // "Off" comes first because the rule gives 0 for the first choice. Any other stored number
    // selects "on".
    mLogsOff = new wxRadioButton(this, wxID_ANY, _("Turn logging off"), wxDefaultPosition, wxDefaultSize,
                                 wxRB_GROUP);
    mLogsOn = new wxRadioButton(this, wxID_ANY, _("Turn logging on (recommended)"));
    (ZeroOrOtherChoiceFromSetting(ReadSettingLong(L"EnableLogs")) == 0 ? mLogsOff : mLogsOn)->SetValue(true);
    sizer->Add(mLogsOff, 0, wxALL, kBorder);
    sizer->Add(mLogsOn, 0, wxALL, kBorder);
    SetSizer(sizer);
}

wxString CDiagnosticsPage::GetTitle()
{
    return _("Logs");
}

bool CDiagnosticsPage::OnOk()
{
    KV_USRENTRY("Korvel::CDiagnosticsPage::OnOk");
    // A stored 2 is shown as on and comes back as 1, since only the position of the button is
    // known here.
    WriteSettingLong(L"EnableLogs", ZeroOrOtherSettingFromChoice(mLogsOn->GetValue() ? 1 : 0));
    return true;
}

} // namespace Korvel
