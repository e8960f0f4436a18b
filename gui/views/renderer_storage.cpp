/*
 * Insertion never overwrites an entry, removal takes a position, and a misuse of either is logged
 * as a failed assertion that leaves the map as it was; the dump walks the same map and asks the
 * back end for each title.
 */
#include "renderer_storage.h"

#include <sstream>

#include "host_assert.h"
#include "i_db_backend.h"
#include "logger.h"
#include "storix/records.h"

namespace Korvel
{

void CRendererStorage::Add(const RendererEntry& irt)
{
    std::wostringstream details;
    details << L"irt.iid=" << irt.iid << L", irt.renderer=" << static_cast<const void*>(irt.renderer)
            << L", irt.tab=" << irt.tab;
    KV_ENTRY_ARGS("Korvel::CRendererStorage::Add", details.str());
    const auto pCheck = mMap.insert({irt.iid, irt});
    if (!pCheck.second)
        LogFailedAssert("pCheck.second == true", __LINE__);
}

void CRendererStorage::Remove(iterator i)
{
    if (i == mMap.end())
    {
        LogFailedAssert("i != mMap.end()", __LINE__);
        return;
    }
    // Only the map entry goes, not the renderer behind it; i is invalid afterwards, so a loop over
    // the store must step on before it removes.
    mMap.erase(i);
}

void CRendererStorage::Dump(IDbBackend* db)
{
    if (!gAutoTestConnFile_OpenedItems.IsOpen() || gAutoTestConnFile_OpenedItems.Discards())
        return;
    gAutoTestConnFile_OpenedItems.Clear();
    for (const auto& [iid, entry] : mMap)
    {
        Item item;
        const bool read = db && !IsError(db->ReadItem(iid, item, ItemRead::kProperties));
        gAutoTestConnFile_OpenedItems << (read ? item.KeyText_() : std::wstring(L"Error"))
                                      << std::string("\n");
    }
}

} // namespace Korvel
