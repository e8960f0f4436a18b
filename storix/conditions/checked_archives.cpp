// The checked input archives: boost's wide-text and binary input archives, built here from boost's own
// implementation, with the strings and counts that boost would allocate for unchecked bounded first.
#include "condition_archive.h"

#include <algorithm>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/detail/archive_serializer_map.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_iarchive.ipp>
#include <boost/archive/impl/basic_binary_iprimitive.ipp>
#include <boost/archive/impl/basic_text_iarchive.ipp>
#include <boost/archive/impl/text_wiarchive_impl.ipp>
#include <boost/serialization/throw_exception.hpp>

namespace boost
{
namespace archive
{
template class detail::archive_serializer_map<Korvel::CCheckedTextWIArchive>;
template class basic_text_iarchive<Korvel::CCheckedTextWIArchive>;
template class text_wiarchive_impl<Korvel::CCheckedTextWIArchive>;

template class detail::archive_serializer_map<Korvel::CCheckedBinaryIArchive>;
template class basic_binary_iprimitive<Korvel::CCheckedBinaryIArchive, char, std::char_traits<char>>;
template class basic_binary_iarchive<Korvel::CCheckedBinaryIArchive>;
template class binary_iarchive_impl<Korvel::CCheckedBinaryIArchive, char, std::char_traits<char>>;
} // namespace archive
} // namespace boost

namespace Korvel
{
namespace
{

// Narrow strings in these archives are the signature and class names, which boost limits to this.
constexpr std::size_t kMaxNarrowString = BOOST_SERIALIZATION_MAX_KEY_SIZE - 1;

[[noreturn]] void ThrowTooLong()
{
    boost::serialization::throw_exception(
        boost::archive::archive_exception(boost::archive::archive_exception::invalid_class_name));
}

[[noreturn]] void ThrowStreamError()
{
    boost::serialization::throw_exception(
        boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
}

[[noreturn]] void ThrowCountTooLarge()
{
    boost::serialization::throw_exception(
        boost::archive::archive_exception(boost::archive::archive_exception::array_size_too_short));
}

[[noreturn]] void ThrowUnregistered()
{
    boost::serialization::throw_exception(
        boost::archive::archive_exception(boost::archive::archive_exception::unregistered_class));
}

template <class Archive>
bool HasPointerSerializer(const char* name)
{
    const boost::serialization::extended_type_info* eti = boost::serialization::extended_type_info::find(name);
    return eti == nullptr || boost::archive::detail::archive_serializer_map<Archive>::find(*eti) != nullptr;
}

} // namespace

void CArchiveClassGuard::NoteClassLoaded(const char* key)
{
    if (key && std::find(mNames.begin(), mNames.end(), key) == mNames.end())
        mNames.emplace_back(key);
}

void CArchiveClassGuard::CheckClassId(int classId) const
{
    // -1 is a null pointer. A new class takes the next id; boost would index past its table otherwise.
    if (classId < -1 || classId > mClassHeaders)
        ThrowUnregistered();
}

void CArchiveClassGuard::CheckClassName(const char* name, bool serializerFound)
{
    // A class introduced twice would leave boost with two ids for one class; a name without a
    // serializer (an abstract class) would have boost use a null one.
    if (!serializerFound || std::find(mNames.begin(), mNames.end(), name) != mNames.end())
        ThrowUnregistered();
    mNames.emplace_back(name);
}

CCheckedTextWIArchive::CCheckedTextWIArchive(std::wistream& is, unsigned int flags)
    : boost::archive::text_wiarchive_impl<CCheckedTextWIArchive>(is, flags)
{
    if ((flags & boost::archive::no_header) == 0)
        init();
}

CCheckedTextWIArchive::~CCheckedTextWIArchive() = default;

void CCheckedTextWIArchive::load(std::string& s)
{
    std::size_t size = 0;
    *this->This() >> size;
    if (size > kMaxNarrowString)
        ThrowTooLong();
    is.get();
    std::string text;
    for (std::size_t i = 0; i < size; ++i)
    {
        const std::wistream::int_type c = is.get();
        if (std::wistream::traits_type::eq_int_type(c, std::wistream::traits_type::eof()))
            ThrowStreamError();
        text.push_back(is.narrow(std::wistream::traits_type::to_char_type(c), '\0'));
    }
    s = std::move(text);
}

void CCheckedTextWIArchive::load(std::wstring& ws)
{
    // Wide strings belong in CUtf16String; a raw one is read as boost reads it, within the limit.
    std::size_t size = 0;
    *this->This() >> size;
    if (size > kMaxArchiveTextUnits)
        ThrowTooLong();
    is.get();
    std::wstring text;
    for (std::size_t i = 0; i < size; ++i)
    {
        const std::wistream::int_type c = is.get();
        if (std::wistream::traits_type::eq_int_type(c, std::wistream::traits_type::eof()))
            ThrowStreamError();
        text.push_back(std::wistream::traits_type::to_char_type(c));
    }
    ws = std::move(text);
}

void CCheckedTextWIArchive::load_override(boost::serialization::collection_size_type& t)
{
    boost::archive::text_wiarchive_impl<CCheckedTextWIArchive>::load_override(t);
    if (static_cast<std::size_t>(t) > kMaxArchiveCollection)
        ThrowCountTooLarge();
}

void CCheckedTextWIArchive::load_override(boost::archive::class_id_type& t)
{
    boost::archive::text_wiarchive_impl<CCheckedTextWIArchive>::load_override(t);
    CheckClassId(static_cast<int>(t));
}

void CCheckedTextWIArchive::load_override(boost::archive::class_name_type& t)
{
    boost::archive::text_wiarchive_impl<CCheckedTextWIArchive>::load_override(t);
    CheckClassName(t, HasPointerSerializer<CCheckedTextWIArchive>(t));
}

void CCheckedTextWIArchive::load_override(boost::archive::tracking_type& t)
{
    boost::archive::text_wiarchive_impl<CCheckedTextWIArchive>::load_override(t);
    ClassHeaderRead();
}

CCheckedBinaryIArchive::CCheckedBinaryIArchive(std::istream& is, unsigned int flags)
    : Impl(is, flags)
{
    init(flags);
}

CCheckedBinaryIArchive::~CCheckedBinaryIArchive() = default;

void CCheckedBinaryIArchive::load(std::string& s)
{
    std::size_t size = 0;
    Primitive::load(size);
    if (size > kMaxNarrowString)
        ThrowTooLong();
    std::string text(size, '\0');
    if (size > 0)
        load_binary(&text[0], size);
    s = std::move(text);
}

void CCheckedBinaryIArchive::load(std::wstring& ws)
{
    std::size_t size = 0;
    Primitive::load(size);
    if (size > kMaxArchiveTextUnits)
        ThrowTooLong();
    std::wstring text(size, L'\0');
    if (size > 0)
        load_binary(&text[0], size * sizeof(wchar_t));
    ws = std::move(text);
}

void CCheckedBinaryIArchive::load_override(boost::serialization::collection_size_type& t)
{
    Impl::load_override(t);
    if (static_cast<std::size_t>(t) > kMaxArchiveCollection)
        ThrowCountTooLarge();
}

void CCheckedBinaryIArchive::load_override(boost::archive::class_id_type& t)
{
    Impl::load_override(t);
    CheckClassId(static_cast<int>(t));
}

void CCheckedBinaryIArchive::load_override(boost::archive::class_name_type& t)
{
    Impl::load_override(t);
    CheckClassName(t, HasPointerSerializer<CCheckedBinaryIArchive>(t));
}

void CCheckedBinaryIArchive::load_override(boost::archive::tracking_type& t)
{
    Impl::load_override(t);
    ClassHeaderRead();
}

} // namespace Korvel
