/*
 * Builds internal item links and follows them. CreateKvLink_Jump writes a JSON object,
 * percent-encodes it and puts the scheme in front; ParseKvLink undoes these steps in reverse.
 * ExecuteKvLink runs the whole reading path: the link is parsed, KvLinkItemId takes the id from
 * the resulting JSON value, and only then is the application asked to jump. Nothing is remembered
 * between calls.
 */
#include "kv_link.h"

#include <memory>
#include <sstream>

#include <json/reader.h>
#include <json/writer.h>

#include "i_application.h"
#include "logger.h"
#include "host_assert.h"
#include "utf.h"

namespace Korvel
{

namespace
{

const std::wstring kScheme = L"kvd://";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool KeptUnencoded(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':';
}

// The search resumes at the cut, so a match formed by joining the text on both sides of it would
// stay.
void RemoveAll(std::wstring& text, const std::wstring& what)
{
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

// Parses without throwing: a parse that fails part way keeps what it had read in value (the command
// is still looked at), and a payload nested deeper than the limit is a failed parse, not a deep stack.
bool ParsePayload(const std::string& text, Json::Value& value)
{
    Json::CharReaderBuilder builder;
    // The reader throws when this depth is passed; the catch below turns that into an ordinary
    // failed parse.
    builder["stackLimit"] = kKvLinkPayloadDepthLimit;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try
    {
        return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    }
    catch (const std::exception& e)
    {
        KV_LOG(LOG_DETAIL) << "payload refused: " << e.what();
        return false;
    }
}

} // namespace

std::string UriEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text)
    {
        // A plain char may be negative, and its shifted value would then index outside kHex. "{"
        // is 0x7B and becomes "%7B".
        const auto byte = static_cast<unsigned char>(c);
        if (KeptUnencoded(byte))
        {
            out += c;
            continue;
        }
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

std::string UriDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    // Three bytes must remain so that both digits can be read; adding to i avoids the wrap that
    // size() - 3 would have on a shorter text.
    while (i + 3 <= text.size())
    {
        // The second digit is looked at only after a valid first one, so low >= 0 means a complete
        // escape. "%7B" gives 7 * 16 + 11 = 123, while "%G1" copies just the "%" and goes on at
        // "G". Output is not decoded again: "%2541" becomes "%41".
        const int high = text[i] == '%' ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0)
        {
            out += static_cast<char>(high * 16 + low);
            i += 3;
        }
        else
        {
            out += text[i];
            ++i;
        }
    }
    out.append(text, i, std::string::npos);
    return out;
}

int CmdToEnum(const std::string& command)
{
    return command == "jmp" ? KVLINK_CMD_JMP : KVLINK_CMD_UNKNOWN;
}

std::wstring CreateKvLink_Jump(uint32_t itemId)
{
    KV_ENTRY("Korvel::CreateKvLink_Jump");
    if (!KV_CHECK(itemId != 0, "iid != IItem::ROOT"))
        return std::wstring();
    // JsonCpp keeps members sorted by key, so "cmd" is written before "iid" whatever the order of
    // these assignments.
    Json::Value object(Json::objectValue);
    object["cmd"] = "jmp";
    object["iid"] = Json::UInt(itemId);
    Json::StreamWriterBuilder builder;
    // No indentation means no white space, which would otherwise be encoded into the link and
    // change its text.
    builder["indentation"] = "";
    // The compact writer of the stored links ended its text with a line feed; its encoded form is
    // removed below, so the links stay exactly as they always were.
    const std::string json = Json::writeString(builder, object) + "\n";
    std::wstring link = kScheme + Utf8ToWide(UriEncode(json));
    // After encoding, "%0A" can only stand for a line feed, because a literal "%" has become
    // "%25".
    RemoveAll(link, L"%0A");
    RemoveAll(link, L"%0D");
    KV_LOG(LOG_DETAIL) << "ret:" << link;
    return link;
}

bool IsKvLink(const std::wstring& text)
{
    // compare shortens the range for a text below six characters, so an empty or short text is
    // simply unequal.
    return text.compare(0, kScheme.size(), kScheme) == 0;
}

KvLinkError ParseKvLink(Json::Value& value, const std::wstring& link, int& command)
{
    KV_ENTRY("Korvel::ParseKvLink");
    if (!IsKvLink(link))
    {
        KV_LOG(LOG_UNEXPECTED) << "return error: KVLINK_ERROR_PROTOCOL";
        return KVLINK_ERROR_PROTOCOL;
    }
    // A valid link is ASCII; anything else goes to the parser as UTF-8 and fails there.
    const std::string url = WideToUtf8(link.substr(kScheme.size()));
    KV_LOG(LOG_DETAIL) << "theurl=" << url;
    // Cleared so that a failed parse cannot leave a command or id from the caller's earlier use of
    // value.
    value = Json::Value();
    const bool parsed = ParsePayload(UriDecode(url), value);

    std::string commandText;
    // JsonCpp's find must not be used on an array, text or number. A missing or non-text command
    // leaves commandText empty, which CmdToEnum maps to unknown.
    if (value.isObject())
    {
        const Json::Value* member = value.find("cmd", "cmd" + 3);
        if (member && member->isString())
            commandText = member->asString();
    }
    // The command is judged before the parse result: a payload that breaks off after its "jmp"
    // member gives 3, one without that command gives 4.
    command = CmdToEnum(commandText);
    if (command != KVLINK_CMD_JMP)
    {
        KV_LOG(LOG_UNEXPECTED) << "return error: KVLINK_ERROR_INVALID";
        return KVLINK_ERROR_INVALID;
    }
    KV_LOG(LOG_DETAIL) << "action: " << command;
    if (!parsed)
    {
        KV_LOG(LOG_UNEXPECTED) << "return error: KVLINK_ERROR_PARSE";
        return KVLINK_ERROR_PARSE;
    }
    return KVLINK_OK;
}

bool KvLinkItemId(const Json::Value& value, uint32_t& itemId)
{
    if (!value.isObject())
        return false;
    // isUInt alone would also accept 12.0, hence the type test; its own part is the range,
    // refusing -1 and 4294967296.
    const Json::Value* member = value.find("iid", "iid" + 3);
    // Only integers written as such: 12.0, "12" and true are no item ids.
    if (!member || (member->type() != Json::intValue && member->type() != Json::uintValue) ||
        !member->isUInt())
        return false;
    // A zero id is stored as well, so callers must go by the returned value.
    itemId = member->asUInt();
    return itemId != 0;
}

// result is written only for a missing application or a failed jump. After a link error it keeps
// its old content, so the returned code has to be checked first.
KvLinkError ExecuteKvLink(Result* result, const std::wstring& link, IApplication* application)
{
    KV_ENTRY("Korvel::ExecuteKvLink");
    Json::Value value;
    int command = KVLINK_CMD_UNKNOWN;
    const KvLinkError parsed = ParseKvLink(value, link, command);
    if (parsed != KVLINK_OK)
    {
        KV_LOG(LOG_DETAIL) << "return error: " << static_cast<int>(parsed);
        return parsed;
    }
    if (command != KVLINK_CMD_JMP)
    {
        KV_LOG(LOG_UNEXPECTED) << "return error: KVLINK_ERROR_INVALID";
        return KVLINK_ERROR_INVALID;
    }
    uint32_t itemId = 0;
    if (!KvLinkItemId(value, itemId))
    {
        KV_LOG(LOG_UNEXPECTED) << "return error: KVLINK_ERROR_INVALID";
        return KVLINK_ERROR_INVALID;
    }
    // Tested after the link, so a malformed link reports its own error even without an
    // application.
    if (!KV_CHECK(application != nullptr, "application != nullptr"))
    {
        if (result)
            *result = Result(ERR_POINTER);
        return KVLINK_ERROR_NOT_FOUND;
    }
    // Any result that is not an error counts as success, and such a result is not copied out.
    const Result jumped = application->JumpToItem(itemId);
    if (!IsError(jumped))
        return KVLINK_OK;
    if (result)
        *result = jumped;
    KV_LOG(LOG_UNEXPECTED) << "return error: KVLINK_ERROR_NOT_FOUND";
    return KVLINK_ERROR_NOT_FOUND;
}

} // namespace Korvel
