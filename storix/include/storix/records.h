// The back end's own records behind the item and icon interfaces (i_item.h, i_icon.h; content bytes
// in i_blob.h), and the process-wide error simulation points that tests switch on.
//
// Ownership: an object made by the factory is released by its own Delete, inside storix. Item, Icon
// and CBlob values that the host constructs itself are ordinary values.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "i_blob.h"
#include "i_icon.h"
#include "i_item.h"
#include "i_object_factory.h"
#include "results.h"
#include "storix_api.h"

namespace Korvel
{

class CSqliteQuery;

class STORIX_API Item : public IItem
{
public:
    Item() = default;
    // Shares the data's byte array with the source.
    Item(const Item& other) = default;
    // Takes the source's texts and byte array, so that a growing vector of items copies none of them.
    Item(Item&& other) = default;
    // Copies the bytes; keeps this item's zero-blob size.
    Item& operator=(const Item& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    Item& operator=(const IItem& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }

#define KV_ITEM_FIELD(type, name, field)                                                                      \
    type& name() override { return field; }                                                                   \
    const type& name() const override { return field; }
    KV_ITEM_FIELD(uint32_t, ItemId_, mItemId)
    KV_ITEM_FIELD(uint32_t, ParentId_, mParentId)
    KV_ITEM_FIELD(std::wstring, KeyText_, mKeyText)
    KV_ITEM_FIELD(std::wstring, Formatting_, mFormatting)
    KV_ITEM_FIELD(uint32_t, IconId_, mIconId)
    KV_ITEM_FIELD(int64_t, TimeCreated_, mTimeCreated)
    KV_ITEM_FIELD(int64_t, TimeModified_, mTimeModified)
    KV_ITEM_FIELD(std::wstring, Author_, mAuthor)
    KV_ITEM_FIELD(Status, Status_, mStatus)
    KV_ITEM_FIELD(std::wstring, DataType_, mDataType)
    KV_ITEM_FIELD(CBlob, Data_, mData)
    KV_ITEM_FIELD(std::wstring, Tags_, mTags)
    KV_ITEM_FIELD(std::wstring, FullText_, mFullText)
    KV_ITEM_FIELD(bool, HasChildren_, mHasChildren)
    KV_ITEM_FIELD(bool, IsTemplate_, mIsTemplate)
    KV_ITEM_FIELD(uint32_t, SortingOrder_, mSortingOrder)
    KV_ITEM_FIELD(uint32_t, SeqNumber_, mSeqNumber)
    KV_ITEM_FIELD(uint32_t, LoadedId_, mLoadedId)
#undef KV_ITEM_FIELD

    void Assign(const IItem& other) override;
    void Delete() override;

    // Fills the fields whose columns the query's current row has, by column name (storix/sql).
    void FromSqliteResult(const CSqliteQuery& query);

private:
    uint32_t mItemId = 0;
    uint32_t mParentId = 0;
    std::wstring mKeyText;
    std::wstring mFormatting;
    uint32_t mIconId = 0;
    int64_t mTimeCreated = 0;
    int64_t mTimeModified = 0;
    std::wstring mAuthor;
    Status mStatus = NORMAL;
    std::wstring mDataType;
    CBlob mData;
    std::wstring mTags;
    std::wstring mFullText;
    bool mIsTemplate = false;
    bool mHasChildren = false;
    uint32_t mSeqNumber = 0;
    uint32_t mSortingOrder = 0;
    uint32_t mLoadedId = 0;
};

class STORIX_API Icon : public IIcon
{
public:
    Icon() = default;
    // Shares the image's byte array with the source.
    Icon(const Icon& other) = default;
    Icon& operator=(const Icon& other) = default;

    uint32_t& GetIconId() override { return mIconId; }
    const uint32_t& GetIconId() const override { return mIconId; }
    CBlob& GetImage() override { return mImage; }
    const CBlob& GetImage() const override { return mImage; }
    void Delete() override;

private:
    uint32_t mIconId = 0;
    CBlob mImage;
};

// Process-wide error simulation points 0 to 8. Only tests switch them on.
class STORIX_API CSimErrors
{
public:
    enum Point : unsigned
    {
        ADD_ITEM = 0,
        WRITE_ITEM = 1,
        ITEMS_TABLE_WRITE = 2,
        PURGE_BRANCH = 3,
        COPY_ITEM = 4,
        VERSION_MINOR_PLUS_ONE = 5,
        VERSION_MAJOR_PLUS_ONE = 6,
        COPY_BRANCH_AFTER_ITEM = 7,
        PASTE_BRANCH = 8,
    };

    static CSimErrors& Instance();
    void SetSimulateErrorOn(unsigned point) { mPoints.insert(point); }
    void SetSimulateErrorOff(unsigned point) { mPoints.erase(point); }
    bool GetSimulateErrorOn(unsigned point) const { return mPoints.count(point) != 0; }

    CSimErrors(const CSimErrors&) = delete;
    CSimErrors& operator=(const CSimErrors&) = delete;

private:
    CSimErrors() = default;
    static CSimErrors* mInstance;
    std::set<unsigned> mPoints;
};

} // namespace Korvel
