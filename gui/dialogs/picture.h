// A picture kept in the program as PNG bytes, made into a bitmap for a dialog.
#pragma once

#include <cstddef>

#include <wx/bitmap.h>

namespace Korvel
{

// An invalid bitmap when the bytes are no PNG.
wxBitmap PictureFromPng(const unsigned char* data, size_t size);

} // namespace Korvel
