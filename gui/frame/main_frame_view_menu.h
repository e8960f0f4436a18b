// What the View commands of the main window share with the rest of the host: the target of a reference
// item. The handlers themselves are members of CKvMainFrame (main_frame_view_menu.cpp).
#pragma once

#include <cstdint>

#include "results.h"

namespace Korvel
{

class IApplication;

// The item that a reference item points to, read through a document of the reference data type: 0 with
// the id; the document's load failure as it came; 1024 when no document can be made for the item or it
// does not give the property.
Result GetReferenceSourceId(IApplication* application, uint32_t itemId, uint32_t& sourceId);

} // namespace Korvel
