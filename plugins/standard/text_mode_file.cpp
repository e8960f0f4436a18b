/*
 * Writes bytes to a file on disk with each line feed turned into CR LF; Open, Write and Close
 * share one file handle.
 */
#include "text_mode_file.h"

namespace Korvel
{

bool CTextModeFile::Open(const wxString& path)
{
    Close();
    mFile = std::fopen(path.utf8_str(), "wb");
    return mFile != nullptr;
}

// Counts input bytes, so a line end adds one to the result though two bytes go out: "a\nb" returns
// 3 and stores 4.
size_t CTextModeFile::Write(const std::string& bytes)
{
    if (!mFile)
        return 0;
    size_t written = 0;
    size_t start = 0;
    while (start < bytes.size())
    {
        const size_t feed = bytes.find('\n', start);
        const size_t end = feed == std::string::npos ? bytes.size() : feed;
        if (std::fwrite(bytes.data() + start, 1, end - start, mFile) != end - start)
            return written;
        written += end - start;
        if (feed == std::string::npos)
            break;
        if (std::fwrite("\r\n", 1, 2, mFile) != 2)
            return written;
        ++written;
        start = feed + 1;
    }
    return written;
}

bool CTextModeFile::Close()
{
    if (!mFile)
        return true;
    const bool ok = std::fclose(mFile) == 0;
    mFile = nullptr;
    return ok;
}

} // namespace Korvel
