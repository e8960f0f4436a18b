// Result records and their message texts, which users read and tests elsewhere compare exactly.
#include <gtest/gtest.h>

#include "result_info.h"

using namespace Korvel;

namespace
{
// The code is a plain integer so that the table can also hold numbers that stand for no result,
// such as -1 and 1071; the test casts them to Results.
struct CodeText
{
    int32_t code;
    const wchar_t* text;
};

// Texts are compared character by character, so the double space in "should  not" and the trailing
// spaces after some file and folder errors belong to the expected text. Code 1060 is empty here
// because its description is the text carried by the result, and these results carry none. The
// rows 1023, 1071 and the negative codes check that numbers around the known ranges fall back to
// the general sentence.
const CodeText kMessages[] = {
    {0, L"No error"},
    {1, L"You should  not see this message."},
    {2, L"You should  not see this message."},
    {3, L"This error does not have a text description."},
    {4, L"This error does not have a text description."},
    {1023, L"This error does not have a text description."},
    {1024, L"Internal error."},
    {1025, L"Simulated error."},
    {1026, L"Out of memory."},
    {1027, L"Relational database engine error: "},
    {1028, L"A database is already opened."},
    {1029, L"The database is already opened by another instance of the program."},
    {1030, L"Database not opened."},
    {1031, L"Unicode conversion error."},
    {1032, L"Object not found."},
    {1033, L"Parent not found."},
    {1034, L"Infinite recursion."},
    {1035, L"Not allowed on root item."},
    {1036, L"Source equals destination."},
    {1037, L"You cannot move an item to itself or own children."},
    {1038, L"Statement not prepared."},
    {1039, L"Pointer error."},
    {1040, L"Invalid item status."},
    {1041, L"Typecast error."},
    {1042, L"Invalid argument."},
    {1043, L"Invalid object ID."},
    {1044, L"DB version info not present."},
    {1045, L"DB version not supported."},
    {1046, L"Invalid search mode."},
    {1047, L"Invalid item write mask."},
    {1048, L"Invalid item read mask."},
    {1049, L"Invalid item shift mode."},
    {1050, L"String too long."},
    {1051, L"Blob not open."},
    {1052, L"Invalid item id."},
    {1053, L"Icon too large."},
    {1054, L"Reentrable transaction error."},
    {1055, L"The operation was cancelled."},
    {1056, L"An operand is missing from the search query."},
    {1057, L"An operand is invalid in the search query."},
    {1058, L"An operator is missing from the search query."},
    {1059, L"An operator is invalid in the search query."},
    {1060, L""},
    {1061, L"Not applicable."},
    {1062, L"Not implemented."},
    {1063, L"Could not read from file. "},
    {1064, L"Could not write to file. "},
    {1065, L"Folder read error. "},
    {1066, L"Could not create folder. "},
    {1067, L"Could not create temporary file."},
    {1068, L"Compression error."},
    {1069, L"Item version not supported. Program upgrade may help."},
    {1070, L"Unsupported data type."},
    {1071, L"This error does not have a text description."},
    {-1, L"This error does not have a text description."},
    {-1024, L"This error does not have a text description."},
};

class ResultMessageTest : public ::testing::TestWithParam<CodeText>
{
};
} // namespace

TEST_P(ResultMessageTest, DescribesCodeWithItsExactText)
{
    const Result r(static_cast<Results>(GetParam().code));
    EXPECT_EQ(CResultInfo().GetDescription(r), GetParam().text);
}

// No name generator is given, so googletest numbers the tests by row, starting at 0: a failure in
// the test ending in /6 is about code 1024, the seventh row. Inserting a row shifts the numbers
// after it.
INSTANTIATE_TEST_SUITE_P(EveryCode, ResultMessageTest, ::testing::ValuesIn(kMessages));

TEST(ResultTest, DefaultIsSuccessWithNothingElse)
{
    const Result r;
    EXPECT_EQ(r.mResult, RESULT_OK);
    EXPECT_EQ(r.mEngineCode, 0);
    EXPECT_FALSE(r.HasEngineMessage());
    EXPECT_TRUE(r.mText.empty());
    EXPECT_EQ(CResultInfo().GetDescription(r), L"No error");
}

// The code alone decides: 1023 still counts as success and 1024 is the first failure. Answers such
// as RESULT_ROW and RESULT_NO_NEIGHBOUR lie below the limit, so callers that test only IsError
// treat them as success.
TEST(ResultTest, FailureStartsAt1024)
{
    EXPECT_FALSE(IsError(Result(static_cast<Results>(1023))));
    EXPECT_TRUE(IsError(Result(static_cast<Results>(1024))));
    EXPECT_FALSE(IsError(Result(RESULT_NO_NEIGHBOUR)));
    EXPECT_TRUE(IsError(Result(ERR_DATA_TYPE)));
    EXPECT_TRUE(Succeeded(Result(RESULT_ROW)));
}

// Building a Result from a wide string sets the code to ERR_TEXT, and the description is that
// string with no prefix. An empty string gives an empty description, the same as the bare code
// 1060 in the table.
TEST(ResultTest, TextResultIsCode1060AndDescribesAsTheText)
{
    const Result r(std::wstring(L"Plug-in said: n\u00E4h \U0001F600"));
    EXPECT_EQ(r.mResult, ERR_TEXT);
    EXPECT_EQ(CResultInfo().GetDescription(r), L"Plug-in said: n\u00E4h \U0001F600");
    EXPECT_EQ(CResultInfo().GetDescription(Result(std::wstring())), L"");
}

TEST(ResultTest, EngineMessageIsOwnedCopyThatOutlivesItsSource)
{
    std::string buffer = "no such table: X\xC3\x84";
    Result r(ERR_ENGINE, 1, buffer.c_str());
    // Overwrites the characters in place with the same length, so a Result that had kept only the
    // pointer would now describe itself with # signs.
    buffer.assign(buffer.size(), '#');
    const Result copy = r;
    // Drops the original's message, so the copy must keep the message alive without it. The
    // description then also shows the UTF-8 bytes C3 84 turned into U+00C4 behind the prefix.
    r = Result();
    EXPECT_EQ(copy.mEngineCode, 1);
    EXPECT_EQ(CResultInfo().GetDescription(copy), L"Relational database engine error: no such table: X\u00C4");
}

// The engine code 26 does not appear in the text, and passing a null message is the same as
// passing none. The prefix keeps its trailing space even with nothing after it.
TEST(ResultTest, EngineFailureWithoutMessageDescribesAsPrefixAlone)
{
    EXPECT_EQ(CResultInfo().GetDescription(Result(ERR_ENGINE, 26)), L"Relational database engine error: ");
    EXPECT_EQ(CResultInfo().GetDescription(Result(ERR_ENGINE, 26, nullptr)), L"Relational database engine error: ");
}

// Engine codes 1 and 2 and the extra message make no difference to equality. A test that cares
// about them has to compare the fields itself, as the next one does.
TEST(ResultTest, ComparisonLooksAtTheCodeAlone)
{
    EXPECT_EQ(Result(ERR_NOT_OPEN, 1), Result(ERR_NOT_OPEN, 2, "other"));
    EXPECT_NE(Result(ERR_NOT_OPEN), Result(ERR_NOT_FOUND));
}

TEST(ResultTest, CopyAndAssignmentCarryAllFields)
{
    Result source(ERR_ENGINE, 19, "constraint failed");
    source.mText = L"context";
    Result assigned;
    // Assigns to an object that already exists, so this runs the assignment operator; writing it
    // as an initialisation would call the copy constructor instead.
    assigned = source;
    for (const Result* r : {&assigned})
    {
        EXPECT_EQ(r->mResult, ERR_ENGINE);
        EXPECT_EQ(r->mEngineCode, 19);
        // Compares the characters rather than the pointers, so the assigned result is free to hold
        // the message in a buffer of its own.
        EXPECT_STREQ(r->EngineMessage(), "constraint failed");
        EXPECT_EQ(r->mText, L"context");
    }
}
