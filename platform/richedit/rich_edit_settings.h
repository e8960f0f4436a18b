// What the rich-edit control reads of the program's settings, and the news that it changed: the caller
// adapts its own settings store to this. The control owns the object it is given.
#pragma once

#include <functional>

namespace Korvel::RichEdit
{

class IRichEditSettings
{
public:
    // Whether web addresses typed in the text are detected and shown as links.
    virtual bool DetectsUrls() = 0;
    // changed is called after each change of what DetectsUrls tells, until this object is destroyed.
    virtual void OnChanged(std::function<void()> changed) = 0;
    virtual ~IRichEditSettings() = default;
};

} // namespace Korvel::RichEdit
