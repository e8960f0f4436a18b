// CExternalEditStub: the panel that covers a rich-text view while its item is edited in an outside program,
// with a short explanation and the buttons Finish (take the file back) and Cancel (drop the outside
// changes). The panel owns the file's name (external_edit_rules.h): destroying it deletes the file and
// gives the name back, unless the file is to be kept (the view went while the file was still out).
#pragma once

#include <wx/panel.h>

class wxButton;
class wxStaticText;

namespace Korvel
{

class CRtfRenderer;

class CExternalEditStub : public wxPanel
{
public:
    enum
    {
        ID_FINISH = 5100,
        ID_CANCEL = 5101
    };
    CExternalEditStub(const wxString& file, CRtfRenderer* parent);
    ~CExternalEditStub() override;

    wxString GetFileName() const { return mFile; }
    // The file stays where it is when the panel goes.
    void KeepFile() { mKeep = true; }

    wxButton* GetFinishButton() const { return mFinish; }
    wxButton* GetCancelButton() const { return mCancel; }

private:
    void OnFinish(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxString mFile;
    CRtfRenderer* mOwner;
    wxStaticText* mText;
    wxButton* mFinish;
    wxButton* mCancel;
    bool mKeep = false;
};

} // namespace Korvel
