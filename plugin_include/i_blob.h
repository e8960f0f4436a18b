// Content bytes of an item or an icon. Header-only: the host, storix and the modules share the one
// definition, and a module needs nothing of storix to fill or read one.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace Korvel
{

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

class CBlob : public IBlob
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
    uint32_t Hash() const override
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
    void SetData(const unsigned char* source, int32_t length) override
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
    void AttachData(unsigned char* buffer, int32_t length) override
    {
        mData.reset(buffer);
        mLength = buffer ? length : 0;
    }

    // True when both blobs hold the same array (a shared copy).
    bool SharesDataWith(const CBlob& other) const { return mData && mData == other.mData; }

private:
    std::shared_ptr<unsigned char[]> mData;
    int32_t mLength = 0;
    int32_t mZeroBlobSize = 0;
};

} // namespace Korvel
