// The records that carry an item, its content bytes and an icon across the back end's interface, the
// object factory through which the host and the modules obtain back-end objects, and the process-wide
// error simulation points that tests switch on.
//
// Ownership: an object made by the factory is released by its own Delete, inside storix. Item, Icon
// and CBlob values that the host constructs itself are ordinary values.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "results.h"
#include "storix_api.h"

namespace Korvel
{

class CSqliteQuery;

// Content bytes. Copy construction shares the byte array (a reference-counted holder); SetData and
// assignment of items copy the bytes into an array of their own.
class IBlob
{
public:
    virtual ~IBlob() = default;
    virtual unsigned char* GetData() const = 0;
    virtual int32_t GetLength() const = 0;
    virtual int32_t GetZeroBlobSize() const = 0;
    virtual void SetZeroBlobSize(int32_t size) = 0;
    virtual uint32_t Hash() const = 0;
    virtual void SetData(const unsigned char* source, int32_t length) = 0;
    // Takes ownership of a buffer allocated with new[].
    virtual void AttachData(unsigned char* buffer, int32_t length) = 0;
};

class STORIX_API CBlob : public IBlob
{
public:
    CBlob() = default;
    CBlob(const CBlob& other) = default;
    CBlob& operator=(const CBlob& other) = default;

    unsigned char* GetData() const override { return mData.get(); }
    int32_t GetLength() const override { return mLength; }
    int32_t GetZeroBlobSize() const override { return mZeroBlobSize; }
    void SetZeroBlobSize(int32_t size) override { mZeroBlobSize = size; }
    // The byte-wise hash-combine step from seed 0; stored as the icons' key, so the formula is fixed.
    uint32_t Hash() const override;
    void SetData(const unsigned char* source, int32_t length) override;
    void AttachData(unsigned char* buffer, int32_t length) override;

    // True when both blobs hold the same array (a shared copy).
    bool SharesDataWith(const CBlob& other) const { return mData && mData == other.mData; }

private:
    std::shared_ptr<unsigned char[]> mData;
    int32_t mLength = 0;
    int32_t mZeroBlobSize = 0;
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

class IIcon
{
public:
    virtual ~IIcon() = default;
    virtual uint32_t& GetIconId() = 0;
    virtual const uint32_t& GetIconId() const = 0;
    virtual CBlob& GetImage() = 0;
    virtual const CBlob& GetImage() const = 0;
    virtual void Delete() = 0;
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

class IDbBackend;
class IClipboardObject;
class IIncrementalBlob;

// What the host and the modules may ask the back end to make; each object is freed by its own Delete.
class IObjectFactory
{
public:
    virtual ~IObjectFactory() = default;
    virtual IDbBackend* CreateDbObject() const = 0;
    virtual IItem* CreateItemObject() const = 0;
    virtual IClipboardObject* CreateClipboardObject() const = 0;
    virtual IIcon* CreateIconObject() const = 0;
    virtual IIncrementalBlob* CreateIncrementalBlob() const = 0;
    virtual IResultInfo* CreateResultInfo() const = 0;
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
