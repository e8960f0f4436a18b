// A korvel for the process tests: the program's own application object and start-up, then, as the
// environment asks, a database opened in gDb (KORVEL_TEST_DATABASE) and one action (KORVEL_TEST_ACTION):
//   segv       a write through a null pointer       assert     a failed toolkit assertion
//   exception  an exception out of an event handler toggle-logs logging switched off and on again
//   late-exception  an exception out of a queued call
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <wx/app.h>

#include "storix/db_backend.h"
#include "kv_app.h"
#include "locale_init.h"
#include "settings.h"
#include "utf.h"

namespace
{

class CTestChildApp : public Korvel::CKvApp
{
public:
    bool OnInit() override
    {
        const bool started = CKvApp::OnInit();
        if (const char* db = std::getenv("KORVEL_TEST_DATABASE"))
            Korvel::gDb.OpenDatabase(Korvel::Utf8ToWide(std::string(db)), L"");
        const char* action = std::getenv("KORVEL_TEST_ACTION");
        const std::string what = action ? action : "";
        if (what == "segv")
        {
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        }
        else if (what == "assert")
        {
            wxFAIL_MSG("forced by the test");
        }
        else if (what == "exception")
        {
            // In place of the start-up's own end of the run: inside the main loop a handler throws,
            // dispatched the way the toolkit dispatches a window's events; the exception is to end
            // the loop.
            DeletePendingEvents();
            CallAfter(
                [this]
                {
                    wxCommandEvent event(wxEVT_MENU, kThrowId);
                    SafelyProcessEvent(event);
                });
        }
        else if (what == "late-exception")
        {
            // Runs once the start-up has ended the loop, outside any window's event.
            CallAfter([] { throw std::runtime_error("forced late by the test"); });
        }
        else if (what == "toggle-logs")
        {
            Korvel::WriteSettingLong(L"EnableLogs", 0);
            Korvel::WriteSettingLong(L"EnableLogs", 1);
        }
        return started;
    }

private:
    static constexpr int kThrowId = 100;

    void OnThrow(wxCommandEvent&) { throw std::runtime_error("forced by the test"); }

    wxDECLARE_EVENT_TABLE();
};

// clang-format off
wxBEGIN_EVENT_TABLE(CTestChildApp, Korvel::CKvApp)
    EVT_MENU(CTestChildApp::kThrowId, CTestChildApp::OnThrow)
wxEND_EVENT_TABLE()
// clang-format on

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CTestChildApp);

int main(int argc, char** argv)
{
    Korvel::EnsureUtf8Locale();
    return wxEntry(argc, argv);
}
