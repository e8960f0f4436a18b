// Item order, sorted placement, node pictures and column texts.
#include "item_tree_rules.h"

#include <ctime>

#include "storix/records.h"
#include "text_case.h"

namespace Korvel
{

// Makes the decisions of an item list that depend only on values passed in: how items compare,
// where a new node goes, which picture it gets and what its columns say. Both placement searches
// ask ItemBeforeKey, so they treat equal keys alike. One fetches sibling keys one by one through a
// callback; the other needs them all at hand and already in order.
const wchar_t* const kReferenceDataType = L"Reference|29031D30-EF09-04A4-6371-868E9900DD92";

bool IsSortedMode(int sortMode)
{
    return sortMode == ItemProperties::SORT_ALPHA || sortMode == ItemProperties::SORT_DATEMOD;
}

int CompareTitlesNoCase(const std::wstring& a, const std::wstring& b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        const wchar_t x = ToLowerChar(a[i]);
        const wchar_t y = ToLowerChar(b[i]);
        // The unsigned cast gives the same order whether the platform's wchar_t is signed or not.
        if (x != y)
            return static_cast<uint32_t>(x) < static_cast<uint32_t>(y) ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool ItemSortLess(const Item& x, const Item& y, int sortMode)
{
    switch (sortMode)
    {
    case ItemProperties::SORT_ALPHA:
        return CompareTitlesNoCase(x.KeyText_(), y.KeyText_()) < 0;
    case ItemProperties::SORT_DATEMOD:
        return x.TimeModified_() < y.TimeModified_();
    // SORT_MANUAL and SORT_UNKNOWN both end up here.
    default:
        return x.SeqNumber_() < y.SeqNumber_();
    }
}

bool NodeSortKey::KnownFor(int sortMode) const
{
    // Every mode but SORT_DATEMOD counts as sorting by title, while ItemSortLess falls back to the
    // sequence number for unsorted modes.
    return sortMode == ItemProperties::SORT_DATEMOD ? mTimeKnown : mTitleKnown;
}

NodeSortKey SortKeyOfItem(const Item& item)
{
    return {!item.KeyText_().empty(), item.KeyText_(), item.TimeModified_() != 0, item.TimeModified_()};
}

bool SortKeyLess(const NodeSortKey& a, const NodeSortKey& b, int sortMode)
{
    return sortMode == ItemProperties::SORT_DATEMOD ? a.mTimeModified < b.mTimeModified
                                                    : CompareTitlesNoCase(a.mTitle, b.mTitle) < 0;
}

bool ItemBeforeKey(const Item& item, const NodeSortKey& key, int sortMode)
{
    return sortMode == ItemProperties::SORT_DATEMOD ? item.TimeModified_() < key.mTimeModified
                                                    : CompareTitlesNoCase(item.KeyText_(), key.mTitle) < 0;
}

size_t SortedInsertIndexInOrder(const Item& item, int sortMode, const std::vector<const NodeSortKey*>& keys)
{
    // Without this exit, a time of 0 would be placed before siblings with later times.
    if (sortMode == ItemProperties::SORT_DATEMOD && item.TimeModified_() == 0)
        return keys.size();
    // Siblings before low do not sort after the item; those from high on do. For times 10, 20, 20,
    // 30 and an item of 20, mid 2 moves low to 3, mid 3 moves high to 3, and the result is 3.
    size_t low = 0;
    size_t high = keys.size();
    while (low < high)
    {
        const size_t mid = low + (high - low) / 2;
        if (ItemBeforeKey(item, *keys[mid], sortMode))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

std::optional<size_t> SortedInsertIndex(const Item& item, int sortMode, size_t count,
                                        const std::function<std::optional<NodeSortKey>(size_t)>& keyOf)
{
    if (sortMode == ItemProperties::SORT_DATEMOD && item.TimeModified_() == 0)
        return count;
    for (size_t i = 0; i < count; ++i)
    {
        const std::optional<NodeSortKey> key = keyOf(i);
        // A place found beyond an unknown key might not be the first one that fits.
        if (!key)
            return std::nullopt;
        if (ItemBeforeKey(item, *key, sortMode))
            return i;
    }
    return count;
}

int MainImageIndex(int32_t status, uint32_t iconId, std::optional<int> iconImageIndex,
                   std::optional<int> dataTypeImageIndex)
{
    // Status is tested before the icon, so a deleted item with its own icon still shows
    // IMAGE_DELETED.
    if (status == IItem::DELETED)
        return IMAGE_DELETED;
    if (status == IItem::REVISION)
        return IMAGE_REVISION;
    if (iconId == 0)
        return dataTypeImageIndex ? *dataTypeImageIndex : IMAGE_NO_ICON;
    return iconImageIndex ? *iconImageIndex : IMAGE_ROOT;
}

std::wstring FormatBlobSize(int size)
{
    const std::wstring digits = std::to_wstring(size);
    std::wstring reversed;
    int count = 0;
    for (auto c = digits.rbegin(); c != digits.rend(); ++c, ++count)
    {
        // Count 0 also adds a blank, which becomes the trailing one: 1234567 is built as " 765 432
        // 1" and turned round.
        if (count % 3 == 0)
            reversed += L' ';
        reversed += *c;
    }
    return std::wstring(reversed.rbegin(), reversed.rend());
}

std::wstring FormatItemTime(int64_t secondsSince1970)
{
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    localtime_r(&t, &local);
    wchar_t buf[64];
    // wcsftime returns 0 when the text does not fit, which gives an empty string.
    const size_t n = std::wcsftime(buf, 64, L"%d.%b.%Y %H:%M", &local);
    return std::wstring(buf, n);
}

std::wstring
TypeColumnText(const std::wstring& dataType,
               const std::function<std::optional<std::wstring>(const std::wstring&)>& displayName)
{
    // Calling an empty std::function would throw.
    if (displayName)
    {
        if (std::optional<std::wstring> name = displayName(dataType))
            return *name;
    }
    // Without a "|", find gives npos and substr keeps the whole id.
    return dataType.substr(0, dataType.find(L'|'));
}

} // namespace Korvel
