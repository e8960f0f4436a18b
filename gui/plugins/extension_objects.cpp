/*
 * Has the plug-in manager create one object for each extension record and files it by type id;
 * lookups only read that map, so they find nothing until Init has run.
 */
#include "extension_objects.h"

#include "logger.h"
#include "plugin_manager.h"

namespace Korvel
{

// Delete runs code of the object's own module, so the modules must still be loaded here.
CExtensionObjectsContainer::~CExtensionObjectsContainer()
{
    KV_ENTRY("Korvel::CExtensionObjectsContainer::~CExtensionObjectsContainer");
    for (auto& [typeId, object] : mObjects)
        object->Delete();
    mObjects.clear();
}

void CExtensionObjectsContainer::Init(CPluginManager* manager, ExtensionInitStruct init)
{
    KV_ENTRY("Korvel::CExtensionObjectsContainer::Init");
    for (const auto& [info, library] : manager->GetPluginsByFlavor(FLAVOR_EXTENSION))
    {
        KV_LOG(LOG_DETAIL) << "Creating extension " << info.mTypeId.ToStdWstring();
        // The pointer leads to this call's own copy of init, which ends when Init returns.
        IExtension* object = manager->CreateExtension(info.mTypeId, &init);
        if (!object)
        {
            KV_LOG(LOG_WARNING) << "Could not create extension!\n";
            continue;
        }
        // Two records with one id: the object made first is kept, a second one is released at once.
        if (!mObjects.emplace(info.mTypeId, object).second)
            object->Delete();
    }
}

IExtension* CExtensionObjectsContainer::GetExtensionObject(const wxString& uuidType)
{
    KV_ENTRY_ARGS("Korvel::CExtensionObjectsContainer::GetExtensionObject",
                  L"uuidType=" + uuidType.ToStdWstring());
    // find, unlike operator[], adds no null entry, which the destructor would call Delete on.
    const auto it = mObjects.find(uuidType);
    if (it == mObjects.end())
    {
        KV_LOG(LOG_UNEXPECTED) << "Extension object not found\n";
        return nullptr;
    }
    return it->second;
}

} // namespace Korvel
