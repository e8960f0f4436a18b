// The version file that the update checker fetches: key=value lines, decoded by their byte-order mark
// (UTF-8 without one).
#pragma once

#include <string>

struct VersionInfo
{
    std::wstring mVersion;
    std::wstring mDownloadUrl;       // must be present for the file to be valid; not used otherwise
    std::wstring mDownloadUrlDirect; // the setup program that is downloaded
    std::wstring mDescription;       // every "description" line, each followed by "\n"
};

// The file's bytes as text: a UTF-8, UTF-16 or UTF-32 byte-order mark selects the encoding, otherwise UTF-8.
std::wstring DecodeVersionFile(const std::string& bytes);

// Reads every line: split at its first "=" (a line without one is all key), nothing trimmed, keys
// compared exactly; a later line replaces an earlier one, except "description", whose lines add up.
// True when the file is valid: version and download address both non-empty.
bool ParseVersionFile(const std::wstring& text, VersionInfo& info);
