// Internal links: addresses that point at another item of the same database, stored as the target of an
// ordinary hyperlink in rich text. A link is "kvd://" followed by the percent-encoded compact JSON object
// {"cmd":"jmp","iid":<item id>}; only ASCII digits, letters and ":" stay unencoded, every other byte
// becomes "%" and two upper-case hex digits, and the writer's final line feed is dropped:
//
//     item 1234 -> kvd://%7B%22cmd%22:%22jmp%22%2C%22iid%22:1234%7D
//
// The rich-text document finds links again by that exact text when it rewrites item ids, so the encoding
// must not change. Links come from content of outside origin: reading one never throws, refuses nested
// payloads beyond a small depth, and accepts only unsigned 32-bit item ids.
#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

#include "results.h"

namespace Korvel
{

class IApplication;
class IDbBackend;
class IDocument;
class IPluginManager;

enum KvLinkError
{
    KVLINK_OK = 0,
    KVLINK_ERROR_PROTOCOL = 1,  // the text does not begin with "kvd://"
    KVLINK_ERROR_PARSE = 3,     // the payload is not well-formed JSON
    KVLINK_ERROR_INVALID = 4,   // the command is not "jmp", or no usable item id
    KVLINK_ERROR_NOT_FOUND = 5, // the host could not show the item
};

enum KvLinkCommand
{
    KVLINK_CMD_JMP = 0,
    KVLINK_CMD_UNKNOWN = 1,
};

// Nesting deeper than this in a payload is refused as malformed; a real link is one flat object.
constexpr unsigned kKvLinkPayloadDepthLimit = 20;

// The link to the item; empty (after a logged assertion) for the root 0, which no caller links to.
std::wstring CreateKvLink_Jump(uint32_t itemId);
// True when the text begins with exactly "kvd://" (case-sensitive).
bool IsKvLink(const std::wstring& text);
// Decodes and parses the link: 0 with the object in value, else 1, 4 or 3, in that order of checks (a
// payload without a "jmp" command is 4 even when it is not JSON at all).
KvLinkError ParseKvLink(Json::Value& value, const std::wstring& link, int& command);
// The item id of a parsed link: true for an integer from 1 to 2^32-1; false for 0, a negative or
// fractional number, a number out of range, a text or a missing member.
bool KvLinkItemId(const Json::Value& value, uint32_t& itemId);
// Follows the link through IApplication::JumpToItem: 0, or the parse error, or 4 for an unusable id
// (the host is not asked), or 5 with the host's failure copied into result when one is given.
KvLinkError ExecuteKvLink(Result* result, const std::wstring& link, IApplication* application);

// Percent-decoding: "%" and two hex digits (either case) become that byte; anything else, a "%" in the
// last two bytes included, is copied.
std::string UriDecode(const std::string& text);
std::string UriEncode(const std::string& text);
// "jmp" -> 0; any other text -> 1.
int CmdToEnum(const std::string& command);

} // namespace Korvel
