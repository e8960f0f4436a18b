// The archive of the workspace record, written with boost's wide-text archive and read with the back
// end's checked one.
#include "workspace.h"

#include <locale>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_woarchive.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/tracking.hpp>

#include "host_conditions.h"
#include "logger.h"
#include "storix/condition_archive.h"

namespace Korvel
{

namespace
{

class CWorkspaceFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The highest archive library version read: the one the Windows program writes.
constexpr unsigned kMaxLibraryVersion = 9;

// A count read from the text may not exceed what the rest of the text can hold: every element takes at
// least a character and a blank.
void CheckCount(uint64_t count, uint64_t limit)
{
    if (count > limit)
        throw CWorkspaceFormatError("a count in the workspace is larger than its text");
}

// A 0 or 1, read as a number so that any other value is refused rather than stored in a bool.
template <class Archive> void ArchiveFlag(Archive& ar, bool& flag)
{
    uint8_t value = flag ? 1 : 0;
    ar& value;
    if constexpr (Archive::is_loading::value)
    {
        if (value > 1)
            throw CWorkspaceFormatError("a switch in the workspace is neither 0 nor 1");
        flag = value != 0;
    }
}

// One search page; its class header stands before the first page only, as boost writes it.
struct CSearchEntry
{
    Workspace::SearchInfo* mInfo;

    template <class Archive> void serialize(Archive& ar, const unsigned int)
    {
        CConditionPointer condition(mInfo->mCondition);
        ar& condition;
        ArchiveFlag(ar, mInfo->mAutoRefresh);
    }
};

// The list of pages in the place of the Windows program's vector: class header, count, element version,
// the pages. Reading keeps each condition owned from the moment it is read.
struct CSearchList
{
    std::vector<Workspace::SearchInfo>* mSearches;
    std::vector<std::unique_ptr<ISearchCondition>>* mOwned;
    uint64_t mLimit;

    template <class Archive> void save(Archive& ar, const unsigned int) const
    {
        const uint32_t count = static_cast<uint32_t>(mSearches->size());
        const uint32_t itemVersion = 0;
        ar << count;
        ar << itemVersion;
        for (Workspace::SearchInfo& info : *mSearches)
        {
            const CSearchEntry entry{&info};
            ar << entry;
        }
    }

    template <class Archive> void load(Archive& ar, const unsigned int)
    {
        uint32_t count = 0;
        uint32_t itemVersion = 0;
        ar >> count;
        ar >> itemVersion;
        CheckCount(count, mLimit);
        for (uint32_t i = 0; i < count; ++i)
        {
            Workspace::SearchInfo info;
            CSearchEntry entry{&info};
            ar >> entry;
            mOwned->emplace_back(info.mCondition);
            mSearches->push_back(info);
        }
    }

    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// The record itself.
struct CWorkspaceRecord
{
    Workspace* mWorkspace;
    std::vector<std::unique_ptr<ISearchCondition>>* mOwned;
    uint64_t mLimit;

    template <class Archive> void serialize(Archive& ar, const unsigned int)
    {
        Workspace& w = *mWorkspace;
        CSearchList searches{&w.mSearches, mOwned, mLimit};
        ar& searches;
        uint32_t count = static_cast<uint32_t>(w.mOpenItems.size());
        uint32_t itemVersion = 0;
        ar& count;
        ar& itemVersion;
        if constexpr (Archive::is_loading::value)
        {
            CheckCount(count, mLimit);
            w.mOpenItems.assign(count, 0);
        }
        for (uint32_t& id : w.mOpenItems)
            ar& id;
        ar& w.mCurrentItem;
        ArchiveFlag(ar, w.mShowTags);
        CUtf16String tag(w.mSelectedTag);
        CUtf16String perspective(w.mPerspective);
        ar& tag;
        ar& perspective;
    }
};

// The signature and a library version the Windows program can read, before boost reads them itself
// (boost accepts every version up to its own).
void CheckHeader(const std::wstring& text)
{
    const std::wstring signature = L"22 serialization::archive ";
    if (text.compare(0, signature.size(), signature) != 0)
        throw CWorkspaceFormatError("the workspace is not a wide-text archive");
    size_t pos = signature.size();
    unsigned version = 0;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9' && digits < 3)
    {
        version = version * 10 + static_cast<unsigned>(text[pos] - L'0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || version > kMaxLibraryVersion)
        throw CWorkspaceFormatError("the workspace was written by a newer archive library");
}

Result Failure(const std::string& line)
{
    KV_LOG(LOG_UNEXPECTED) << line;
    std::wstring text(line.begin(), line.end());
    return Result(text);
}

} // namespace
} // namespace Korvel

BOOST_CLASS_TRACKING(Korvel::CWorkspaceRecord, boost::serialization::track_never)
BOOST_CLASS_TRACKING(Korvel::CSearchList, boost::serialization::track_never)
BOOST_CLASS_TRACKING(Korvel::CSearchEntry, boost::serialization::track_never)

namespace Korvel
{

Result SaveWorkspaceText(const Workspace& workspace, std::wstring& text)
{
    KV_ENTRY("Korvel::SaveWorkspaceText");
    try
    {
        std::wostringstream os;
        os.imbue(std::locale::classic());
        WriteTextArchiveHeader(os);
        {
            boost::archive::text_woarchive ar(os, boost::archive::no_header);
            const CWorkspaceRecord record{const_cast<Workspace*>(&workspace), nullptr, 0};
            ar << record;
        }
        text = os.str();
        return Result();
    }
    catch (const boost::archive::archive_exception& e)
    {
        return Failure("archive_exception: " + std::to_string(static_cast<int>(e.code)));
    }
    catch (const std::exception& e)
    {
        return Failure(std::string("std::exception: ") + e.what());
    }
}

Result LoadWorkspaceText(const std::wstring& text, Workspace& workspace)
{
    KV_ENTRY("Korvel::LoadWorkspaceText");
    std::vector<std::unique_ptr<ISearchCondition>> owned;
    try
    {
        CheckHeader(text);
        std::wistringstream is(text);
        is.imbue(std::locale::classic());
        Workspace read;
        {
            CCheckedTextWIArchive ar(is);
            CWorkspaceRecord record{&read, &owned, text.size() / 2};
            ar >> record;
        }
        // Nothing but blanks may follow.
        wchar_t rest = 0;
        if (is >> rest)
            throw CWorkspaceFormatError("the workspace goes on after its end");
        for (std::unique_ptr<ISearchCondition>& condition : owned)
            condition.release();
        workspace = std::move(read);
        return Result();
    }
    catch (const boost::archive::archive_exception& e)
    {
        return Failure("archive_exception: " + std::to_string(static_cast<int>(e.code)));
    }
    catch (const std::exception& e)
    {
        return Failure(std::string("std::exception: ") + e.what());
    }
}

void DeleteWorkspaceConditions(Workspace& workspace)
{
    for (Workspace::SearchInfo& info : workspace.mSearches)
    {
        delete info.mCondition;
        info.mCondition = nullptr;
    }
}

} // namespace Korvel
