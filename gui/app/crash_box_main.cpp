// korvel_crash_box "<text>": shows the crash box of a host that has crashed, and ends when it is answered.
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>

#include "crash_box.h"
#include "locale_init.h"

namespace
{

class CCrashBoxApp : public wxApp
{
public:
    bool OnInit() override
    {
        if (argc > 1)
            Korvel::ShowCrashBox(argv[1].ToStdWstring());
        return false;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CCrashBoxApp);

// A variable that is set but empty names no display either.
static bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

int main(int argc, char** argv)
{
    Korvel::EnsureUtf8Locale();
    if (!HasDisplay())
    {
        std::fprintf(stderr, "korvel_crash_box: no display to show the crash box on%s%s\n",
                     argc > 1 ? ": " : "", argc > 1 ? argv[1] : "");
        return 1;
    }
    return wxEntry(argc, argv);
}
