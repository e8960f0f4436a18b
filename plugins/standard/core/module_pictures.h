// The module's built-in pictures as images and as the PNG bytes stored for icons.
#pragma once

#include <cstddef>

#include <wx/image.h>

namespace Korvel
{

// A new image decoded from PNG bytes; the PNG handler is added when the program has none yet.
wxImage* NewImageFromPng(const unsigned char* data, size_t size);
wxImage ImageFromPng(const unsigned char* data, size_t size);

} // namespace Korvel
