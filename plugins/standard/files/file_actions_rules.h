// The rules of the file actions page without the toolkit: what each state does to the page's buttons
// and status line, the texts beside the stored file's facts, whether the page may close, how a copy
// opened outside is found changed (by its modification time) and what follows a take-back.
//
// States, as they also appear in the log:
//   STATE_BIRTH (0)        constructed, not yet loaded
//   STATE_NEW (1)          loaded; the item holds no file yet and the page is about to ask for one
//   STATE_EMPTY (2)        no file was given (or its import failed); the item still holds none
//   STATE_NORMAL (3)       the item holds a file and no copy of it is open
//   STATE_OPEN (4)         a copy is open in the desktop's program for it; the page waits for "Finished"
//   STATE_OPEN_INLINE (5)  a copy is shown in a preview inside the program
// Moves: Load gives NEW (no file) or NORMAL, except in OPEN_INLINE, which it keeps; the file question of
// NEW and EMPTY gives NORMAL (imported) or EMPTY; opening a copy gives OPEN from NORMAL or OPEN_INLINE;
// a save keeps OPEN and OPEN_INLINE; "Finished" gives NORMAL.
#pragma once

#include <cstdint>
#include <string>

namespace Korvel
{

enum FileActionsState
{
    STATE_BIRTH = 0,
    STATE_NEW = 1,
    STATE_EMPTY = 2,
    STATE_NORMAL = 3,
    STATE_OPEN = 4,
    STATE_OPEN_INLINE = 5,
};

// How a question about a changed copy is answered.
enum FileActionsAnswer
{
    ANSWER_YES = 0,
    ANSWER_NO = 1,
    ANSWER_ASK = 2,
};

namespace FileActions
{

// Labels and messages (message ids of the module's catalog).
inline constexpr const wchar_t* kLabelImport = L"Import file...";
inline constexpr const wchar_t* kLabelOpen = L"Edit the file using the default program";
inline constexpr const wchar_t* kLabelExport = L"Export file";
inline constexpr const wchar_t* kLabelFinished = L"Finished";
inline constexpr const wchar_t* kNoFile = L"<No file>";
inline constexpr const wchar_t* kStatusRequestFile = L"You must select a file to store as an item.";
inline constexpr const wchar_t* kStatusEditing =
    L"You're now editing the file in an external program. Press \"Finished\" when you're done.";
inline constexpr const wchar_t* kStatusPreviewEdit =
    L"You're now previewing the file in the Preview/Edit tab. If you make changes to the file, they will be "
    L"imported to the database when you save the item.";
inline constexpr const wchar_t* kStatusPreview = L"You're now previewing the file in the Preview tab.";

// What entering a state does to one widget.
enum class Change
{
    Keep,
    On,  // shown, or enabled
    Off, // hidden, or disabled
};

enum class Status
{
    Keep,
    RequestFile,
    Clear,
    Editing,
    Preview, // the preview message, by the AutoEdit preference
};

struct StateWidgets
{
    Change importShown = Change::Keep;
    Change openEnabled = Change::Keep;
    Change exportEnabled = Change::Keep;
    Change finishedShown = Change::Keep;
    Status status = Status::Keep;
    // NORMAL shows the stored file's name, sizes and (when the field is empty) description.
    bool showFileFacts = false;
};

// What SetState changes on entering the state; a read-only page never enables open or export.
StateWidgets WidgetsFor(int state, bool readOnly);

// The status line's message for a status other than Keep (Clear: empty).
const wchar_t* StatusMessage(Status status, bool autoEdit);

// "3000000000 bytes": the size as an unsigned number, before the translated " bytes" is put around it.
std::wstring SizeNumber(uint32_t size);
// The stored size as a whole percentage of the file size, truncated; 0 for an empty file (where the
// division means nothing).
uint32_t CompressedPercent(uint32_t storedSize, uint32_t fileSize);

// OnClosing: why 0 or 1 (after a save, closing clean views) refuses only while a copy is open outside;
// 2 (the database closes) asks the user in that state when the WarnOpen preference is set.
enum class Closing
{
    Agree,
    Refuse,
    Ask,
};
Closing DecideClosing(int why, int state, bool warnOpen);

// The modification time of a file in nanoseconds since 1970 (so that a change within the same second
// as the one remembered is still seen); -1 when it cannot be read.
int64_t ModificationTime(const std::wstring& path);

// IsDirty in an open state: the copy's time differs from the one remembered (-1 counts as a time).
inline bool CopyLooksDirty(int64_t now, int64_t remembered)
{
    return now != remembered;
}
// A take-back: an unreadable time, or the one remembered, means unchanged.
inline bool CopyChanged(int64_t now, int64_t remembered)
{
    return now != -1 && now != remembered;
}

// What ends a take-back of the opened copy.
struct TakeBackEnd
{
    bool removeCopy = false;   // delete the copy and release its mark
    bool rememberTime = false; // note the copy's current modification time
    int state = STATE_NORMAL;
};
// state: OPEN or OPEN_INLINE; succeeded: nothing was declined and nothing failed.
TakeBackEnd EndTakeBack(int state, bool finish, bool succeeded);

} // namespace FileActions

} // namespace Korvel
