#include "main_window_start.h"

#include <chrono>
#include <thread>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "command_line.h"
#include "frame_companions.h"
#include "logger.h"
#include "main_frame.h"
#include "product_name.h"
#include "settings.h"
#include "settings_helper.h"

extern "C"
{
    struct _GtkWidget;
    struct _GdkWindow;
    struct _GMainContext;
    _GdkWindow* gtk_widget_get_window(_GtkWidget* widget);
    int gdk_window_get_state(_GdkWindow* window);
    int g_main_context_iteration(_GMainContext* context, int mayBlock);
}

namespace Korvel
{

namespace
{

// The toolkit holds a new top-level window back until the window manager has told the size of its frame,
// and the manager maps it later still: a question shown before that would end up below the window, where
// the keys typed do not reach it. The events are let through until the manager has mapped the window, for
// at most a few seconds (a desktop without a manager never tells).
void WaitUntilMapped(wxWindow* window)
{
    constexpr int kWithdrawn = 1; // GDK_WINDOW_STATE_WITHDRAWN
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    const auto mapped = [window]
    {
        _GdkWindow* gdkWindow = gtk_widget_get_window(reinterpret_cast<_GtkWidget*>(window->GetHandle()));
        return gdkWindow && (gdk_window_get_state(gdkWindow) & kWithdrawn) == 0;
    };
    while (!mapped() && std::chrono::steady_clock::now() < limit)
    {
        if (!g_main_context_iteration(nullptr, 0))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!mapped())
        KV_LOG(LOG_WARNING) << "The main window was not mapped in time";
}

} // namespace

CKvMainFrame* OpenMainWindow(const std::wstring& title, const CommandLine& commandLine)
{
    KV_ENTRY("Korvel::OpenMainWindow");
    // 17.
    auto* frame = new CKvMainFrame(title, wxDefaultPosition, wxSize(1024, 768));
    frame->SetIcon(ProgramIcon());
    wxTheApp->SetTopWindow(frame);
    // The questions of the open (password, read-only file, the boxes) are parented to the window and
    // must come up above it.
    WaitUntilMapped(frame);
    // 19.
    if (!commandLine.mDatabase.empty())
    {
        frame->OpenDatabase(commandLine.mDatabase, true);
    }
    else if (CSettingsHelper::Instance()->IsFirstRun())
    {
        frame->OnFirstLaunch();
    }
    else
    {
        const auto& recent = CSettingsHelper::Instance()->GetRecent();
        if (ReadSettingLong(L"OpenLastDatabase") != 0 && !recent.empty() &&
            !frame->OpenDatabase(recent.back(), false) && !frame->OpenWasCancelled())
        {
            wxMessageDialog box(frame, _("There was an error opening the last database."), kProductName,
                                wxOK | wxICON_ERROR);
            box.ShowModal();
        }
    }
    return frame;
}

int MainWindowFilterEvent(CKvMainFrame* frame, wxEvent& event)
{
    return frame ? frame->FilterEvent(event) : -1;
}

} // namespace Korvel
