#include <gtest/gtest.h>

#include "email_navigation_rules.h"

namespace Korvel
{
namespace
{

struct NavigationCase
{
    const char* url;
    const char* shownFile;
    EmailNavigation expected;
};

class EmailNavigationTest : public ::testing::TestWithParam<NavigationCase>
{
};

TEST_P(EmailNavigationTest, DecidesWhereTheAddressIsOpened)
{
    EXPECT_EQ(DecideEmailNavigation(GetParam().url, GetParam().shownFile), GetParam().expected)
        << GetParam().url;
}

const char* const kShown = "/tmp/kv-view/mail 1/index.html";

INSTANTIATE_TEST_SUITE_P(
    Cases, EmailNavigationTest,
    ::testing::Values(
        // inside: the blank page, the shown page (escaped, with a fragment) and its own folder
        NavigationCase{"about:blank", "", EmailNavigation::Proceed},
        NavigationCase{"file:///tmp/kv-view/mail%201/index.html", kShown, EmailNavigation::Proceed},
        NavigationCase{"file:///tmp/kv-view/mail%201/index.html#part", kShown, EmailNavigation::Proceed},
        NavigationCase{"file://localhost/tmp/kv-view/mail%201/part2.html", kShown, EmailNavigation::Proceed},
        // outside: web addresses go to the desktop's browser, mail addresses to its mail program
        NavigationCase{"http://example.org/", kShown, EmailNavigation::OpenInBrowser},
        NavigationCase{"HTTPS://example.org/a?b=mailto:x", kShown, EmailNavigation::OpenInBrowser},
        NavigationCase{"ftp://example.org/f", "", EmailNavigation::OpenInBrowser},
        NavigationCase{"MailTo:someone@example.org", kShown, EmailNavigation::OpenMailProgram},
        // script and other schemes: refused, nothing is opened
        NavigationCase{"javascript:alert(1)", kShown, EmailNavigation::Refuse},
        NavigationCase{"data:text/html,<script>x</script>", kShown, EmailNavigation::Refuse},
        NavigationCase{"vbscript:x", kShown, EmailNavigation::Refuse},
        NavigationCase{"x-custom:run", kShown, EmailNavigation::Refuse},
        // files: only the message's folder, never beside it, above it or on another host
        NavigationCase{"file:///etc/passwd", kShown, EmailNavigation::Refuse},
        NavigationCase{"file:///tmp/kv-view/mail%201/../other/index.html", kShown, EmailNavigation::Refuse},
        NavigationCase{"file:///tmp/kv-view/mail%201%2F..%2F..%2Fetc/passwd", kShown,
                       EmailNavigation::Refuse},
        NavigationCase{"file:///tmp/kv-view/mail 10/index.html", kShown, EmailNavigation::Refuse},
        NavigationCase{"file://server/tmp/kv-view/mail%201/index.html", kShown, EmailNavigation::Refuse},
        NavigationCase{"file:///tmp/kv-view/mail%201/index.html%00.txt", kShown, EmailNavigation::Refuse},
        // a page the view built itself has no folder: no file is opened from it
        NavigationCase{"file:///tmp/kv-view/mail%201/index.html", "", EmailNavigation::Refuse}));

TEST(FileUrlPathTest, DecodesLocalAddressesOnly)
{
    EXPECT_EQ(FileUrlPath("file:///a%20b/c.html?x#y"), "/a b/c.html");
    EXPECT_EQ(FileUrlPath("file://localhost/a"), "/a");
    EXPECT_EQ(FileUrlPath("file://host/a"), "");
    EXPECT_EQ(FileUrlPath("http://host/a"), "");
    EXPECT_EQ(FileUrlPath("file:relative"), "");
}

} // namespace
} // namespace Korvel
