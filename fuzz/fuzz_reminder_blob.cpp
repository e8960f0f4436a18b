// Feeds arbitrary bytes to the reader of reminder blobs, which a database from elsewhere fills as it
// likes. Checked: no crash and nothing read past the blob (the sanitizers); a refused blob leaves the
// document as it was; a blob that reads writes a blob that reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "reminder_document.h"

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
    static CReminderDocument blank(nullptr);
    CReminderDocument doc(blank);
    const std::string before = doc.EncodeBlob();
    int version = 0;
    if (!doc.DecodeBlob(data, size, version))
    {
        Check(doc.EncodeBlob() == before);
        return 0;
    }
    const std::string written = doc.EncodeBlob();
    CReminderDocument again(blank);
    Check(again.DecodeBlob(reinterpret_cast<const unsigned char*>(written.data()), written.size(), version));
    Check(again.EncodeBlob() == written);
    return 0;
}
