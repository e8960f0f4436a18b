/*
 * Decides, without a window, how database paths are opened, titled, compared and recovered, and
 * reads the stop word list. Paths arrive as wide strings and pass through ToPath or WideToUtf8 on
 * their way to the file system. Stop words run from ReadStopWordsFile through ParseStopWords to
 * DecodeText, which picks a decoder by the first bytes. Recovery takes two calls in order:
 * FindProtectionLeftover names a file only when the database holds nothing, and
 * RecoverProtectionLeftover then renames it into place. No state is kept between calls.
 */
#include "database_rules.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "storix/db_backend.h"
#include "storix/db_lock.h"
#include "text_case.h"
#include "utf.h"

namespace Korvel
{

namespace
{

namespace fs = std::filesystem;

fs::path ToPath(const std::wstring& path)
{
    return fs::path(WideToUtf8(path));
}

// Decodes UTF-8 strictly; false at the first byte sequence that is no UTF-8.
bool DecodeUtf8(const std::string& bytes, size_t start, std::wstring& text)
{
    // The lead byte gives the number of continuation bytes and the top bits; each continuation
    // byte adds six more. For E2 82 AC the value goes 0x2, 0x82, 0x20AC. On false the text holds
    // what was decoded so far, so the caller must clear it.
    text.clear();
    for (size_t i = start; i < bytes.size();)
    {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            extra = 3, cp = c & 0x07;
        else
            return false;
        // A sequence cut off by the end of the bytes is refused here, which also keeps the loop
        // below inside the buffer.
        if (i + extra >= bytes.size() && extra > 0)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong two-byte forms are already ruled out by the 0xC2 limit on the lead byte; the
        // longer ones show only in the finished value.
        const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        text.push_back(static_cast<wchar_t>(cp));
        i += 1 + extra;
    }
    return true;
}

// Two bytes make one unit, 41 00 giving 0x0041 in little-endian order; a single byte left at the
// end is dropped.
std::wstring DecodeUtf16(const std::string& bytes, size_t start, bool bigEndian)
{
    std::u16string units;
    for (size_t i = start; i + 1 < bytes.size(); i += 2)
    {
        const unsigned char a = static_cast<unsigned char>(bytes[i]);
        const unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    return Utf16ToWide(units);
}

// Builds each value from its most significant byte, which is the last of the four in little-endian
// order. Surrogates and values above 0x10FFFF are skipped and do not fail the text.
std::wstring DecodeUtf32(const std::string& bytes, size_t start, bool bigEndian)
{
    std::wstring text;
    for (size_t i = start; i + 3 < bytes.size(); i += 4)
    {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
        {
            const unsigned char c = static_cast<unsigned char>(bytes[i + (bigEndian ? k : 3 - k)]);
            v = (v << 8) | c;
        }
        if (v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
            text.push_back(static_cast<wchar_t>(v));
    }
    return text;
}

// The length is passed in because the UTF-32 marks contain zero bytes, at which a C string would
// end.
bool StartsWith(const std::string& bytes, const char* mark, size_t n)
{
    return bytes.size() >= n && bytes.compare(0, n, mark, n) == 0;
}

std::wstring DecodeText(const std::string& bytes)
{
    // UTF-32 is tried first: its little-endian mark begins with FF FE, the whole UTF-16 mark, and
    // would otherwise be taken for that.
    if (StartsWith(bytes, "\xFF\xFE\x00\x00", 4))
        return DecodeUtf32(bytes, 4, false);
    if (StartsWith(bytes, "\x00\x00\xFE\xFF", 4))
        return DecodeUtf32(bytes, 4, true);
    if (StartsWith(bytes, "\xFF\xFE", 2))
        return DecodeUtf16(bytes, 2, false);
    if (StartsWith(bytes, "\xFE\xFF", 2))
        return DecodeUtf16(bytes, 2, true);
    const size_t start = StartsWith(bytes, "\xEF\xBB\xBF", 3) ? 3 : 0;
    std::wstring text;
    if (DecodeUtf8(bytes, start, text))
        return text;
    // The failed attempt may have left some text behind. Now each byte becomes the character of
    // the same number, E9 giving U+00E9; the unsigned cast keeps bytes from 0x80 up from becoming
    // negative.
    text.clear();
    for (size_t i = start; i < bytes.size(); ++i)
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i])));
    return text;
}

} // namespace

std::wstring DatabaseFileName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring DatabaseWindowTitle(const std::wstring& path, bool readOnly, const std::wstring& readOnlyWord,
                                 const std::wstring& baseTitle)
{
    std::wstring name = DatabaseFileName(path);
    // Only the last extension goes: "notes.v2.kvd" gives "notes.v2". A dot in first place is kept,
    // since cutting there would leave no name.
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0)
        name.erase(dot);
    std::wstring title = name;
    if (readOnly)
        title += L" " + readOnlyWord + L" ";
    return title + L" - " + baseTitle;
}

bool SameDatabasePath(const std::wstring& a, const std::wstring& b)
{
    std::error_code error;
    // weakly_canonical accepts a path whose end does not exist, so a database yet to be made can
    // be compared too.
    const fs::path pa = fs::weakly_canonical(fs::absolute(ToPath(a), error), error);
    if (error)
        return a == b;
    const fs::path pb = fs::weakly_canonical(fs::absolute(ToPath(b), error), error);
    if (error)
        return a == b;
    return pa.lexically_normal() == pb.lexically_normal();
}

ReadOnlyHandling DecideReadOnly(bool exists, bool writable, long openingReadOnly, const std::wstring& path)
{
    if (!exists || writable)
        return ReadOnlyHandling::OPEN;
    // Only the setting 1 leads to a question; with another value the file opens read-only without
    // one.
    if (openingReadOnly != 1 || ToLowerText(DatabaseFileName(path)) == L"help.kvd")
        return ReadOnlyHandling::OPEN_READ_ONLY;
    return ReadOnlyHandling::ASK;
}

bool IsShippedHelpDatabase(const std::wstring& path, const std::wstring& programFolder)
{
    // An empty folder is refused first, as it would turn the comparison into one with "/help.kvd"
    // in the root folder.
    return !path.empty() && !programFolder.empty() && SameDatabasePath(path, programFolder + L"/help.kvd");
}

bool FileExists(const std::wstring& path)
{
    std::error_code error;
    return fs::exists(ToPath(path), error);
}

bool FileIsWritable(const std::wstring& path, const std::function<bool(const std::string&)>& mayWrite)
{
    // The engine keeps its journal beside the file while it changes it: a file in a folder that may not
    // be written fails at the first change however writable the file is.
    const std::string file = WideToUtf8(path);
    std::string folder = fs::path(file).parent_path().string();
    // A bare file name has no parent path; its folder is the working directory.
    if (folder.empty())
        folder = ".";
    return mayWrite(file) && mayWrite(folder);
}

bool FileIsWritable(const std::wstring& path)
{
    return FileIsWritable(path, [](const std::string& p) { return access(p.c_str(), W_OK) == 0; });
}

bool IsPasswordFailure(const Result& result)
{
    return result.mResult == ERR_ENGINE && result.mEngineCode == 26;
}

// Example: "a\r\n\r\nb" gives "a" from 0 to 1, an empty line at 3 that is not stored, and "b" from
// 5.
WordSet ParseStopWords(const std::string& bytes)
{
    const std::wstring text = DecodeText(bytes);
    WordSet words;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > start)
            words.insert(text.substr(start, end - start));
        // "\r\n" ends one line, not two.
        start = end + ((end + 1 < text.size() && text[end] == L'\r' && text[end + 1] == L'\n') ? 2 : 1);
    }
    return words;
}

// On false the words stay untouched; an empty file is a success and gives an empty set.
bool ReadStopWordsFile(const std::wstring& path, WordSet& words)
{
    std::ifstream in(ToPath(path), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    words = ParseStopWords(bytes.str());
    return true;
}

bool IsDatabaseInUse(const std::wstring& path)
{
    CDbLockFile lock;
    const Result r = lock.Acquire(WideToUtf8(CDbLockFile::LockPathOf(path)));
    // Acquiring made the lock file when it was missing; Release deletes it again.
    lock.Release();
    // Only a lock held by another counts as in use; a lock that fails for another reason answers
    // false.
    return r.mResult == ERR_LOCKED_BY_OTHER;
}

long long FileSizeOf(const std::wstring& path)
{
    std::error_code error;
    const fs::path p = ToPath(path);
    if (!fs::is_regular_file(p, error))
        return -1;
    const auto size = fs::file_size(p, error);
    return error ? -1 : static_cast<long long>(size);
}

bool DatabaseFileHoldsNothing(const std::wstring& db)
{
    // A file without a byte is never opened here: the open would make a database of it.
    if (FileSizeOf(db) <= 0)
        return true;
    CDbBackend other;
    // A failed open, for want of the password or otherwise, counts as holding something, so that
    // nothing is replaced on a doubt. A failed listing below does the same.
    if (IsError(other.OpenDatabase(db, std::wstring())))
        return false;
    std::vector<uint32_t> ids;
    const bool none = Succeeded(other.GetAllItems(-1, ids)) && ids.empty();
    // Closed before returning, because the caller may go on to rename a leftover over this file.
    other.CloseDatabase();
    return none;
}

// The database itself is opened only once a leftover with data is found, so the usual case costs
// just two size checks. An empty leftover is passed over.
std::wstring FindProtectionLeftover(const std::wstring& db)
{
    // The original first: it opens as the user knows it, with the password it had.
    for (const std::wstring& leftover : {ProtectionBackupPathOf(db), ConversionPathOf(db)})
        if (FileSizeOf(leftover) > 0)
            return DatabaseFileHoldsNothing(db) ? leftover : std::wstring();
    return std::wstring();
}

bool RecoverProtectionLeftover(const std::wstring& db, const std::wstring& leftover)
{
    std::error_code error;
    // A POSIX rename replaces an existing target in one step, so an empty database file need not
    // be deleted first.
    fs::rename(ToPath(leftover), ToPath(db), error);
    return !error;
}

} // namespace Korvel
