// The one way a stored file name reaches the file system. Names come from the header of a file item,
// which another database, a pasted branch or a damaged file may have written, so they are made into a
// plain leaf name before any path is built from them: whatever they hold, the path stays inside the
// folder it is joined to.
#pragma once

#include <cstddef>
#include <string>

namespace Korvel
{

// The text after the last "/" or "\", without control characters (U+0000 to U+001F, U+007F to
// U+009F); an empty result, "." and ".." become "file"; a name longer than 255 bytes of UTF-8 is
// shortened at a character boundary before its extension, which is kept when it is short. Never
// empty, never holds a separator.
std::wstring SafeLeafName(const std::wstring& storedName);

// A name cut to limit bytes of UTF-8 at a character boundary, keeping an extension of at most
// keptExtension characters whole so the file still opens with its program.
std::wstring CutNameToUtf8Bytes(const std::wstring& name, size_t limit, size_t keptExtension);

} // namespace Korvel
