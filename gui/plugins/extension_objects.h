// The one extension object of each extension plug-in, held by the main window: filled in its
// constructor after the modules are loaded, destroyed with it. The container owns the objects and
// deletes each through its own Delete, in type-id order.
#pragma once

#include <map>

#include <wx/string.h>

#include "i_plugins_common.h"

namespace Korvel
{

class CPluginManager;

class CExtensionObjectsContainer
{
public:
    CExtensionObjectsContainer() = default;
    ~CExtensionObjectsContainer();
    CExtensionObjectsContainer(const CExtensionObjectsContainer&) = delete;
    CExtensionObjectsContainer& operator=(const CExtensionObjectsContainer&) = delete;

    // Creates the object of every extension plug-in, in type-id order; one that cannot be made is left
    // out (logged).
    void Init(CPluginManager* manager, ExtensionInitStruct init);
    // The object of the extension; null (logged) when there is none.
    IExtension* GetExtensionObject(const wxString& uuidType);

private:
    std::map<wxString, IExtension*> mObjects;
};

} // namespace Korvel
