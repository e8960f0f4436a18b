// Whole files as bytes, for the tests that compare or prepare what the module reads and writes on disk.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace Korvel::Testing
{

// Every byte of the file; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The file made, or emptied, with exactly these bytes.
inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace Korvel::Testing
