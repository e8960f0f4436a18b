// korvel_updater: no command line; it ends when its status window closes.
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>

#include "locale_init.h"
#include "updater_app.h"

wxIMPLEMENT_APP_NO_MAIN(CKvUpdaterApp);

int main(int argc, char** argv)
{
    Korvel::EnsureUtf8Locale();
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland))
    {
        std::fprintf(stderr, "korvel_updater: no display to show its windows on\n");
        return 1;
    }
    return wxEntry(argc, argv);
}
