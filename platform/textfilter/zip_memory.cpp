/*
 * Lets minizip read an archive from a ZipMemoryFile through a table of callbacks. The caller's
 * struct serves as both the opaque pointer and the stream, so its position is the only state, and
 * two handles open on one struct would disturb each other. Opening rewinds it, and opening for
 * writing is refused.
 */
#include "zip_memory.h"

#include <algorithm>
#include <cstring>

namespace Korvel
{

namespace
{

voidpf ZCALLBACK MemoryOpen(voidpf opaque, const void*, int mode)
{
    if (mode & ZLIB_FILEFUNC_MODE_WRITE)
        return nullptr;
    static_cast<ZipMemoryFile*>(opaque)->at = 0;
    return opaque;
}
uLong ZCALLBACK MemoryRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* file = static_cast<ZipMemoryFile*>(stream);
    // Capped at what is left, so the position never passes the size; at the end the count is 0.
    const size_t count = std::min<size_t>(size, file->size - file->at);
    if (count)
        std::memcpy(buffer, file->data + file->at, count);
    file->at += count;
    return static_cast<uLong>(count);
}
uLong ZCALLBACK MemoryWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}
ZPOS64_T ZCALLBACK MemoryTell(voidpf, voidpf stream)
{
    return static_cast<ZipMemoryFile*>(stream)->at;
}
long ZCALLBACK MemorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* file = static_cast<ZipMemoryFile*>(stream);
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = file->at;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = file->size;
    // Subtracting instead of adding keeps a huge offset from wrapping round. Seeking exactly to
    // the end is allowed.
    if (offset > file->size - base)
        return -1;
    file->at = static_cast<size_t>(base + offset);
    return 0;
}
int ZCALLBACK MemoryClose(voidpf, voidpf)
{
    return 0;
}
int ZCALLBACK MemoryError(voidpf, voidpf)
{
    return 0;
}

} // namespace

unzFile OpenZipInMemory(ZipMemoryFile& file)
{
    zlib_filefunc64_def functions{MemoryOpen, MemoryRead,  MemoryWrite, MemoryTell,
                                  MemorySeek, MemoryClose, MemoryError, &file};
    return unzOpen2_64("memory", &functions);
}

} // namespace Korvel
