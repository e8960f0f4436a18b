// Holds one object that was handed out by the back end or by a module and must be freed by its own
// Delete (an item, an icon, an incremental blob, a plug-in object, an init record from the host's
// factory): reset and destruction call Delete once, and nothing is held afterwards.
#pragma once

#include <utility>

namespace Korvel
{

template <class T> class CAutoDeletePtr
{
public:
    CAutoDeletePtr() = default;
    explicit CAutoDeletePtr(T* object) : mObject(object) {}
    ~CAutoDeletePtr() { reset(); }
    CAutoDeletePtr(const CAutoDeletePtr&) = delete;
    CAutoDeletePtr& operator=(const CAutoDeletePtr&) = delete;
    CAutoDeletePtr(CAutoDeletePtr&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    CAutoDeletePtr& operator=(CAutoDeletePtr&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.mObject, nullptr));
        return *this;
    }

    void reset(T* object = nullptr)
    {
        T* old = std::exchange(mObject, object);
        if (old)
            old->Delete();
    }
    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }

private:
    T* mObject = nullptr;
};

} // namespace Korvel
