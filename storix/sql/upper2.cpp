#include "upper2.h"

#include <cstring>
#include <string>

#include "logger.h"
#include "text_case.h"
#include "utf.h"

namespace Korvel
{

void upper2Func(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc < 1)
        return;
    // The engine hands native-order UTF-16 units; wide text here is 32-bit, so convert both ways.
    const void* text = sqlite3_value_text16(argv[0]);
    const int bytes = sqlite3_value_bytes16(argv[0]);
    if (!text || bytes <= 0)
        return;
    const std::wstring wide = Utf16ToWide(static_cast<const char16_t*>(text), static_cast<size_t>(bytes) / 2);
    const std::u16string upper = WideToUtf16(ToUpperText(wide));
    const size_t outBytes = upper.size() * sizeof(char16_t);
    void* buffer = sqlite3_malloc(static_cast<int>(outBytes + 2));
    if (!buffer)
        return;
    std::memcpy(buffer, upper.data(), outBytes);
    std::memset(static_cast<char*>(buffer) + outBytes, 0, 2);
    // The explicit length keeps a text that holds U+0000 whole.
    sqlite3_result_text16(context, buffer, static_cast<int>(outBytes), sqlite3_free);
}

int RegisterUpper2Function(sqlite3* connection)
{
    KV_ENTRY("Korvel::RegisterUpper2Function");
    return sqlite3_create_function(connection, "upper2", 1, SQLITE_UTF16, nullptr, upper2Func, nullptr,
                                   nullptr);
}

} // namespace Korvel
