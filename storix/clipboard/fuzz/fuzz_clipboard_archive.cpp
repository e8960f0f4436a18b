// Feeds arbitrary bytes to the "KorvelItems" reader, as any program on the desktop can. A refused block
// must leave the record empty; an accepted one must write again, and that block must read back and
// write to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clipboard_archive.h"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CClipboardObject record;
    if (IsError(ReadClipboardArchive(data, size, record)))
    {
        if (!record.GetBranches().empty() || !record.GetIcons().empty() || !record.GetSourceDb().empty())
            __builtin_trap();
        return 0;
    }
    for (const CClipboardBranch& branch : record.GetBranches())
    {
        std::vector<const Item*> children;
        branch.GetChildren(branch.GetOriginalBranchRoot().ItemId_(), children);
    }

    std::vector<uint8_t> once;
    if (IsError(WriteClipboardArchive(record, once)))
        __builtin_trap();
    CClipboardObject again;
    std::vector<uint8_t> twice;
    if (IsError(ReadClipboardArchive(once, again)) || IsError(WriteClipboardArchive(again, twice)) ||
        once != twice)
        __builtin_trap();
    return 0;
}
