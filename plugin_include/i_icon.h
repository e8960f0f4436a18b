// An icon as the host and the modules see it: its id and its image bytes.
#pragma once

#include <cstdint>

#include "i_blob.h"

namespace Korvel
{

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

} // namespace Korvel
