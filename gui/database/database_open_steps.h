// The steps of opening a database that the main window's open and new commands are made of: the checks
// before the open (a missing file, a file that cannot be written), the open with one password prompt, the
// ".bak" copy, the stop words, a new database over an existing file, the window title and the recent
// submenu. GUI thread only; the main window strings them together and keeps the status text and the
// workspace.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "database_rules.h"
#include "results.h"

class wxDialog;
class wxMenu;
class wxWindow;

namespace Korvel
{

class CDbBackend;

// Before a database is opened: a missing or empty file beside what an interrupted password change left is
// offered to be recovered from that; a missing file is reported ("The database could not be found."), and
// a file that cannot be written is opened read-only, copied elsewhere (path becomes the copy) or not
// opened, as "OpeningReadOnly" and the user decide. False: do not open.
bool PrepareDatabaseOpen(wxWindow* parent, std::wstring& path, bool isNew);

// A missing or empty database file with a leftover of an interrupted password change beside it: the user
// is asked whether to put the leftover in its place. False when the user declined or the recovery failed
// (then nothing is opened, and nothing is made in the database's place); true otherwise.
bool OfferLeftoverRecovery(wxWindow* parent, const std::wstring& path);

enum class OpenFileOutcome
{
    OPENED,
    CANCELLED, // the user cancelled the password prompt
    FAILED,    // shown to the user
};
// While a back end's open does its one-time upkeep of a file (a large file written by another program),
// a wait window says why the program does not answer once it has taken longer than `after`; only the
// windows are drawn meanwhile, no input is taken. The window goes with this object.
class COpenWait
{
public:
    explicit COpenWait(std::chrono::milliseconds after = std::chrono::milliseconds(400));
    ~COpenWait();
    COpenWait(const COpenWait&) = delete;
    COpenWait& operator=(const COpenWait&) = delete;

    // The back end's progress callback; context: this.
    static int OnProgress(void* context);
    bool WasShown() const { return mWindow != nullptr; }

private:
    void Step();

    std::chrono::milliseconds mAfter;
    std::chrono::steady_clock::time_point mStart;
    std::chrono::steady_clock::time_point mDrawn;
    wxDialog* mWindow = nullptr;
};

// Opens the file in the back end (for reading only when readOnly is set), with the password when one is
// given. A protected file asks for its password; a wrong one is said and asked for again, until it opens
// or the user cancels.
// Shows a COpenWait during the open.
OpenFileOutcome OpenDatabaseFile(wxWindow* parent, CDbBackend& db, const std::wstring& path,
                                 const std::wstring& password = std::wstring(), bool readOnly = false);

// The copy path + ".bak" when "CreateBackups" is set; a failure is only logged.
void MakeDatabaseBackup(wxWindow* parent, const std::wstring& path);

// Hands the lines of "stopwords.txt" (in the working directory, the program's folder) to the back end;
// a missing file leaves the back end's stop words as they are.
void SetStopwords(wxWindow* parent, CDbBackend& db, const std::wstring& file = L"stopwords.txt");

// Clears the way for a new database at the path the user chose (and agreed to overwrite): an existing
// file is deleted, unless a back end holds it open, here or in another copy of the program; that is
// reported and answers false.
bool PrepareNewDatabaseFile(const std::wstring& path);

// The main window's title for the open database, with the translated read-only word.
std::wstring OpenDatabaseTitle(const std::wstring& path, bool readOnly, const std::wstring& baseTitle);

// First id of the recent submenu's entries.
constexpr int kFirstRecentId = 115;
// Fills the recent submenu anew: one entry per path, oldest first, with ids from 115; or one disabled
// entry "<no items>" with id 115.
void FillRecentMenu(wxMenu& menu, const std::vector<std::wstring>& recent);

} // namespace Korvel
