// Printing a text view's content (see text_printing.h).
#include "text_printing.h"

#include <cmath>

#include <wx/cmndata.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/richtext/richtextprint.h>

#include "logger.h"
#include "product_name.h"
#include "rtf_ctrl.h"
#include "text_renderer_rules.h"

namespace Korvel
{

// Prints a copy of a rich-text control's content, through the print dialog or straight into a PDF
// file. PrintTextControl builds a CTextPrintout over the copy, and the printing framework calls
// back into it: OnPreparePrinting sets the margins before the base class lays out the pages, and
// OnPrintPage counts those that succeed. Both ways end with the whole text selected, and a failure
// is shown to the user before it is returned.
const wchar_t* const kPrintJobName = L"Calvanet RichText item";

namespace
{

int TwipsToTenthsMm(int32_t twips)
{
    // An inch is 1440 twips or 254 tenths of a millimetre, so 720 twips give 127, and 567 give 100
    // after rounding.
    return static_cast<int>(std::lround(twips * 254.0 / 1440.0));
}

// The pages of a copy of the control's content, laid out on the area that the page's size leaves.
class CTextPrintout : public wxRichTextPrintout
{
public:
    explicit CTextPrintout(wxRichTextBuffer& buffer) : wxRichTextPrintout(kPrintJobName)
    {
        // Only the pointer is kept, so the buffer must outlive the printout.
        SetRichTextBuffer(&buffer);
    }

    void OnPreparePrinting() override
    {
        int width = 0, height = 0, dpiX = 0, dpiY = 0;
        GetPageSizePixels(&width, &height);
        GetPPIPrinter(&dpiX, &dpiY);
        const int32_t widthTwips = DotsToTwips(width, dpiX);
        const int32_t heightTwips = DotsToTwips(height, dpiY);
        const PrintArea area = ComputePrintArea(widthTwips, heightTwips);
        // The area's edges are measured from the page's top left corner, but margins go inwards
        // from each side: on a page 12240 twips wide, a right edge at 10800 leaves 1440 twips,
        // passed as 254.
        SetMargins(TwipsToTenthsMm(area.top), TwipsToTenthsMm(heightTwips - area.bottom),
                   TwipsToTenthsMm(area.left), TwipsToTenthsMm(widthTwips - area.right));
        wxRichTextPrintout::OnPreparePrinting();
    }

    bool OnPrintPage(int page) override
    {
        const bool printed = wxRichTextPrintout::OnPrintPage(page);
        if (printed)
            ++mPrinted;
        return printed;
    }

    int mPrinted = 0;
};

void ShowPrintError(wxWindow* parent)
{
    wxMessageBox(_("There was an error printing the item."), kProductName, wxOK | wxICON_ERROR, parent);
}

} // namespace

PrintOutcome PrintTextControl(wxWindow* parent, RichEdit::CRtfCtrl& ctrl, const wxString& pdfPath, int* pages,
                              const wxString& suggestedFile)
{
    KV_ENTRY("Korvel::CTextRendererBase::PrintRtf");
    // Set first, so that a cancelled or failed print reports 0 pages.
    if (pages)
        *pages = 0;
    // The printout lays the pages out in the printer's units: on a copy, so the view keeps its layout.
    wxRichTextBuffer content(ctrl.GetBuffer());
    CTextPrintout printout(content);
    if (!pdfPath.empty())
    {
        int printed = 0;
        const bool exported = ExportPrintoutToPdf(printout, pdfPath, printed);
        ctrl.SelectAll();
        if (!exported)
        {
            ShowPrintError(parent);
            return PrintOutcome::Failed;
        }
        printout.mPrinted = printed;
    }
    else
    {
        wxPrintData data;
        data.SetNoCopies(1);
        // Otherwise the file would be proposed in the working folder, the program's own.
        if (!suggestedFile.empty())
            SuggestPrintFile(data, suggestedFile);
        wxPrintDialogData dialogData(data);
        dialogData.EnablePageNumbers(false);
        dialogData.EnableSelection(false);
        wxPrinter printer(&dialogData);
        const bool printed = printer.Print(parent, &printout, true);
        // Done before the result is looked at, so the text is selected after a cancelled or failed
        // print as well.
        ctrl.SelectAll();
        if (!printed)
        {
            // Print returns false for a cancelled dialog too; the last error tells that from a
            // failure, and cancelling shows no message.
            if (wxPrinter::GetLastError() == wxPRINTER_CANCELLED)
                return PrintOutcome::Cancelled;
            KV_LOG(LOG_UNEXPECTED) << "Printing failed after " << printout.mPrinted << " pages";
            ShowPrintError(parent);
            return PrintOutcome::Failed;
        }
    }
    KV_LOG(LOG_DETAIL) << "Printed " << printout.mPrinted << " pages";
    if (pages)
        *pages = printout.mPrinted;
    return PrintOutcome::Printed;
}

} // namespace Korvel
