// The archive of a stored web page, unpacked into a folder: the page file is named after the item,
// every other entry keeps its name. Plain C++ (no toolkit): the document, the tests, the benchmark
// and the fuzz target call it directly.
//
// The archive comes from the database, which may hold a blob from anywhere, so every entry name is
// checked before anything is written (nothing lands outside the folder), and the unpacked bytes are
// capped, so that a small foreign blob cannot fill the disk each time its page is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "results.h"

namespace Korvel
{

// More than any saved page needs; far less than a disk.
constexpr uint64_t kMaxUnpackedPageBytes = uint64_t(1) << 30;
constexpr size_t kMaxPageEntries = 100000;
// True for a relative name of a file: no leading "/", no empty, "." or ".." step, no trailing "/".
bool IsSafeEntryName(const std::string& name);

// The name the entry is written under: a top-level entry whose name starts with "index." (the page)
// takes fileTitle in place of "index", and a title that already ends with the entry's extension (any case)
// keeps its own ending in place of it; isPage tells whether it did.
std::string ExportedEntryName(const std::string& entry, const std::string& fileTitle, bool& isPage);

struct WebArchiveExport
{
    Result mResult;                    // 0; 1064 when a folder cannot be made; 1068 over the cap
    std::string mIndexFile;            // the page file written, relative to the folder; empty if none
    std::vector<std::string> mFiles;   // every file written, relative to the folder
    std::vector<std::string> mSkipped; // entries refused by name or whose file could not be written
    std::string mFailedFolder;         // the folder that could not be made
};

// Told the entry's number (from 1), the entry count and the share done in percent, every 10 entries.
using ExportProgress = std::function<void(size_t entry, size_t total, int percent)>;

// Unpacks the archive of size bytes at data into the existing folder (file names in UTF-8). Bytes
// that are no archive write nothing and succeed, like the reserved blob of an interrupted store. An
// archive whose entries state more than maxBytes, or more than kMaxPageEntries entries, writes
// nothing and fails with 1068; an entry that inflates past its stated size is removed and fails
// the export with 1068.
WebArchiveExport ExportWebArchive(const char* data, size_t size, const std::string& folder,
                                  const std::string& fileTitle, const ExportProgress& progress,
                                  uint64_t maxBytes = kMaxUnpackedPageBytes);


// The archive of a page folder built in a growing buffer in memory: one deflated entry per file,
// stamped with the time it was added, at the default compression level.
class WebArchiveWriter
{
public:
    WebArchiveWriter();
    ~WebArchiveWriter();
    WebArchiveWriter(const WebArchiveWriter&) = delete;
    WebArchiveWriter& operator=(const WebArchiveWriter&) = delete;

    // The file at path (streamed in blocks, never held whole) as the entry name; false when it cannot be
    // read or the archive refuses it.
    bool AddFile(const std::string& name, const std::string& path);
    // Room for about that many bytes of archive made at once: the buffer's untouched pages cost no
    // memory, and it is never copied to grow while the archive stays within it.
    void Reserve(size_t bytes) { mBuffer.bytes.reserve(bytes); }
    // Closes the archive; its bytes, or empty when it failed.
    std::string Finish();

    struct Buffer
    {
        std::string bytes;
        size_t at = 0;
    };

private:
    Buffer mBuffer;
    void* mZip = nullptr;
    bool mFailed = false;
};

} // namespace Korvel
