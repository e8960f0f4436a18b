// The export keys are registered once, in storix: a module that archives conditions works through
// that registration, and unloading it leaves the registration whole for everyone else.
#include "storix/condition_archive.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "condition_test_support.h"
#include "golden_archive.h"

using namespace Korvel;

namespace
{

// The record's class header (class 0), then the tree: compound 1, base 2, lists 3 and 4, operands 5, 6.
const std::wstring kModuleText =
    L"22 serialization::archive 9 0 0 1 26 Korvel::CCompoundCondition 1 0\n"
    L"0 0 0 0 0 0 0 0 0 2 0 0 2 0 5 28 Korvel::CTextSearchCondition 1 0\n"
    L"1 0 0 0 0 6 module 5 6 24 Korvel::CBranchCondition 1 0\n"
    L"2 0 0 0 0 9 1\n";

using RoundTripFunction = void (*)(std::wstring*);

} // namespace

TEST(ConditionRegistration, AModuleArchivesThroughStorixAndItsUnloadingBreaksNothing)
{
    void* module = dlopen(KV_CONDITION_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto wrapped = reinterpret_cast<RoundTripFunction>(dlsym(module, "ModuleRoundTrip"));
    auto raw = reinterpret_cast<RoundTripFunction>(dlsym(module, "ModuleRawPointerRoundTrip"));
    ASSERT_NE(wrapped, nullptr);
    ASSERT_NE(raw, nullptr);
    std::wstring text;
    wrapped(&text);
    EXPECT_EQ(text, kModuleText);
    raw(&text);
    EXPECT_EQ(text, kModuleText);
    ASSERT_EQ(dlclose(module), 0);
    EXPECT_EQ(dlopen(KV_CONDITION_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module stayed loaded";

    // storix still writes and reads every class by its key.
    std::wstring written;
    ASSERT_FALSE(IsError(SaveConditionText(*Testing::MakeGoldenTree(), written)));
    EXPECT_EQ(written, Testing::kGoldenText);
    std::unique_ptr<ISearchCondition> read;
    ASSERT_FALSE(IsError(LoadConditionText(Testing::kGoldenText, read)));
    EXPECT_EQ(Testing::DumpLines(*read), Testing::DumpLines(*Testing::MakeGoldenTree()));
}
