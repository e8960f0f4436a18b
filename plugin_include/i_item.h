// An item as the host and the modules see it: accessors named after the attribute with an underscore,
// each a modifiable and a constant one. A module obtains items from the back end's object factory and
// releases them with Delete.
#pragma once

#include <cstdint>
#include <string>

#include "i_blob.h"

namespace Korvel
{

// The bits of a read mask (IDbBackend::ReadItem): which attributes are read; the item's id is always read.
struct ItemRead
{
    static constexpr int32_t kParentId = 0x1;
    // The title, formatting, icon, times and author.
    static constexpr int32_t kProperties = 0x2;
    static constexpr int32_t kStatus = 0x4;
    static constexpr int32_t kDataType = 0x8;
    static constexpr int32_t kTags = 0x10;
    static constexpr int32_t kSeqNumber = 0x20;
    static constexpr int32_t kBlob = 0x40;
    static constexpr int32_t kFullText = 0x80;
    static constexpr int32_t kItemId = 0x100;
    static constexpr int32_t kIsTemplate = 0x200;
    static constexpr int32_t kSortingOrder = 0x400;
    static constexpr int32_t kEverything = -1;
};

// The bits of a write mask (IDbBackend::WriteItem): which attributes are written.
struct ItemWrite
{
    static constexpr int32_t kKeyText = 0x1;
    static constexpr int32_t kFormatting = 0x2;
    static constexpr int32_t kIconId = 0x4;
    static constexpr int32_t kAuthor = 0x8;
    static constexpr int32_t kBlob = 0x10;
    static constexpr int32_t kFullText = 0x20;
    static constexpr int32_t kTags = 0x40;
    static constexpr int32_t kIsTemplate = 0x80;
    static constexpr int32_t kSortingOrder = 0x100;
    static constexpr int32_t kEverything = -1;
};

class IItem
{
public:
    enum Status : int32_t
    {
        NORMAL = 1,
        DELETED = 2,
        REVISION = 4,
    };
    static constexpr uint32_t ROOT = 0;

    virtual ~IItem() = default;

#define KV_ITEM_ATTRIBUTE(type, name)                                                                         \
    virtual type& name() = 0;                                                                                 \
    virtual const type& name() const = 0;
    KV_ITEM_ATTRIBUTE(uint32_t, ItemId_)
    KV_ITEM_ATTRIBUTE(uint32_t, ParentId_)
    KV_ITEM_ATTRIBUTE(std::wstring, KeyText_)
    KV_ITEM_ATTRIBUTE(std::wstring, Formatting_)
    KV_ITEM_ATTRIBUTE(uint32_t, IconId_)
    KV_ITEM_ATTRIBUTE(int64_t, TimeCreated_)
    KV_ITEM_ATTRIBUTE(int64_t, TimeModified_)
    KV_ITEM_ATTRIBUTE(std::wstring, Author_)
    KV_ITEM_ATTRIBUTE(Status, Status_)
    KV_ITEM_ATTRIBUTE(std::wstring, DataType_)
    KV_ITEM_ATTRIBUTE(CBlob, Data_)
    KV_ITEM_ATTRIBUTE(std::wstring, Tags_)
    KV_ITEM_ATTRIBUTE(std::wstring, FullText_)
    KV_ITEM_ATTRIBUTE(bool, HasChildren_)
    KV_ITEM_ATTRIBUTE(bool, IsTemplate_)
    KV_ITEM_ATTRIBUTE(uint32_t, SortingOrder_)
    KV_ITEM_ATTRIBUTE(uint32_t, SeqNumber_)
    KV_ITEM_ATTRIBUTE(uint32_t, LoadedId_)
#undef KV_ITEM_ATTRIBUTE

    IItem& operator=(const IItem& other)
    {
        Assign(other);
        return *this;
    }
    // Copies every attribute through the other item's accessors (works across implementations),
    // the data's bytes into an array of this item's own; the zero-blob size stays as it was.
    virtual void Assign(const IItem& other) = 0;
    virtual void Delete() = 0;

protected:
    IItem() = default;
    IItem(const IItem&) = default;
};

} // namespace Korvel
