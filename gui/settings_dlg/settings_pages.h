// The host's own pages of the settings dialog (General, Display, Item operations, Logs) and the two small
// controls they use. Each page shows its settings when it is made and writes them when the dialog's OK
// asks it to (OnOk); the mappings between stored values and controls are in settings_page_rules.h.
// GUI thread only.
#pragma once

#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/textwrapper.h>

#include "i_plugin_windows.h"

class wxChoice;
class wxFontPickerCtrl;
class wxRadioButton;
class wxTextCtrl;

namespace Korvel
{

// A spin control with arrow keys, running from the given minimum to 5, starting at 0.
class CSpinCtrl : public wxSpinCtrl
{
public:
    CSpinCtrl(int minimum, const wxSize& size, wxWindow* parent, wxWindowID id, const wxString& value,
              const wxPoint& pos, const wxString& name);
};

// A check box whose label can be broken into lines of at most 400 pixels.
class CWrapCheckBox : public wxCheckBox, public wxTextWrapper
{
public:
    CWrapCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
    void WrapLabel();

protected:
    void OnOutputLine(const wxString& line) override;
    void OnNewLine() override;

private:
    wxString mWrapped;
};

class CGeneralSettingsPage : public IConfigPage
{
public:
    enum
    {
        ID_AUTHOR = 15000,
        ID_FOLDER = 15001,
        ID_BACKUPS = 15002,
        ID_OPEN_LAST = 15004,
        ID_UPDATES = 15005,
        ID_LANGUAGE = 15006,
        ID_MAXIMIZED = 15022,
        ID_BROWSE = 1000,
    };

    explicit CGeneralSettingsPage(IConfigPageInitStruct* init);
    wxString GetTitle() override;
    bool OnOk() override;
    void OnBrowse(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

private:
    wxTextCtrl* mAuthor = nullptr;
    wxTextCtrl* mFolder = nullptr;
    wxCheckBox* mBackups = nullptr;
    wxCheckBox* mOpenLast = nullptr;
    wxCheckBox* mMaximized = nullptr;
    wxCheckBox* mUpdates = nullptr;
    wxRadioButton* mReadOnlyMode = nullptr;
    wxRadioButton* mCopyFirst = nullptr;
    wxChoice* mLanguage = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class CDisplaySettingsPage : public IConfigPage
{
public:
    enum
    {
        ID_TREE_PADDING = 15007,
        ID_QUICK_FIND_LENGTH = 15010,
        ID_SHOW_TOOLBAR = 15011,
        ID_HIGHLIGHT = 15012,
        ID_AUTO_TABS = 15013,
        ID_CUSTOM_FONT = 15014,
        ID_FONT = 15015,
        ID_TRAY_ICON = 15023,
        ID_MARK_REFERENCES = 15026,
        ID_AUTO_REFRESH = 15027,
        ID_WORKSPACES = 15028,
    };

    explicit CDisplaySettingsPage(IConfigPageInitStruct* init);
    wxString GetTitle() override;
    bool OnOk() override;
    void OnTreeFontCheckBox(wxCommandEvent& event);

private:
    CWrapCheckBox* mCustomFont = nullptr;
    wxFontPickerCtrl* mFont = nullptr;
    CSpinCtrl* mTreePadding = nullptr;
    CSpinCtrl* mQuickFindLength = nullptr;
    CWrapCheckBox* mShowToolbar = nullptr;
    CWrapCheckBox* mTrayIcon = nullptr;
    CWrapCheckBox* mHighlight = nullptr;
    CWrapCheckBox* mMarkReferences = nullptr;
    CWrapCheckBox* mAutoTabs = nullptr;
    CWrapCheckBox* mAutoRefresh = nullptr;
    CWrapCheckBox* mWorkspaces = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class CItemOperationsPage : public IConfigPage
{
public:
    enum
    {
        ID_CONFIRM_DRAG = 15009,
        ID_DRAG_CHILDREN = 15016,
        ID_DRAG_ASK = 15017,
        ID_DRAG_PARENT = 15018,
        ID_CONFIRM_DELETE = 15019,
        ID_CONFIRM_DELETE_PERM = 15020,
        ID_WARN_EXPORT = 15021,
        ID_CLIPBOARD_PARENT = 15024,
        ID_CLIPBOARD_CHILDREN = 15025,
    };

    explicit CItemOperationsPage(IConfigPageInitStruct* init);
    wxString GetTitle() override;
    bool OnOk() override;

private:
    CWrapCheckBox* mConfirmDrag = nullptr;
    CWrapCheckBox* mConfirmDelete = nullptr;
    CWrapCheckBox* mConfirmDeletePerm = nullptr;
    CWrapCheckBox* mWarnExport = nullptr;
    wxRadioButton* mClipboardChoices[2] = {};
    wxRadioButton* mDragChoices[3] = {};
};

class CDiagnosticsPage : public IConfigPage
{
public:
    explicit CDiagnosticsPage(IConfigPageInitStruct* init);
    wxString GetTitle() override;
    bool OnOk() override;

private:
    wxRadioButton* mLogsOff = nullptr;
    wxRadioButton* mLogsOn = nullptr;
};

} // namespace Korvel
