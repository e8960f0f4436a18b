// The window that shows a PDF file: its pages one under the other, fitted to the window's width, each drawn
// when it scrolls into sight. A few drawn pages are kept, so that scrolling back is quick; all of them are
// drawn again when the width changes.
#pragma once

#include <list>
#include <string>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/scrolwin.h>

#include "pdf_document.h"
#include "pdf_layout.h"

namespace Korvel
{

class CPdfView : public wxScrolledCanvas
{
public:
    explicit CPdfView(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Shows the file at the path (UTF-8) from its first page. False with the reason in error when it
    // cannot be read; the window then says so in place of pages.
    bool Open(const std::string& path, std::string& error);
    // Lets go of the file, so that it can be deleted.
    void Close();

    const Pdf::CPdfDocument& Document() const { return mDocument; }
    const Pdf::CPdfLayout& Layout() const { return mLayout; }
    // Why the last file could not be shown; empty when it is shown.
    const std::string& Error() const { return mError; }
    // The pages that the last paint drew, first to last.
    const std::vector<int>& PagesPainted() const { return mPagesPainted; }
    // The page at the top of the window.
    int FirstShownPage() const;
    // Scrolls so that the page's top is at the window's top.
    void ShowPage(int page);

    // Drawn pages kept at most.
    static constexpr size_t kKeptPages = 6;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void Relay();
    const wxBitmap& PageBitmap(int page);

    Pdf::CPdfDocument mDocument;
    Pdf::CPdfLayout mLayout;
    std::vector<Pdf::PageSize> mSizes;
    std::string mError;
    int mLaidWidth = -1;
    // Most recently used first; all of them drawn at the layout's page width.
    std::list<std::pair<int, wxBitmap>> mKept;
    std::vector<int> mPagesPainted;
};

} // namespace Korvel
