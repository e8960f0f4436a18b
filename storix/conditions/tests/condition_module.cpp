// A stand-in for a plug-in module that archives condition trees: it builds, writes and reads trees
// with boost's own archives and the registration that storix holds, and is unloaded by the test.
#include <sstream>
#include <string>

#include <boost/archive/text_wiarchive.hpp>
#include <boost/archive/text_woarchive.hpp>

#include "storix/condition_archive.h"

using namespace Korvel;

namespace
{

struct ModulePage
{
    ISearchCondition* mCondition = nullptr;
    ~ModulePage() { delete mCondition; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        CConditionPointer condition(mCondition);
        ar & condition;
    }
};

// The same record with the pointer archived directly, as a module might do it.
struct ModuleRawPage
{
    ISearchCondition* mCondition = nullptr;
    ~ModuleRawPage() { delete mCondition; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & mCondition;
    }
};

template <class Page>
std::wstring RoundTrip()
{
    Page page;
    auto* root = new CCompoundCondition(CCompoundCondition::OR);
    root->Append(new CTextSearchCondition(L"module", 5));
    root->Append(new CBranchCondition(9, true));
    page.mCondition = root;
    std::wostringstream os;
    WriteTextArchiveHeader(os);
    {
        boost::archive::text_woarchive ar(os, boost::archive::no_header);
        ar << page;
    }
    Page read;
    {
        std::wistringstream is(os.str());
        boost::archive::text_wiarchive ar(is);
        ar >> read;
    }
    std::wostringstream again;
    WriteTextArchiveHeader(again);
    {
        boost::archive::text_woarchive ar(again, boost::archive::no_header);
        ar << read;
    }
    return again.str() == os.str() ? os.str() : std::wstring();
}

} // namespace

extern "C" __attribute__((visibility("default"))) void ModuleRoundTrip(std::wstring* text)
{
    *text = RoundTrip<ModulePage>();
}

extern "C" __attribute__((visibility("default"))) void ModuleRawPointerRoundTrip(std::wstring* text)
{
    *text = RoundTrip<ModuleRawPage>();
}
