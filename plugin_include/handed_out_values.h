// For a module: the values it has handed out through its property exports, each with the way to release
// it, so that its Delete export (which receives an untyped pointer) frees a bool, a wxString or a
// wxImage with the module's own allocator and destructor. A pointer the module did not hand out, or
// one already released, is refused and left alone.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace Korvel
{

class CHandedOutValues
{
public:
    // Takes ownership of a new value and returns it as the export's untyped out value.
    template <class T> void* HandOut(T* value)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mValues[value] = [](void* p) { delete static_cast<T*>(p); };
        return value;
    }

    // Releases a value handed out before; false (nothing done) for any other pointer.
    bool Release(void* value)
    {
        std::function<void(void*)> release;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            const auto it = mValues.find(value);
            if (it == mValues.end())
                return false;
            release = std::move(it->second);
            mValues.erase(it);
        }
        release(value);
        return true;
    }

    // Values handed out and not yet released.
    size_t Outstanding() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mValues.size();
    }

    // What is still out when the module is unloaded is released with it.
    ~CHandedOutValues()
    {
        for (auto& [value, release] : mValues)
            release(value);
    }

private:
    mutable std::mutex mMutex;
    std::map<void*, std::function<void(void*)>> mValues;
};

} // namespace Korvel
