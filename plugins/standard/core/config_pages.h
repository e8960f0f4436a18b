// The module's pages of the host's settings dialog: File items, Rich text items, Web pages, Email
// messages and Import. Each shows the stored values when it is made and stores what it shows only in
// OnOk, which never refuses. Most values go through the application's settings store; the file-item
// preferences, the import report's suppressions and the two pattern lists go through the accessors of
// their readers, which keep them in the application key directly. GUI thread only.
#pragma once

#include <wx/checkbox.h>
#include <wx/textwrapper.h>

#include "config_pages_rules.h"
#include "i_plugin_windows.h"
#include "i_settings.h"

class wxFontPickerCtrl;
class wxRadioButton;
class wxSpinCtrl;
class wxTextCtrl;

namespace Korvel
{

// A check box whose label is broken into lines of at most the given width in pixels. The module's own:
// the host's has a fixed width, and each binary keeps its class to itself.
class CWrapCheckBox : public wxCheckBox, public wxTextWrapper
{
public:
    CWrapCheckBox(wxWindow* parent, const wxString& label, int wrapWidth,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

protected:
    void OnOutputLine(const wxString& line) override;
    void OnNewLine() override;

private:
    wxString mWrapped;
};

class CConfigPage_FileItems : public IConfigPage
{
public:
    explicit CConfigPage_FileItems(IConfigPageInitStruct* init);
    wxString GetTitle() override;
    bool OnOk() override;
    void OnSize(wxSizeEvent& event);

    CWrapCheckBox* GetReportBox() const { return mReport; }
    CWrapCheckBox* GetPreviewBox() const { return mPreview; }
    CWrapCheckBox* GetEditBox() const { return mEditInPreview; }
    CWrapCheckBox* GetWarnBox() const { return mWarnOpen; }

private:
    CWrapCheckBox* mReport = nullptr;
    CWrapCheckBox* mPreview = nullptr;
    CWrapCheckBox* mEditInPreview = nullptr;
    CWrapCheckBox* mWarnOpen = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class CConfigPage_RichTextItems : public IConfigPage
{
public:
    explicit CConfigPage_RichTextItems(IConfigPageInitStruct* init);
    wxString GetTitle() override;
    bool OnOk() override;

    wxFontPickerCtrl* GetFontPicker() const { return mFont; }
    wxCheckBox* GetUrlBox() const { return mUrlDetect; }
    wxCheckBox* GetLargeImageBox() const { return mWarnLargeImages; }

private:
    ISettings* mSettings = nullptr;
    wxFontPickerCtrl* mFont = nullptr;
    wxCheckBox* mUrlDetect = nullptr;
    wxCheckBox* mWarnLargeImages = nullptr;
};

class CConfigPage_Import : public IConfigPage
{
public:
    // Longest text that can be typed into a pattern field.
    static constexpr int kPatternsLength = 500;

    explicit CConfigPage_Import(IConfigPageInitStruct* init);
    wxString GetTitle() override;
    bool OnOk() override;

    wxTextCtrl* GetPlainTextPatterns() const { return mPlainText; }
    wxTextCtrl* GetIgnorePatterns() const { return mIgnore; }
    CWrapCheckBox* GetExtensionBox() const { return mExtension; }

private:
    void OnPatternsChanged(wxCommandEvent& event);
    // The longest text the field takes: the typing limit, or the stored text when that is longer.
    size_t PatternsLimit(const wxTextCtrl* field) const;

    ISettings* mSettings = nullptr;
    wxTextCtrl* mPlainText = nullptr;
    wxTextCtrl* mIgnore = nullptr;
    CWrapCheckBox* mExtension = nullptr;
    size_t mPlainTextShown = 0;
    size_t mIgnoreShown = 0;
};

class CConfigPage_Email : public IConfigPage
{
public:
    explicit CConfigPage_Email(IConfigPageInitStruct* init);
    wxString GetTitle() override;
    bool OnOk() override;
    // Applies the enabling after any radio button or box changed.
    void OnUiChange(wxCommandEvent& event);

    wxRadioButton* GetKeepButton() const { return mKeep; }
    wxRadioButton* GetDiscardButton() const { return mDiscard; }
    CWrapCheckBox* GetStoreBox() const { return mStore; }
    CWrapCheckBox* GetIndexBox() const { return mIndex; }
    CWrapCheckBox* GetChildrenBox() const { return mChildren; }

private:
    void ApplyEnabling();

    ISettings* mSettings = nullptr;
    wxRadioButton* mKeep = nullptr;
    CWrapCheckBox* mStore = nullptr;
    CWrapCheckBox* mIndex = nullptr;
    CWrapCheckBox* mChildren = nullptr;
    wxRadioButton* mDiscard = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class CConfigPage_HTML : public IConfigPage
{
public:
    explicit CConfigPage_HTML(IConfigPageInitStruct* init);
    wxString GetTitle() override;
    bool OnOk() override;
    void LoadValues();

    // In the order of WebPageSpinRules.
    wxSpinCtrl* GetSpin(size_t index) const { return index < 4 ? mSpins[index] : nullptr; }
    CWrapCheckBox* GetJavaScriptBox() const { return mJavaScript; }
    CWrapCheckBox* GetFramesBox() const { return mFrames; }

private:
    // Page timeout, connect timeout, receive timeout, thread count.
    wxSpinCtrl* mSpins[4] = {};
    CWrapCheckBox* mJavaScript = nullptr;
    CWrapCheckBox* mFrames = nullptr;
    ISettings* mSettings = nullptr;
};

// The five pages in their order, children of the init record's parent.
void CreateStandardConfigPages(IConfigPageInitStruct* init, std::vector<IConfigPage*>* pages);

} // namespace Korvel
