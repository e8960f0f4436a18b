// Where the browser sits in its window: two pixels beyond the client area on every side, so the control's
// own border is never seen. Toolkit-free.
#pragma once

namespace Korvel::Browser
{

struct Placement
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The wait after the last size event before the control is placed again.
inline constexpr int LayoutDelayMs = 50;

Placement BrowserPlacement(int clientWidth, int clientHeight);

} // namespace Korvel::Browser
