// The rules of an item list that need no window: the order of items under a sorted parent, the place of
// a new node among siblings whose sort keys the list already knows, the picture a node gets, and the
// texts of the date and size columns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Korvel
{

class Item;

// What a list knows of one item id.
struct ItemProperties
{
    // The order of the item's children in this list; 0 to 2 are the values of the item attribute
    // SortingOrder.
    enum SortMode : int
    {
        SORT_UNKNOWN = -1,
        SORT_MANUAL = 0,
        SORT_ALPHA = 1,
        SORT_DATEMOD = 2,
    };
    int mSortMode = SORT_UNKNOWN;
};

// How InsertKvItem places a new node among its siblings. Under a parent sorted by title or date the
// first three give way to the sorted place.
enum InsertMode : int
{
    INSERT_LAST = 0,
    INSERT_FIRST = 1,
    INSERT_AFTER = 2,
    INSERT_LAST_UNSORTED = 3,
};

bool IsSortedMode(int sortMode);

// Titles compared character by character after lower-casing each; a title that begins the other sorts
// first. Negative, 0 or positive.
int CompareTitlesNoCase(const std::wstring& a, const std::wstring& b);

// x sorts strictly before y: by title (SORT_ALPHA), by modification time, older first (SORT_DATEMOD),
// else by sequence number. Equal keys are not ordered; there is no second key.
bool ItemSortLess(const Item& x, const Item& y, int sortMode);

// The sort keys a node remembers of the item it shows, so that a sorted insertion needs no read of the
// siblings it already knows. A key that is not known is read from the database when it is needed.
struct NodeSortKey
{
    bool mTitleKnown = false;
    std::wstring mTitle;
    bool mTimeKnown = false;
    int64_t mTimeModified = 0;

    // Whether the key holds what a comparison under the mode needs.
    bool KnownFor(int sortMode) const;
    bool operator==(const NodeSortKey& o) const
    {
        return mTitleKnown == o.mTitleKnown && mTitle == o.mTitle && mTimeKnown == o.mTimeKnown &&
               mTimeModified == o.mTimeModified;
    }
    bool operator!=(const NodeSortKey& o) const { return !(*this == o); }
};

// The key a node gets from the item it shows: what the item carries (an empty title or a time of 0 is
// not known).
NodeSortKey SortKeyOfItem(const Item& item);
// a sorts strictly before b under the mode (both known for it).
bool SortKeyLess(const NodeSortKey& a, const NodeSortKey& b, int sortMode);
// The item sorts strictly before the key.
bool ItemBeforeKey(const Item& item, const NodeSortKey& key, int sortMode);

// The same place as SortedInsertIndex, for siblings whose keys are known not to decrease: the first
// sibling that sorts strictly after the item is then found by halving.
size_t SortedInsertIndexInOrder(const Item& item, int sortMode, const std::vector<const NodeSortKey*>& keys);

// The sorted place of a new item among siblings, as their index: right before the first sibling that
// sorts strictly after it, so after every sibling with an equal key; `count` when none does. Under a
// date-sorted parent an item whose modification time is 0 goes last without looking at any sibling.
// keyOf(i) gives sibling i's key in the order of the siblings, or none when it cannot be had (a failed
// read): the search then stops and answers none.
std::optional<size_t> SortedInsertIndex(const Item& item, int sortMode, size_t count,
                                        const std::function<std::optional<NodeSortKey>(size_t)>& keyOf);

// The normal picture of an item's node: 2 in the recycle bin, 3 for a revision; without an icon its data
// type's picture (dataTypeImageIndex) when there is one, else 1; else the icon's index, or 0 when the
// icon has no image in the list.
enum BuiltInImage : int
{
    IMAGE_ROOT = 0,
    IMAGE_NO_ICON = 1,
    IMAGE_DELETED = 2,
    IMAGE_REVISION = 3,
    IMAGE_UNCHECKED = 4,
    IMAGE_CHECKED = 5,
    BUILT_IN_IMAGE_COUNT = 6,
};
int MainImageIndex(int32_t status, uint32_t iconId, std::optional<int> iconImageIndex,
                   std::optional<int> dataTypeImageIndex = std::nullopt);

// The "Size" column: the decimal number with a blank after every group of three digits counted from
// the right, the last group included ("1 234 567 ", "0 ").
std::wstring FormatBlobSize(int size);

// The date columns: "%d.%b.%Y %H:%M" in local time.
std::wstring FormatItemTime(int64_t secondsSince1970);

// The "Type" column of a data type id: the display name that `displayName` finds for it, else the part
// before the first "|".
std::wstring
TypeColumnText(const std::wstring& dataType,
               const std::function<std::optional<std::wstring>(const std::wstring&)>& displayName);

// The data type whose nodes carry the reference mark.
extern const wchar_t* const kReferenceDataType;

} // namespace Korvel
