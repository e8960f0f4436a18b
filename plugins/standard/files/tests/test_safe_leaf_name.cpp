// Stored file names from anywhere become plain leaf names: whatever a name holds, a path built from
// it stays inside the folder it is joined to.
#include <gtest/gtest.h>

#include <string>

#include "safe_leaf_name.h"

using namespace Korvel;

namespace
{

struct LeafCase
{
    const char* name;
    std::wstring stored;
    std::wstring leaf;
};

class SafeLeaf : public ::testing::TestWithParam<LeafCase>
{
};

TEST_P(SafeLeaf, MakesALeafName)
{
    EXPECT_EQ(SafeLeafName(GetParam().stored), GetParam().leaf);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SafeLeaf,
    ::testing::Values(LeafCase{"PlainNameStays", L"report.pdf", L"report.pdf"},
                      LeafCase{"NonAsciiStays", L"\u00e9t\u00e9 \u6587.txt", L"\u00e9t\u00e9 \u6587.txt"},
                      LeafCase{"ParentFolderIsDropped", L"../../.bashrc", L".bashrc"},
                      LeafCase{"AbsolutePathKeepsItsLeaf", L"/etc/passwd", L"passwd"},
                      LeafCase{"WindowsPathKeepsItsLeaf", L"C:\\Users\\a\\x.doc", L"x.doc"},
                      LeafCase{"MixedSeparators", L"a/b\\c.txt", L"c.txt"},
                      LeafCase{"DotDotAlone", L"..", L"file"}, LeafCase{"DotAlone", L".", L"file"},
                      LeafCase{"Empty", L"", L"file"}, LeafCase{"TrailingSeparator", L"folder/", L"file"},
                      LeafCase{"DotDotAfterASeparator", L"x/..", L"file"},
                      LeafCase{"ControlCharactersGo", L"a\nb\tc\x7F\x85.txt", L"abc.txt"},
                      LeafCase{"ControlCharactersAroundDotDot", L".\n.", L"file"},
                      LeafCase{"NulGoes", std::wstring(L"a\0b", 3), L"ab"},
                      LeafCase{"DotsThatAreANameStay", L"...", L"..."}),
    [](const ::testing::TestParamInfo<LeafCase>& info) { return std::string(info.param.name); });

TEST(SafeLeafName, LongNamesFitAFileSystemNameAndKeepTheirExtension)
{
    const std::wstring ascii = SafeLeafName(std::wstring(400, L'a') + L".pdf");
    EXPECT_EQ(ascii, std::wstring(251, L'a') + L".pdf");
    // Three bytes each: cut at a letter, never inside one.
    const std::wstring cjk = SafeLeafName(std::wstring(100, L'\u6587') + L".txt");
    EXPECT_EQ(cjk, std::wstring(83, L'\u6587') + L".txt");
    // An "extension" longer than any real one is cut with the rest.
    const std::wstring odd = SafeLeafName(L"a." + std::wstring(300, L'b'));
    EXPECT_EQ(odd, L"a." + std::wstring(253, L'b'));
}

} // namespace
