#include "picture.h"

#include <wx/image.h>
#include <wx/mstream.h>

namespace Korvel
{

wxBitmap PictureFromPng(const unsigned char* data, size_t size)
{
    // Dialogs may be built before start-up registers the image handlers (and are, in tests).
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(data, size);
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

} // namespace Korvel
