// The insert-table dialog's rules (see table_rules.h).
#include "table_rules.h"

#include <algorithm>
#include <cstdlib>

namespace Korvel
{

// Converts between divider fractions, control pixels and table edges, keeps the parameters stored
// last, and writes a table as RTF text. Dividers are fractions of the width, one fewer than the
// columns; MakeTableParams turns them into whole edges, and DividersFromParams turns edges back
// into fractions for the next dialog. The stored parameters are shared by the whole process and
// last until it ends.
std::vector<float> EqualDividers(unsigned columns)
{
    std::vector<float> dividers;
    const unsigned n = std::max(columns, 1u);
    for (unsigned i = 1; i < n; ++i)
        dividers.push_back(static_cast<float>(i) / static_cast<float>(n));
    return dividers;
}

std::vector<float> DividersFromParams(const TableParams& params)
{
    std::vector<float> dividers;
    if (params.width == 0)
        return dividers;
    // The last edge is the table's right side and no divider: edges 2400, 4800 and 9600 at width
    // 9600 give 0.25 and 0.5.
    for (size_t i = 0; i + 1 < params.columnEdges.size(); ++i)
        dividers.push_back(static_cast<float>(params.columnEdges[i]) / static_cast<float>(params.width));
    return dividers;
}

int DividerPixel(float divider, int controlWidth)
{
    return static_cast<int>(static_cast<double>(controlWidth) * divider);
}

// When several dividers lie within reach, the one with the lowest index wins, even if a later one
// is nearer.
int HitTestDivider(const std::vector<float>& dividers, int controlWidth, int x)
{
    for (size_t i = 0; i < dividers.size(); ++i)
        if (std::abs(DividerPixel(dividers[i], controlWidth) - x) <= kTableDividerReach)
            return static_cast<int>(i);
    return -1;
}

float DividerAt(int x, int controlWidth)
{
    return controlWidth > 0 ? static_cast<float>(x) / static_cast<float>(controlWidth) : 0.0f;
}

void SortDividers(std::vector<float>& dividers)
{
    std::sort(dividers.begin(), dividers.end());
}

TableParams MakeTableParams(int rows, int percent, std::vector<float> dividers)
{
    TableParams params;
    // Clamped while still signed, since a negative number would turn into a huge unsigned one.
    params.rows = static_cast<uint32_t>(std::clamp(rows, 1, kTableMaxRows));
    params.width = static_cast<uint32_t>(std::clamp(percent, 1, kTableMaxPercent)) * kTablePageWidth / 100;
    SortDividers(dividers);
    for (float f : dividers)
    {
        // A divider dragged outside the control counts at its edge.
        const float at = std::clamp(f, 0.0f, 1.0f);
        // The product of the single-precision fraction is taken whole, then truncated: 5/6 lies just
        // below its value, so its edge at full width is 7999.
        params.columnEdges.push_back(static_cast<uint32_t>(static_cast<double>(params.width) * at));
    }
    // The right side follows the sorted, clamped dividers, so edges never decrease and even an
    // empty list gives one column.
    params.columnEdges.push_back(params.width);
    return params;
}

int TablePercent(const TableParams& params)
{
    return static_cast<int>(params.width * 100 / kTablePageWidth);
}

namespace
{
std::optional<TableParams>& LastParams()
{
    static std::optional<TableParams> last;
    return last;
}
} // namespace

const std::optional<TableParams>& LastTableParams()
{
    return LastParams();
}

void SetLastTableParams(const TableParams& params)
{
    LastParams() = params;
}

std::string GenerateRtfTable(const TableParams& params)
{
    std::string out = "{\\rtf1\\ansi\\deff0\n";
    for (uint32_t row = 0; row < params.rows; ++row)
    {
        // Each row repeats the full definition, then its cells: one \cellx per edge and one \cell
        // per column, so 2 rows of 3 columns give 6 of each.
        out += "\\trowd\\trgaph108\\trleft-108\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 "
               "\\trbrdrr\\brdrs\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trpaddl108\\trpaddr108\\trpaddfl3"
               "\\trpaddfr3\n";
        for (uint32_t edge : params.columnEdges)
        {
            out += "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brd"
                   "rw10"
                   "\\brdrs\n";
            out += "\\cellx" + std::to_string(edge) + "\n";
        }
        for (size_t column = 0; column < params.columnEdges.size(); ++column)
            out += "\\pard\\intbl\\cell \n";
        out += "\\row\n";
    }
    out += "};\n";
    return out;
}

} // namespace Korvel
