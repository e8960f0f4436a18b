// An item's content opened in place, as the modules hold it: made by the back end's object factory,
// opened by the back end, read and written at byte offsets, released with Delete.
#pragma once

#include "results.h"

namespace Korvel
{

class IIncrementalBlob
{
public:
    virtual ~IIncrementalBlob() = default;
    // ERR_BLOB_NOT_OPEN (1051) when closed, ERR_POINTER (1039) for a null buffer, ERR_ARGUMENT (1042) for a
    // count of 0, ERR_ENGINE (1027) when the engine refuses (a negative count or offset, a range past the
    // end, a write on a blob opened for reading, a row changed since the open).
    virtual Result Read(void* buffer, int count, int offset) = 0;
    virtual Result Write(const void* buffer, int count, int offset) = 0;
    // 0 also when closed; ERR_ENGINE (1027) when the engine refuses, the blob being closed all the same.
    virtual Result Close() = 0;
    // -1 when closed.
    virtual int GetBlobSize() = 0;
    virtual void Delete() = 0;
};

} // namespace Korvel
