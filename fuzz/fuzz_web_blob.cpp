// Feeds arbitrary bytes to the reader of web-page blobs, which a database from elsewhere fills as it
// likes: the 410-byte header, then the archive after it unpacked into a folder as a stored page is.
// Checked: no crash and nothing read past a buffer (the sanitizers); a header that reads writes again
// within 410 bytes and reads back as prefixes of what it held; every file written has a safe name and
// lies in the folder; the cap holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "web_archive.h"
#include "web_blob.h"

using namespace Korvel;

namespace
{

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Keeps each run small: the cap is what a run may unpack.
constexpr uint64_t kFuzzCap = 1 << 20;

int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// A private folder per process, kept in a plain array so that it outlives every destructor.
char gFolder[] = "/tmp/fuzz_web_blob.XXXXXX";

void RemoveFolder()
{
    ::rmdir(gFolder);
}

const std::string& Folder()
{
    static const std::string folder = []
    {
        Check(::mkdtemp(gFolder) != nullptr);
        std::atexit(RemoveFolder);
        return std::string(gFolder);
    }();
    return folder;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HtmlHeader header;
    if (DecodeHtmlHeader(data, size, header) == HtmlHeaderRead::Ok)
    {
        const std::string bytes = EncodeHtmlHeader(header);
        Check(bytes.size() == SIZE_HTML_HEADER);
        HtmlHeader again;
        Check(DecodeHtmlHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), again) ==
              HtmlHeaderRead::Ok);
        Check(again.mVersion == header.mVersion && StartsWith(header.mTitle, again.mTitle) &&
              StartsWith(header.mOriginalUrl, again.mOriginalUrl));
    }

    // The archive starts at 410; shorter inputs are read whole, so the reader meets them too.
    const size_t start = size > SIZE_HTML_HEADER ? SIZE_HTML_HEADER : 0;
    const std::string& folder = Folder();
    const WebArchiveExport result = ExportWebArchive(reinterpret_cast<const char*>(data) + start,
                                                     size - start, folder, "page", nullptr, kFuzzCap);
    uint64_t total = 0;
    for (const std::string& name : result.mFiles)
    {
        Check(IsSafeEntryName(name));
        struct stat st;
        Check(::lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode));
        total += static_cast<uint64_t>(st.st_size);
    }
    Check(total <= kFuzzCap);
    ::nftw(folder.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    ::mkdir(folder.c_str(), 0700);
    return 0;
}
