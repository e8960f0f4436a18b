// Office documents (Word, Excel, PowerPoint, OpenDocument, Visio) made into PDF files for their preview by
// the office suite's headless converter, which is looked for on the PATH and run by its absolute path, with
// a profile of its own in the conversion's folder (so that it never meets the user's running office program
// or settings) and a time limit. No toolkit here.
#pragma once

#include <cstdint>
#include <string>

namespace Korvel::FilePreview
{

// The converter's absolute path: the first "soffice" (or "libreoffice") that is an executable file in a
// folder of that PATH text; empty when there is none.
std::string FindOfficeConverter(const std::string& pathVariable);
// The same for the process's own PATH.
std::string FindOfficeConverter();

struct OfficeConversion
{
    bool ok = false;
    std::string pdfPath;  // the PDF written, when ok
    std::string error;    // why not, when not ok
};

// Converts the document at the path into a PDF file in the folder (which must exist and be private to the
// caller). A document that the converter cannot read, a converter that fails or runs past the limit, and a
// PDF that is not written give a reason in error.
OfficeConversion ConvertToPdf(const std::string& converter, const std::string& document,
                              const std::string& folder, int limitSeconds = 180);

// A key of the file's bytes (its size and an FNV-1a hash of them), so that the same stored file is
// converted once while its preview is open; empty when the file cannot be read.
std::string ContentKey(const std::string& path);

} // namespace Korvel::FilePreview
