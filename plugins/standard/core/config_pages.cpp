/*
 * Builds the settings pages as wxWidgets windows and moves values between their controls and the
 * stored preferences. A constructor lays out the controls and then fills them, and OnOk writes
 * them back. What a stored number means for a control is decided by the plain functions of
 * config_pages_rules.h, so the pages hold mostly layout and transfer. Four pages keep the settings
 * pointer found at construction; when it is null, their reads through it give defaults and their
 * writes through it are skipped. The Email page reapplies its rule after every change of a button
 * or box, and the Import page trims over-long text after it arrives.
 */
#include "config_pages.h"

#include <algorithm>

#include <wx/fontpicker.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "file_preferences.h"
#include "file_renderer.h"
#include "files_importer.h"
#include "i_application.h"
#include "logger.h"
#include "report_dialog.h"
#include "standard_types.h"
#include "text_documents.h"
#include "text_renderer_base.h"

namespace Korvel
{

namespace
{

// The web-page view shows a page's frames as this box says; it never runs the scripts of a stored page,
// whatever "EnableJavaScript" says, so that box shows the stored value, stays disabled and stores nothing.
constexpr bool kScriptsHaveReader = false;

// Null when the init record or its application is missing. The pages keep the pointer without
// owning it, so the store must still exist when OnOk runs.
ISettings* SettingsOf(IConfigPageInitStruct* init)
{
    IApplication* application = init ? init->GetApplication() : nullptr;
    return application ? application->GetSettings() : nullptr;
}

// Without a store the default stands, so a page can still open and show usable values.
long ReadLong(ISettings* settings, const wchar_t* typeId, const wchar_t* name, long defaultValue)
{
    return settings ? settings->ReadLong(PluginSettingKey(typeId, name), defaultValue) : defaultValue;
}

// A box is stored as 1 or 0, while the pages read a flag back with != 0, so any other nonzero
// number also shows as ticked.
void WriteFlag(ISettings* settings, const wchar_t* typeId, const wchar_t* name, const wxCheckBox* box)
{
    if (settings)
        settings->WriteLong(PluginSettingKey(typeId, name), box->GetValue() ? 1 : 0);
}

// The text is broken before the label reaches a sizer, so the label's minimum size already counts
// the extra lines. The width is in pixels.
wxStaticText* WrappedText(wxWindow* parent, const wxString& text, int width)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    label->Wrap(width);
    return label;
}

} // namespace

// The check box is first created with the unbroken label, because Wrap measures the text with the
// font of an existing window. Wrap then calls OnOutputLine and OnNewLine, which collect the broken
// text in mWrapped, and that text replaces the label. The calls happen during construction, so
// overrides in a class derived from this one would not be reached.
CWrapCheckBox::CWrapCheckBox(wxWindow* parent, const wxString& label, int wrapWidth, const wxPoint& pos,
                             const wxSize& size)
    : wxCheckBox(parent, wxID_ANY, label, pos, size)
{
    Wrap(this, label, wrapWidth);
    SetLabel(mWrapped);
}

// Receives one finished line without its line break; the break comes separately through OnNewLine.
void CWrapCheckBox::OnOutputLine(const wxString& line)
{
    mWrapped += line;
}

// Wrap calls this before each line except the first, so the label gets no empty line at its end.
void CWrapCheckBox::OnNewLine()
{
    mWrapped += "\n";
}

// File items

wxBEGIN_EVENT_TABLE(CConfigPage_FileItems, IConfigPage)
    EVT_SIZE(CConfigPage_FileItems::OnSize)
wxEND_EVENT_TABLE()

CConfigPage_FileItems::CConfigPage_FileItems(IConfigPageInitStruct* init) : IConfigPage(init)
{
    KV_ENTRY("Korvel::CConfigPage_FileItems::CConfigPage_FileItems");
    constexpr int kWidth = 350;
    mReport =
        new CWrapCheckBox(this, _("When imported file didn't index, always show report dialog"), kWidth);
    mPreview =
        new CWrapCheckBox(this, _("Automatically preview contents of file items, where possible"), kWidth);
    mEditInPreview = new CWrapCheckBox(this, _("Allow editing in previews, where possible"), kWidth);
    mWarnOpen = new CWrapCheckBox(
        this, _("During database closing, warn if a file item is still opened in an external program"),
        kWidth);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(mReport, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(mPreview, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(mEditInPreview, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(mWarnOpen, 0, wxEXPAND | wxALL, 10);
    SetSizer(sizer);
    // Fit gives the page the smallest size that holds its controls, and Layout then places them in
    // it.
    sizer->Fit(this);
    Layout();

    // The report dialog keeps one "do not show" choice per mode, and this single box has to stand
    // for all of them: one suppressed mode is enough to show it unticked.
    std::vector<bool> turnedOff;
    for (int mode = 0; mode < kReportModeCount; ++mode)
        turnedOff.push_back(CReportDialog::GetPreference_DoNotShowDialog(mode));
    mReport->SetValue(ReportBoxTicked(turnedOff));
    mPreview->SetValue(CFileRenderer::GetPreference(FILE_PREF_AUTO_PREVIEW) != 0);
    mEditInPreview->SetValue(CFileRenderer::GetPreference(FILE_PREF_AUTO_EDIT) != 0);
    mWarnOpen->SetValue(CFileRenderer::GetPreference(FILE_PREF_WARN_OPEN) != 0);
}

wxString CConfigPage_FileItems::GetTitle()
{
    return _("File items");
}

// A ticked report box lifts the suppression of every mode. An unticked one yields an empty list,
// so the choices made in the report dialog itself stay as they are. The other three boxes are
// written as 1 or 0 either way.
bool CConfigPage_FileItems::OnOk()
{
    KV_ENTRY("Korvel::CConfigPage_FileItems::OnOk");
    for (int mode : ReportModesToClear(mReport->GetValue()))
        CReportDialog::SetPreference_DoNotShowDialog(mode, false);
    CFileRenderer::SetPreference(FILE_PREF_AUTO_PREVIEW, mPreview->GetValue() ? 1 : 0);
    CFileRenderer::SetPreference(FILE_PREF_AUTO_EDIT, mEditInPreview->GetValue() ? 1 : 0);
    CFileRenderer::SetPreference(FILE_PREF_WARN_OPEN, mWarnOpen->GetValue() ? 1 : 0);
    return true;
}

// The table routes size events here, so the controls are placed again whenever the page changes
// size. Skip lets the base class handle the event too.
void CConfigPage_FileItems::OnSize(wxSizeEvent& event)
{
    Layout();
    event.Skip();
}

// Rich text items

CConfigPage_RichTextItems::CConfigPage_RichTextItems(IConfigPageInitStruct* init)
    : IConfigPage(init), mSettings(SettingsOf(init))
{
    KV_ENTRY("Korvel::CConfigPage_RichTextItems::CConfigPage_RichTextItems");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, _("Default font for new rich text items:")), 0,
               wxEXPAND | wxLEFT | wxBOTTOM, 10);
    // The picker starts without a font of its own choosing; the stored default is put in after the
    // layout is done.
    mFont = new wxFontPickerCtrl(this, wxID_ANY, wxNullFont, wxDefaultPosition, wxSize(300, 35));
    // A right border too, so the expanded picker does not touch the page's edge.
    sizer->Add(mFont, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    mUrlDetect = new wxCheckBox(this, wxID_ANY, _("Detect internet addresses automatically"));
    sizer->Add(mUrlDetect, 0, wxLEFT | wxTOP | wxBOTTOM, 10);
    mWarnLargeImages = new wxCheckBox(this, wxID_ANY, _("Warn before inserting large images"));
    sizer->Add(mWarnLargeImages, 0, wxLEFT | wxBOTTOM, 10);
    SetSizer(sizer);
    sizer->Fit(this);
    Layout();

    // Both flags default to 1, so with nothing stored yet the two boxes appear ticked.
    mUrlDetect->SetValue(ReadLong(mSettings, kTypeRtf, L"UrlAutoDetect", 1) != 0);
    mWarnLargeImages->SetValue(ReadLong(mSettings, kTypeRtf, L"WarnLargeImages", 1) != 0);
    const wxFont font = CTextRendererBase::GetDefaultFont(mSettings);
    // An invalid font is not passed on, and the picker then keeps the font it started with.
    if (font.IsOk())
        mFont->SetSelectedFont(font);
}

wxString CConfigPage_RichTextItems::GetTitle()
{
    return _("Rich text items");
}

bool CConfigPage_RichTextItems::OnOk()
{
    KV_ENTRY("Korvel::CConfigPage_RichTextItems::OnOk");
    // The font is stored as wxWidgets' native description, a text whose format depends on the
    // platform. If the picker holds no valid font, the stored one is left alone, and the two flags
    // below are still written.
    const wxFont font = mFont->GetSelectedFont();
    if (mSettings && font.IsOk())
        mSettings->WriteString(kDefaultFontKey, font.GetNativeFontInfoDesc().ToStdWstring());
    WriteFlag(mSettings, kTypeRtf, L"UrlAutoDetect", mUrlDetect);
    WriteFlag(mSettings, kTypeRtf, L"WarnLargeImages", mWarnLargeImages);
    return true;
}

// Import

CConfigPage_Import::CConfigPage_Import(IConfigPageInitStruct* init)
    : IConfigPage(init), mSettings(SettingsOf(init))
{
    KV_ENTRY("Korvel::CConfigPage_Import::CConfigPage_Import");
    constexpr int kWidth = 400;
    // Makes one of the two pattern fields. Both share the handler, which tells them apart by the
    // event's object.
    const auto patternField = [this](const wxString& text)
    {
        auto* field = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 60),
                                     wxTE_MULTILINE | wxTE_RICH2);
        // The stored text is shown whole: the readers' normalising may leave it a pattern longer than
        // what can be typed, and OK must not cut a pattern that the user never touched.
        field->ChangeValue(text);
        // Bound after the text is in, and ChangeValue sends no text event anyway, so
        // OnPatternsChanged does not run while the shown lengths are still 0 and a long stored
        // text would count as over the limit.
        field->Bind(wxEVT_TEXT, &CConfigPage_Import::OnPatternsChanged, this);
        return field;
    };
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(
        WrappedText(this,
                    _("During a file import operation, such files will be imported as plain text items. "
                      "Use wildcards; delimit with spaces."),
                    kWidth),
        0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    mPlainText = patternField(CPlainTextDocument::GetSupportedExtensions());
    // Both pattern fields have proportion 1 and the rest 0, so extra height is shared equally
    // between the two fields.
    sizer->Add(mPlainText, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 10);
    sizer->Add(WrappedText(this,
                           _("During a file import operation, such files or directories will not be imported "
                             "(will be ignored). Use wildcards; delimit with spaces."),
                           kWidth),
               0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    mIgnore = patternField(CFilesImporter::GetIgnoredFilesAndDirectories());
    // The lengths are taken from the controls and not from the stored strings, because
    // OnPatternsChanged compares against GetValue as well, and a control may hold line breaks
    // differently from the text it was given.
    mPlainTextShown = mPlainText->GetValue().length();
    mIgnoreShown = mIgnore->GetValue().length();
    sizer->Add(mIgnore, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 10);
    mExtension = new CWrapCheckBox(this, _("Include file extension in item title"), kWidth);
    sizer->Add(mExtension, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->AddSpacer(10);
    SetSizer(sizer);
    sizer->Fit(this);
    Layout();

    mExtension->SetValue(ReadLong(mSettings, kTypeImportFiles, L"ExtensionInTitle", 1) != 0);
}

// A stored text of 620 characters gives a limit of 620, one of 120 gives 500. The shown length is
// fixed at construction, so a user who shortens the 620 characters to 300 may still type up to 620
// again. Any field other than mPlainText is taken for the ignore field.
size_t CConfigPage_Import::PatternsLimit(const wxTextCtrl* field) const
{
    const size_t shown = field == mPlainText ? mPlainTextShown : mIgnoreShown;
    return std::max(static_cast<size_t>(kPatternsLength), shown);
}

void CConfigPage_Import::OnPatternsChanged(wxCommandEvent& event)
{
    // GTK has no length limit for multi-line fields: what goes past it is cut right after it arrives,
    // not inside the toolkit's insertion, whose text buffer must not change under it.
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (field && field->GetValue().length() > PatternsLimit(field))
    {
        // The field may be destroyed before the deferred call runs; the weak reference is null by
        // then, and the call does nothing. The call is queued on the page itself, so it is dropped
        // if the page goes first.
        wxWeakRef<wxTextCtrl> later(field);
        CallAfter(
            [this, later]()
            {
                if (!later)
                    return;
                // Length and limit are checked again because several text events can each queue a
                // trim before the first one runs; the later ones then find nothing left to cut.
                const size_t limit = PatternsLimit(later.get());
                if (later->GetValue().length() <= limit)
                    return;
                // The caret is read before the text is replaced, since replacing it moves the
                // caret. With a limit of 500, a caret at 510 goes to 500 and one at 20 stays
                // there.
                const long at = std::min(later->GetInsertionPoint(), static_cast<long>(limit));
                // Left keeps the start of the text, so a paste in the middle pushes characters off
                // the end. ChangeValue sends no text event, so the trim does not set off this
                // handler again.
                later->ChangeValue(later->GetValue().Left(limit));
                later->SetInsertionPoint(at);
            });
    }
    event.Skip();
}

wxString CConfigPage_Import::GetTitle()
{
    return _("Import");
}

bool CConfigPage_Import::OnOk()
{
    KV_ENTRY("Korvel::CConfigPage_Import::OnOk");
    // The two lists go through their readers' accessors and do not need mSettings; the extension
    // flag does, and is skipped without it.
    CPlainTextDocument::SetSupportedExtensions(mPlainText->GetValue());
    CFilesImporter::SetIgnoredFilesAndDirectories(mIgnore->GetValue());
    WriteFlag(mSettings, kTypeImportFiles, L"ExtensionInTitle", mExtension);
    return true;
}

// Email messages

wxBEGIN_EVENT_TABLE(CConfigPage_Email, IConfigPage)
    EVT_RADIOBUTTON(wxID_ANY, CConfigPage_Email::OnUiChange)
    EVT_CHECKBOX(wxID_ANY, CConfigPage_Email::OnUiChange)
wxEND_EVENT_TABLE()

CConfigPage_Email::CConfigPage_Email(IConfigPageInitStruct* init)
    : IConfigPage(init), mSettings(SettingsOf(init))
{
    KV_ENTRY("Korvel::CConfigPage_Email::CConfigPage_Email");
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Attachments"));
    // Controls inside the frame take the static box as their parent, as wxStaticBoxSizer expects,
    // and not the page.
    wxStaticBox* parent = box->GetStaticBox();
    box->AddSpacer(5);
    box->Add(WrappedText(parent,
                         _("Please select how email attachments should be treated when an email message is "
                           "imported into Calvanet."),
                         350),
             0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    box->AddSpacer(7);
    // wxRB_GROUP opens a new group. mDiscard is made later under the same parent without that flag
    // and so joins it, which makes the two buttons exclude each other; their order of creation
    // matters.
    mKeep = new wxRadioButton(parent, wxID_ANY, _("Keep attachments"), wxDefaultPosition, wxDefaultSize,
                              wxRB_GROUP);
    box->Add(mKeep, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    box->AddSpacer(5);
    // The left borders show what depends on what: 10 for the radio buttons, 30 for the boxes that
    // need Keep, 50 for the index box, which also needs the store box. The wrap widths shrink as
    // the indent grows.
    mStore = new CWrapCheckBox(parent, _("Store attachments in the email message item"), 320);
    box->Add(mStore, 0, wxEXPAND | wxLEFT | wxRIGHT, 30);
    box->AddSpacer(5);
    mIndex = new CWrapCheckBox(parent, _("Index attachments stored in the email message item"), 290);
    box->Add(mIndex, 0, wxEXPAND | wxLEFT | wxRIGHT, 50);
    box->AddSpacer(5);
    mChildren = new CWrapCheckBox(parent, _("Add attachments as child file items"), 320);
    box->Add(mChildren, 0, wxEXPAND | wxLEFT | wxRIGHT, 30);
    box->AddSpacer(7);
    mDiscard = new wxRadioButton(parent, wxID_ANY, _("Discard attachments"));
    box->Add(mDiscard, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    box->AddSpacer(7);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    SetSizer(sizer);
    sizer->Fit(this);
    Layout();

    // With nothing stored the values are 0, 0 and 1: Keep is selected, the child-items box is
    // ticked, and the index box is unticked and disabled.
    const EmailAttachmentChoices choices =
        EmailChoicesFromSettings(ReadLong(mSettings, kTypeEmail, L"KeepAttachmentsInline", 0),
                                 ReadLong(mSettings, kTypeEmail, L"IndexAttachmentsKeptInline", 0),
                                 ReadLong(mSettings, kTypeEmail, L"AddAttachmentsAsChildren", 1));
    mStore->SetValue(choices.mStore);
    mIndex->SetValue(choices.mIndex);
    mChildren->SetValue(choices.mChildren);
    (choices.mKeep ? mKeep : mDiscard)->SetValue(true);
    // Setting values from code sends no click events, so the enabling has to be applied by hand
    // once here.
    ApplyEnabling();
}

wxString CConfigPage_Email::GetTitle()
{
    return _("Email messages");
}

// The radio choice has no stored value of its own. Under Discard, ApplyEnabling has already
// cleared the three boxes, so three zeros are written, and the constructor turns three zeros back
// into Discard.
bool CConfigPage_Email::OnOk()
{
    KV_ENTRY("Korvel::CConfigPage_Email::OnOk");
    WriteFlag(mSettings, kTypeEmail, L"KeepAttachmentsInline", mStore);
    WriteFlag(mSettings, kTypeEmail, L"IndexAttachmentsKeptInline", mIndex);
    WriteFlag(mSettings, kTypeEmail, L"AddAttachmentsAsChildren", mChildren);
    return true;
}

// The controls are children of the static box, but command events travel up through the parents,
// so the page's table entries with wxID_ANY catch them here.
void CConfigPage_Email::OnUiChange(wxCommandEvent& event)
{
    ApplyEnabling();
    event.Skip();
}

// Copies the controls into a plain record, lets ApplyEmailEnabling settle it and copies the result
// back. SetValue sends no event, so this does not call itself again. A box that gets disabled also
// loses its tick: unticking the store box clears the index box, and ticking it again does not
// bring the index tick back.
void CConfigPage_Email::ApplyEnabling()
{
    EmailAttachmentChoices choices;
    choices.mKeep = mKeep->GetValue();
    choices.mStore = mStore->GetValue();
    choices.mIndex = mIndex->GetValue();
    choices.mChildren = mChildren->GetValue();
    choices = ApplyEmailEnabling(choices);
    mStore->SetValue(choices.mStore);
    mIndex->SetValue(choices.mIndex);
    mChildren->SetValue(choices.mChildren);
    mStore->Enable(choices.mStoreEnabled);
    mIndex->Enable(choices.mIndexEnabled);
    mChildren->Enable(choices.mChildrenEnabled);
}

// Web pages

CConfigPage_HTML::CConfigPage_HTML(IConfigPageInitStruct* init)
    : IConfigPage(init), mSettings(SettingsOf(init))
{
    KV_ENTRY("Korvel::CConfigPage_HTML::CConfigPage_HTML");
    struct Row
    {
        wxString label;
        wxString tip;
    };
    // Labels and tips are paired with WebPageSpinRules by index alone, so both lists must keep the
    // same order. The count of 4 also appears in the loops and in mSpins, and must change with
    // them.
    const Row rows[4] = {
        {_("Bare HTML download timeout (seconds)"),
         _("The longest time a web page is allowed to spend loading, before its images and styles begin "
           "downloading. Shorter times may lead to incomplete pages.")},
        {_("HTTP connect timeout (seconds)"),
         _("The longest time Calvanet should wait for the server to accept connections when downloading "
           "images "
           "and styles. Shorter times may lead to missing pictures or bad formatting.")},
        {_("HTTP receive timeout (seconds)"),
         _("The longest time Calvanet should wait for data from the server when downloading images and "
           "styles. "
           "Shorter times may lead to missing pictures or bad formatting.")},
        {_("Number of downloading threads"),
         _("The number of images and styles that are allowed to download simultaneously, rather than "
           "back-to-back. Larger values usually make faster importing.")},
    };
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Import from the Internet"));
    wxStaticBox* parent = box->GetStaticBox();
    // Two columns, label and number, with gaps of 2 pixels between rows and 7 between columns.
    auto* grid = new wxFlexGridSizer(2, 2, 7);
    const std::vector<ConfigSpinRule>& rules = WebPageSpinRules();
    for (size_t i = 0; i < 4; ++i)
    {
        const ConfigSpinRule& rule = rules[i];
        auto* label = new wxStaticText(parent, wxID_ANY, rows[i].label);
        // The control holds its number within the rule's range, so OnOk has no need to check it.
        // The default given here is replaced by LoadValues at the end of the constructor.
        mSpins[i] = new wxSpinCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxSP_ARROW_KEYS, rule.mMinimum, rule.mMaximum, rule.mDefault);
        // GTK draws its spin buttons beside the number, so 50 pixels would hold no digit: the control
        // is as wide as two digits need, and never narrower than 50.
        const int width = mSpins[i]->GetSizeFromTextSize(mSpins[i]->GetTextExtent("99").x).x;
        mSpins[i]->SetMinSize(wxSize(std::max(50, width), -1));
        label->SetToolTip(rows[i].tip);
        mSpins[i]->SetToolTip(rows[i].tip);
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(mSpins[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    box->Add(grid, 0, wxALL, 6);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 0, wxLEFT, 10);
    sizer->AddSpacer(12);
    mJavaScript =
        new CWrapCheckBox(this, _("Enable JavaScript (may cause temporary freezing on some pages)"), 370);
    sizer->Add(mJavaScript, 0, wxEXPAND | wxLEFT, 10);
    sizer->AddSpacer(8);
    mFrames = new CWrapCheckBox(this, _("Enable frames and iframes"), 370);
    sizer->Add(mFrames, 0, wxEXPAND | wxLEFT, 10);
    SetSizer(sizer);
    sizer->Fit(this);
    Layout();
    LoadValues();
}

// Puts the stored values into the controls; a later call replaces edits not yet saved. A stored
// number outside its range is shown corrected, and OnOk then stores the corrected number even if
// the user changed nothing.
void CConfigPage_HTML::LoadValues()
{
    const std::vector<ConfigSpinRule>& rules = WebPageSpinRules();
    for (size_t i = 0; i < 4; ++i)
        mSpins[i]->SetValue(
            ShownSpinValue(rules[i], ReadLong(mSettings, kTypeHtml, rules[i].mName, rules[i].mDefault)));
    mJavaScript->SetValue(ReadLong(mSettings, kTypeHtml, L"EnableJavaScript", 0) != 0);
    mFrames->SetValue(ReadLong(mSettings, kTypeHtml, L"EnableFrames", 0) != 0);
    mJavaScript->Enable(kScriptsHaveReader);
}

wxString CConfigPage_HTML::GetTitle()
{
    return _("Web pages");
}

bool CConfigPage_HTML::OnOk()
{
    KV_ENTRY("Korvel::CConfigPage_HTML::OnOk");
    // Returns true although nothing can be stored, so a missing store does not stop the dialog
    // from closing.
    if (!mSettings)
        return true;
    const std::vector<ConfigSpinRule>& rules = WebPageSpinRules();
    for (size_t i = 0; i < 4; ++i)
        mSettings->WriteLong(PluginSettingKey(kTypeHtml, rules[i].mName), mSpins[i]->GetValue());
    if (kScriptsHaveReader)
        WriteFlag(mSettings, kTypeHtml, L"EnableJavaScript", mJavaScript);
    WriteFlag(mSettings, kTypeHtml, L"EnableFrames", mFrames);
    return true;
}

// Appends to the list without clearing it, and creates no page if either pointer is null. The list
// holds plain pointers: the pages are windows, which wxWidgets destroys together with their
// parent, so the caller must not count on them after that.
void CreateStandardConfigPages(IConfigPageInitStruct* init, std::vector<IConfigPage*>* pages)
{
    if (!init || !pages)
        return;
    pages->push_back(new CConfigPage_FileItems(init));
    pages->push_back(new CConfigPage_RichTextItems(init));
    pages->push_back(new CConfigPage_HTML(init));
    pages->push_back(new CConfigPage_Email(init));
    pages->push_back(new CConfigPage_Import(init));
}

} // namespace Korvel
