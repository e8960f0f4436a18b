// What the host does when it crashes: a crash signal, an exception that escapes the main loop or a failed
// toolkit assertion is logged with the call stack; the first one of a run copies the open database (with
// its journal and its ".bak") into "CrashRecovery" beside it, shows the box titled "Korvel crash" and
// starts the error reporter with the current log file. Later ones are only logged ("Prevented double
// crash").
//
// A crash signal is handled inside the signal handler, where nothing may allocate or take a lock. So all
// that the handling needs is prepared beforehand in ordinary code: the paths of the copy (when a database
// opens or closes), the box's command with its text (at start-up and when the database changes) and the
// reporter's command (whenever a new log file starts). The box is a small program of its own beside the
// program ("korvel_crash_box"), started and waited for; the reporter is started and not waited for. Both
// are started by absolute path with an argument vector. Log lines that need the logger are written by a
// forked child, which the handler waits for a short while, so that a lock the crash left held can only
// cost those lines.
//
// States: gCrashHandled goes from clear to set once per run, before the handling it guards; gExiting is
// set at the end of the application's OnExit.
#pragma once

#include <atomic>
#include <string>

#include "crash_filter.h"

namespace Korvel
{

class ISubscriber;

extern std::atomic<bool> gCrashHandled;
extern std::atomic<bool> gExiting;

// Prepares the box and reporter commands of the program in that folder, with the box's texts translated
// as the program's locale says now. Called at start-up, and again once the catalogs are loaded.
void PrepareCrashHandling(const std::wstring& programFolder);
// The reporter's argument and the file the handler writes its own lines to: the current log file's path
// ("NUL" while logging is off).
void PrepareCrashReport(const std::wstring& logPath);
// The database that a crash copies; empty when none is open.
void PrepareCrashRecovery(const std::wstring& databasePath);

// The subscriber that keeps PrepareCrashRecovery in step with the host's database; the application
// adds it to gDb.
ISubscriber& CrashRecoverySubscriber();

// The first-crash handling: the recovery copy, the box (waited for) and the reporter. Safe inside a
// signal handler; outside one it also logs as usual.
void HandleCrash();

// The hook of the crash filter: logs "Unhandled structured exception" and the call stack; a crash after
// the first is only logged ("Prevented double crash") and the process ends; a crash after OnExit ends
// the process quietly; the first one runs HandleCrash and the system's handling follows.
Shell::CrashAnswer CrashFilter(const Shell::CrashInfo& info);

// The recovery folder of a database: its folder followed by "/CrashRecovery".
std::wstring CrashRecoveryFolder(const std::wstring& databasePath);

// The box's text, translated; the folder sentence only when a folder is given.
std::wstring CrashBoxText(const std::wstring& recoveryFolder);

} // namespace Korvel
