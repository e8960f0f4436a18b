/*
 * Wraps one C output stream: opening closes an earlier file first, writing with none open yields
 * 0, and closing a closed file succeeds.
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

size_t CTextModeFile::Write(const std::string& bytes)
{
    if (!mFile)
        return 0;
    return std::fwrite(bytes.data(), 1, bytes.size(), mFile);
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
