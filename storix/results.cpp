// Message texts of the result codes, exactly as the user sees them (double and trailing blanks included).
#include "result_info.h"

#include "converters.h"
#include "logger.h"

namespace Korvel
{
namespace
{
// Finds the wording for codes whose text is the same at every failure. The pointer leads to a
// string literal, so it stays valid for the whole run and nobody frees it. Numbers without a case
// give nullptr, which tells GetDescription to fall back to its general sentence.
const wchar_t* FixedDescription(int32_t code)
{
    switch (code)
    {
    case 0: return L"No error";
    case 1:
    case 2: return L"You should  not see this message.";
    case 1024: return L"Internal error.";
    case 1025: return L"Simulated error.";
    case 1026: return L"Out of memory.";
    case 1028: return L"A database is already opened.";
    case 1029: return L"The database is already opened by another instance of the program.";
    case 1030: return L"Database not opened.";
    case 1031: return L"Unicode conversion error.";
    case 1032: return L"Object not found.";
    case 1033: return L"Parent not found.";
    case 1034: return L"Infinite recursion.";
    case 1035: return L"Not allowed on root item.";
    case 1036: return L"Source equals destination.";
    case 1037: return L"You cannot move an item to itself or own children.";
    case 1038: return L"Statement not prepared.";
    case 1039: return L"Pointer error.";
    case 1040: return L"Invalid item status.";
    case 1041: return L"Typecast error.";
    case 1042: return L"Invalid argument.";
    case 1043: return L"Invalid object ID.";
    case 1044: return L"DB version info not present.";
    case 1045: return L"DB version not supported.";
    case 1046: return L"Invalid search mode.";
    case 1047: return L"Invalid item write mask.";
    case 1048: return L"Invalid item read mask.";
    case 1049: return L"Invalid item shift mode.";
    case 1050: return L"String too long.";
    case 1051: return L"Blob not open.";
    case 1052: return L"Invalid item id.";
    case 1053: return L"Icon too large.";
    case 1054: return L"Reentrable transaction error.";
    case 1055: return L"The operation was cancelled.";
    case 1056: return L"An operand is missing from the search query.";
    case 1057: return L"An operand is invalid in the search query.";
    case 1058: return L"An operator is missing from the search query.";
    case 1059: return L"An operator is invalid in the search query.";
    case 1061: return L"Not applicable.";
    case 1062: return L"Not implemented.";
    case 1063: return L"Could not read from file. ";
    case 1064: return L"Could not write to file. ";
    case 1065: return L"Folder read error. ";
    case 1066: return L"Could not create folder. ";
    case 1067: return L"Could not create temporary file.";
    case 1068: return L"Compression error.";
    case 1069: return L"Item version not supported. Program upgrade may help.";
    case 1070: return L"Unsupported data type.";
    default: return nullptr;
    }
}
} // namespace

std::wstring CResultInfo::GetDescription(const Result& result) const
{
    // The entry line gets the number only: an engine message or a result's own text may quote
    // content, and nothing here masks it.
    KV_ENTRY_ARGS("Korvel::CResultInfo::GetDescription", L"result.mResult=" + std::to_wstring(result.mResult));
    const int32_t code = result.mResult;
    // Engine failures and results with their own text are handled before the fixed list, because
    // their wording depends on the single failure and not on the code alone.
    if (code == ERR_ENGINE)
    {
        // This prefix stands even without an engine message. With the message "disk I/O error" the
        // description becomes "Relational database engine error: disk I/O error".
        std::wstring text = L"Relational database engine error: ";
        if (result.HasEngineMessage())
        {
            // A message that cannot be converted only shortens the description.
            try
            {
                // The append comes after the conversion, so a Result thrown by the converter
                // leaves the prefix whole. Let out of here, it would take the place of the failure
                // that RaiseResult is about to throw.
                Utf8ToWcharConverter message(result.EngineMessage());
                text += message.GetResult();
            }
            catch (const Result&)
            {
            }
        }
        return text;
    }
    if (code == ERR_TEXT)
        return result.mText;
    // The pointer is tested before it becomes a std::wstring, since building one from a null
    // pointer is undefined behaviour.
    if (const wchar_t* fixed = FixedDescription(code))
        return fixed;
    return L"This error does not have a text description.";
}

void CResultInfo::Delete()
{
    KV_ENTRY("Korvel::CResultInfo::Delete");
    // Only for objects made with new; the temporaries that DescribeForLog creates end by
    // themselves and must not be passed through here.
    delete this;
}

} // namespace Korvel
