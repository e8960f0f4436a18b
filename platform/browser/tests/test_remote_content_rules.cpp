// The content filter's rules that keep a view's pages off the network, as text.
#include <gtest/gtest.h>

#include <string>

#include "remote_content_rules.h"

namespace Korvel::Browser
{
namespace
{

// The rules keep the local kinds of address loadable and block the rest.
TEST(RemoteBlockRulesTest, EveryLoadIsBlockedButTheLocalSchemes)
{
    const std::string rules = RemoteBlockRules();
    EXPECT_EQ(rules.rfind(R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}})", 0), 0u);
    for (const char* scheme : {"file", "data", "blob", "about", "cid"})
        EXPECT_NE(rules.find(std::string(R"({"trigger":{"url-filter":"^)") + scheme +
                             R"(:"},"action":{"type":"ignore-previous-rules"}})"),
                  std::string::npos)
            << scheme;
    EXPECT_EQ(rules.find("http"), std::string::npos);
}

} // namespace
} // namespace Korvel::Browser
