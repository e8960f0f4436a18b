/*
 * Keeps the ordered column list and computes its horizontal layout. A column's index is its place
 * on screen and shifts as others come and go, while its slot is handed out once on insertion and
 * stays. The x positions are sums of the shown widths and are worked out anew at each call, so no
 * cached edge can go stale.
 */
#include "tree_columns.h"

#include <algorithm>

namespace Korvel::TreeList
{

int TreeColumns::Add(ColumnSpec spec)
{
    return Insert(static_cast<int>(mColumns.size()), std::move(spec));
}

int TreeColumns::Insert(int before, ColumnSpec spec)
{
    // Counted up and never handed out again, even after Remove, so cells left by a removed column
    // cannot show up under a new one.
    spec.slot = mNextSlot++;
    spec.width = std::max(spec.width, 0);
    // A negative index inserts at the front; with 3 columns, an index of 9 becomes 3 and appends.
    const size_t at = before < 0 ? 0 : std::min(static_cast<size_t>(before), mColumns.size());
    mColumns.insert(mColumns.begin() + static_cast<std::ptrdiff_t>(at), std::move(spec));
    return static_cast<int>(at);
}

void TreeColumns::Remove(int column)
{
    if (IsValid(column))
        mColumns.erase(mColumns.begin() + column);
}

int TreeColumns::ByInternalName(std::wstring_view name) const
{
    for (size_t i = 0; i < mColumns.size(); ++i)
    {
        if (mColumns[i].internalName == name)
            return static_cast<int>(i);
    }
    return -1;
}

int TreeColumns::Left(int column) const
{
    int x = 0;
    for (int i = 0; i < column && static_cast<size_t>(i) < mColumns.size(); ++i)
    {
        if (mColumns[static_cast<size_t>(i)].shown)
            x += mColumns[static_cast<size_t>(i)].width;
    }
    return x;
}

int TreeColumns::TotalWidth() const
{
    return Left(static_cast<int>(mColumns.size()));
}

int TreeColumns::ColumnAtX(int x, int* left) const
{
    if (x < 0)
        return -1;
    int edge = 0;
    for (size_t i = 0; i < mColumns.size(); ++i)
    {
        if (!mColumns[i].shown)
            continue;
        // The right edge belongs to the next column, so a column of width 0 is never hit.
        if (x < edge + mColumns[i].width)
        {
            if (left)
                *left = edge;
            return static_cast<int>(i);
        }
        edge += mColumns[i].width;
    }
    return -1;
}

void TreeColumns::Redistribute(int width)
{
    std::vector<size_t> shown;
    long total = 0;
    for (size_t i = 0; i < mColumns.size(); ++i)
    {
        if (mColumns[i].shown)
        {
            shown.push_back(i);
            total += mColumns[i].width;
        }
    }
    if (shown.empty() || width <= 0)
        return;
    int used = 0;
    for (size_t k = 0; k < shown.size(); ++k)
    {
        ColumnSpec& column = mColumns[shown[k]];
        int newWidth;
        if (k + 1 == shown.size())
            newWidth = width - used;
        else if (total > 0)
            newWidth = static_cast<int>(static_cast<long long>(column.width) * width / total);
        else
            newWidth = width / static_cast<int>(shown.size());
        column.width = std::max(newWidth, kMinWidth);
        used += column.width;
    }
}

} // namespace Korvel::TreeList
