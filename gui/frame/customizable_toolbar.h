// A docking toolbar whose tools the user can hide and show again, and its dialog. Every tool the owner
// adds is remembered; only those whose visibility setting is on reach the bar. The setting of a tool is
// the integer "CustomToolbar/<toolbar name>/<command name>" (non-zero shown, missing: the tool's default).
// After the dialog stored the user's choice the toolbar forgets its tools and asks its owner to add them
// again, so the bar is rebuilt from the settings as they then stand.
#pragma once

#include <vector>

#include <wx/aui/auibar.h>
#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/string.h>

class wxCheckListBox;

namespace Korvel
{

class CCustomizableToolbar;

class ICustomizableToolbarHost
{
public:
    // Clears the toolbar and adds its tools again.
    virtual void ReloadToolbar(CCustomizableToolbar* toolbar) = 0;
    virtual ~ICustomizableToolbarHost() = default;
};

class CCustomizableToolbar : public wxAuiToolBar
{
public:
    struct ToolInfo
    {
        wxString mCommandName;
        wxString mDialogText;
        int mId = -1;
        wxString mLabel;
        wxString mTooltip;
        wxBitmap mBitmap;
        wxItemKind mKind = wxITEM_NORMAL;
        // Set when the tool was put on the bar.
        bool mShown = false;
    };

    // The host outlives the toolbar.
    CCustomizableToolbar(wxWindow* parent, ICustomizableToolbarHost* host, const wxString& name);

    // Remembers the tool and, when its setting (or its default) says shown, puts it on the bar and
    // returns it; null when it stays hidden.
    wxAuiToolBarItem* AddTool(int id, const wxString& commandName, const wxString& dialogText,
                              bool shownByDefault, const wxBitmap& bitmap, wxItemKind kind,
                              const wxString& label, const wxString& tooltip);
    // A separator, unless the last thing put on the bar was one.
    void AddSeparator();
    // Empties the bar and the records (the owner's rebuild starts from here).
    void ClearTools();

    // Opens the customisation dialog.
    void OnRightClick(wxAuiToolBarEvent& event);
    // Forgets the tool records and asks the host to rebuild the bar.
    void Reload();
    // Lays the tools out again; the next size event is handled whatever its size.
    bool Realize();

    // The toolbar name, also the window's name.
    wxString GetName() const override { return mName; }
    const std::vector<ToolInfo>& GetTools() const { return mTools; }

    // The setting that holds a tool's visibility.
    static wxString VisibilityKey(const wxString& toolbarName, const wxString& commandName);

private:
    wxString mName;
    ICustomizableToolbarHost* mHost;
    std::vector<ToolInfo> mTools;
    bool mSeparatorLast = false;
    // The client size the bar was last laid out and drawn at by a size event.
    wxSize mLaidOutSize = wxDefaultSize;

    wxDECLARE_EVENT_TABLE();
};

// The check list of every tool of a toolbar; OK stores every row and rebuilds the bar, Cancel keeps both.
class CCustomToolbarDlg : public wxDialog
{
public:
    explicit CCustomToolbarDlg(CCustomizableToolbar* toolbar);

    void Populate();
    wxCheckListBox* GetList() const { return mList; }

protected:
    void OnOk(wxCommandEvent& event);

private:
    CCustomizableToolbar* mToolbar;
    wxCheckListBox* mList;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
