/*
 * Answers the page's questions from plain values: a state and a few flags go in, a small struct,
 * enum, text or number comes out for the caller to apply. Nothing is remembered between calls, so
 * the current state and the noted modification time are the caller's to hold.
 */
#include "file_actions_rules.h"

#include <sys/stat.h>

#include "utf.h"

namespace Korvel::FileActions
{

StateWidgets WidgetsFor(int state, bool readOnly)
{
    StateWidgets w;
    switch (state)
    {
    case STATE_EMPTY:
        w.importShown = Change::On;
        w.openEnabled = Change::Off;
        w.exportEnabled = Change::Off;
        w.status = Status::RequestFile;
        break;
    case STATE_NORMAL:
        w.importShown = Change::Off;
        w.finishedShown = Change::Off;
        // Read-only leaves both at Keep, not Off: a button that was already enabled is not
        // switched off here.
        if (!readOnly)
        {
            w.openEnabled = Change::On;
            w.exportEnabled = Change::On;
        }
        w.status = Status::Clear;
        w.showFileFacts = true;
        break;
    case STATE_OPEN:
        w.finishedShown = Change::On;
        w.openEnabled = Change::Off;
        w.status = Status::Editing;
        break;
    case STATE_OPEN_INLINE:
        w.finishedShown = Change::Off;
        w.status = Status::Preview;
        break;
    default: // BIRTH and NEW change nothing
        break;
    }
    return w;
}

const wchar_t* StatusMessage(Status status, bool autoEdit)
{
    switch (status)
    {
    case Status::RequestFile:
        return kStatusRequestFile;
    case Status::Editing:
        return kStatusEditing;
    case Status::Preview:
        return autoEdit ? kStatusPreviewEdit : kStatusPreview;
    default:
        return L"";
    }
}

std::wstring SizeNumber(uint32_t size)
{
    return std::to_wstring(size);
}

uint32_t CompressedPercent(uint32_t storedSize, uint32_t fileSize)
{
    if (fileSize == 0)
        return 0;
    // In 32 bits, storedSize * 100 would overflow above 42949672 bytes, hence the double. 1 of 3
    // gives 33; a file that grew in storage gives over 100.
    return static_cast<uint32_t>(static_cast<double>(storedSize) / static_cast<double>(fileSize) * 100.0);
}

Closing DecideClosing(int why, int state, bool warnOpen)
{
    // These two reasons ignore warnOpen, and an inline preview holds up neither.
    if (why == 0 || why == 1)
        return state == STATE_OPEN ? Closing::Refuse : Closing::Agree;
    return state == STATE_OPEN && warnOpen ? Closing::Ask : Closing::Agree;
}

int64_t ModificationTime(const std::wstring& path)
{
    struct stat st;
    if (stat(WideToUtf8(path).c_str(), &st) != 0)
        return -1;
    // The cast comes first so that the product is formed in 64 bits.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

TakeBackEnd EndTakeBack(int state, bool finish, bool succeeded)
{
    TakeBackEnd end;
    // Inline, finish and succeeded play no part: the preview stays and its copy is kept.
    if (state == STATE_OPEN_INLINE)
    {
        end.rememberTime = true;
        end.state = STATE_OPEN_INLINE;
    }
    else if (finish)
    {
        // A declined or failed take-back keeps the copy, still marked for recovery.
        end.removeCopy = succeeded;
        end.state = STATE_NORMAL;
    }
    else
    {
        end.rememberTime = true;
        end.state = STATE_OPEN;
    }
    return end;
}

} // namespace Korvel::FileActions
