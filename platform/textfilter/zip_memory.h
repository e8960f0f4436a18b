// minizip's file functions over a buffer in memory, so that archives held in memory (office
// containers, stored web pages) are read without a temporary file.
#pragma once

#include <cstddef>

#include <unzip.h>

namespace Korvel
{

struct ZipMemoryFile
{
    const char* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

// Opens the archive in file for reading; null when it is no archive. file must outlive the handle.
unzFile OpenZipInMemory(ZipMemoryFile& file);

} // namespace Korvel
