// The pictures of the text views' tools, 16 pixels wide, drawn once on first use and shared by both
// views (the plain-text view uses those of Find, Replace and Print).
#pragma once

#include <wx/bitmap.h>

namespace Korvel
{

// The picture of a toolbar command (text_renderer_rules.h); a blank one for an unknown id.
const wxBitmap& TextToolPicture(int command);

} // namespace Korvel
