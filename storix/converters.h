// Text converters between the interface's wide text and the engine's UTF-8, and the case mappings of the
// index and the search compiler. Each converts at once in its constructor into a buffer it owns; a failure
// raises a Result (ERR_UNICODE (1031) for a null source or a failed conversion, ERR_OUT_OF_MEMORY (1026) for
// lack of memory). Lengths count the terminating zero.
#pragma once

#include <cstdint>
#include <memory>

#include "storix_api.h"

namespace Korvel
{

class STORIX_API WcharToUtf8Converter
{
public:
    explicit WcharToUtf8Converter(const wchar_t* source);
    WcharToUtf8Converter(const WcharToUtf8Converter&) = delete;
    WcharToUtf8Converter& operator=(const WcharToUtf8Converter&) = delete;

    const char* GetResult() const { return mBuffer.get(); }
    // Bytes, terminating zero included.
    int32_t Length() const { return mLength; }

private:
    std::unique_ptr<char[]> mBuffer;
    int32_t mLength = 0;
};

class STORIX_API Utf8ToWcharConverter
{
public:
    explicit Utf8ToWcharConverter(const char* source);
    Utf8ToWcharConverter(const Utf8ToWcharConverter&) = delete;
    Utf8ToWcharConverter& operator=(const Utf8ToWcharConverter&) = delete;

    const wchar_t* GetResult() const { return mBuffer.get(); }
    // Wide characters, terminating zero included.
    int32_t Length() const { return mLength; }

private:
    std::unique_ptr<wchar_t[]> mBuffer;
    int32_t mLength = 0;
};

class STORIX_API LowerCaseConverter
{
public:
    explicit LowerCaseConverter(const wchar_t* source);
    LowerCaseConverter(const LowerCaseConverter&) = delete;
    LowerCaseConverter& operator=(const LowerCaseConverter&) = delete;

    const wchar_t* GetResult() const { return mBuffer.get(); }

private:
    std::unique_ptr<wchar_t[]> mBuffer;
};

class STORIX_API UpperCaseConverter
{
public:
    explicit UpperCaseConverter(const wchar_t* source);
    UpperCaseConverter(const UpperCaseConverter&) = delete;
    UpperCaseConverter& operator=(const UpperCaseConverter&) = delete;

    const wchar_t* GetResult() const { return mBuffer.get(); }

private:
    std::unique_ptr<wchar_t[]> mBuffer;
};

} // namespace Korvel
