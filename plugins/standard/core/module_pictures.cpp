/*
 * Decodes PNG bytes held in memory into a wxImage, returned by value or as a new heap object that
 * the caller must delete.
 */
#include "module_pictures.h"

#include <wx/mstream.h>

namespace Korvel
{

wxImage ImageFromPng(const unsigned char* data, size_t size)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(data, size);
    return wxImage(stream, wxBITMAP_TYPE_PNG);
}

wxImage* NewImageFromPng(const unsigned char* data, size_t size)
{
    return new wxImage(ImageFromPng(data, size));
}

} // namespace Korvel
