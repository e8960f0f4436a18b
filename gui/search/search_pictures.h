// The 16 x 16 pictures of the result page's buttons, drawn once per request.
#pragma once

#include <wx/bitmap.h>

namespace Korvel
{

enum class SearchPicture
{
    EditQuery, // a pencil
    Refresh,   // two curved arrows
    Dispose,   // a waste bin
    AutoOff,   // a dark gear on a transparent ground
    AutoOn,    // a grey gear on a light square
};

wxBitmap MakeSearchPicture(SearchPicture which);

// The binoculars of the search dialogs, 48 x 48.
wxBitmap MakeBinocularsPicture();

} // namespace Korvel
