// The module's one way to make the document of a stored item: the item's data type is read, and the
// plug-in manager makes the document of that type from whichever module supplies it.
#pragma once

#include <cstdint>

#include "results.h"

namespace Korvel
{

class IApplication;
class IDbBackend;
class IDocument;
class IPluginManager;

// The document, unloaded, in document (the caller loads it and frees it with its Delete): 0; the back
// end's failure to read the item unchanged; 1024 when no module makes a document of that type.
Result GetDocument2(IPluginManager* manager, IDbBackend* db, uint32_t itemId, IApplication* application,
                    IDocument*& document);

} // namespace Korvel
