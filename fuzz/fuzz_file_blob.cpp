// Feeds arbitrary bytes to the reader of file-item blobs, which a database from elsewhere fills as it
// likes: the header is read from the first 600 bytes and the chunks after it written out as the export
// writes them.
// Checked: no crash and nothing read or written past a buffer (the sanitizers); a refused blob stops at a
// named fault; a blob that reads whole writes exactly the header's size; a header that reads fits again
// after FitNameAndDescription and reads back as written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_blob.h"

using namespace Korvel;

namespace
{

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileHeader header;
    uint16_t version = 0;
    const HeaderRead read = DecodeFileHeader(data, size, header, version);
    if (read != HeaderRead::Ok)
        return 0;

    FileHeader fitted = header;
    FitNameAndDescription(fitted.mFileName, fitted.mDescription);
    std::string bytes;
    Check(EncodeFileHeader(fitted, bytes));
    Check(bytes.size() == SIZE_HEADER);
    FileHeader again;
    Check(DecodeFileHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), again, version) ==
          HeaderRead::Ok);
    Check(again.mFileName == fitted.mFileName && again.mDescription == fitted.mDescription &&
          again.mFileSize == fitted.mFileSize);

    // Large stated sizes are legal; keep the run short by writing to memory only what fits.
    const int out = memfd_create("fuzz_file_blob", MFD_CLOEXEC);
    Check(out >= 0);
    const ExpandOutcome outcome = ExpandChunksToFile(
        [data, size](void* buffer, uint32_t count, uint32_t offset) {
            if (uint64_t(offset) + count > size)
                return Result(ERR_ENGINE);
            std::memcpy(buffer, data + offset, count);
            return Result(RESULT_OK);
        },
        size, header.mFileSize, out, nullptr);
    struct stat st;
    Check(fstat(out, &st) == 0);
    if (!IsError(outcome.mResult))
        Check(static_cast<uint64_t>(st.st_size) == header.mFileSize);
    else if (outcome.mResult.mResult == ERR_COMPRESSION)
        Check(outcome.mFault != ChunkFault::Ok);
    close(out);
    return 0;
}
