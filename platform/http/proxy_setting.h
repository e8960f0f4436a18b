// The proxy server that every download of the program goes through: the setting "ProxyServer" (a host
// name or address with an optional ":port"), which the update checker's proxy dialog writes.
#pragma once

#include <string>

namespace Korvel::Http
{

// The setting as the transfer takes it; empty when none is set (no proxy).
std::string ProxySetting();

} // namespace Korvel::Http
