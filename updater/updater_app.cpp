#include "updater_app.h"

#include <unistd.h>

#include <wx/translation.h>

#include "program_folder.h"
#include "update_flow_rules.h"
#include "updater_windows.h"
#include "utf.h"

CKvUpdaterApp::CKvUpdaterApp() = default;

CKvUpdaterApp::~CKvUpdaterApp() = default;

bool CKvUpdaterApp::OnInit()
{
    const std::wstring folder = Korvel::Shell::ProgramFolder();
    if (!folder.empty())
        (void)!::chdir(Korvel::WideToUtf8(folder).c_str());
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix("languages");
    mLocale = std::make_unique<wxLocale>();
    if (mLocale->Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT) && mLocale->IsOk())
        mLocale->AddCatalog("updater");

    mTempFolder = MakePrivateTempFolder();
    mUi = std::make_unique<CWxUpdaterUi>();
    mSettings = std::make_unique<CRegistryUpdaterSettings>();
    mFlow = std::make_unique<CUpdateFlow>(*mUi, *mSettings, mTempFolder);
    const bool keepRunning = mFlow->Run();
    mStatusWindow = mUi->StatusWindow();
    // The program ends with its status window, also when the flow closed it itself; OnExit then does not
    // run, so what the run left is removed here.
    if (keepRunning && mStatusWindow)
        return true;
    RemovePrivateTempFolder(mTempFolder);
    return false;
}

int CKvUpdaterApp::OnExit()
{
    mFlow.reset();
    mUi.reset();
    RemovePrivateTempFolder(mTempFolder);
    return wxApp::OnExit();
}
