// How the windows of the query editor tell each other about changes: the editors report a changed
// condition through IConditionChangeListener; the query tree reports an added or removed condition, and
// the edit page a Ctrl+Enter, as command events (id 0) processed at once that climb to the parents.
#pragma once

#include <wx/event.h>

namespace Korvel
{

class ISearchCondition;

class IConditionChangeListener
{
public:
    // Called after the editor has written the change into the condition.
    virtual void OnConditionChanged(ISearchCondition* condition) = 0;
    virtual ~IConditionChangeListener() {}
};

extern const wxEventType EVT_CONDITION_ADDED;
extern const wxEventType EVT_CONDITION_REMOVED;
extern const wxEventType EVT_QUERY_APPLY;

// Sends a notification of the type through the window's own handler, at once.
void SendQueryNotification(wxWindow* from, wxEventType type);

} // namespace Korvel
