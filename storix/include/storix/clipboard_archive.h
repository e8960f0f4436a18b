// The "KorvelItems" clipboard block: the byte form of a clipboard record that running copies of the
// program exchange, on this machine or with the Windows build. The layout is documented in
// clipboard_archive.cpp.
//
// Any program can put a block under this format on the clipboard, so the reader trusts nothing in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "clipboard_object.h"
#include "results.h"
#include "storix_api.h"

namespace Korvel
{

// The clipboard format's registered name.
constexpr char CLIPBOARD_FORMAT_NAME[] = "KorvelItems";

// Neither side handles a block larger than this; far above any real copy, far below what would exhaust
// memory on the way.
constexpr size_t CLIPBOARD_ARCHIVE_MAX_SIZE = size_t(1) << 30;

// Writes the archived state of the record (branches, icons, source path) as a complete block into archive,
// replacing its contents. Returns 0; or, with archive unchanged: a text result when the block would exceed
// CLIPBOARD_ARCHIVE_MAX_SIZE, ERR_INTERNAL (1024) for a record that no fill produces (a branch without items,
// an item id twice in a branch, a root whose parent lies inside its branch), ERR_OUT_OF_MEMORY (1026) when
// memory runs out.
STORIX_API Result WriteClipboardArchive(const CClipboardObject& record, std::vector<uint8_t>& archive);

// Reads a block into the record: on success its branches (indexed), icons and source path are replaced; the
// copy mode and the ids map are kept. Bytes after the source path are ignored. Returns 0; or, with the record
// unchanged, a text result (ERR_TEXT, 1060) that says why the items cannot be pasted: a bad header, a block
// that ends early, a count larger than the bytes left, a bool other than 0 and 1, a preamble or version other
// than the format's, a branch without items or with a shape no fill produces, a block larger than
// CLIPBOARD_ARCHIVE_MAX_SIZE; ERR_POINTER (1039) for a null buffer with a size; ERR_OUT_OF_MEMORY (1026) when
// memory runs out.
STORIX_API Result ReadClipboardArchive(const uint8_t* data, size_t size, CClipboardObject& record);

inline Result ReadClipboardArchive(const std::vector<uint8_t>& archive, CClipboardObject& record)
{
    return ReadClipboardArchive(archive.data(), archive.size(), record);
}

} // namespace Korvel
