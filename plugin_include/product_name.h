// The product's name as the user sees it: the caption of message boxes, window titles, the tray, the about
// box and the folder of the private logs.
#pragma once

namespace Korvel
{

inline constexpr const char* kProductName = "Calvanet Max";

} // namespace Korvel
