// The insert-table dialog's rules and the files of outside editing, without windows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "external_edit_rules.h"
#include "rtf_document.h"
#include "table_rules.h"
#include "temp_dir.h"
#include "utf.h"

namespace Korvel
{
namespace
{

using Testing::TempDir;

struct EdgesCase
{
    const char* name;
    int columns;
    int percent;
    std::vector<uint32_t> edges;
};

class TableEdges : public ::testing::TestWithParam<EdgesCase>
{
};

// Equal columns at a width: the single-precision fractions truncated, the width as the last edge.
TEST_P(TableEdges, EqualColumnsGiveTheseEdges)
{
    const EdgesCase& c = GetParam();
    const TableParams params = MakeTableParams(2, c.percent, EqualDividers(c.columns));
    EXPECT_EQ(params.columnEdges, c.edges);
    EXPECT_EQ(params.width, static_cast<uint32_t>(c.percent) * 96);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableEdges,
    ::testing::Values(EdgesCase{"OneColumn", 1, 100, {9600}}, EdgesCase{"Three", 3, 100, {3200, 6400, 9600}},
                      EdgesCase{"Six", 6, 100, {1600, 3200, 4800, 6400, 7999, 9600}},
                      EdgesCase{"OnePercent", 2, 1, {48, 96}},
                      EdgesCase{"Widest", 3, 150, {4800, 9600, 14400}},
                      EdgesCase{"SevenOdd", 7, 77, {1056, 2112, 3168, 4224, 5280, 6336, 7392}}),
    [](const ::testing::TestParamInfo<EdgesCase>& info) { return std::string(info.param.name); });

// A divider dragged past its neighbour is put back in order; two at one place give a column of width 0;
// one at the left edge gives the edge 0.
TEST(TableRules, DraggedDividersAreSortedIntoAscendingEdges)
{
    std::vector<float> dividers = EqualDividers(4); // 0.25 0.5 0.75
    dividers[0] = DividerAt(300, 400);              // dragged past both others
    SortDividers(dividers);
    EXPECT_EQ(MakeTableParams(1, 100, dividers).columnEdges, (std::vector<uint32_t>{4800, 7200, 7200, 9600}));
    dividers = {DividerAt(0, 400), 0.5f};
    EXPECT_EQ(MakeTableParams(1, 100, dividers).columnEdges, (std::vector<uint32_t>{0, 4800, 9600}));
    // Unsorted dividers (a drag not yet ended) still give ascending edges.
    EXPECT_EQ(MakeTableParams(1, 100, {0.75f, 0.25f}).columnEdges, (std::vector<uint32_t>{2400, 7200, 9600}));
}

// The hit test answers the first divider 0 to 4 pixels away, -1 from 5 on.
TEST(TableRules, HitTestReachesFourPixels)
{
    const std::vector<float> dividers = EqualDividers(3); // at pixels 100 and 200 of 300
    EXPECT_EQ(DividerPixel(dividers[0], 300), 100);
    for (int x : {96, 100, 104})
        EXPECT_EQ(HitTestDivider(dividers, 300, x), 0) << x;
    for (int x : {95, 105, 150, 0})
        EXPECT_EQ(HitTestDivider(dividers, 300, x), -1) << x;
    EXPECT_EQ(HitTestDivider(dividers, 300, 198), 1);
    EXPECT_EQ(HitTestDivider({0.5f, 0.5f}, 300, 150), 0); // the first of two on one place
    EXPECT_EQ(HitTestDivider({}, 300, 150), -1);
}

// The next dialog starts from the last table: its dividers give its edges again, its width its percent.
TEST(TableRules, LastParametersPresetTheNextDialog)
{
    const TableParams last = MakeTableParams(7, 80, {0.1f, 0.6f});
    SetLastTableParams(last);
    ASSERT_TRUE(LastTableParams().has_value());
    EXPECT_EQ(*LastTableParams(), last);
    EXPECT_EQ(TablePercent(*LastTableParams()), 80);
    EXPECT_EQ(DividersFromParams(*LastTableParams()).size(), 2u);
    EXPECT_EQ(MakeTableParams(7, 80, DividersFromParams(last)).columnEdges, last.columnEdges);
    EXPECT_TRUE(DividersFromParams(MakeTableParams(1, 100, {})).empty());
}

// Empty tables written out line by line: rows, columns, width in percent, and their RTF.
struct WrittenTable
{
    int rows, columns, percent;
    const char* rtf;
};

const WrittenTable kWrittenTables[] = {
    {2, 3, 100,
     "{\\rtf1\\ansi\\deff0\n"
     "\\trowd\\trgaph108\\trleft-108\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 \\trbrdrr\\brdrs"
     "\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx3200\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx6400\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx9600\n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\row\n"
     "\\trowd\\trgaph108\\trleft-108\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 \\trbrdrr\\brdrs"
     "\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx3200\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx6400\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx9600\n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\row\n"
     "};\n"},
    {1, 6, 100,
     "{\\rtf1\\ansi\\deff0\n"
     "\\trowd\\trgaph108\\trleft-108\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 \\trbrdrr\\brdrs"
     "\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx1600\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx3200\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx4800\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx6400\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx7999\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx9600\n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\row\n"
     "};\n"},
    {3, 4, 63,
     "{\\rtf1\\ansi\\deff0\n"
     "\\trowd\\trgaph108\\trleft-108\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 \\trbrdrr\\brdrs"
     "\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx1512\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx3024\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx4536\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx6048\n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\row\n"
     "\\trowd\\trgaph108\\trleft-108\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 \\trbrdrr\\brdrs"
     "\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx1512\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx3024\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx4536\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx6048\n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\row\n"
     "\\trowd\\trgaph108\\trleft-108\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 \\trbrdrr\\brdrs"
     "\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx1512\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx3024\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx4536\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx6048\n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\pard\\intbl\\cell \n"
     "\\row\n"
     "};\n"},
    {1, 1, 150,
     "{\\rtf1\\ansi\\deff0\n"
     "\\trowd\\trgaph108\\trleft-108\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 \\trbrdrr\\brdrs"
     "\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\n"
     "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs\n"
     "\\cellx14400\n"
     "\\pard\\intbl\\cell \n"
     "\\row\n"
     "};\n"},
};

// The exact text of the empty table, for tables of several shapes; and it reads as rows of empty cells
// with their edges.
TEST(TableRules, GeneratedRtfIsExactAndReadsAsRows)
{
    // One row of two columns at half the page, word for word.
    EXPECT_EQ(
        GenerateRtfTable(MakeTableParams(1, 50, EqualDividers(2))),
        "{\\rtf1\\ansi\\deff0\n"
        "\\trowd\\trgaph108\\trleft-108\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 \\trbrdrr\\brdrs"
        "\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\n"
        "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
        "\n"
        "\\cellx2400\n"
        "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs"
        "\n"
        "\\cellx4800\n"
        "\\pard\\intbl\\cell \n"
        "\\pard\\intbl\\cell \n"
        "\\row\n"
        "};\n");
    for (const WrittenTable& c : kWrittenTables)
    {
        const TableParams params = MakeTableParams(c.rows, c.percent, EqualDividers(c.columns));
        const std::string rtf = GenerateRtfTable(params);
        EXPECT_EQ(rtf, c.rtf) << c.rows << "x" << c.columns;
        RichEdit::RtfDocument doc;
        std::string error;
        ASSERT_TRUE(RichEdit::ReadRtfDocument(rtf, doc, error)) << error;
        int rowEnds = 0, cells = 0;
        for (const auto& para : doc.paragraphs)
        {
            if (para.end == RichEdit::RtfParaEnd::Row)
            {
                ++rowEnds;
                EXPECT_EQ(para.cellEdges.size(), params.columnEdges.size());
                EXPECT_EQ(static_cast<uint32_t>(para.cellEdges.back()), params.width);
            }
            cells += para.end == RichEdit::RtfParaEnd::Cell;
        }
        EXPECT_EQ(rowEnds, c.rows);
        EXPECT_EQ(cells, c.rows * c.columns);
    }
}

// Two items edited at once get different files; a name given back is free again; a file already under a
// name (an earlier run's outside edits) is passed over and kept; the file is for this user alone.
TEST(ExternalEditRules, NamesInUseAndFilesOfEarlierRunsArePassedOver)
{
    TempDir dir;
    const std::wstring folder = Utf8ToWide(dir.Path());
    int fd0 = -1, fd1 = -1;
    const std::wstring first = TakeExternalEditFile(folder, fd0);
    const std::wstring second = TakeExternalEditFile(folder, fd1);
    EXPECT_EQ(first, ExternalEditPath(folder, 0));
    EXPECT_EQ(second, ExternalEditPath(folder, 1));
    ASSERT_GE(fd0, 0);
    ASSERT_GE(fd1, 0);
    struct stat st;
    ASSERT_EQ(::fstat(fd0, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::close(fd0);
    ::close(fd1);
    // The first item's file is deleted from outside while it is edited: its name stays taken.
    ::unlink(WideToUtf8(first).c_str());
    int fd = -1;
    const std::wstring third = TakeExternalEditFile(folder, fd);
    EXPECT_EQ(third, ExternalEditPath(folder, 2));
    ::close(fd);
    ReleaseExternalEditFile(third, true);
    EXPECT_NE(::access(WideToUtf8(third).c_str(), F_OK), 0);
    // Number 1 given back without removing its file (a view closed while the file was out): not reused.
    ReleaseExternalEditFile(second, false);
    ReleaseExternalEditFile(first, true);
    EXPECT_FALSE(IsExternalEditFileTaken(first));
    const std::wstring again = TakeExternalEditFile(folder, fd);
    EXPECT_EQ(again, first);
    ::close(fd);
    const std::wstring next = TakeExternalEditFile(folder, fd);
    EXPECT_EQ(next, ExternalEditPath(folder, 2));
    EXPECT_EQ(::access(WideToUtf8(second).c_str(), F_OK), 0);
    ::close(fd);
    ReleaseExternalEditFile(again, true);
    ReleaseExternalEditFile(next, true);
    // A link under a name is never followed.
    const std::string target = dir.Path() + "/target";
    ASSERT_EQ(::symlink(target.c_str(), WideToUtf8(ExternalEditPath(folder, 0)).c_str()), 0);
    const std::wstring skipped = TakeExternalEditFile(folder, fd);
    EXPECT_EQ(skipped, ExternalEditPath(folder, 2));
    EXPECT_NE(::access(target.c_str(), F_OK), 0);
    ::close(fd);
    ReleaseExternalEditFile(skipped, true);
}

// When all 32 names hold files nothing can be had.
TEST(ExternalEditRules, AllNamesTakenGivesNothing)
{
    TempDir dir;
    const std::wstring folder = Utf8ToWide(dir.Path());
    for (int n = 0; n < kExternalEditNames; ++n)
        ::close(::open(WideToUtf8(ExternalEditPath(folder, n)).c_str(), O_CREAT | O_WRONLY, 0600));
    int fd = 0;
    EXPECT_TRUE(TakeExternalEditFile(folder, fd).empty());
    EXPECT_EQ(fd, -1);
    EXPECT_TRUE(TakeExternalEditFile(std::wstring(), fd).empty());
}

} // namespace
} // namespace Korvel
