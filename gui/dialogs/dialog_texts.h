// The rules of the small shared dialogs, without the toolkit: how notes are broken into lines, how a
// choice is split into label and note, which failures the error boxes show as ordinary messages, and
// the hint window's fade-in.
#pragma once

#include <string>

#include "results.h"

// The line length of choice notes. It is a default argument, so each binary's callers pass their own: the
// standard module is compiled with a shorter one, the host with this.
#ifndef KV_NOTE_LINE_LENGTH
#define KV_NOTE_LINE_LENGTH 90
#endif

namespace Korvel
{

// Puts a line break after the first blank once a line has lineLength characters, so no word is cut; the
// blank stays at the end of its line. A text without blanks is never broken.
std::wstring InsertNewlinesEach(const std::wstring& text, int lineLength = KV_NOTE_LINE_LENGTH);

// Deletes the file; a failure (no such file included) is ignored.
void RemoveFile(const std::wstring& path);

// A choice "Label|Note": the part before the first "|" and the rest, its note broken into lines; a
// choice without "|" is all label.
struct ChoiceTexts
{
    std::wstring mLabel;
    std::wstring mNote;
};
ChoiceTexts SplitChoice(const std::wstring& choice, int lineLength = KV_NOTE_LINE_LENGTH);

// The engine's read-only failure (1027 with engine code 8).
bool IsReadOnlyFailure(const Result& result);
// Whether the failure is the engine's report of a full disk.
bool IsDiskFullFailure(const Result& result);

// What an error box makes of a result.
enum class ErrorBoxKind
{
    // A cancelled operation: no box at all.
    NONE,
    // The result's description as an ordinary message.
    MESSAGE,
    // The internal-error sentence with the description, and a call stack in the log.
    UNEXPECTED,
};
// ShowError: every result but 1055 is a message.
ErrorBoxKind ShowErrorKind(const Result& result);
// ShowError2: the failures a user can cause or meet are messages, every other result unexpected.
ErrorBoxKind ShowError2Kind(const Result& result);

// The hint window's fade: the counter starts at kFadeStart and every tick adds 3. While it is negative
// the window stays transparent; from 0 to 255 it is the opacity; the first value of 256 or more makes the
// window opaque and ends the fade.
constexpr int kFadeStart = -96;
struct FadeStep
{
    // The opacity to set, or -1 for none.
    int mAlpha = -1;
    bool mDone = false;
};
FadeStep NextFadeStep(int& counter);

} // namespace Korvel
