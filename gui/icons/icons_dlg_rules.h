// The rules of the icons dialog that need no window: the checks a picture file passes before it becomes a
// database icon (it exists and is readable, holds at most 10,240 bytes, is read whole, and is a 16 x 16
// picture), the texts of each refusal, the buttons' states, and the list labels read back as icon ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Korvel
{

// The largest picture file taken as an icon; the back end refuses larger images too.
constexpr uint64_t kMaxIconFileBytes = 10240;
constexpr int kIconSide = 16;

// Why a file was not taken, in the order the checks run.
enum class IconRefusal
{
    NONE,
    NOT_READABLE,   // missing, not a regular file, or not readable
    TOO_BIG,        // more than kMaxIconFileBytes
    READ_ERROR,     // could not be opened, empty, or shorter than its size when read
    UNKNOWN_FORMAT, // the bytes are no picture the toolkit decodes
    WRONG_SIZE,     // not 16 x 16 pixels
};

struct IconFileBytes
{
    IconRefusal mRefusal = IconRefusal::NONE;
    std::vector<unsigned char> mBytes;
};

// The first three checks: the file's whole content, or the refusal. `path` is in the file system's
// encoding.
IconFileBytes ReadIconFile(const std::string& path);

// The last check, on the decoded picture's size.
IconRefusal CheckIconPicture(bool decoded, int width, int height);

// The untranslated message of a refusal, with %s for the file's name ("Image %s could not be loaded
// (...)."), and the line the log gets; empty for NONE.
std::wstring IconRefusalMessage(IconRefusal refusal);
std::string IconRefusalLogText(IconRefusal refusal);

// "Apply" writes the one selected icon to the items the dialog was opened for.
bool IconApplyEnabled(int selectedEntries, size_t itemCount);
bool IconRemoveEnabled(int selectedEntries);

// An entry's label ("%d" of the icon id) as the id; none for a label that is no decimal id.
std::optional<uint32_t> IconIdFromLabel(const std::wstring& label);
std::wstring IconLabel(uint32_t iconId);

} // namespace Korvel
