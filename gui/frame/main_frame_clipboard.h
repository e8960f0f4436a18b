// What the clipboard commands of the main window share with the rest of the host: references to items,
// which data types hold internal links, and the rewriting of those links after a paste. The handlers
// themselves are members of CKvMainFrame (main_frame_clipboard.cpp).
#pragma once

#include <cstdint>
#include <map>

#include <wx/string.h>

#include "results.h"

namespace Korvel
{

class CLinkRewriteTally;
class IApplication;
class IDbProgressSubscriber;

// Makes one reference item under the parent that points at the source item; a source that is itself a
// reference is copied instead, so the new item points at the same target. 0, or the first failure: of the
// read or the add (nothing added then), 1024 when no reference document can be made, the document's
// property or save failure (the added item then stays, with its title, icon and formatting).
Result MakeReference(IApplication* application, uint32_t sourceId, uint32_t parentId);

// Data-type id -> whether items of that type may hold internal links, for every data-type plug-in.
void BuildHasCrosslinksMap(std::map<wxString, bool>& hasCrosslinks);

// Lets the documents of the pasted items rewrite their internal links from the old item ids to the new
// ones (idsMap: old -> new), in ascending order of the old ids. Items whose type holds no links (or that
// no plug-in announces) are skipped without a report. 0; ERR_CANCELLED (1055) when the progress answered
// false; the failure of a read, of a document's creation (1024) or load, which ends the rewriting. An
// item whose rewrite or save failed does not stop it: it is logged and counted in the tally when given.
Result RemapCrossLinks(IApplication* application, IDbProgressSubscriber* progress,
                       const std::map<uint32_t, uint32_t>& idsMap, CLinkRewriteTally* tally = nullptr);

} // namespace Korvel
