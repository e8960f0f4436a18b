// The decisions of the clipboard commands, the drops and the new-item commands that need neither a window
// nor a database: which items a copy takes, whether two database paths name the same file, what a drop
// delivers, where dropped or imported content goes, and how the failed link rewrites of a paste are
// summed up.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace Korvel
{

// The operations of CopyOrCut, in its numbering.
constexpr int kOperationCopy = 0;
constexpr int kOperationCut = 1;

// The value of "BranchCopyModeClipboard" at which a copy takes whole branches (also its default).
constexpr long kBranchCopyModeWholeBranches = 2;

// A cut always takes whole branches; a copy only while the setting says so. False for an operation that
// is neither copy nor cut.
bool TakesWholeBranches(int operation, long branchCopyModeSetting);

// True when both paths name the same database file: made absolute and free of "." and ".." and of
// symbolic links where the file exists, then compared exactly. Letter case counts, as it does for the
// file system here: "Notes.kvd" and "notes.kvd" are two databases. Empty paths never match.
bool SameDatabaseFile(const std::wstring& first, const std::wstring& second);

// What a drop on the main tree delivered, as the drop target received it.
enum class DropKind
{
    None,
    Files,
    WebAddress,
    RichText,
    Text,
};

struct ReceivedDrop
{
    DropKind mKind = DropKind::None;
    std::vector<std::wstring> mFiles;
    std::wstring mText; // the web address or the text; for files, the first web address of the list
    std::string mRtf;   // the RTF bytes
};

// Which of the formats a drag source offers (in its order, each as the kind of drop it would make; None
// for a format nothing here reads) is taken: the first one of the most wanted kind, wanted in the order web
// address, files, rich text, text. None when nothing offered can be read.
std::optional<size_t> ChooseOfferedFormat(const std::vector<DropKind>& offered);

// The handler a received drop goes to. A web address whose scheme is not http or https (a local file, a
// mail folder, a script) is not fetched: it goes in as the text of the address. A list of addresses
// that names no file but a web address (a link dragged as "text/uri-list"), and a text that is one web
// address and nothing else, are web addresses. An empty address, file list or text goes nowhere.
ReceivedDrop ClassifyDrop(ReceivedDrop received);

// The first http or https address of a "text/uri-list" (lines ending in CR LF, "#" lines are comments);
// empty when it holds none.
std::wstring FirstWebAddressInUriList(const std::string& uriList);

// The web address that a text consists of (blanks and line ends around it aside); empty when the text
// is anything else, such as a sentence holding an address.
std::wstring WebAddressInText(const std::wstring& text);

// True for an address with the scheme http or https (in any letter case) followed by "://" and a host.
bool IsFetchableWebAddress(const std::wstring& address);

// The address from the "text/x-moz-url" form of a dragged link (and from "_NETSCAPE_URL"): the first
// line, without the title after it and without a trailing NUL.
std::wstring WebAddressFromMozUrl(const std::wstring& mozUrl);

// The parent of dropped content: the target item when the drop point was on one; else the one
// selected item; else the root (0).
uint32_t ChooseDropTargetItem(std::optional<uint32_t> target, const std::vector<uint32_t>& selectedItems);

// Where imported files go.
struct ImportParent
{
    // The drop needs exactly one selected item to know the parent: the user is asked to select one.
    bool mAskToSelectOne = false;
    uint32_t mParent = 0;
};
// mode 0: files dropped; mode 1: the monitored folder, whose files go under the root unless exactly one
// item is selected.
ImportParent ChooseImportParent(std::optional<uint32_t> target, const std::vector<uint32_t>& selectedItems,
                                int mode);

// The title of an item made from dropped text or rich text: the C library's local date and time form
// ("Wed Dec 16 15:02:18 2026") without its line end, to be put into the translated "Dropped at %s".
std::wstring DropTimeText(std::time_t when);

// The link rewriting after a paste: items whose links could not be rewritten are counted, so that the
// paste ends with one warning instead of a silent success.
class CLinkRewriteTally
{
public:
    void Failed(uint32_t itemId) { mFailed.push_back(itemId); }
    size_t FailedCount() const { return mFailed.size(); }
    const std::vector<uint32_t>& FailedItems() const { return mFailed; }

private:
    std::vector<uint32_t> mFailed;
};

} // namespace Korvel
