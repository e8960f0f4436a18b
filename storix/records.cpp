#include "records.h"

#include <cstring>

#include "logger.h"

namespace Korvel
{

uint32_t CBlob::Hash() const
{
    uint32_t h = 0;
    const unsigned char* p = mData.get();
    for (int32_t i = 0; i < mLength; ++i)
    {
        // Each byte counts as a signed 8-bit value, widened: 0xFF contributes 0xFFFFFFFF.
        const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(p[i])));
        h ^= value + 0x9E3779B9u + (h << 6) + (h >> 2);
    }
    return h;
}

void CBlob::SetData(const unsigned char* source, int32_t length)
{
    if (length <= 0 || !source)
    {
        mData.reset();
        mLength = 0;
        return;
    }
    std::shared_ptr<unsigned char[]> fresh(new unsigned char[static_cast<size_t>(length)]);
    std::memcpy(fresh.get(), source, static_cast<size_t>(length));
    mData = std::move(fresh);
    mLength = length;
}

void CBlob::AttachData(unsigned char* buffer, int32_t length)
{
    mData.reset(buffer);
    mLength = buffer ? length : 0;
}

void Item::Assign(const IItem& other)
{
    if (&other == this)
        return;
    ItemId_() = other.ItemId_();
    ParentId_() = other.ParentId_();
    KeyText_() = other.KeyText_();
    Formatting_() = other.Formatting_();
    IconId_() = other.IconId_();
    TimeCreated_() = other.TimeCreated_();
    TimeModified_() = other.TimeModified_();
    Author_() = other.Author_();
    Status_() = other.Status_();
    DataType_() = other.DataType_();
    Data_().SetData(other.Data_().GetData(), other.Data_().GetLength());
    Tags_() = other.Tags_();
    FullText_() = other.FullText_();
    HasChildren_() = other.HasChildren_();
    SeqNumber_() = other.SeqNumber_();
    LoadedId_() = other.LoadedId_();
    IsTemplate_() = other.IsTemplate_();
    SortingOrder_() = other.SortingOrder_();
}

void Item::Delete()
{
    KV_ENTRY("Korvel::Item::Delete");
    delete this;
}

void Icon::Delete()
{
    KV_ENTRY("Korvel::Icon::Delete");
    delete this;
}

CSimErrors* CSimErrors::mInstance = nullptr;

CSimErrors& CSimErrors::Instance()
{
    if (!mInstance)
        mInstance = new CSimErrors();
    return *mInstance;
}

} // namespace Korvel
