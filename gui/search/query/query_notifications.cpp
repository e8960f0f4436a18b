// The query editor's three event types, allocated once at start-up.
#include "query_notifications.h"

#include <wx/window.h>

namespace Korvel
{

const wxEventType EVT_CONDITION_ADDED = wxNewEventType();
const wxEventType EVT_CONDITION_REMOVED = wxNewEventType();
const wxEventType EVT_QUERY_APPLY = wxNewEventType();

void SendQueryNotification(wxWindow* from, wxEventType type)
{
    wxCommandEvent event(type, 0);
    event.SetEventObject(from);
    from->GetEventHandler()->ProcessEvent(event);
}

} // namespace Korvel
