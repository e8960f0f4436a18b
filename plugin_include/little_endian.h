#pragma once

// Fixed-width integers in the modules' stored blobs, low byte first.

#include <cstdint>
#include <string>

namespace Korvel
{

// Appends the low `bytes` bytes of value (1 to 4), low byte first.
inline void PutLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads `bytes` bytes (1 to 4) at data, low byte first; the caller has checked that they are there.
inline uint32_t GetLittleEndian(const unsigned char* data, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | data[i];
    return value;
}

} // namespace Korvel
