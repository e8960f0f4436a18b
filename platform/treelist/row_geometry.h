// Where things lie in a row of the tree-list control, shared by painting and hit testing so that both
// always agree: the expander, the image and the text of the main column by depth, the row under a y
// position, and the scrolling that brings a row into view.
#pragma once

#include <cstddef>

namespace Korvel::TreeList
{

struct RowMetrics
{
    int rowHeight = 20;
    int indent = 16;    // width of one level; the expander sits centred in the level's own slot
    int imageWidth = 0; // 0 without an image list
    int imageGap = 4;   // between the image and the text, and before the text without an image
    int cellMargin = 2; // inside the left and right edge of every cell
};

enum class RowPart
{
    Nowhere,
    Indent, // left of the node's expander slot
    Button, // the expander slot
    Icon,
    Label,
    Right // right of the text, inside the row
};

// Left edges inside the main column's cell, for a node `depth` levels below the first shown level.
inline int ButtonLeft(const RowMetrics& m, int depth)
{
    return m.cellMargin + depth * m.indent;
}
inline int ImageLeft(const RowMetrics& m, int depth)
{
    return ButtonLeft(m, depth) + m.indent;
}
int TextLeft(const RowMetrics& m, int depth, bool hasImage);

// The part of the main cell at x (relative to the cell's left edge). A node without an expander has
// no button: its expander slot counts as indent.
RowPart HitTestMainCell(const RowMetrics& m, int x, int depth, bool hasExpander, bool hasImage,
                        int textWidth);
// The part of any other cell at x: the image, the text, or right of them; alignment decides where the
// text begins: 0 left, 1 centred, 2 right.
RowPart HitTestCell(const RowMetrics& m, int x, int cellWidth, bool hasImage, int textWidth, int align);
int CellContentLeft(const RowMetrics& m, int cellWidth, int contentWidth, int align);

constexpr size_t kNoRow = static_cast<size_t>(-1);

// The row at logical y (0 = top of the first row), kNoRow outside the rows.
size_t RowAtY(int y, int rowHeight, size_t rowCount);

// The new first row in view so that `row` is fully visible while `rowsInView` rows fit; the view moves
// as little as it can and stays where it is when the row is in view already.
size_t TopRowToShow(size_t row, size_t topRow, size_t rowsInView);

} // namespace Korvel::TreeList
