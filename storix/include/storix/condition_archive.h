// Archiving condition trees with boost serialization, so that a tree written by the program on Windows
// (32-bit, 16-bit wchar_t, archive library version 9) reads back here and the other way round.
//
// Every condition is written through an ISearchCondition pointer under its export key
// ("Korvel::<class>", class version 0): its base first (the two needed-lists), then its own fields.
// A wide-text archive of an OR compound holding a deep branch condition on item 7 reads:
//
//   22 serialization::archive 9 0 26 Korvel::CCompoundCondition 1 0
//   0 0 0 0 0 0 0 0 0 2 0 0 1 0 4 24 Korvel::CBranchCondition 1 0
//   1 0 0 0 0 7 1
//
// that is: the root's class id 0, its key, tracking 1, version 0; after a line break its object id 0;
// the class headers (tracking 0, version 0) of the base and of the string list; two empty lists
// (count 0, item version 0); the operator 2; the header of the operand list, 1 operand, item version
// 0; the operand's class id 4 with its key; its object id 1, its two empty lists, 7 and 1.
//
// Some fields are written by hand because boost on 64-bit Linux spells them differently from the
// Windows program: wide strings carry their length in UTF-16 code units (a character beyond U+FFFF
// counts 2); collection counts and item versions take 4 bytes in binary archives; integers are fixed
// 32-bit. In wide-text archives everything else (class ids, tracking, object ids) is boost's own, and
// the header names version 9 (WriteTextArchiveHeader). Binary archives need the 32-bit layout of
// boost's own fields too (signature and class name lengths, the header): CBinaryOArchive writes it and
// CCheckedBinaryIArchive reads it.
//
// Archives come from database files that may come from anyone. Read them with the checked input
// archives below, never with boost's own: boost reserves whatever a hostile name length asks for and
// indexes its class table with class ids it does not check. The checked archives refuse oversized
// names and counts before allocating and unknown class ids and names before boost uses them; the
// loading code refuses shared or cyclic pointers, null operands and nesting deeper than
// kMaxConditionDepth, and deletes whatever it built when reading fails.
//
// The export keys are registered once, in storix, for the wide-text and binary archives (boost's, the
// checked ones and the 32-bit binary writer). Other deliverables include this header and archive a
// condition pointer through CConditionPointer; they never instantiate the condition serializers
// themselves, so that unloading a module cannot take a registration away from the rest of the process.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <boost/archive/binary_iarchive_impl.hpp>
#include <boost/archive/binary_oarchive_impl.hpp>
#include <boost/archive/text_wiarchive.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/tracking.hpp>

#include "results.h"
#include "search_conditions.h"

namespace Korvel
{

// Limits on what an archive may ask for. Real trees are small; these only stop hostile archives.
constexpr uint32_t kMaxArchiveTextUnits = 1u << 20;  // UTF-16 units in one string
constexpr uint32_t kMaxArchiveCollection = 1u << 20; // entries in one list or compound
constexpr uint32_t kMaxConditionDepth = 200;         // compounds nested in one another
constexpr uint32_t kMaxConditionObjects = 1u << 20;  // conditions read by one load

// A wide string as the Windows program archives it: its length in UTF-16 units, a blank, then the
// characters (text archives), or a 4-byte unit count and UTF-16LE units (binary archives). Use it for
// every wide string of a record that is archived with conditions; the const form is for saving only.
class STORIX_API CUtf16String
{
public:
    explicit CUtf16String(std::wstring& text) : mText(text) {}
    explicit CUtf16String(const std::wstring& text) : mText(const_cast<std::wstring&>(text)) {}

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

private:
    std::wstring& mText;
};

// A condition tree inside another record, written exactly as boost writes an ISearchCondition pointer
// (a null pointer is allowed). Loading gives the target a new tree that the caller owns (a tree the
// target held before is not deleted), or throws and leaves the target unchanged with nothing half
// built. Archive condition pointers only as ISearchCondition pointers: the checked archives count
// class ids as classes are introduced, which a pointer of a concrete type would upset.
class STORIX_API CConditionPointer
{
public:
    explicit CConditionPointer(ISearchCondition*& target) : mTarget(target) {}

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

private:
    ISearchCondition*& mTarget;
};

// What the checked archives keep of the classes that an archive has introduced, so that class ids and
// names that boost would trust blindly are refused first: a class id beyond the next new one, a class
// named twice, a name without a serializer for this archive.
class STORIX_API CArchiveClassGuard
{
public:
    // Called by the serialization of every condition class as it loads.
    void NoteClassLoaded(const char* key);

protected:
    void CheckClassId(int classId) const;
    void ClassHeaderRead() { ++mClassHeaders; }
    // serializerFound: whether this archive has a serializer for the class of that name.
    void CheckClassName(const char* name, bool serializerFound);

private:
    int mClassHeaders = 0;
    std::vector<std::string> mNames;
};

// boost's wide-text input archive, with the narrow strings (signature, class names) bounded before
// anything is allocated and class ids and names checked before boost uses them.
class STORIX_API CCheckedTextWIArchive : public boost::archive::text_wiarchive_impl<CCheckedTextWIArchive>,
                                         public CArchiveClassGuard
{
public:
    explicit CCheckedTextWIArchive(std::wistream& is, unsigned int flags = 0);
    ~CCheckedTextWIArchive() override;

protected:
    friend class boost::archive::detail::interface_iarchive<CCheckedTextWIArchive>;
    friend class boost::archive::basic_text_iarchive<CCheckedTextWIArchive>;
    friend class boost::archive::load_access;

    using boost::archive::text_wiarchive_impl<CCheckedTextWIArchive>::load;
    void load(std::string& s);
    void load(std::wstring& ws);
    using boost::archive::text_wiarchive_impl<CCheckedTextWIArchive>::load_override;
    void load_override(boost::serialization::collection_size_type& t);
    void load_override(boost::archive::class_id_type& t);
    void load_override(boost::archive::class_name_type& t);
    void load_override(boost::archive::tracking_type& t);
};

// boost's binary output archive in the layout of the 32-bit Windows program: a 4-byte signature length,
// library version 9, the sizes 4, 4, 4, 8 of int, long, float and double; long, size_t and collection
// counts in 4 bytes; wide strings as a 4-byte UTF-16 unit count and UTF-16LE units.
class STORIX_API CBinaryOArchive
    : public boost::archive::binary_oarchive_impl<CBinaryOArchive, char, std::char_traits<char>>
{
public:
    explicit CBinaryOArchive(std::ostream& os, unsigned int flags = 0);
    ~CBinaryOArchive() override;

protected:
    using Primitive = boost::archive::basic_binary_oprimitive<CBinaryOArchive, char, std::char_traits<char>>;
    using Impl = boost::archive::binary_oarchive_impl<CBinaryOArchive, char, std::char_traits<char>>;
    friend class boost::archive::detail::interface_oarchive<CBinaryOArchive>;
    friend class boost::archive::basic_binary_oarchive<CBinaryOArchive>;
    friend class boost::archive::save_access;
    friend Primitive;

    using Primitive::save;
    void save(const long& t);
    void save(const unsigned long& t);
    void save(const boost::serialization::collection_size_type& t);
    void save(const std::wstring& ws);
};

// boost's binary input archive for the same layout, bounded like the text one.
class STORIX_API CCheckedBinaryIArchive
    : public boost::archive::binary_iarchive_impl<CCheckedBinaryIArchive, char, std::char_traits<char>>,
      public CArchiveClassGuard
{
public:
    explicit CCheckedBinaryIArchive(std::istream& is, unsigned int flags = 0);
    ~CCheckedBinaryIArchive() override;

protected:
    using Primitive = boost::archive::basic_binary_iprimitive<CCheckedBinaryIArchive, char, std::char_traits<char>>;
    using Impl = boost::archive::binary_iarchive_impl<CCheckedBinaryIArchive, char, std::char_traits<char>>;
    friend class boost::archive::detail::interface_iarchive<CCheckedBinaryIArchive>;
    friend class boost::archive::basic_binary_iarchive<CCheckedBinaryIArchive>;
    friend class boost::archive::load_access;
    friend Primitive;

    using Primitive::load;
    void load(long& t);
    void load(unsigned long& t);
    void load(boost::serialization::collection_size_type& t);
    void load(std::string& s);
    void load(std::wstring& ws);
    using Impl::load_override;
    void load_override(boost::serialization::collection_size_type& t);
    void load_override(boost::archive::class_id_type& t);
    void load_override(boost::archive::class_name_type& t);
    void load_override(boost::archive::tracking_type& t);
};

// Writes the header of a wide-text archive as the Windows program writes it; construct the
// text_woarchive on the stream afterwards with the flag no_header.
STORIX_API void WriteTextArchiveHeader(std::wostream& os);

// A whole tree as a wide-text archive (the form kept in the database) and back. Loading fails with
// ERR_TEXT (1060) and a description when the text is not a condition archive; root is then empty.
STORIX_API Result SaveConditionText(const ISearchCondition& root, std::wstring& text);
STORIX_API Result LoadConditionText(const std::wstring& text, std::unique_ptr<ISearchCondition>& root);
// The same as a binary archive in the 32-bit layout (CBinaryOArchive, CCheckedBinaryIArchive).
STORIX_API Result SaveConditionBinary(const ISearchCondition& root, std::string& bytes);
STORIX_API Result LoadConditionBinary(const std::string& bytes, std::unique_ptr<ISearchCondition>& root);

} // namespace Korvel

BOOST_SERIALIZATION_REGISTER_ARCHIVE(Korvel::CCheckedTextWIArchive)
BOOST_SERIALIZATION_REGISTER_ARCHIVE(Korvel::CCheckedBinaryIArchive)
BOOST_SERIALIZATION_REGISTER_ARCHIVE(Korvel::CBinaryOArchive)

// The wrappers leave no trace of their own in the archive.
BOOST_CLASS_IMPLEMENTATION(Korvel::CUtf16String, boost::serialization::object_serializable)
BOOST_CLASS_TRACKING(Korvel::CUtf16String, boost::serialization::track_never)
BOOST_CLASS_IMPLEMENTATION(Korvel::CConditionPointer, boost::serialization::object_serializable)
BOOST_CLASS_TRACKING(Korvel::CConditionPointer, boost::serialization::track_never)

BOOST_SERIALIZATION_ASSUME_ABSTRACT(Korvel::ISearchCondition)
BOOST_CLASS_EXPORT_KEY2(Korvel::ISearchCondition, "Korvel::ISearchCondition")
BOOST_CLASS_EXPORT_KEY2(Korvel::CTextSearchPartialCondition, "Korvel::CTextSearchPartialCondition")
BOOST_CLASS_EXPORT_KEY2(Korvel::CTextSearchCondition, "Korvel::CTextSearchCondition")
BOOST_CLASS_EXPORT_KEY2(Korvel::CItemStatusCondition, "Korvel::CItemStatusCondition")
BOOST_CLASS_EXPORT_KEY2(Korvel::CBranchCondition, "Korvel::CBranchCondition")
BOOST_CLASS_EXPORT_KEY2(Korvel::CAttrConditionLong, "Korvel::CAttrConditionLong")
BOOST_CLASS_EXPORT_KEY2(Korvel::CAttrConditionString, "Korvel::CAttrConditionString")
BOOST_CLASS_EXPORT_KEY2(Korvel::CCompoundCondition, "Korvel::CCompoundCondition")
