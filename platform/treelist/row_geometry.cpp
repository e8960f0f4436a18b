/*
 * Lays the parts of a row along x as half-open ranges and tests a point against them from left to
 * right, so each comparison relies on the earlier ones having failed. The main cell is laid out by
 * depth, other cells by aligning their image and text as one block. Row lookup and scrolling work
 * on plain numbers and keep no state.
 */
#include "row_geometry.h"

namespace Korvel::TreeList
{

int TextLeft(const RowMetrics& m, int depth, bool hasImage)
{
    const int left = ImageLeft(m, depth);
    return hasImage && m.imageWidth > 0 ? left + m.imageWidth + m.imageGap : left + m.imageGap / 2;
}

RowPart HitTestMainCell(const RowMetrics& m, int x, int depth, bool hasExpander, bool hasImage, int textWidth)
{
    if (x < 0)
        return RowPart::Nowhere;
    if (x < ButtonLeft(m, depth))
        return RowPart::Indent;
    if (x < ImageLeft(m, depth))
        return hasExpander ? RowPart::Button : RowPart::Indent;
    const int textLeft = TextLeft(m, depth, hasImage);
    if (hasImage && m.imageWidth > 0 && x < ImageLeft(m, depth) + m.imageWidth)
        return RowPart::Icon;
    if (x < textLeft)
        return hasImage ? RowPart::Icon : RowPart::Label;
    if (x < textLeft + textWidth)
        return RowPart::Label;
    return RowPart::Right;
}

int CellContentLeft(const RowMetrics& m, int cellWidth, int contentWidth, int align)
{
    switch (align)
    {
    case 1:
        return (cellWidth - contentWidth) / 2;
    case 2:
        return cellWidth - m.cellMargin - contentWidth;
    default:
        return m.cellMargin;
    }
}

RowPart HitTestCell(const RowMetrics& m, int x, int cellWidth, bool hasImage, int textWidth, int align)
{
    if (x < 0 || x >= cellWidth)
        return RowPart::Nowhere;
    // The gap counts only between an image and a text: 16 + 4 = 20 with a text, 16 for an image
    // alone.
    const int imageRoom = hasImage && m.imageWidth > 0 ? m.imageWidth + (textWidth > 0 ? m.imageGap : 0) : 0;
    const int left = CellContentLeft(m, cellWidth, imageRoom + textWidth, align);
    if (x < left)
        return RowPart::Indent;
    if (x < left + imageRoom)
        return RowPart::Icon;
    if (x < left + imageRoom + textWidth)
        return RowPart::Label;
    return RowPart::Right;
}

size_t RowAtY(int y, int rowHeight, size_t rowCount)
{
    // The sign is checked before dividing, since -1 / 20 is 0 in C++ and would name the first row.
    if (y < 0 || rowHeight <= 0)
        return kNoRow;
    const size_t row = static_cast<size_t>(y / rowHeight);
    return row < rowCount ? row : kNoRow;
}

size_t TopRowToShow(size_t row, size_t topRow, size_t rowsInView)
{
    if (rowsInView == 0)
        return row;
    if (row < topRow)
        return row;
    if (row >= topRow + rowsInView)
        return row - rowsInView + 1;
    return topRow;
}

} // namespace Korvel::TreeList
