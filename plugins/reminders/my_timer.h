// A timer that calls its owner's OnTimer; the owner stops it before it goes.
#pragma once

#include <wx/timer.h>

template <class T> class CMyTimer : public wxTimer
{
public:
    explicit CMyTimer(T* owner) : wxTimer(nullptr, -1), mOwner(owner) {}
    void Notify() override { mOwner->OnTimer(); }

private:
    T* mOwner;
};
