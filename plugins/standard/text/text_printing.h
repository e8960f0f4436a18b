// Printing the content of a text view's control through the toolkit's printing framework: the print
// dialog, then every page with the margins of ComputePrintArea (text_renderer_rules.h). The printout
// lays out a copy of the control's content, so the control's own layout and selection are untouched by
// the pages; afterwards the whole text is selected, as after every print.
#pragma once

#include <wx/string.h>

class wxPrintData;
class wxPrintout;
class wxWindow;

namespace Korvel
{

namespace RichEdit
{
class CRtfCtrl;
}

// The name the print job carries.
extern const wchar_t* const kPrintJobName;

enum class PrintOutcome
{
    Printed,
    Cancelled, // the print dialog was not answered with Print
    Failed
};

// Prints after the print dialog (pdfPath empty), or without a dialog into a PDF file at pdfPath. pages,
// when given, receives the number of pages printed. suggestedFile (an absolute path ending in ".pdf") is
// the file the dialog's printing into a file proposes; without one the desktop's default is proposed.
PrintOutcome PrintTextControl(wxWindow* parent, RichEdit::CRtfCtrl& ctrl,
                              const wxString& pdfPath = wxString(), int* pages = nullptr,
                              const wxString& suggestedFile = wxString());

// Makes the print data's printing into a file propose the file (folder and name; the dialog adds the
// format's extension to the name).
void SuggestPrintFile(wxPrintData& data, const wxString& file);

// Prints the printout's pages into a PDF file, without a dialog, with the pages counted; false when the file
// could not be written or a page failed.
bool ExportPrintoutToPdf(wxPrintout& printout, const wxString& pdfPath, int& pages);

} // namespace Korvel
