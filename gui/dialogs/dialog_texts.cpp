/*
 * Decides what the small dialogs show and leaves the showing to their callers. The text helpers
 * return new strings, and the two kind functions turn a Result into an ErrorBoxKind. Nothing is
 * kept here between calls: the fade's position lives in the caller's counter, which NextFadeStep
 * advances.
 */
#include "dialog_texts.h"

#include <algorithm>
#include <cstdio>

#include "utf.h"

namespace Korvel
{

std::wstring InsertNewlinesEach(const std::wstring& text, int lineLength)
{
    std::wstring result;
    // std::max keeps a length of 0 from dividing by zero; the sum is only an estimate for the
    // buffer.
    result.reserve(text.size() + text.size() / std::max(1, lineLength) + 1);
    int counter = 0;
    for (const wchar_t c : text)
    {
        result += c;
        // The blank is already appended, so the break lands behind it. With 90, a first blank
        // after 89 characters passes and one after 90 breaks.
        if (counter >= lineLength && c == L' ')
        {
            result += L'\n';
            counter = 0;
        }
        ++counter;
    }
    return result;
}

void RemoveFile(const std::wstring& path)
{
    std::remove(WideToUtf8(path).c_str());
}

ChoiceTexts SplitChoice(const std::wstring& choice, int lineLength)
{
    const std::wstring::size_type bar = choice.find(L'|');
    if (bar == std::wstring::npos)
        return {choice, std::wstring()};
    // A bar at the very end is allowed: substr at the string's length gives an empty note.
    return {choice.substr(0, bar), InsertNewlinesEach(choice.substr(bar + 1), lineLength)};
}

bool IsReadOnlyFailure(const Result& result)
{
    return result.mResult == ERR_ENGINE && result.mEngineCode == 8;
}

bool IsDiskFullFailure(const Result& result)
{
    // The engine's "database or disk is full".
    return result.mResult == ERR_ENGINE && result.mEngineCode == 13;
}

ErrorBoxKind ShowErrorKind(const Result& result)
{
    return result.mResult == ERR_CANCELLED ? ErrorBoxKind::NONE : ErrorBoxKind::MESSAGE;
}

ErrorBoxKind ShowError2Kind(const Result& result)
{
    // Must come before the switch, which sees only mResult: there ERR_ENGINE falls to the default,
    // as engine code 5 does.
    if (IsReadOnlyFailure(result) || IsDiskFullFailure(result))
        return ErrorBoxKind::MESSAGE;
    switch (result.mResult)
    {
    case ERR_ALREADY_OPEN:
    case ERR_LOCKED_BY_OTHER:
    case ERR_NOT_OPEN:
    case ERR_ROOT:
    case ERR_SOURCE_IS_DESTINATION:
    case ERR_MOVE_INTO_OWN_BRANCH:
    case ERR_STRING_TOO_LONG:
    case ERR_ICON_TOO_LARGE:
    case ERR_FILE_READ:
    case ERR_FILE_WRITE:
    case ERR_FOLDER_READ:
    case ERR_FOLDER_CREATE:
        return ErrorBoxKind::MESSAGE;
    case ERR_CANCELLED:
        return ErrorBoxKind::NONE;
    default:
        return ErrorBoxKind::UNEXPECTED;
    }
}

FadeStep NextFadeStep(int& counter)
{
    counter += 3;
    FadeStep step;
    if (counter < 0)
        return step;
    if (counter <= 255)
    {
        step.mAlpha = counter;
        return step;
    }
    // From kFadeStart the counter gets here with 258, past the opacity range, so the alpha is set
    // to 255 itself.
    step.mAlpha = 255;
    step.mDone = true;
    return step;
}

} // namespace Korvel
