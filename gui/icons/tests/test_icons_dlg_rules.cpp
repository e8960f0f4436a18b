// The checks of a picture file before it becomes an icon, on real files: the size limit at its edge,
// empty, missing and non-regular files; the picture-size check; labels read back as ids.
#include "icons_dlg_rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>

#include "temp_dir.h"

namespace Korvel
{
namespace
{

struct FileCase
{
    const char* name;
    long bytes; // -1: no file; -2: a folder
    IconRefusal expected;
};

// The directory is a member, and gtest builds a new fixture object for each row, so no row sees a
// file left by another.
class IconFileTest : public ::testing::TestWithParam<FileCase>
{
protected:
    Testing::TempDir mDir;
};

TEST_P(IconFileTest, ReadsTheWholeFileOrRefusesItWithTheFirstFailedCheck)
{
    const FileCase& c = GetParam();
    const std::string path = mDir.File(c.name);
    // A count of -1 matches neither branch, so nothing is created and the path stays missing.
    if (c.bytes == -2)
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    else if (c.bytes >= 0)
    {
        // The inner block closes the stream, so all bytes are on file before ReadIconFile opens
        // it.
        std::ofstream out(path, std::ios::binary);
        // Steps of 7 make neighbouring bytes differ, so a shifted or cut read shows at the end.
        // With 10240 bytes the last is 10239 * 7 = 71673, which is 249 in one byte.
        for (long i = 0; i < c.bytes; ++i)
            out.put(static_cast<char>(i * 7));
    }
    const IconFileBytes read = ReadIconFile(path);
    EXPECT_EQ(read.mRefusal, c.expected);
    if (c.expected == IconRefusal::NONE)
    {
        // Must hold before back() is called, which needs a non-empty vector.
        ASSERT_EQ(read.mBytes.size(), static_cast<size_t>(c.bytes));
        EXPECT_EQ(read.mBytes.back(), static_cast<unsigned char>((c.bytes - 1) * 7));
    }
    else
        EXPECT_TRUE(read.mBytes.empty());
}

// The contents are no pictures, yet the first two rows pass: ReadIconFile does not decode. 10240
// and 10241 are the two sides of the limit, and an empty file is a read error, not an unreadable
// one.
INSTANTIATE_TEST_SUITE_P(Files, IconFileTest,
                         ::testing::Values(FileCase{"exactly.png", 10240, IconRefusal::NONE},
                                           FileCase{"one.png", 1, IconRefusal::NONE},
                                           FileCase{"one over.png", 10241, IconRefusal::TOO_BIG},
                                           FileCase{"huge.png", 1 << 20, IconRefusal::TOO_BIG},
                                           FileCase{"empty.png", 0, IconRefusal::READ_ERROR},
                                           FileCase{"missing.png", -1, IconRefusal::NOT_READABLE},
                                           FileCase{"folder.png", -2, IconRefusal::NOT_READABLE}));

TEST(IconRulesTest, OnlyADecodedPictureOfSixteenBySixteenPasses)
{
    EXPECT_EQ(CheckIconPicture(true, 16, 16), IconRefusal::NONE);
    EXPECT_EQ(CheckIconPicture(true, 17, 16), IconRefusal::WRONG_SIZE);
    // A right width does not make up for a wrong height.
    EXPECT_EQ(CheckIconPicture(true, 16, 15), IconRefusal::WRONG_SIZE);
    EXPECT_EQ(CheckIconPicture(true, 32, 32), IconRefusal::WRONG_SIZE);
    // A failed decoding is reported as such even when the size given would pass.
    EXPECT_EQ(CheckIconPicture(false, 16, 16), IconRefusal::UNKNOWN_FORMAT);
}

TEST(IconRulesTest, EveryRefusalHasAMessageWithTheFileNameAndALogLine)
{
    for (IconRefusal r : {IconRefusal::NOT_READABLE, IconRefusal::TOO_BIG, IconRefusal::READ_ERROR,
                          IconRefusal::UNKNOWN_FORMAT, IconRefusal::WRONG_SIZE})
    {
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        EXPECT_EQ(IconRefusalMessage(r).rfind(L"Image %s could not be loaded (", 0), 0u);
        EXPECT_EQ(IconRefusalLogText(r).rfind("could not be loaded (", 0), 0u);
    }
    EXPECT_EQ(IconRefusalMessage(IconRefusal::TOO_BIG),
              L"Image %s could not be loaded (too big, must be <10Kb).");
    EXPECT_TRUE(IconRefusalMessage(IconRefusal::NONE).empty());
}

TEST(IconRulesTest, ApplyNeedsOneSelectedIconAndItemsRemoveAnySelection)
{
    EXPECT_TRUE(IconApplyEnabled(1, 3));
    EXPECT_FALSE(IconApplyEnabled(2, 3));
    EXPECT_FALSE(IconApplyEnabled(0, 3));
    // One icon is selected, but there is no item to give it to.
    EXPECT_FALSE(IconApplyEnabled(1, 0));
    EXPECT_TRUE(IconRemoveEnabled(2));
    EXPECT_FALSE(IconRemoveEnabled(0));
}

TEST(IconRulesTest, LabelsReadBackAsTheIdsTheyWereWrittenFrom)
{
    // 4294967295 is the largest 32-bit id.
    for (uint32_t id : {0u, 7u, 4294967295u})
        EXPECT_EQ(IconIdFromLabel(IconLabel(id)), id);
    // 4294967296 is one above the largest id and would wrap to 0 if it were cut to 32 bits. A
    // sign, a leading space or trailing letters are refused too, though common number parsers let
    // them through.
    for (const wchar_t* bad : {L"", L"-1", L"12a", L"4294967296", L" 3"})
        EXPECT_EQ(IconIdFromLabel(bad), std::nullopt) << bad;
}

} // namespace
} // namespace Korvel
