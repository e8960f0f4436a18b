// Result codes: every operation of the back end, and every operation of the host and the plug-in modules
// that crosses their interfaces, reports its outcome as a Result. A code below 1024 is a success,
// 1024 or more a failure. Result is header-only so that the modules, which do not link storix, carry
// the same record. A module obtains an IResultInfo from the back end's object factory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Korvel
{

enum Results : int32_t
{
    RESULT_OK = 0,
    RESULT_DONE = 1,        // a statement has run to its end
    RESULT_ROW = 2,         // a statement has produced a row
    RESULT_NO_NEIGHBOUR = 3, // no sibling above, or a shift that moved nothing; a success

    ERR_FIRST = 1024,
    ERR_INTERNAL = 1024,
    ERR_SIMULATED = 1025,
    ERR_OUT_OF_MEMORY = 1026,
    ERR_ENGINE = 1027,
    ERR_ALREADY_OPEN = 1028,
    ERR_LOCKED_BY_OTHER = 1029,
    ERR_NOT_OPEN = 1030,
    ERR_UNICODE = 1031,
    ERR_NOT_FOUND = 1032,
    ERR_PARENT_NOT_FOUND = 1033,
    ERR_RECURSION = 1034,
    ERR_ROOT = 1035,
    ERR_SOURCE_IS_DESTINATION = 1036,
    ERR_MOVE_INTO_OWN_BRANCH = 1037,
    ERR_NOT_PREPARED = 1038,
    ERR_POINTER = 1039,
    ERR_STATUS = 1040,
    ERR_TYPECAST = 1041,
    ERR_ARGUMENT = 1042,
    ERR_OBJECT_ID = 1043,
    ERR_NO_VERSION_INFO = 1044,
    ERR_VERSION_NOT_SUPPORTED = 1045,
    ERR_SEARCH_MODE = 1046,
    ERR_WRITE_MASK = 1047,
    ERR_READ_MASK = 1048,
    ERR_SHIFT_MODE = 1049,
    ERR_STRING_TOO_LONG = 1050,
    ERR_BLOB_NOT_OPEN = 1051,
    ERR_ITEM_ID = 1052,
    ERR_ICON_TOO_LARGE = 1053,
    ERR_TRANSACTION = 1054,
    ERR_CANCELLED = 1055,
    ERR_MISSING_OPERAND = 1056,
    ERR_INVALID_OPERAND = 1057,
    ERR_MISSING_OPERATOR = 1058,
    ERR_INVALID_OPERATOR = 1059,
    ERR_TEXT = 1060,
    ERR_NOT_APPLICABLE = 1061,
    ERR_NOT_IMPLEMENTED = 1062,
    ERR_FILE_READ = 1063,
    ERR_FILE_WRITE = 1064,
    ERR_FOLDER_READ = 1065,
    ERR_FOLDER_CREATE = 1066,
    ERR_TEMP_FILE = 1067,
    ERR_COMPRESSION = 1068,
    ERR_ITEM_VERSION = 1069,
    ERR_DATA_TYPE = 1070,
    ERR_LAST = 1070,
};

struct Result
{
    Results mResult = RESULT_OK;
    int32_t mEngineCode = 0;
    // The engine's message, copied: it stays valid whatever the engine does after the failure.
    std::shared_ptr<const std::string> mEngineMessage;
    std::wstring mText;

    Result() = default;
    Result(Results code) : mResult(code) {}
    Result(Results code, int32_t engineCode) : mResult(code), mEngineCode(engineCode) {}
    Result(Results code, int32_t engineCode, const char* engineMessage)
        : mResult(code), mEngineCode(engineCode),
          mEngineMessage(engineMessage ? std::make_shared<const std::string>(engineMessage) : nullptr)
    {
    }
    explicit Result(const std::wstring& text) : mResult(ERR_TEXT), mText(text) {}

    bool HasEngineMessage() const { return mEngineMessage != nullptr; }
    const char* EngineMessage() const { return mEngineMessage ? mEngineMessage->c_str() : nullptr; }

    bool operator==(const Result& other) const { return mResult == other.mResult; }
    bool operator!=(const Result& other) const { return mResult != other.mResult; }
};

inline bool IsError(const Result& r)
{
    return static_cast<int32_t>(r.mResult) >= 1024;
}

inline bool Succeeded(const Result& r)
{
    return !IsError(r);
}

class IResultInfo
{
public:
    virtual ~IResultInfo() = default;
    virtual std::wstring GetDescription(const Result& result) const = 0;
    virtual void Delete() = 0;
};

} // namespace Korvel
