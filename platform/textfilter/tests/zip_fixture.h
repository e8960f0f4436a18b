// Small containers made by the tests: a ZIP file in memory with the named entries, deflated.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

#include "temp_dir.h"

namespace Korvel::Testing
{

// Returns the bytes of an archive holding the given name and content pairs in their order. minizip
// writes to a path here, so the archive goes through a file in a temporary folder and is read back
// whole.
inline std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    TempDir dir;
    const std::string path = dir.File("fixture.zip");
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& [name, bytes] : entries)
    {
        zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory, without which the bytes are no readable archive, so
    // the file is read back only after this call.
    zipClose(zip, nullptr);
    std::string data;
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char block[4096];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0)
            data.append(block, got);
        std::fclose(file);
    }
    return data;
}

} // namespace Korvel::Testing
