// The columns of the tree-list control: titles, internal names, widths, alignment, and the shown, hidable
// and editable flags, with the arithmetic of their horizontal layout. Each column keeps a slot number for
// life, which indexes the cells of the nodes, so inserting a column before others never touches a node.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::TreeList
{

struct ColumnSpec
{
    std::wstring title;
    std::wstring internalName;
    int width = 100;
    int alignment = 0; // the toolkit's alignment flags (left 0, right 0x200, centred 0x900)
    int image = -1;
    bool shown = true;
    bool hidable = true;
    bool editable = false;
    size_t slot = 0; // set by TreeColumns
};

class TreeColumns
{
public:
    static constexpr int kMinWidth = 8;

    size_t Count() const { return mColumns.size(); }
    bool IsValid(int column) const { return column >= 0 && static_cast<size_t>(column) < mColumns.size(); }
    ColumnSpec& At(int column) { return mColumns[static_cast<size_t>(column)]; }
    const ColumnSpec& At(int column) const { return mColumns[static_cast<size_t>(column)]; }

    // Index of the new column. Inserting before an index past the end appends.
    int Add(ColumnSpec spec);
    int Insert(int before, ColumnSpec spec);
    void Remove(int column);

    // Index of the first column with that internal name, -1 when none has it.
    int ByInternalName(std::wstring_view name) const;

    // Left edge of a column in the row area (hidden columns take no room), and the total width.
    int Left(int column) const;
    int TotalWidth() const;
    // The shown column at x in the row area, -1 left of the first or right of the last.
    int ColumnAtX(int x, int* left = nullptr) const;

    // Scales the shown columns so that together they fill `width`, keeping their proportions; each
    // keeps at least kMinWidth, and the last takes the rounding.
    void Redistribute(int width);

private:
    std::vector<ColumnSpec> mColumns;
    size_t mNextSlot = 0;
};

} // namespace Korvel::TreeList
