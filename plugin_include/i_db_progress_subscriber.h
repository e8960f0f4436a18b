// The caller's side of a long back-end operation (copy, cut, paste): told of every step, and able to
// stop the operation after it.
#pragma once

#include <string>

namespace Korvel
{

class IDbProgressSubscriber
{
public:
    // hint: always empty from the back end; percent: steps done times 100 divided by steps expected.
    // Returns true to go on, false to cancel after this step.
    virtual bool OnDbProgress(const std::wstring& hint, int percent) = 0;
    virtual ~IDbProgressSubscriber() = default;
};

} // namespace Korvel
