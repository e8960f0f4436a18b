#include "browser_layout_rules.h"

#include <algorithm>

namespace Korvel::Browser
{

Placement BrowserPlacement(int clientWidth, int clientHeight)
{
    // A window not yet laid out can report a negative size.
    return {-2, -2, std::max(clientWidth, 0) + 4, std::max(clientHeight, 0) + 4};
}

} // namespace Korvel::Browser
