// An item as the host and the modules see it: accessors named after the attribute with an underscore,
// each a modifiable and a constant one. A module obtains items from the back end's object factory and
// releases them with Delete.
#pragma once

#include <cstdint>
#include <string>

#include "i_blob.h"

namespace Korvel
{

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
