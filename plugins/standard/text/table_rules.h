// The rules of the insert-table dialog without windows: the table's parameters in twips of the page width
// that the dialog's percent refers to, the parameters of the last table inserted in this run, the column
// dividers of the column adjuster (equal columns, from the last table, hit test, order after a drag), and
// the RTF of the empty table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Korvel
{

// The page width that 100 percent stands for ("A4 page width"), in twips.
constexpr uint32_t kTablePageWidth = 9600;
constexpr int kTableMaxRows = 100;
constexpr int kTableMaxColumns = 10;
constexpr int kTableMaxPercent = 150;
// A divider answers the mouse this many pixels either side of it (and at its own pixel).
constexpr int kTableDividerReach = 4;

struct TableParams
{
    uint32_t width = 0; // twips
    uint32_t rows = 0;
    // The right edge of each column in twips from the table's left edge, ascending; the last is the width.
    std::vector<uint32_t> columnEdges;

    bool operator==(const TableParams& o) const
    {
        return width == o.width && rows == o.rows && columnEdges == o.columnEdges;
    }
};

// The dividers between n equal columns as fractions of the width: i / n for i from 1 to n - 1. A count
// below 1 is taken as 1.
std::vector<float> EqualDividers(unsigned columns);
// The dividers of the columns of earlier parameters: each edge but the last over the width.
std::vector<float> DividersFromParams(const TableParams& params);
// The pixel position of a divider in a control that many pixels wide (truncated toward zero).
int DividerPixel(float divider, int controlWidth);
// The first divider within kTableDividerReach pixels of x; -1 when none.
int HitTestDivider(const std::vector<float>& dividers, int controlWidth, int x);
// The divider's place when it is dragged to x: x over the width, not held between its neighbours.
float DividerAt(int x, int controlWidth);
// After a drag the dividers are in ascending order again.
void SortDividers(std::vector<float>& dividers);

// The parameters of the dialog's boxes: width = percent x 9600 / 100, the edges from the dividers (in
// ascending order, truncated toward zero) and the width itself as the last edge.
TableParams MakeTableParams(int rows, int percent, std::vector<float> dividers);
// The width in percent of the page as the dialog's width box shows it (integer division).
int TablePercent(const TableParams& params);

// The parameters of the last table inserted in this run: none until the first one.
const std::optional<TableParams>& LastTableParams();
void SetLastTableParams(const TableParams& params);

// The RTF of the empty table: every row with the same definition, single borders of 10 twips on each cell.
std::string GenerateRtfTable(const TableParams& params);

} // namespace Korvel
