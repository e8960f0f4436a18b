// A flag that is given its value once, such as the program-wide test mode.
#pragma once

#include "host_assert.h"

namespace Korvel
{

class BoolSetOnce
{
public:
    // A second Set is a failed assertion and keeps the first value.
    void Set(bool value)
    {
        if (!KV_CHECK(!mIsSet, "!mIsSet"))
            return;
        mValue = value;
        mIsSet = true;
    }
    bool IsSet() const { return mIsSet; }
    // False until set.
    bool Get() const { return mValue; }
    operator bool() const { return mValue; }

private:
    bool mValue = false;
    bool mIsSet = false;
};

} // namespace Korvel
