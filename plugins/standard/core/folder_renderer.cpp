/*
 * Shows the folder picture, an explanation and the description field, and keeps edits of that
 * field within 512 characters. Load carries the text from the document to the field, Save carries
 * it back. Two copies are kept beside the field: mLoadedText is what IsDirty compares with,
 * mAcceptedText is what an overlong edit is reset to. Text is set from code with ChangeValue,
 * which sends no text event, so OnDescriptionText does not react to it.
 */
#include "folder_renderer.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "logger.h"
#include "module_pictures.h"
#include "pictures/standard_pictures.h"

namespace Korvel
{

namespace
{

// The window's last pixel row in its parent's coordinates: y 30 and height 48 give 77.
int Bottom(const wxWindow* window)
{
    return window->GetPosition().y + window->GetSize().GetHeight() - 1;
}

} // namespace

CStyledStaticText::CStyledStaticText(wxWindow* parent, const wxString& label, const wxPoint& pos,
                                     const wxSize& size)
    : wxTextCtrl(parent, wxID_ANY, wxString(), pos, size,
                 wxTE_READONLY | wxTE_RICH2 | wxTE_MULTILINE | wxTE_NO_VSCROLL | wxBORDER_NONE)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetLabel(label);
}

void CStyledStaticText::SetLabel(const wxString& label)
{
    ChangeValue(label);
    ApplyStyle();
}

// mBold is read only here, so a change to it shows after the next SetLabel. The range runs to the
// current last position, which is why the text must be set first; the null colours leave the
// colours alone.
void CStyledStaticText::ApplyStyle()
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(10);
    font.SetWeight(mBold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    SetStyle(0, GetLastPosition(), wxTextAttr(wxNullColour, wxNullColour, font));
}

CFolderRenderer::CFolderRenderer(IRendererInitStruct* init) : IRenderer(init), mDocument(init)
{
    const wxImage picture =
        ImageFromPng(StandardPictures::kFolder48Png, sizeof StandardPictures::kFolder48Png);
    wxStaticBitmap* bitmap = new wxStaticBitmap(this, wxID_ANY, wxBitmap(picture), wxPoint(30, 30),
                                                wxSize(picture.GetWidth(), picture.GetHeight()));
    wxStaticText* text = new wxStaticText(
        this, wxID_ANY,
        _("A folder item can contain other items as children. Items of other types also can contain "
          "children, so "
          "folder items are provided solely for convenience. You can assign description and tags for search "
          "purposes."),
        wxPoint(100, 30));
    // Wrapping comes before the field is made, because the field's height below is computed from
    // the wrapped text.
    text->Wrap(500);
    // With a picture 48 pixels high this label starts at y 107 and ends at 126, which puts the
    // field at 131.
    CStyledStaticText* label = new CStyledStaticText(this, _("Short folder description: "),
                                                     wxPoint(30, Bottom(bitmap) + 30), wxSize(400, 20));
    mDescription = new wxTextCtrl(this, kDescriptionId, wxString(), wxPoint(30, Bottom(label) + 5),
                                  wxSize(350, Bottom(text) + 30), wxTE_MULTILINE);
    // Disabling also makes IsDirty answer false, whatever the field holds.
    if (init->GetReadOnly())
        mDescription->Disable();
    mDescription->Bind(wxEVT_TEXT, &CFolderRenderer::OnDescriptionText, this);
}

Result CFolderRenderer::Load()
{
    KV_ENTRY("Korvel::CFolderRenderer::Load");
    const Result loaded = mDocument.Load();
    if (IsError(loaded))
        return loaded;
    mLoadedText = mDocument.mDescription;
    mAcceptedText = mLoadedText;
    mDescription->ChangeValue(mLoadedText);
    return loaded;
}

Result CFolderRenderer::Save(bool makeRevision)
{
    KV_ENTRY("Korvel::CFolderRenderer::Save");
    mDocument.mDescription = mDescription->GetValue().ToStdWstring();
    return mDocument.Save(makeRevision);
}

bool CFolderRenderer::IsDirty()
{
    // Contents are compared, so typing a letter and deleting it again leaves the view unmodified.
    return mDescription->IsEnabled() && mDescription->GetValue() != mLoadedText;
}

void CFolderRenderer::OnDescriptionText(wxCommandEvent& event)
{
    event.Skip();
    const wxString value = mDescription->GetValue();
    // A stored text may already exceed the limit; it can then shrink but not grow. From 600
    // characters an edit to 590 is accepted, and a later one to 595 is undone.
    if (value.length() <= kDescriptionLimit || value.length() <= mAcceptedText.length())
    {
        mAcceptedText = value;
        return;
    }
    // The text cannot change inside the toolkit's own change notification: the edit is undone just after.
    CallAfter(
        [this]
        {
            // Several overlong edits can queue several calls; once one has restored a text within
            // the limit, the others stop here.
            if (mDescription->GetValue().length() <= kDescriptionLimit)
                return;
            // Read before the text is replaced, since that moves the caret, then held to the end
            // of the shorter text.
            const long caret = mDescription->GetInsertionPoint();
            mDescription->ChangeValue(mAcceptedText);
            mDescription->SetInsertionPoint(std::min<long>(caret, mDescription->GetLastPosition()));
            wxBell();
        });
}

} // namespace Korvel
