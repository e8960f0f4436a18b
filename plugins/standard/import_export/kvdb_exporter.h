// The exporter "Export to Korvel database": the selected branches are copied into a database file of
// their own, and the internal links of the copies are rewritten to point at the copied items. The new
// file is made under a temporary name beside the chosen one and takes its name only when everything
// succeeded, so a file the user chose to replace is replaced whole (never merged into) and is left as
// it was after a failure. Branches of a protected database go into a protected file unless the user
// says otherwise.
//
// Result of Export: 0 when done or when the user cancelled a dialog; 1064 for an empty chosen path;
// 1029 when the chosen file is a database open in this or another program; otherwise the failure of the
// copy, the open, the paste, the link rewrite, the close or the final rename.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "i_plugin_object.h"

class wxCheckBox;
class wxImage;
class wxTextCtrl;

namespace Korvel
{

class IApplication;
class IDbBackend;
class IExporterInitStruct;
class IPluginManager;

// Asks whether the new database gets a password (ticked at first) and which.
class CExportProtectionDialog : public wxDialog
{
public:
    static constexpr int kProtectId = 10160;

    explicit CExportProtectionDialog(wxWindow* parent);

    // The password to use; empty when the new file stays unprotected. Valid after ShowModal gave OK.
    const std::wstring& GetPassword() const { return mPassword; }

    void OnOk(wxCommandEvent& event);
    void OnProtect(wxCommandEvent& event);

    wxCheckBox* mProtect;
    wxTextCtrl* mFirst;
    wxTextCtrl* mSecond;

private:
    std::wstring mPassword;

    wxDECLARE_EVENT_TABLE();
};

class CKvDbExporter : public IExporter
{
public:
    explicit CKvDbExporter(IExporterInitStruct* init);

    void Delete() override { delete this; }
    Result Export(void* param) override;

    static wxImage* GetDatatypeIcon24();

    // The work after the dialogs: the branches into a new database at path under the password.
    Result DoExport(const wxString& path, const std::wstring& password);

private:
    void BuildHasCrosslinksMap(std::map<std::wstring, bool>& hasCrosslinks);
    Result RemapCrossLinks(IDbBackend* newDb, const std::map<uint32_t, uint32_t>& idsMap);

    wxWindow* mParentWindow;
    const std::vector<uint32_t>* mItemIds;
    IApplication* mApplication;
    IDbBackend* mDb;
    IPluginManager* mManager;
};

} // namespace Korvel
