// The internal-link codec: links written and read back at the edges of the id range, damaged and
// hostile links refused with the right code, and links followed through the host.
#include "kv_link.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "i_application.h"
#include "utf.h"

using namespace Korvel;

namespace
{

// The host side of a link: records which items it was asked to show and answers with a set result.
class CJumpRecorder : public IApplication
{
public:
    // The three getters hand out null, so following a link in these tests has to work through
    // JumpToItem alone, with no backend, settings or plug-in manager behind the host.
    IDbBackend* GetDbBackend() override { return nullptr; }
    ISettings* GetSettings() override { return nullptr; }
    IPluginManager* GetPluginManager() override { return nullptr; }
    Result JumpToItem(uint32_t itemId) override
    {
        // The id is recorded before the answer is given, so a jump that the host turns down still
        // shows up in mJumps.
        mJumps.push_back(itemId);
        return mAnswer;
    }
    // Reports success but leaves itemId unwritten, so a caller must not read an id after this
    // call.
    Result ShowItemSelector(uint32_t* itemId) override { return Result(RESULT_OK); }

    // Ids in the order of the calls, repeats included; an empty list proves that the host was not
    // asked.
    std::vector<uint32_t> mJumps;
    Result mAnswer = Result(RESULT_OK);
};

// Builds a link around any payload, well-formed JSON or not. UriEncode works on the UTF-8 bytes
// and leaves plain ASCII, so widening the encoded text cannot alter it.
std::wstring LinkWithPayload(const std::string& json)
{
    return L"kvd://" + Utf8ToWide(UriEncode(json));
}

} // namespace

// Pins the text character by character: braces become %7B and %7D, quotes %22 and the comma %2C,
// while the colons stay as they are. Text that is already stored depends on this form, because ids
// are found in it by searching for the encoded characters.
TEST(KvLink, ItemOneThousandTwoHundredThirtyFourHasItsExactText)
{
    const std::wstring link = CreateKvLink_Jump(1234);
    EXPECT_EQ(link, L"kvd://%7B%22cmd%22:%22jmp%22%2C%22iid%22:1234%7D");
    EXPECT_EQ(link.find(L'\n'), std::wstring::npos);
}

TEST(KvLink, RootGetsNoLink)
{
    // Id 0 gives empty text instead of a link, which matches the reading side, where an "iid" of 0
    // is refused.
    EXPECT_EQ(CreateKvLink_Jump(0), L"");
}

class KvLinkRoundTrip : public testing::TestWithParam<uint32_t>
{
};

// Every id a database can hold comes back unchanged and can be followed, the ids above 2^31 included.
TEST_P(KvLinkRoundTrip, IdComesBackAndIsFollowed)
{
    const uint32_t id = GetParam();
    const std::wstring link = CreateKvLink_Jump(id);
    ASSERT_TRUE(IsKvLink(link));
    // The rich-text document finds links by this text when it rewrites their ids.
    EXPECT_NE(link.find(L"%22cmd%22:%22jmp%22%2C%22iid%22:" + std::to_wstring(id) + L"%7D"),
              std::wstring::npos);

    Json::Value value;
    // Starts at a value other than the jump command, so the check below passes only if the parser
    // wrote the command.
    int command = -1;
    ASSERT_EQ(ParseKvLink(value, link, command), KVLINK_OK);
    EXPECT_EQ(command, KVLINK_CMD_JMP);
    // None of the ids in the range is 0, so a KvLinkItemId that returned true without writing the
    // id would be caught.
    uint32_t parsedId = 0;
    ASSERT_TRUE(KvLinkItemId(value, parsedId));
    EXPECT_EQ(parsedId, id);

    CJumpRecorder host;
    // The first argument may be null when the caller wants the code alone. The host must then have
    // been asked exactly once, with the same id.
    EXPECT_EQ(ExecuteKvLink(nullptr, link, &host), KVLINK_OK);
    EXPECT_EQ(host.mJumps, std::vector<uint32_t>{id});
}

// The values sit at the edges: 9 and 10 change the number of digits, 2147483647 is the largest
// signed 32-bit value, 2147483648 would turn negative if it passed through a signed int, and
// 4294967295 is the largest id that fits.
INSTANTIATE_TEST_SUITE_P(IdRange, KvLinkRoundTrip,
                         testing::Values(1u, 9u, 10u, 1234u, 2147483647u, 2147483648u, 4294967294u,
                                         4294967295u));

// One link and the code it must give; the name serves only to identify the case in a failure
// message.
struct ParseCase
{
    const char* name;
    std::wstring link;
    KvLinkError expected;
};

class KvLinkParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(KvLinkParse, GivesItsCode)
{
    Json::Value value;
    int command = -1;
    EXPECT_EQ(ParseKvLink(value, GetParam().link, command), GetParam().expected) << GetParam().name;
    // Ties the command to the code. KVLINK_ERROR_PARSE stands for a payload that broke after "jmp"
    // had been read, so the command is set although the link failed; with the protocol and invalid
    // codes it must not be the jump. A caller therefore cannot take a recognised command as proof
    // of a usable link.
    EXPECT_EQ(command == KVLINK_CMD_JMP,
              GetParam().expected == KVLINK_OK || GetParam().expected == KVLINK_ERROR_PARSE)
        << GetParam().name;
}

// Nested(2) gives {"cmd":"jmp","iid":5,"x":[[]]}. The brackets balance at every depth, so the text
// stays valid JSON and depth alone can make it fail. The command comes first, so it has been read
// before the nesting starts. The depth must not be negative, since it becomes a string length.
std::string Nested(int depth)
{
    return R"({"cmd":"jmp","iid":5,"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// The cases separate three stages. A wrong scheme, including one in capitals, is a protocol error.
// A payload that yields no "jmp" command is invalid, even when it is correct JSON such as an array
// or a string. A payload that fails after the command is a parse error: the cut-off link decodes
// to {"cmd":"jmp","iid":12 with no closing brace.
INSTANTIATE_TEST_SUITE_P(
    Links, KvLinkParse,
    testing::Values(
        ParseCase{"lower-case hex", L"kvd://%7b%22cmd%22:%22jmp%22%2c%22iid%22:1234%7d", KVLINK_OK},
        ParseCase{"unencoded payload", LR"(kvd://{"cmd":"jmp","iid":3})", KVLINK_OK},
        ParseCase{"scheme in capitals", L"KVD://%7B%22cmd%22:%22jmp%22%2C%22iid%22:1234%7D",
                  KVLINK_ERROR_PROTOCOL},
        ParseCase{"empty text", L"", KVLINK_ERROR_PROTOCOL},
        ParseCase{"scheme cut short", L"kvd:/", KVLINK_ERROR_PROTOCOL},
        ParseCase{"web address", L"https://example.org/", KVLINK_ERROR_PROTOCOL},
        ParseCase{"scheme alone", L"kvd://", KVLINK_ERROR_INVALID},
        ParseCase{"not JSON", L"kvd://hello%20world", KVLINK_ERROR_INVALID},
        ParseCase{"cut off after the command", L"kvd://%7B%22cmd%22:%22jmp%22%2C%22iid%22:12",
                  KVLINK_ERROR_PARSE},
        ParseCase{"command in capitals", LinkWithPayload(R"({"cmd":"JMP","iid":1})"), KVLINK_ERROR_INVALID},
        ParseCase{"command a number", LinkWithPayload(R"({"cmd":0,"iid":1})"), KVLINK_ERROR_INVALID},
        ParseCase{"empty command", LinkWithPayload(R"({"cmd":"","iid":1})"), KVLINK_ERROR_INVALID},
        ParseCase{"array payload", LinkWithPayload(R"(["cmd","jmp"])"), KVLINK_ERROR_INVALID},
        ParseCase{"string payload", LinkWithPayload(R"("jmp")"), KVLINK_ERROR_INVALID},
        ParseCase{"nested within the limit", LinkWithPayload(Nested(10)), KVLINK_OK},
        // Deep nesting from outside content is refused instead of taking the stack down.
        ParseCase{"nested beyond the limit", LinkWithPayload(Nested(100000)), KVLINK_ERROR_PARSE},
        ParseCase{"non-BMP title, encoded", LinkWithPayload(u8R"({"cmd":"jmp","iid":7,"title":"📒 Notes 𝄞"})"),
                  KVLINK_OK},
        ParseCase{"non-BMP title, raw", LR"(kvd://{"cmd":"jmp","iid":7,"title":"📒 𝄞"})", KVLINK_OK},
        ParseCase{"non-BMP character outside a string", LR"(kvd://{"cmd":"jmp","iid":📒})",
                  KVLINK_ERROR_PARSE}));

// The notebook character is four UTF-8 bytes, each encoded separately, and they must join up again
// after decoding. The title also shows that members other than "cmd" and "iid" stay in the parsed
// value.
TEST(KvLink, NonBmpMemberSurvivesTheRoundTrip)
{
    Json::Value value;
    int command = -1;
    ASSERT_EQ(ParseKvLink(value, LinkWithPayload(u8R"({"cmd":"jmp","iid":7,"title":"📒 Notes 𝄞"})"), command),
              KVLINK_OK);
    EXPECT_EQ(Utf8ToWide(value["title"].asString()), L"📒 Notes 𝄞");
}

// The payload is plain JSON here; the test encodes it and adds the scheme.
struct ItemIdCase
{
    const char* name;
    std::string payload;
};

class KvLinkRefusedId : public testing::TestWithParam<ItemIdCase>
{
};

// Only an unsigned 32-bit integer above 0 is an item id; the host is never asked for anything else.
TEST_P(KvLinkRefusedId, IsInvalidWithoutAskingTheHost)
{
    CJumpRecorder host;
    // Set to success beforehand and expected to stay so: a link refused for its id leaves the host
    // result untouched. The returned code, not this result, tells a caller that nothing was
    // followed.
    Result result(RESULT_OK);
    EXPECT_EQ(ExecuteKvLink(&result, LinkWithPayload(GetParam().payload), &host), KVLINK_ERROR_INVALID)
        << GetParam().name;
    EXPECT_TRUE(host.mJumps.empty());
    EXPECT_EQ(result.mResult, RESULT_OK);
}

// Several of these would turn into a plausible id under a careless conversion: 4294967296 wraps to
// 0, 18446744073709551615 cuts down to 4294967295, 12.5 truncates to 12 and true becomes 1. The
// real 12.0 is refused for its type although its value is whole.
INSTANTIATE_TEST_SUITE_P(
    Ids, KvLinkRefusedId,
    testing::Values(ItemIdCase{"zero", R"({"cmd":"jmp","iid":0})"}, ItemIdCase{"missing", R"({"cmd":"jmp"})"},
                    ItemIdCase{"negative", R"({"cmd":"jmp","iid":-1})"},
                    ItemIdCase{"just above 32 bits", R"({"cmd":"jmp","iid":4294967296})"},
                    ItemIdCase{"far above 32 bits", R"({"cmd":"jmp","iid":18446744073709551615})"},
                    ItemIdCase{"fraction", R"({"cmd":"jmp","iid":12.5})"},
                    ItemIdCase{"integral real", R"({"cmd":"jmp","iid":12.0})"},
                    ItemIdCase{"text", R"({"cmd":"jmp","iid":"12"})"},
                    ItemIdCase{"boolean", R"({"cmd":"jmp","iid":true})"},
                    ItemIdCase{"object", R"({"cmd":"jmp","iid":{"id":12}})"}));

TEST(KvLink, HostFailureIsPassedOnAsNotFound)
{
    CJumpRecorder host;
    host.mAnswer = Result(ERR_NOT_FOUND);
    Result result(RESULT_OK);
    // The host's own error lands in result, while the return value carries the link code, so both
    // have to be checked.
    EXPECT_EQ(ExecuteKvLink(&result, CreateKvLink_Jump(99), &host), KVLINK_ERROR_NOT_FOUND);
    EXPECT_EQ(result.mResult, ERR_NOT_FOUND);
    // Checked before the second call below, which would add another 99 to the list.
    EXPECT_EQ(host.mJumps, std::vector<uint32_t>{99});
    // Without a place for the result the code alone comes back.
    EXPECT_EQ(ExecuteKvLink(nullptr, CreateKvLink_Jump(99), &host), KVLINK_ERROR_NOT_FOUND);
}

// Parsing comes before the host is involved, so either kind of damage ends the call with the
// parser's own code and no jump.
TEST(KvLink, ParseErrorsComeBackFromExecuteUnchanged)
{
    CJumpRecorder host;
    EXPECT_EQ(ExecuteKvLink(nullptr, L"KVD://x", &host), KVLINK_ERROR_PROTOCOL);
    EXPECT_EQ(ExecuteKvLink(nullptr, L"kvd://%7B%22cmd%22:%22jmp%22%2C%22iid%22:12", &host),
              KVLINK_ERROR_PARSE);
    EXPECT_TRUE(host.mJumps.empty());
}

struct DecodeCase
{
    // Both members are std::string so that a case can hold a zero byte.
    std::string in;
    std::string out;
};

class UriDecodeCases : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(UriDecodeCases, Decodes)
{
    EXPECT_EQ(UriDecode(GetParam().in), GetParam().out);
}

// A percent sign without two hex digits after it is kept as it stands. In "%%41" the first sign
// stays and "%41" becomes "A", giving "%A", and that result is not decoded again. The "%00x" case
// passes the length 2 because a string built from the literal alone would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(Texts, UriDecodeCases,
                         testing::Values(DecodeCase{"%41%62", "Ab"}, DecodeCase{"%7b%7D", "{}"},
                                         DecodeCase{"abc%", "abc%"}, DecodeCase{"abc%4", "abc%4"},
                                         DecodeCase{"%", "%"}, DecodeCase{"%4g1", "%4g1"},
                                         DecodeCase{"%%41", "%A"}, DecodeCase{"%00x", std::string("\0x", 2)},
                                         DecodeCase{"", ""}));

TEST(UriEncode, KeepsOnlyLettersDigitsAndColon)
{
    // The percent sign itself becomes %25; left bare, it could join the characters after it and
    // decode to something else.
    EXPECT_EQ(UriEncode("aZ09:\"{},\n %"), "aZ09:%22%7B%7D%2C%0A%20%25");
    // Bytes above 7F have to be treated as unsigned to give exactly two digits each, here F0, 9F,
    // 93 and 92.
    EXPECT_EQ(UriEncode("\xF0\x9F\x93\x92"), "%F0%9F%93%92");
    EXPECT_EQ(UriDecode(UriEncode("\xF0\x9F\x93\x92 x")), "\xF0\x9F\x93\x92 x");
}

TEST(CmdToEnum, OnlyExactJmpIsTheJump)
{
    EXPECT_EQ(CmdToEnum("jmp"), KVLINK_CMD_JMP);
    EXPECT_EQ(CmdToEnum("JMP"), KVLINK_CMD_UNKNOWN);
    EXPECT_EQ(CmdToEnum(""), KVLINK_CMD_UNKNOWN);
    // The trailing blank shows that the name is compared whole, without trimming or matching a
    // prefix.
    EXPECT_EQ(CmdToEnum("jmp "), KVLINK_CMD_UNKNOWN);
}
