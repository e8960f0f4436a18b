// The tag pictures: a grey luggage label, drawn so that no artwork files are needed.
#pragma once

#include <wx/bitmap.h>
#include <wx/listbase.h>

class wxImageList;

namespace Korvel
{

// A square picture of the label with its hole, on a masked background; any size from 16 on.
wxBitmap TagPicture(int size);
// A 16 x 16 image list with a mask that holds the label as picture 0; the caller owns it.
wxImageList* NewTagImageList();

// The style of the lists of tags: each picture beside its name. This toolkit's small-icon mode draws
// the name below the picture, as its icon mode does.
constexpr long kTagListStyle = wxLC_LIST;

} // namespace Korvel
