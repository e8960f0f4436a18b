// The previews of the file view's second tab. IFilePreviewer is what the view holds; the browser
// previewer shows the file in the embedded browser (pictures on a page of its own that fits them to the
// window, everything else by its address, its page scripts off); the PDF previewer draws a PDF file's
// pages itself, since the embedded browser shows none; the office previewer has the office suite's headless
// converter make the document into a PDF file and shows its pages the same way (no embeddable office
// control exists here), and without the converter it has no window and says so once per run.
//
// Each kind of hint is shown at most once in a run: its pointer is set when its window has been made
// and never cleared (the user's "Do not show this hint again." switch keeps it from being made at all,
// and then the next failure asks again).
#pragma once

#include <functional>
#include <string>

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

    // The office document types. Whether the office suite's converter is there is found out by the
    // constructor, which shows the missing-component hint when it is not.
    static bool CanPreview(const wxString& ext);
    // The version checks of the viewer's host programs on another system: never true here.
    static bool IsWord2003OnWindowsVistaPlus() { return false; }
    static bool IsPowerPoint2007Plus() { return false; }

    // Converts the file into a PDF file in the previewer's own folder (once for the same bytes) under the
    // wait window and shows its pages. A document that cannot be converted is said in a message box and in
    // the tab. Always true. Without the converter every operation only logs.
    bool Preview(const wxString& filename) override;
    // Edits come back through the actions page's outside editing, never through the preview: nothing to
    // write, nothing unsaved.
    bool Save() override;
    void Close() override;
    bool IsDirty() override;
    wxWindow* GetWindow() override { return mOfficeViewer; }
    wxString GetTitle() override;

    void ShowUnregisteredOfficeControlHint();
    void ShowWord2003Hint();

    // In edit mode the tab has a button that hands the document to the office program outside; the file
    // view sets what it calls (the actions page's outside editing, which takes the changed file back).
    static constexpr int kEditOutsideId = 10101;
    std::function<void()> mOnEditOutside;

    bool mEditMode = false;
    wxWindow* mParent = nullptr;
    // The tab's window (the edit button and the pages); null without the converter.
    wxWindow* mOfficeViewer = nullptr;
    CPdfView* mPages = nullptr;
    std::string mConverter;
    // The previewer's own private folder: the converted PDF and the converter's profile.
    std::string mFolder;
    // The bytes last converted (ContentKey), and the PDF made of them.
    std::string mConvertedKey;
    std::string mConvertedPdf;
};

} // namespace Korvel
