// The tag pictures: a grey luggage label, drawn so that no artwork files are needed.
#pragma once

#include <wx/bitmap.h>

class wxImageList;

namespace Korvel
{

// A square picture of the label with its hole, on a masked background; any size from 16 on.
wxBitmap TagPicture(int size);
// A 16 x 16 image list with a mask that holds the label as picture 0; the caller owns it.
wxImageList* NewTagImageList();

} // namespace Korvel
