// korvel_updater: asks whether to look for a newer version, checks the maker's version file and, on the
// user's consent, downloads, verifies and starts the new setup program. It keeps no log.
#pragma once

#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/intl.h>

class CUpdaterDlg;
class CUpdateFlow;
class CWxUpdaterUi;
class CRegistryUpdaterSettings;

class CKvUpdaterApp : public wxApp
{
public:
    CKvUpdaterApp();
    ~CKvUpdaterApp() override;

    bool OnInit() override;
    int OnExit() override;

private:
    CUpdaterDlg* mStatusWindow = nullptr;
    std::unique_ptr<wxLocale> mLocale;
    std::unique_ptr<CWxUpdaterUi> mUi;
    std::unique_ptr<CRegistryUpdaterSettings> mSettings;
    std::unique_ptr<CUpdateFlow> mFlow;
    std::string mTempFolder;
};
