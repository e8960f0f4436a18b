/*
 * Reads and writes the file item preferences for CFileRenderer. A number picks a row of the table,
 * the row gives the store key and the default, and the store is looked up anew at each call.
 */
#include "file_preferences.h"

#include <cstdlib>
#include <string>

#include "file_renderer.h"
#include "logger.h"
#include "registry_store.h"
#include "standard_types.h"
#include "utf.h"

namespace Korvel
{

namespace
{

struct PreferenceEntry
{
    const wchar_t* mName;
    int mDefault;
};

// The row position is the preference number, so the order must follow FilePreference: row 3 is
// FILE_PREF_WARN_OPEN, the one that defaults to 1.
const PreferenceEntry kPreferences[] = {
    {L"AutoPreview", 0},
    {L"AutoEdit", 0},
    {L"DontShowPdfHint", 0},
    {L"WarnOpen", 1},
};

const PreferenceEntry* FindPreference(int pref)
{
    // With four rows, 0 to 3 pass; -1 and 4 are logged and give null, which GetPreference turns
    // into 0.
    if (pref < 0 || pref >= static_cast<int>(sizeof kPreferences / sizeof kPreferences[0]))
    {
        KV_LOG(LOG_UNEXPECTED) << "No file item preference " << pref;
        return nullptr;
    }
    return &kPreferences[pref];
}

// The store of the key the host named; null when it named none, so that the defaults hold.
CRegistryStore* PreferenceStore()
{
    const char* key = std::getenv("KorvelRegKey");
    if (!key || !*key)
        return nullptr;
    return CRegistryStore::Open(Utf8ToWide(key));
}

std::wstring PreferenceKey(const PreferenceEntry& entry)
{
    return std::wstring(L"Plugins/") + kTypeFile + L"/" + entry.mName;
}

} // namespace

int CFileRenderer::GetPreference(int pref)
{
    KV_ENTRY_ARGS("Korvel::CFileRenderer::GetPreference", L"pref=" + std::to_wstring(pref));
    const PreferenceEntry* entry = FindPreference(pref);
    if (!entry)
        return 0;
    CRegistryStore* store = PreferenceStore();
    if (!store)
        return entry->mDefault;
    // Starts as the default because the result of the read is not tested: a value that ReadInteger
    // leaves alone is returned as the default.
    int32_t value = entry->mDefault;
    store->ReadInteger(PreferenceKey(*entry), value);
    return value;
}

void CFileRenderer::SetPreference(int pref, int val)
{
    KV_ENTRY_ARGS("Korvel::CFileRenderer::SetPreference",
                  L"pref=" + std::to_wstring(pref) + L", val=" + std::to_wstring(val));
    const PreferenceEntry* entry = FindPreference(pref);
    if (!entry)
        return;
    CRegistryStore* store = PreferenceStore();
    if (!store)
        return;
    if (!store->WriteInteger(PreferenceKey(*entry), val))
        KV_LOG(LOG_FAILURE) << "Could not store the file item preference " << pref;
}

} // namespace Korvel
