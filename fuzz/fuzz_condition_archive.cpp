// Feeds arbitrary bytes to the reader of stored search conditions, as a database file from anyone can:
// as the UTF-8 of a wide-text archive (KV_FUZZ_BINARY_ARCHIVE=0, the form kept in the database) or as a
// binary archive (1). A refused archive must give a failure with a text and no tree; an accepted tree
// must write both forms, each must read back, and each written form must be what the tree writes again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "condition_archive.h"
#include "locale_init.h"
#include "utf.h"

#ifndef KV_FUZZ_BINARY_ARCHIVE
#error "Define KV_FUZZ_BINARY_ARCHIVE as 0 (wide-text archives) or 1 (binary archives)"
#endif

using namespace Korvel;

namespace
{

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::wstring SaveText(const ISearchCondition& root)
{
    std::wstring text;
    Check(!IsError(SaveConditionText(root, text)));
    return text;
}

std::string SaveBinary(const ISearchCondition& root)
{
    std::string bytes;
    Check(!IsError(SaveConditionBinary(root, bytes)));
    return bytes;
}

// The tree read from what it wrote writes the same again, in both forms.
void CheckRoundTrips(const ISearchCondition& root)
{
    const std::wstring text = SaveText(root);
    const std::string bytes = SaveBinary(root);

    std::unique_ptr<ISearchCondition> fromText;
    Check(!IsError(LoadConditionText(text, fromText)) && fromText);
    Check(SaveText(*fromText) == text);
    Check(SaveBinary(*fromText) == bytes);

    std::unique_ptr<ISearchCondition> fromBinary;
    Check(!IsError(LoadConditionBinary(bytes, fromBinary)) && fromBinary);
    Check(SaveBinary(*fromBinary) == bytes);
    Check(SaveText(*fromBinary) == text);

    // A copy is what the host keeps in its result pages (a compound's copy drops its needed-lists).
    const std::unique_ptr<ISearchCondition> copy(root.Clone());
    SaveText(*copy);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureUtf8Locale();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A tree that a failing load must empty.
    std::unique_ptr<ISearchCondition> root(new CItemStatusCondition(3));
#if KV_FUZZ_BINARY_ARCHIVE
    const Result r = LoadConditionBinary(std::string(reinterpret_cast<const char*>(data), size), root);
#else
    const Result r = LoadConditionText(Utf8ToWide(reinterpret_cast<const char*>(data), size), root);
#endif
    if (IsError(r))
    {
        Check(!root);
        Check(r.mResult == ERR_TEXT || r.mResult == ERR_OUT_OF_MEMORY);
        Check(r.mResult != ERR_TEXT || !r.mText.empty());
        return 0;
    }
    Check(root != nullptr);
    CheckRoundTrips(*root);
    return 0;
}
