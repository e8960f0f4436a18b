// The RTF reader of the rich-edit control: any bytes either fail with a message and an empty document, or
// give a document whose RTF, in both forms of the writer, reads back to the same document.
#include "rtf_document.h"
#include "rtf_tree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Korvel::RichEdit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string rtf(reinterpret_cast<const char*>(data), size);
    RtfDocument doc;
    std::string error;
    if (!ReadRtfDocument(rtf, doc, error))
    {
        if (error.empty() || !doc.paragraphs.empty())
            abort();
        return 0;
    }
    for (bool utf8 : {false, true})
    {
        RtfWriteOptions options;
        options.utf8 = utf8;
        RtfDocument again;
        if (!ReadRtfDocument(WriteRtfDocument(doc, options), again, error) || !(again == doc))
            abort();
    }
    return 0;
}
