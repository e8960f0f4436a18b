/*
 * Reads the proxy from the settings store as UTF-8; a missing store or value gives an empty
 * string.
 */
#include "proxy_setting.h"

#include "registry_store.h"
#include "utf.h"

namespace Korvel::Http
{

std::string ProxySetting()
{
    std::wstring value;
    CRegistryStore* store = CRegistryStore::Application();
    if (!store || store->ReadText(L"ProxyServer", value) != REG_FOUND)
        return std::string();
    return WideToUtf8(value);
}

} // namespace Korvel::Http
