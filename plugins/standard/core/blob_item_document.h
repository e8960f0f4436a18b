// The frame that documents share whose item keeps all its fields in one small data blob, read and written
// whole (folder and reminder items): the item read with its blob, the blob and full text written in one
// write, and the type's picture given to an item that has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "results.h"

namespace Korvel
{

class IDbBackend;
class IItem;

namespace BlobItemDocument
{

// What a document does with the item it loads: item holds the properties (title, icon) and data the
// blob's size bytes (0 for an item without a blob yet).
using Take = std::function<Result(IItem& item, const unsigned char* data, size_t size)>;

// Reads the item's properties and blob and returns take's answer; ERR_POINTER without a back end, the
// back end's failure unchanged (take is then not called).
Result Load(IDbBackend* db, uint32_t itemId, const Take& take);

// Writes the blob and the full text in one write (mask 0x30), with a revision when asked; ERR_POINTER
// without a back end, else the back end's answer.
Result Save(IDbBackend* db, uint32_t itemId, const std::string& blob, const std::wstring& fullText,
            bool createRevision);

// Gives the item the type's picture (the bytes of an image file); a failure leaves the item without one
// and is not reported.
void AssignPicture(IDbBackend* db, uint32_t itemId, const unsigned char* picture, size_t size);

} // namespace BlobItemDocument
} // namespace Korvel
