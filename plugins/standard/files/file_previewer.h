// The previews of the file view's second tab. IFilePreviewer is what the view holds; the browser
// previewer shows the file in the embedded browser (pictures on a page of its own that fits them to the
// window, everything else by its address, its page scripts off); the PDF previewer draws a PDF file's
// pages itself, since the embedded browser shows none; the office previewer stands for an
// embedded office viewer, which this system does not have: it never takes a file, and when made anyway
// it has no window and says so once per run.
//
// Each kind of hint is shown at most once in a run: its pointer is set when its window has been made
// and never cleared (the user's "Do not show this hint again." switch keeps it from being made at all,
// and then the next failure asks again).
#pragma once

#include <wx/string.h>

class wxWindow;

namespace Korvel
{

class CHintDialog;
class CIeHtmlWin;
class CPdfView;

extern CHintDialog* gPreviewFailHint;
extern CHintDialog* gOfficeControlHint;
extern CHintDialog* gWord2003Hint;

class IFilePreviewer
{
public:
    virtual ~IFilePreviewer() = default;
    // Shows the file at the full path.
    virtual bool Preview(const wxString& filename) = 0;
    // Writes the previewer's changes into the file shown.
    virtual bool Save() = 0;
    // Lets go of the file shown, so that it can be deleted.
    virtual void Close() = 0;
    virtual bool IsDirty() = 0;
    // A child of the parent given at construction; null when the previewer could not make its control.
    virtual wxWindow* GetWindow() = 0;
    // The preview tab's label, translated.
    virtual wxString GetTitle() = 0;
};

class CFilePreviewer_Browser : public IFilePreviewer
{
public:
    // filename (the stored file's name) is only logged.
    CFilePreviewer_Browser(wxWindow* parent, const wxString& filename);

    // Extension in lower case, without the dot.
    static bool CanPreview(const wxString& ext);

    // Always true: a failure to show is the hint's to tell.
    bool Preview(const wxString& filename) override;
    bool Save() override { return true; }
    void Close() override {}
    bool IsDirty() override { return false; }
    wxWindow* GetWindow() override;
    wxString GetTitle() override;

    void ShowFailHint();

    CIeHtmlWin* mBrowser = nullptr;
    wxWindow* mParent = nullptr;
};

class CFilePreviewer_Pdf : public IFilePreviewer
{
public:
    // filename (the stored file's name) is only logged.
    CFilePreviewer_Pdf(wxWindow* parent, const wxString& filename);

    // Extension in lower case, without the dot.
    static bool CanPreview(const wxString& ext);

    // Always true: a file that cannot be read is said in the window, with the reader's reason.
    bool Preview(const wxString& filename) override;
    bool Save() override { return true; }
    void Close() override;
    bool IsDirty() override { return false; }
    wxWindow* GetWindow() override;
    wxString GetTitle() override;

    CPdfView* mView = nullptr;
};

class CFilePreviewer_Office : public IFilePreviewer
{
public:
    CFilePreviewer_Office(wxWindow* parent, const wxString& filename);
    ~CFilePreviewer_Office() override;

    // False for every extension: no embeddable office viewer exists here.
    static bool CanPreview(const wxString& ext);
    // The version checks of the viewer's host programs: none of them is installed here.
    static bool IsWord2003OnWindowsVistaPlus() { return false; }
    static bool IsPowerPoint2007Plus() { return false; }

    // Without a viewer every operation only logs; Preview and Save answer true, IsDirty false.
    bool Preview(const wxString& filename) override;
    bool Save() override;
    void Close() override;
    bool IsDirty() override;
    wxWindow* GetWindow() override { return nullptr; }
    wxString GetTitle() override;

    void ShowUnregisteredOfficeControlHint();
    void ShowWord2003Hint();

    bool mEditMode = false;
    wxWindow* mParent = nullptr;
};

} // namespace Korvel
