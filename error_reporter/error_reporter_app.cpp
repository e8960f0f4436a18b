#include "error_reporter_app.h"

#include "error_reporter_dlg.h"
#include "program_folder.h"
#include "report_rules.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <vector>

wxIMPLEMENT_APP(CErrorReporterApp);

namespace
{

// Lives as long as the program, so that the catalog stays loaded.
wxLocale& ReporterLocale()
{
    static wxLocale locale;
    return locale;
}

} // namespace

bool CErrorReporterApp::OnInit()
{
    // The reporter keeps no log, and the toolkit's own messages are not shown either.
    wxLog::EnableLogging(false);
    const std::wstring programFolder = Korvel::Shell::ProgramFolder();
    if (!programFolder.empty())
        wxSetWorkingDirectory(programFolder);
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix("languages");
    wxLocale& locale = ReporterLocale();
    if (locale.Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT) && locale.IsOk())
        locale.AddCatalog("error_reporter");

    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i].ToStdWstring());
    const std::wstring logPath = ErrorReporter::LogPathFromArguments(arguments);

    mDialog = new CErrorReporterDlg(_("Error reporter"), logPath, wxDefaultPosition, wxDefaultSize);
    mDialog->ShowModal();
    SetTopWindow(mDialog);
    mDialog->Destroy();
    mDialog = nullptr;
    return true;
}
