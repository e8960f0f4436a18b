// The archives of our own: boost's wide-text and binary input archives with the strings, counts and
// class ids that boost would trust unchecked bounded first, and the binary output archive in the 32-bit
// layout. All are built here from boost's own implementation.
#include "condition_archive.h"

#include <algorithm>
#include <cstdint>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/detail/archive_serializer_map.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_iarchive.ipp>
#include <boost/archive/impl/basic_binary_iprimitive.ipp>
#include <boost/archive/impl/basic_binary_oarchive.ipp>
#include <boost/archive/impl/basic_binary_oprimitive.ipp>
#include <boost/archive/impl/basic_text_iarchive.ipp>
#include <boost/archive/impl/text_wiarchive_impl.ipp>
#include <boost/serialization/throw_exception.hpp>

#include "utf.h"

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

template class detail::archive_serializer_map<Korvel::CBinaryOArchive>;
template class basic_binary_oprimitive<Korvel::CBinaryOArchive, char, std::char_traits<char>>;
template class basic_binary_oarchive<Korvel::CBinaryOArchive>;
template class binary_oarchive_impl<Korvel::CBinaryOArchive, char, std::char_traits<char>>;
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

// The header of the 32-bit program's binary archives: library version 9 and the sizes of int, long,
// float and double.
constexpr unsigned int kWindowsLibraryVersion = 9;
constexpr unsigned char kWindowsSizes[] = {4, 4, 4, 8};

[[noreturn]] void ThrowIncompatible()
{
    boost::serialization::throw_exception(
        boost::archive::archive_exception(boost::archive::archive_exception::incompatible_native_format));
}

[[noreturn]] void ThrowOutOfRange()
{
    boost::serialization::throw_exception(
        boost::archive::archive_exception(boost::archive::archive_exception::output_stream_error));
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

CBinaryOArchive::CBinaryOArchive(std::ostream& os, unsigned int flags) : Impl(os, flags)
{
    if ((flags & boost::archive::no_header) != 0)
        return;
    const std::string signature(boost::archive::BOOST_ARCHIVE_SIGNATURE());
    *this << signature;
    const boost::archive::library_version_type version(kWindowsLibraryVersion);
    *this << version;
    for (unsigned char size : kWindowsSizes)
        Primitive::save(size);
    const int32_t byteOrder = 1;
    Primitive::save(byteOrder);
}

CBinaryOArchive::~CBinaryOArchive() = default;

void CBinaryOArchive::save(const long& t)
{
    if (t < INT32_MIN || t > INT32_MAX)
        ThrowOutOfRange();
    Primitive::save(static_cast<int32_t>(t));
}

void CBinaryOArchive::save(const unsigned long& t)
{
    if (t > UINT32_MAX)
        ThrowOutOfRange();
    Primitive::save(static_cast<uint32_t>(t));
}

void CBinaryOArchive::save(const boost::serialization::collection_size_type& t)
{
    save(static_cast<unsigned long>(static_cast<std::size_t>(t)));
}

void CBinaryOArchive::save(const std::wstring& ws)
{
    // The count as save(unsigned long) writes it: four bytes, low first.
    std::string counted;
    if (!AppendCountedUtf16Le(ws, counted))
        ThrowOutOfRange();
    save_binary(counted.data(), counted.size());
}

CCheckedBinaryIArchive::CCheckedBinaryIArchive(std::istream& is, unsigned int flags)
    : Impl(is, flags)
{
    if ((flags & boost::archive::no_header) != 0)
        return;
    boost::archive::basic_binary_iarchive<CCheckedBinaryIArchive>::init();
    for (unsigned char expected : kWindowsSizes)
    {
        unsigned char size = 0;
        Primitive::load(size);
        if (size != expected)
            ThrowIncompatible();
    }
    int32_t byteOrder = 0;
    Primitive::load(byteOrder);
    if (byteOrder != 1)
        ThrowIncompatible();
}

void CCheckedBinaryIArchive::load(long& t)
{
    int32_t x = 0;
    Primitive::load(x);
    t = x;
}

void CCheckedBinaryIArchive::load(unsigned long& t)
{
    uint32_t x = 0;
    Primitive::load(x);
    t = x;
}

void CCheckedBinaryIArchive::load(boost::serialization::collection_size_type& t)
{
    unsigned long x = 0;
    load(x);
    t = boost::serialization::collection_size_type(x);
}

CCheckedBinaryIArchive::~CCheckedBinaryIArchive() = default;

void CCheckedBinaryIArchive::load(std::string& s)
{
    unsigned long size = 0;
    load(size);
    if (size > kMaxNarrowString)
        ThrowTooLong();
    std::string text(size, '\0');
    if (size > 0)
        load_binary(&text[0], size);
    s = std::move(text);
}

void CCheckedBinaryIArchive::load(std::wstring& ws)
{
    unsigned long size = 0;
    load(size);
    if (size > kMaxArchiveTextUnits)
        ThrowTooLong();
    std::string bytes(size * 2, '\0');
    if (size > 0)
        load_binary(&bytes[0], bytes.size());
    ws = Utf16LeToWide(bytes.data(), size);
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
