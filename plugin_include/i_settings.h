// The settings store as the host and the plug-in modules see it: named values of the one application key,
// read with a default and written one at a time, with listeners told of writes that change a value.
// Keys are "Name" for a host setting and "Plugins/<type id>/<name>" for a plug-in's; "/" separates groups.
#pragma once

#include <string>

namespace Korvel
{

// Told of writes through ISettings that change a stored value, inside the write, on the GUI thread.
// A listener overrides the notification it needs; a listener may read settings while it is told.
class ISettingListener
{
public:
    virtual void OnSettingChanged_Long(const std::wstring& key, long value) {}
    virtual void OnSettingChanged_String(const std::wstring& key, const std::wstring& value) {}
    virtual ~ISettingListener() = default;
};

class ISettings
{
public:
    // The set holds each listener once and does not own it. A null listener, or unregistering one that
    // is not registered, is a logged assertion failure that changes nothing.
    virtual void RegisterListener(ISettingListener* listener) = 0;
    virtual void UnregisterListener(ISettingListener* listener) = 0;
    // The stored value (the user's, else the machine-wide one). A key stored nowhere is written with the
    // default, which is returned.
    virtual long ReadLong(const std::wstring& key, long defaultValue) = 0;
    virtual std::wstring ReadString(const std::wstring& key, const std::wstring& defaultValue) = 0;
    // Stores the value (integers are 32-bit); false when it cannot be written. Listeners are told when
    // the value differs from the one stored before.
    virtual bool WriteLong(const std::wstring& key, long value) = 0;
    virtual bool WriteString(const std::wstring& key, const std::wstring& value) = 0;
    // Deletes the value, and its group when that is left empty. Listeners are not told.
    virtual bool DeleteKey(const std::wstring& key) = 0;
    virtual ~ISettings() = default;
};

} // namespace Korvel
