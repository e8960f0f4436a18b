/*
 * Unpacks a stored page's ZIP archive into a folder and builds such an archive from files, both
 * through minizip working on memory instead of a disk file. Export first lists the central
 * directory and checks its totals, then takes the entries one by one: check the name, make the
 * folder, choose the file name, copy. The writer hands minizip a set of callbacks that treat one
 * growing string as a seekable file. Its calls run in order: AddFile once per file, then Finish,
 * which closes the archive and gives up the bytes. A failure inside an entry marks the whole
 * writer as failed, and Finish then returns nothing.
 */
#include "web_archive.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zip.h>

#include "zip_memory.h"

namespace Korvel
{

namespace
{

// Both directions copy through one heap block of this size, so the memory used for copying does
// not grow with the file.
constexpr size_t kBlock = 65536;
constexpr char kPagePrefix[] = "index.";

struct ZipCloser
{
    void operator()(void* zip) const
    {
        if (zip)
            unzClose(zip);
    }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

// stat follows symbolic links, so a link to a directory counts as a folder too.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// write may take only part of the data, so the loop advances by what was taken. An interrupted
// call is repeated; a return of zero counts as failure, since the loop could otherwise spin
// without progress.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The position lets CopyEntry return straight to this entry without a search by name, which also
// keeps two entries of the same name apart.
struct Entry
{
    std::string name;
    uint64_t size = 0;
    unz64_file_pos position{};
};

// The entries of the central directory; false when there are more than the cap allows.
bool ListEntries(unzFile zip, std::vector<Entry>& entries, uint64_t& stated)
{
    stated = 0;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip))
    {
        // Tested before the entry is added, so exactly kMaxPageEntries entries still pass and one
        // more is refused.
        if (entries.size() >= kMaxPageEntries)
            return false;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        Entry entry;
        // The first query only yields the name's length; the second fills a string of exactly that
        // size, which leaves no terminator in the name.
        entry.name.resize(info.size_filename);
        if (unzGetCurrentFileInfo64(zip, &info, entry.name.data(), entry.name.size(), nullptr, 0, nullptr,
                                    0) != UNZ_OK ||
            unzGetFilePos64(zip, &entry.position) != UNZ_OK)
            break;
        entry.size = info.uncompressed_size;
        stated += entry.size;
        entries.push_back(std::move(entry));
    }
    return true;
}

enum class Copy
{
    Ok,
    CannotOpen, // the entry's file could not be created or the entry read: skipped
    TooLarge,   // the entry inflates past its stated size
};

Copy CopyEntry(unzFile zip, const Entry& entry, const std::string& path)
{
    if (unzGoToFilePos64(zip, &entry.position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return Copy::CannotOpen;
    // O_NOFOLLOW refuses a symbolic link already standing under the file's name. O_TRUNC lets a
    // later entry of the same name replace the earlier file, and 0600 leaves it readable by the
    // owner alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        unzCloseCurrentFile(zip);
        return Copy::CannotOpen;
    }
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    uint64_t written = 0;
    Copy outcome = Copy::Ok;
    int got;
    while ((got = unzReadCurrentFile(zip, buffer.get(), kBlock)) > 0)
    {
        written += static_cast<uint64_t>(got);
        // Counted before the block is written, so the file never holds more than the stated size.
        // With 100 bytes stated and 150 in the first block, nothing reaches the disk.
        if (written > entry.size)
        {
            outcome = Copy::TooLarge;
            break;
        }
        if (!WriteAll(fd, buffer.get(), static_cast<size_t>(got)))
        {
            outcome = Copy::CannotOpen;
            break;
        }
    }
    // Both early exits leave got positive, so a read error cannot overwrite a TooLarge outcome
    // here.
    if (got < 0)
        outcome = Copy::CannotOpen;
    // A damaged entry fails its CRC check here; a partial file must not pass for the object.
    if (unzCloseCurrentFile(zip) != UNZ_OK && outcome == Copy::Ok)
        outcome = Copy::CannotOpen;
    ::close(fd);
    if (outcome != Copy::Ok)
        ::unlink(path.c_str());
    return outcome;
}

} // namespace

bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    size_t start = 0;
    // The bound is inclusive so that an empty last step would be seen as well. For "a/b" the steps
    // are "a" (0 to 1) and "b" (2 to 3), and start becomes 4, past the size of 3. "a//b" yields an
    // empty step and is refused.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string step = name.substr(start, end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string ExportedEntryName(const std::string& entry, const std::string& fileTitle, bool& isPage)
{
    // sizeof counts the terminator, so minus 1 compares the six characters of "index." and minus 2
    // below is the offset of the dot. "index.html" is the page; "index.files/a.png" is not,
    // because of its slash.
    isPage =
        entry.compare(0, sizeof kPagePrefix - 1, kPagePrefix) == 0 && entry.find('/') == std::string::npos;
    if (!isPage)
        return entry;
    // A page imported from "f.html" is titled so: its own ending stands in for the entry's extension, as
    // the other exported types keep a title's extension, rather than "f.html.html".
    const std::string extension = entry.substr(sizeof kPagePrefix - 2);
    // For the entry "index.html", the title "f.HTML" stays "f.HTML" and "notes" becomes
    // "notes.html". The title must be strictly longer than the extension, so a title of just
    // ".html" still gets one added, and the iterator arithmetic stays inside the string.
    if (fileTitle.size() > extension.size() &&
        std::equal(extension.begin(), extension.end(), fileTitle.end() - static_cast<long>(extension.size()),
                   [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) ==
                              std::tolower(static_cast<unsigned char>(b));
                   }))
        return fileTitle;
    return fileTitle + extension;
}

WebArchiveExport ExportWebArchive(const char* data, size_t size, const std::string& folder,
                                  const std::string& fileTitle, const ExportProgress& progress,
                                  uint64_t maxBytes)
{
    WebArchiveExport result;
    ZipMemoryFile file{data, size, 0};
    ZipHandle zip(OpenZipInMemory(file));
    if (!zip)
        return result;
    std::vector<Entry> entries;
    uint64_t stated = 0;
    // Both limits are judged from the directory alone, before any file or folder is made.
    if (!ListEntries(zip.get(), entries, stated) || stated > maxBytes)
    {
        result.mResult = Result(ERR_COMPRESSION);
        return result;
    }
    const size_t total = entries.size();
    for (size_t i = 0; i < total; ++i)
    {
        const Entry& entry = entries[i];
        // With 25 entries the calls are (1, 25, 0), (11, 25, 40) and (21, 25, 80). The percentage
        // counts finished entries, so 100 is not reported from here.
        if (progress && i % 10 == 0)
            progress(i + 1, total, static_cast<int>(i * 100 / total));
        if (!IsSafeEntryName(entry.name))
        {
            result.mSkipped.push_back(entry.name);
            continue;
        }
        const size_t slash = entry.name.rfind('/');
        if (slash != std::string::npos)
        {
            // One level is made per entry; its parent must exist already.
            const std::string sub = folder + "/" + entry.name.substr(0, slash);
            // An entry "a/b/c.png" needs "a" to exist already, or mkdir fails and the export ends.
            // Files written by earlier entries stay in place.
            if (!IsFolder(sub) && ::mkdir(sub.c_str(), 0700) != 0)
            {
                result.mFailedFolder = sub;
                result.mResult = Result(ERR_FILE_WRITE);
                return result;
            }
        }
        bool isPage = false;
        const std::string name = ExportedEntryName(entry.name, fileTitle, isPage);
        const Copy copy = CopyEntry(zip.get(), entry, folder + "/" + name);
        // An oversized entry ends the whole export, while one that cannot be opened or read costs
        // only itself.
        if (copy == Copy::TooLarge)
        {
            result.mResult = Result(ERR_COMPRESSION);
            return result;
        }
        if (copy == Copy::CannotOpen)
        {
            result.mSkipped.push_back(entry.name);
            continue;
        }
        result.mFiles.push_back(name);
        // When several top-level entries start with "index.", the last one written is reported as
        // the page.
        if (isPage)
            result.mIndexFile = name;
    }
    return result;
}


namespace
{

using Buffer = WebArchiveWriter::Buffer;

// opaque is the address of the writer's mBuffer; returning it makes it the stream that the other
// callbacks receive.
voidpf ZCALLBACK BufferOpen(voidpf opaque, const void*, int)
{
    return opaque;
}
uLong ZCALLBACK BufferRead(voidpf, voidpf stream, void* data, uLong size)
{
    auto* buffer = static_cast<Buffer*>(stream);
    // The inner min keeps the subtraction from wrapping when the position lies past the end. With
    // 100 bytes, position 90 and size 20 give 10, and position 120 gives 0.
    const size_t count = std::min<size_t>(size, buffer->bytes.size() - std::min(buffer->at, buffer->bytes.size()));
    if (count)
        std::memcpy(data, buffer->bytes.data() + buffer->at, count);
    buffer->at += count;
    return static_cast<uLong>(count);
}
uLong ZCALLBACK BufferWrite(voidpf, voidpf stream, const void* data, uLong size)
{
    auto* buffer = static_cast<Buffer*>(stream);
    // After a seek past the end, the gap is filled with zero bytes before the write.
    if (buffer->at > buffer->bytes.size())
        buffer->bytes.resize(buffer->at);
    // minizip goes back to complete an entry's header, so a write may land inside existing bytes.
    // With 100 bytes, position 90 and size 30, ten bytes are replaced, twenty appended, and the
    // position becomes 120.
    const size_t overwrite = std::min<size_t>(size, buffer->bytes.size() - buffer->at);
    std::memcpy(buffer->bytes.data() + buffer->at, data, overwrite);
    buffer->bytes.append(static_cast<const char*>(data) + overwrite, size - overwrite);
    buffer->at += size;
    return size;
}
ZPOS64_T ZCALLBACK BufferTell(voidpf, voidpf stream)
{
    return static_cast<Buffer*>(stream)->at;
}
long ZCALLBACK BufferSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* buffer = static_cast<Buffer*>(stream);
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = buffer->at;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = buffer->bytes.size();
    // The position may end up past the end of the bytes; BufferRead and BufferWrite both allow for
    // that.
    buffer->at = static_cast<size_t>(base + offset);
    return 0;
}
int ZCALLBACK BufferClose(voidpf, voidpf)
{
    return 0;
}
int ZCALLBACK BufferError(voidpf, voidpf)
{
    return 0;
}

} // namespace

WebArchiveWriter::WebArchiveWriter()
{
    // minizip copies this table, so it may be a local, but the pointer to mBuffer stays in use
    // until zipClose. The writer must therefore not be copied or moved in memory.
    zlib_filefunc64_def functions{BufferOpen, BufferRead,  BufferWrite, BufferTell,
                                  BufferSeek, BufferClose, BufferError, &mBuffer};
    mZip = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &functions);
    mFailed = mZip == nullptr;
}

WebArchiveWriter::~WebArchiveWriter()
{
    if (mZip)
        zipClose(mZip, nullptr);
}

// Failures before the entry is opened in the archive leave the writer usable, so a caller may skip
// that file and go on. Later failures set mFailed, because a broken entry is already in the
// buffer.
bool WebArchiveWriter::AddFile(const std::string& name, const std::string& path)
{
    if (mFailed)
        return false;
    // O_NONBLOCK keeps the open from waiting on a named pipe without a writer; the fstat check
    // then turns away whatever is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return false;
    }
    zip_fileinfo stamp{};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    stamp.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    stamp.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    stamp.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    stamp.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    stamp.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    // tm_year counts from 1900, so 124 becomes 2024. The month is passed on as it is, since both
    // structures count it from 0.
    stamp.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    // Sizes that do not fit the 32-bit fields need the ZIP64 form, and 0xFFFFFFFF itself is the
    // marker for it, hence >=.
    const bool large = static_cast<uint64_t>(info.st_size) >= 0xFFFFFFFFu;
    if (zipOpenNewFileInZip64(mZip, name.c_str(), &stamp, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, large ? 1 : 0) != ZIP_OK)
    {
        ::close(fd);
        mFailed = true;
        return false;
    }
    std::unique_ptr<char[]> block(new char[kBlock]);
    bool ok = true;
    for (;;)
    {
        const ssize_t n = ::read(fd, block.get(), kBlock);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        if (zipWriteInFileInZip(mZip, block.get(), static_cast<unsigned>(n)) != ZIP_OK)
        {
            ok = false;
            break;
        }
    }
    ::close(fd);
    // The entry is closed even after a failed read, which is why zipCloseFileInZip stands first in
    // the condition.
    if (zipCloseFileInZip(mZip) != ZIP_OK || !ok)
    {
        mFailed = true;
        return false;
    }
    return true;
}

std::string WebArchiveWriter::Finish()
{
    if (!mZip)
        return std::string();
    // zipClose appends the central directory, so the buffer is a complete archive only after it.
    // Clearing mZip keeps the destructor from closing again and makes a second Finish return an
    // empty string.
    const int closed = zipClose(mZip, nullptr);
    mZip = nullptr;
    if (closed != ZIP_OK || mFailed)
        return std::string();
    return std::move(mBuffer.bytes);
}

} // namespace Korvel
