// What the host and the modules may ask the back end to make. Each object is made inside storix and
// freed by its own Delete, so that storix's heap allocates and frees it.
#pragma once

namespace Korvel
{

class IItem;
class IIcon;
class IResultInfo;
class IDbBackend;
class IClipboardObject;
class IIncrementalBlob;

class IObjectFactory
{
public:
    virtual ~IObjectFactory() = default;
    virtual IDbBackend* CreateDbObject() const = 0;
    virtual IItem* CreateItemObject() const = 0;
    virtual IClipboardObject* CreateClipboardObject() const = 0;
    virtual IIcon* CreateIconObject() const = 0;
    virtual IIncrementalBlob* CreateIncrementalBlob() const = 0;
    virtual IResultInfo* CreateResultInfo() const = 0;
};

} // namespace Korvel
