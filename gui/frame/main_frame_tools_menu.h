// The rules behind the Tools and Help commands of the main window (main_frame_tools_menu.cpp): which
// extension command a Tools menu id stands for, when the automatic update check is due, and how the
// helper programs are started (from the program's folder, by absolute path, with an argument vector).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin_loader.h"

namespace Korvel
{

// The extension command of a generated Tools menu id: the records of the Tools menu kind are numbered
// from the block's first id in the registry's order, others take no number. Null when no record has
// the id.
const ExtensionCommand* ToolCommandOfId(const CommandRegistry& commands, int id);

// Seconds between automatic update checks.
constexpr int64_t kUpdateCheckInterval = 2592000;

// Outside test mode, with "CheckForUpdates" at least 1 and more than the interval since
// "LastUpdateCheck".
bool IsUpdateCheckDue(bool testMode, long checkForUpdates, int64_t lastCheck, int64_t now);

// A program to start: its absolute path and its arguments (without the program itself).
struct ProgramStart
{
    std::wstring mPath;
    std::vector<std::wstring> mArgs;
};

// The helper programs beside the program in programFolder: the updater without arguments, the error
// reporter with the log file's path as its one argument (as it stands, no quotes), and a second copy of
// the program on the help database beside it.
ProgramStart UpdaterStart(const std::wstring& programFolder);
ProgramStart ErrorReporterStart(const std::wstring& programFolder, const std::wstring& logPath);
ProgramStart HelpStart(const std::wstring& programFolder);

// The product's web address and contact address: settings, so that a machine-wide settings file can
// give other ones.
std::wstring ProductWebsite();
std::wstring ContactAddress();

} // namespace Korvel
