// Reading a report archive back in tests: its entries by name, in archive order, with their bytes.
#pragma once

#include <minizip/unzip.h>

#include <string>
#include <utility>
#include <vector>

namespace ErrorReporter::Testing
{

// Empty when the file is no readable archive (or an entry does not decompress).
inline std::vector<std::pair<std::string, std::string>> ReadArchive(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> entries;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return entries;
    for (int step = unzGoToFirstFile(zip); step == UNZ_OK; step = unzGoToNextFile(zip))
    {
        char name[512] = {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK)
        {
            entries.clear();
            break;
        }
        std::string bytes;
        char buffer[65536];
        int got;
        while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<size_t>(got));
        // A bad CRC shows at the close.
        if (unzCloseCurrentFile(zip) != UNZ_OK || got < 0)
        {
            entries.clear();
            break;
        }
        entries.emplace_back(name, std::move(bytes));
    }
    unzClose(zip);
    return entries;
}

} // namespace ErrorReporter::Testing
