// The error reporter program: one dialog, shown modally, after which the program ends.
#pragma once

#include <wx/app.h>

class CErrorReporterDlg;

class CErrorReporterApp : public wxApp
{
public:
    bool OnInit() override;

private:
    CErrorReporterDlg* mDialog = nullptr;
};
