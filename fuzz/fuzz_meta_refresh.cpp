// Feeds arbitrary text to the two meta-refresh patterns, as the markup and "content" attribute of any
// page's meta elements reach them. The first byte chooses: even the content parser, odd the tag test.
// Checked: an address found holds no quotation mark or caret and is a piece of the input; a delay is never
// negative.
#include <cstddef>
#include <cstdint>
#include <string>

#include "meta_refresh.h"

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
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2)
    {
        (void)Korvel::MatchRefreshTag(text);
        return 0;
    }
    long delay = -1;
    std::string address;
    if (Korvel::ParseRefreshContent(text, delay, address))
    {
        Check(delay >= 0);
        Check(address.find_first_of("'\"^") == std::string::npos);
        Check(text.find(address) != std::string::npos);
    }
    return 0;
}
