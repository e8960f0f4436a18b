// An output file for exported text. Text mode on this system writes the bytes as they are: line feeds
// stay line feeds, so that a file exported after an import is the file that was imported (UTF-8, no
// byte-order mark).
#pragma once

#include <cstdio>
#include <string>

#include <wx/string.h>

namespace Korvel
{

class CTextModeFile
{
public:
    CTextModeFile() = default;
    ~CTextModeFile() { Close(); }
    CTextModeFile(const CTextModeFile&) = delete;
    CTextModeFile& operator=(const CTextModeFile&) = delete;

    // Creates or empties the file; false when it cannot be opened.
    bool Open(const wxString& path);
    bool IsOpen() const { return mFile != nullptr; }
    // The number of bytes written; less than the size on failure.
    size_t Write(const std::string& bytes);
    // False when the buffered bytes could not be written.
    bool Close();

private:
    std::FILE* mFile = nullptr;
};

} // namespace Korvel
