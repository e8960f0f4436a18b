#include "main_window_start.h"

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

namespace Korvel
{

CKvMainFrame* OpenMainWindow(const std::wstring& title, const CommandLine& commandLine)
{
    KV_ENTRY("Korvel::OpenMainWindow");
    // 17.
    auto* frame = new CKvMainFrame(title, wxDefaultPosition, wxSize(1024, 768));
    frame->SetIcon(ProgramIcon());
    wxTheApp->SetTopWindow(frame);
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
