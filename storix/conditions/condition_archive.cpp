// The serialization members of the condition classes, the field wrappers that keep the archive the
// same as on Windows, the guards that make reading a hostile archive fail cleanly, and the one
// registration of the export keys.
#include "condition_archive.h"

#include <algorithm>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_wiarchive.hpp>
#include <boost/archive/text_woarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>

#include "logger.h"
#include "utf.h"

namespace Korvel
{
namespace
{

// A reason why an archive cannot be read; reaches the caller as the text of the failure.
class CArchiveFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

template <class Archive>
constexpr bool IsWideTextArchive()
{
    return std::is_base_of<boost::archive::basic_text_oprimitive<std::wostream>, Archive>::value ||
           std::is_base_of<boost::archive::basic_text_iprimitive<std::wistream>, Archive>::value;
}

uint32_t Utf16Units(const std::wstring& text)
{
    uint64_t units = 0;
    for (wchar_t c : text)
        units += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
    if (units > UINT32_MAX)
        throw CArchiveFormatError("a text is too long to be archived");
    return static_cast<uint32_t>(units);
}

// ---------------------------------------------------------------------------------------------------
// Loading state. Every condition that boost creates while a tree is read is recorded when its base
// begins to load; a condition counts as adopted once a compound (or the caller) owns it. When reading
// fails, the conditions that nobody adopted are deleted, and with them everything they own: boost
// itself leaves a half-read object behind.

class CLoadSession
{
public:
    CLoadSession() : mPrevious(sCurrent) { sCurrent = this; }
    ~CLoadSession() { sCurrent = mPrevious; }
    CLoadSession(const CLoadSession&) = delete;
    CLoadSession& operator=(const CLoadSession&) = delete;

    static CLoadSession* Current() { return sCurrent; }

    // Recorded first by the most derived class that knows of sessions, then again by the base, which
    // keeps conditions of other classes guarded too.
    void Started(ISearchCondition* condition)
    {
        if (!mStarted.empty() && mStarted.back() == condition)
            return;
        mStarted.push_back(condition);
        if (mStarted.size() > kMaxConditionObjects)
            throw CArchiveFormatError("the archive holds too many conditions");
    }
    size_t StartedCount() const { return mStarted.size(); }

    // The pointer that boost has just returned must be the object whose loading began at mark: a
    // pointer to an object read earlier would be owned twice, or own itself.
    void CheckFresh(const ISearchCondition* condition, size_t mark) const
    {
        if (!condition)
            throw CArchiveFormatError("a compound condition has a null operand");
        if (mark >= mStarted.size() || mStarted[mark] != condition)
            throw CArchiveFormatError("a condition appears twice in the archive");
    }
    void Adopted(const ISearchCondition* condition) { mAdopted.insert(condition); }

    void EnterCompound()
    {
        if (++mDepth > kMaxConditionDepth)
            throw CArchiveFormatError("compound conditions are nested too deep");
    }
    void LeaveCompound() { --mDepth; }

    // Deletes what nobody owns. Orphans are deleted in reverse order of creation; an orphan never owns
    // another orphan, since owning means adopting.
    void DeleteOrphans()
    {
        for (auto it = mStarted.rbegin(); it != mStarted.rend(); ++it)
        {
            if (mAdopted.count(*it) == 0)
                delete *it;
        }
        mStarted.clear();
        mAdopted.clear();
    }

private:
    static thread_local CLoadSession* sCurrent;
    CLoadSession* mPrevious;
    std::vector<ISearchCondition*> mStarted;
    std::unordered_set<const ISearchCondition*> mAdopted;
    uint32_t mDepth = 0;
};

thread_local CLoadSession* CLoadSession::sCurrent = nullptr;

class CCompoundDepth
{
public:
    explicit CCompoundDepth(CLoadSession& session) : mSession(session) { mSession.EnterCompound(); }
    ~CCompoundDepth() { mSession.LeaveCompound(); }

private:
    CLoadSession& mSession;
};

// ---------------------------------------------------------------------------------------------------
// The length-and-characters token of a wide string in a text archive. It is a boost primitive, so the
// archive hands it the stream after writing its separator, as it does for its own strings.

struct CUtf16TextToken
{
    std::wstring* text;
};

bool IsHighSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

std::wostream& operator<<(std::wostream& os, const CUtf16TextToken& token)
{
    os << Utf16Units(*token.text) << L' ';
    os.write(token.text->data(), static_cast<std::streamsize>(token.text->size()));
    return os;
}

std::wistream& operator>>(std::wistream& is, CUtf16TextToken& token)
{
    unsigned long long count = 0;
    if (!(is >> count))
        return is;
    if (count > kMaxArchiveTextUnits)
        throw CArchiveFormatError("a text in the archive is too long");
    if (is.get() != L' ')
        throw CArchiveFormatError("a text in the archive is not followed by a blank");
    std::wstring text;
    unsigned long long units = 0;
    while (units < count)
    {
        const std::wistream::int_type got = is.get();
        if (std::wistream::traits_type::eq_int_type(got, std::wistream::traits_type::eof()))
            throw CArchiveFormatError("the archive ends inside a text");
        uint32_t c = static_cast<uint32_t>(std::wistream::traits_type::to_char_type(got));
        if (c > 0x10FFFF)
            throw CArchiveFormatError("a text in the archive holds an invalid character");
        if (c > 0xFFFF)
        {
            if (units + 2 > count)
                throw CArchiveFormatError("a text in the archive ends inside a character");
            units += 2;
        }
        else if (IsHighSurrogate(c) && units + 1 < count &&
                 IsLowSurrogate(static_cast<uint32_t>(is.peek())))
        {
            // Text kept as UTF-16 units: the pair is one character.
            const uint32_t low = static_cast<uint32_t>(is.get());
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            units += 2;
        }
        else
        {
            units += 1;
        }
        text.push_back(static_cast<wchar_t>(c));
    }
    *token.text = std::move(text);
    return is;
}

} // namespace
} // namespace Korvel

BOOST_CLASS_IMPLEMENTATION(Korvel::CUtf16TextToken, boost::serialization::primitive_type)

namespace Korvel
{
namespace
{

// A list of wide strings, in the place of the Windows program's vector of wide strings: the same
// class header, count, item version and elements.
class CStringList
{
public:
    explicit CStringList(std::vector<std::wstring>& list) : mList(list) {}

    template <class Archive>
    void save(Archive& ar, const unsigned int) const
    {
        if (mList.size() > UINT32_MAX)
            throw CArchiveFormatError("a list is too long to be archived");
        const uint32_t count = static_cast<uint32_t>(mList.size());
        const uint32_t itemVersion = 0;
        ar << count;
        ar << itemVersion;
        for (const std::wstring& entry : mList)
        {
            CUtf16String text(entry);
            ar << text;
        }
    }

    template <class Archive>
    void load(Archive& ar, const unsigned int)
    {
        uint32_t count = 0;
        ar >> count;
        if (ar.get_library_version() > boost::archive::library_version_type(3))
        {
            uint32_t itemVersion = 0;
            ar >> itemVersion;
        }
        if (count > kMaxArchiveCollection)
            throw CArchiveFormatError("a list in the archive is too long");
        std::vector<std::wstring> list;
        for (uint32_t i = 0; i < count; ++i)
        {
            std::wstring entry;
            CUtf16String text(entry);
            ar >> text;
            list.push_back(std::move(entry));
        }
        mList = std::move(list);
    }

    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    std::vector<std::wstring>& mList;
};

// The operands of a compound, in the place of the Windows program's vector of condition pointers.
class COperandList
{
public:
    explicit COperandList(CCompoundCondition& compound) : mCompound(compound) {}

    template <class Archive>
    void save(Archive& ar, const unsigned int) const
    {
        const std::vector<ISearchCondition*>& operands = mCompound.GetOperands();
        if (operands.size() > UINT32_MAX)
            throw CArchiveFormatError("a compound condition is too large to be archived");
        const uint32_t count = static_cast<uint32_t>(operands.size());
        const uint32_t itemVersion = 0;
        ar << count;
        ar << itemVersion;
        for (const ISearchCondition* operand : operands)
            ar << operand;
    }

    template <class Archive>
    void load(Archive& ar, const unsigned int)
    {
        uint32_t count = 0;
        ar >> count;
        if (ar.get_library_version() > boost::archive::library_version_type(3))
        {
            uint32_t itemVersion = 0;
            ar >> itemVersion;
        }
        if (count > kMaxArchiveCollection)
            throw CArchiveFormatError("a compound condition in the archive has too many operands");
        // Operands read outside a session of ours (a caller reading a raw pointer) still get one, so
        // that they are guarded and cleaned up the same way.
        std::unique_ptr<CLoadSession> ownSession;
        if (!CLoadSession::Current())
            ownSession.reset(new CLoadSession);
        CLoadSession& session = *CLoadSession::Current();
        CCompoundDepth depth(session);
        try
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                const size_t mark = session.StartedCount();
                ISearchCondition* operand = nullptr;
                ar >> operand;
                session.CheckFresh(operand, mark);
                mCompound.Append(operand);
                session.Adopted(operand);
            }
        }
        catch (...)
        {
            if (ownSession)
                ownSession->DeleteOrphans();
            throw;
        }
    }

    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    CCompoundCondition& mCompound;
};

} // namespace
} // namespace Korvel

// Class headers like those of the vectors they stand for: class information, version 0, not tracked
// (they live on the stack while they are written).
BOOST_CLASS_TRACKING(Korvel::CStringList, boost::serialization::track_never)
BOOST_CLASS_TRACKING(Korvel::COperandList, boost::serialization::track_never)

namespace Korvel
{

// ---------------------------------------------------------------------------------------------------
// Field wrappers

template <class Archive>
void CUtf16String::serialize(Archive& ar, const unsigned int)
{
    if constexpr (IsWideTextArchive<Archive>())
    {
        CUtf16TextToken token{&mText};
        ar & token;
    }
    else if constexpr (Archive::is_saving::value)
    {
        // The count goes out as the archive writes a 32-bit number: the same four bytes, low first.
        std::string counted;
        if (!AppendCountedUtf16Le(mText, counted))
            throw CArchiveFormatError("a text is too long to be archived");
        ar.save_binary(counted.data(), counted.size());
    }
    else
    {
        uint32_t count = 0;
        ar >> count;
        if (count > kMaxArchiveTextUnits)
            throw CArchiveFormatError("a text in the archive is too long");
        // Read in pieces, so that a count larger than the archive costs no more than the archive.
        std::string bytes;
        char buffer[8192];
        uint32_t left = count;
        while (left > 0)
        {
            const uint32_t now = std::min<uint32_t>(left, sizeof(buffer) / 2);
            ar.load_binary(buffer, now * 2);
            bytes.append(buffer, now * 2);
            left -= now;
        }
        mText = Utf16LeToWide(bytes.data(), count);
    }
}

template <class Archive>
void CConditionPointer::serialize(Archive& ar, const unsigned int)
{
    if constexpr (Archive::is_saving::value)
    {
        const ISearchCondition* condition = mTarget;
        ar << condition;
    }
    else
    {
        CLoadSession session;
        ISearchCondition* condition = nullptr;
        try
        {
            ar >> condition;
            if (condition)
                session.CheckFresh(condition, 0);
            else if (session.StartedCount() != 0)
                throw CArchiveFormatError("the archive holds a condition without an owner");
        }
        catch (...)
        {
            session.DeleteOrphans();
            throw;
        }
        mTarget = condition;
    }
}

// ---------------------------------------------------------------------------------------------------
// The condition classes: the base first, then the fields in their fixed order.

namespace
{

// Run first by every condition class as it loads. The condition is recorded before its base's class
// header is read, since reading that header can fail too. A class loaded as a base of another is known
// to boost without its name having been read; the checked archives must refuse to have it introduced
// again.
template <class Class, class Archive>
void BeginLoad(Archive& ar, Class* condition)
{
    if constexpr (Archive::is_loading::value)
    {
        if (CLoadSession* session = CLoadSession::Current())
            session->Started(condition);
        if constexpr (std::is_base_of<CArchiveClassGuard, Archive>::value)
            ar.NoteClassLoaded(boost::serialization::guid<Class>());
    }
}

} // namespace

template <class Archive>
void ISearchCondition::serialize(Archive& ar, const unsigned int)
{
    if constexpr (Archive::is_loading::value)
    {
        if (CLoadSession* session = CLoadSession::Current())
            session->Started(this);
    }
    CStringList attrs(mNeededAttrs);
    CStringList tables(mNeededTables);
    ar & attrs;
    ar & tables;
}

template <class Archive>
void CTextSearchPartialCondition::serialize(Archive& ar, const unsigned int)
{
    BeginLoad(ar, this);
    ar & boost::serialization::base_object<ISearchCondition>(*this);
    CUtf16String query(mFtsQuery);
    ar & query;
    ar & mMode;
}

template <class Archive>
void CTextSearchCondition::serialize(Archive& ar, const unsigned int)
{
    BeginLoad(ar, this);
    ar & boost::serialization::base_object<ISearchCondition>(*this);
    CUtf16String query(mFtsQuery);
    ar & query;
    ar & mModes;
    // The inner compound is not archived: it follows from the text and the modes.
    if constexpr (Archive::is_loading::value)
        InitCompoundCond();
}

template <class Archive>
void CItemStatusCondition::serialize(Archive& ar, const unsigned int)
{
    BeginLoad(ar, this);
    ar & boost::serialization::base_object<ISearchCondition>(*this);
    ar & mItemStatus;
}

template <class Archive>
void CBranchCondition::serialize(Archive& ar, const unsigned int)
{
    BeginLoad(ar, this);
    ar & boost::serialization::base_object<ISearchCondition>(*this);
    ar & mSearchIn;
    // One byte in binary archives, 0 or 1 in text; read as a number so that any other value is refused
    // rather than stored in a bool.
    uint8_t deep = mDeep ? 1 : 0;
    ar & deep;
    if constexpr (Archive::is_loading::value)
    {
        if (deep > 1)
            throw CArchiveFormatError("a branch condition in the archive has an invalid depth flag");
        mDeep = deep != 0;
    }
}

template <class Archive>
void CAttrConditionLong::serialize(Archive& ar, const unsigned int)
{
    BeginLoad(ar, this);
    ar & boost::serialization::base_object<ISearchCondition>(*this);
    ar & mOp;
    CUtf16String attr(mAttr);
    CUtf16String table(mTable);
    ar & attr;
    ar & table;
    ar & mVal;
    ar & mVal2;
}

template <class Archive>
void CAttrConditionString::serialize(Archive& ar, const unsigned int)
{
    BeginLoad(ar, this);
    ar & boost::serialization::base_object<ISearchCondition>(*this);
    ar & mOp;
    CUtf16String attr(mAttr);
    CUtf16String table(mTable);
    CUtf16String value(mVal);
    ar & attr;
    ar & table;
    ar & value;
}

template <class Archive>
void CCompoundCondition::serialize(Archive& ar, const unsigned int)
{
    BeginLoad(ar, this);
    ar & boost::serialization::base_object<ISearchCondition>(*this);
    ar & mOp;
    COperandList operands(*this);
    ar & operands;
}

#define KV_CONDITION_ARCHIVE_INSTANCES(Class)                                                             \
    template STORIX_API void Class::serialize(boost::archive::text_woarchive&, const unsigned int);      \
    template STORIX_API void Class::serialize(boost::archive::text_wiarchive&, const unsigned int);      \
    template STORIX_API void Class::serialize(boost::archive::binary_oarchive&, const unsigned int);     \
    template STORIX_API void Class::serialize(boost::archive::binary_iarchive&, const unsigned int);     \
    template STORIX_API void Class::serialize(CCheckedTextWIArchive&, const unsigned int);               \
    template STORIX_API void Class::serialize(CCheckedBinaryIArchive&, const unsigned int);              \
    template STORIX_API void Class::serialize(CBinaryOArchive&, const unsigned int);

KV_CONDITION_ARCHIVE_INSTANCES(CUtf16String)
KV_CONDITION_ARCHIVE_INSTANCES(CConditionPointer)
KV_CONDITION_ARCHIVE_INSTANCES(ISearchCondition)
KV_CONDITION_ARCHIVE_INSTANCES(CTextSearchPartialCondition)
KV_CONDITION_ARCHIVE_INSTANCES(CTextSearchCondition)
KV_CONDITION_ARCHIVE_INSTANCES(CItemStatusCondition)
KV_CONDITION_ARCHIVE_INSTANCES(CBranchCondition)
KV_CONDITION_ARCHIVE_INSTANCES(CAttrConditionLong)
KV_CONDITION_ARCHIVE_INSTANCES(CAttrConditionString)
KV_CONDITION_ARCHIVE_INSTANCES(CCompoundCondition)

// ---------------------------------------------------------------------------------------------------
// Whole trees

namespace
{

Result ArchiveFailure(const char* what)
{
    std::wstring text = L"The saved search conditions cannot be read: ";
    text += Utf8ToWide(std::string(what));
    KV_LOG(LOG_WARNING) << text;
    return Result(text);
}

Result SaveFailure(const char* what)
{
    std::wstring text = L"The search conditions cannot be saved: ";
    text += Utf8ToWide(std::string(what));
    KV_LOG(LOG_WARNING) << text;
    return Result(text);
}

template <class Archive, class Stream>
Result LoadTree(Stream& is, std::unique_ptr<ISearchCondition>& root)
{
    root.reset();
    try
    {
        Archive ar(is);
        ISearchCondition* condition = nullptr;
        CConditionPointer pointer(condition);
        ar >> pointer;
        if (!condition)
            return ArchiveFailure("the archive holds no condition");
        root.reset(condition);
        return Result();
    }
    catch (const Result& result)
    {
        return result;
    }
    catch (const std::bad_alloc&)
    {
        return Result(ERR_OUT_OF_MEMORY);
    }
    catch (const std::exception& e)
    {
        return ArchiveFailure(e.what());
    }
}

} // namespace

void WriteTextArchiveHeader(std::wostream& os)
{
    KV_ENTRY("Korvel::WriteTextArchiveHeader");
    // The version the Windows program reads and writes; the tokens that follow are the same in the
    // version that this boost writes by itself. The blank separates the header from boost's first token.
    os << L"22 serialization::archive 9 ";
}

Result SaveConditionText(const ISearchCondition& root, std::wstring& text)
{
    KV_ENTRY("Korvel::SaveConditionText");
    try
    {
        std::wostringstream os;
        os.imbue(std::locale::classic());
        WriteTextArchiveHeader(os);
        {
            boost::archive::text_woarchive ar(os, boost::archive::no_header);
            ISearchCondition* condition = const_cast<ISearchCondition*>(&root);
            CConditionPointer pointer(condition);
            ar << pointer;
        }
        text = os.str();
        return Result();
    }
    catch (const std::bad_alloc&)
    {
        return Result(ERR_OUT_OF_MEMORY);
    }
    catch (const std::exception& e)
    {
        return SaveFailure(e.what());
    }
}

Result LoadConditionText(const std::wstring& text, std::unique_ptr<ISearchCondition>& root)
{
    KV_ENTRY("Korvel::LoadConditionText");
    std::wistringstream is(text);
    is.imbue(std::locale::classic());
    return LoadTree<CCheckedTextWIArchive>(is, root);
}

Result SaveConditionBinary(const ISearchCondition& root, std::string& bytes)
{
    KV_ENTRY("Korvel::SaveConditionBinary");
    try
    {
        std::ostringstream os;
        {
            CBinaryOArchive ar(os);
            ISearchCondition* condition = const_cast<ISearchCondition*>(&root);
            CConditionPointer pointer(condition);
            ar << pointer;
        }
        bytes = os.str();
        return Result();
    }
    catch (const std::bad_alloc&)
    {
        return Result(ERR_OUT_OF_MEMORY);
    }
    catch (const std::exception& e)
    {
        return SaveFailure(e.what());
    }
}

Result LoadConditionBinary(const std::string& bytes, std::unique_ptr<ISearchCondition>& root)
{
    KV_ENTRY("Korvel::LoadConditionBinary");
    std::istringstream is(bytes);
    return LoadTree<CCheckedBinaryIArchive>(is, root);
}

} // namespace Korvel

// The one registration of the export keys, for every archive whose header is included above.
BOOST_CLASS_EXPORT_IMPLEMENT(Korvel::CTextSearchPartialCondition)
BOOST_CLASS_EXPORT_IMPLEMENT(Korvel::CTextSearchCondition)
BOOST_CLASS_EXPORT_IMPLEMENT(Korvel::CItemStatusCondition)
BOOST_CLASS_EXPORT_IMPLEMENT(Korvel::CBranchCondition)
BOOST_CLASS_EXPORT_IMPLEMENT(Korvel::CAttrConditionLong)
BOOST_CLASS_EXPORT_IMPLEMENT(Korvel::CAttrConditionString)
BOOST_CLASS_EXPORT_IMPLEMENT(Korvel::CCompoundCondition)
