#include "text_documents.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <wx/filename.h>
#include <zlib.h>

#include "auto_delete_ptr.h"
#include "export_names.h"
#include "files_importer_rules.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "i_init_structs.h"
#include "i_settings.h"
#include "little_endian.h"
#include "logger.h"
#include "module_pictures.h"
#include "pictures/text_pictures.h"
#include "registry_store.h"
#include "rtf_links.h"
#include "standard_types.h"
#include "text_extraction.h"
#include "text_filter.h"
#include "text_case.h"
#include "text_mode_file.h"
#include "utf.h"

namespace Korvel
{

namespace
{

constexpr uint16_t kTextBlobVersion = 1;
constexpr int32_t kReadPropertiesAndBlob = ItemRead::kProperties | ItemRead::kBlob;
constexpr int32_t kWriteBlobAndFullText = ItemWrite::kBlob | ItemWrite::kFullText;
const wchar_t kDefaultSupportedFiles[] =
    L"*.txt *.c *.cpp *.h *.py *.cs *.bat *.pas *.diz *.nfo *.inf *.ini *.pl *.php *.csv Makefile";
constexpr size_t kSupportedFilesLimit = 500;

// The most text, as UTF-8, that a text item holds. Notes, even with many pictures in their RTF, stay far
// below it, while a blob of a few hundred KB can claim and inflate to gigabytes; the editors and the
// full text take several times the text's size in memory on top of it. The length a blob claims is
// checked before anything is inflated, and no longer text is written, so every item stays readable.
constexpr uint32_t kTextLimit = 256u << 20;
const wchar_t kTextTooLarge[] =
    L"The content of this item is too large to open (more than 256 MB of text); the item may be damaged.";
// A blob that is no zlib stream of the format, or ends inside it: not a newer version but broken bytes.
const wchar_t kTextDamaged[] = L"The content of this item is damaged and cannot be read.";
const wchar_t kTextTooLargeToStore[] = L"The text is too large for one item (more than 256 MB).";

// The process-wide cache of the plain-text patterns; filled on first need.
std::vector<std::wstring>& PatternCache()
{
    static std::vector<std::wstring> cache;
    return cache;
}

std::wstring SupportedFilesKey()
{
    return std::wstring(L"Plugins/") + kTypePlainText + L"/SupportedFiles";
}

std::wstring LowerCase(std::wstring text)
{
    return wxString(text).Lower().ToStdWstring();
}

// Inflates until out holds wanted bytes or the stream gives no more; never asks for the stream's end.
class Inflater
{
public:
    Inflater(const unsigned char* data, size_t size)
    {
        mStream.next_in = const_cast<Bytef*>(data);
        mStream.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
        // 15 + 32: zlib or gzip header, told apart by the stream itself.
        mReady = inflateInit2(&mStream, 15 + 32) == Z_OK;
    }
    ~Inflater()
    {
        if (mReady)
            inflateEnd(&mStream);
    }
    bool Fill(std::string& out, size_t wanted)
    {
        if (!mReady)
            return false;
        unsigned char buffer[65536];
        while (out.size() < wanted)
        {
            mStream.next_out = buffer;
            mStream.avail_out = static_cast<uInt>(std::min(sizeof buffer, wanted - out.size()));
            const int status = inflate(&mStream, Z_SYNC_FLUSH);
            const size_t produced = static_cast<size_t>(mStream.next_out - buffer);
            out.append(reinterpret_cast<const char*>(buffer), produced);
            if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR))
                break;
            if (produced == 0)
                break; // no more input: the stored stream ends after its full flush
        }
        return out.size() >= wanted;
    }

private:
    z_stream mStream{};
    bool mReady = false;
};

void LogVersionMismatch(int version, LogLevel level)
{
    KV_LOG(level) << "Version mismatch (read " << version << ")";
}

// Reads the item's properties and blob; the blob's text in utf8 (empty for an empty blob).
Result ReadTextItem(IDbBackend* db, uint32_t itemId, CAutoDeletePtr<IItem>& item, std::string& utf8,
                    bool& emptyBlob, LogLevel mismatchLevel)
{
    item.reset(db->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    const Result read = db->ReadItem(itemId, *item, kReadPropertiesAndBlob);
    if (IsError(read))
        return read;
    const CBlob& blob = item->Data_();
    emptyBlob = blob.GetLength() == 0;
    if (emptyBlob)
        return Result(RESULT_OK);
    int version = 0;
    const Result decoded =
        DecodeTextBlob(blob.GetData(), static_cast<size_t>(blob.GetLength()), utf8, version);
    if (decoded.mResult == ERR_ITEM_VERSION)
        LogVersionMismatch(version, mismatchLevel);
    else if (IsError(decoded))
        KV_LOG(LOG_FAILURE) << "Text item " << itemId << " cannot be read: " << decoded.mText;
    return decoded;
}

// Gives a new item the type's icon; a failure leaves it without one and is not reported.
void AssignTypeIcon(IDbBackend* db, uint32_t itemId, const unsigned char* png, size_t size)
{
    CAutoDeletePtr<IIcon> icon(db->CreateIconObject());
    if (!icon)
        return;
    icon->GetImage().SetData(png, static_cast<int32_t>(size));
    if (IsError(db->AddIcon(*icon)))
        return;
    CAutoDeletePtr<IItem> item(db->CreateItemObject());
    if (!item)
        return;
    item->ItemId_() = itemId;
    item->IconId_() = icon->GetIconId();
    uint32_t revision = 0;
    db->WriteItem(*item, ItemWrite::kIconId, false, revision);
}

Result WriteTextItem(IDbBackend* db, uint32_t itemId, const std::string& utf8, const std::wstring& fullText,
                     wxString& newTitle, bool createRevision)
{
    CAutoDeletePtr<IItem> item(db->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    item->ItemId_() = itemId;
    if (utf8.size() > kTextLimit)
        return Result(std::wstring(kTextTooLargeToStore));
    const std::string blob = EncodeTextBlob(utf8);
    item->Data_().SetData(reinterpret_cast<const unsigned char*>(blob.data()),
                          static_cast<int32_t>(blob.size()));
    item->FullText_() = fullText;
    int32_t mask = kWriteBlobAndFullText;
    if (!newTitle.empty())
    {
        item->KeyText_() = newTitle.ToStdWstring();
        newTitle.clear();
        mask |= ItemWrite::kKeyText;
    }
    uint32_t revision = 0;
    return db->WriteItem(*item, mask, createRevision, revision);
}

// The file's bytes, whole; false when it cannot be opened or read. No byte ends the file early.
bool ReadFileBytes(const wxString& path, std::string& bytes, bool& opened)
{
    opened = false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.utf8_str(), "rb"), &std::fclose);
    if (!file)
        return false;
    opened = true;
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0)
        bytes.append(block, got);
    return !std::ferror(file.get());
}

wxString TitleOfImportedFile(ISettings* settings, const wxString& path)
{
    const long withExtension =
        settings ? settings->ReadLong(std::wstring(L"Plugins/") + kTypeImportFiles + L"/ExtensionInTitle", 1)
                 : 1;
    const wxFileName name(path);
    return withExtension != 0 ? name.GetFullName() : name.GetName();
}

// Opens the export target: "pattern" in an existing folder, else the path itself.
Result OpenExportTarget(const wxString& pattern, IDbBackend* db, uint32_t itemId, const wxString& path,
                        CTextModeFile& file)
{
    if (wxFileName::DirExists(path))
        return OpenFileForExport(pattern, file, db, path, itemId);
    if (!file.Open(path))
        return Result(ERR_FILE_WRITE);
    return Result(RESULT_OK);
}

bool EqualsIgnoringCase(const char* at, const char* lower, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        char c = at[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// The last position of the marker (case-insensitive) that lies wholly inside [begin, end); npos for none.
size_t FindLast(const std::string& text, size_t begin, size_t end, const char* lower, size_t length)
{
    if (end < begin + length)
        return std::string::npos;
    for (size_t at = end - length + 1; at-- > begin;)
    {
        if (EqualsIgnoringCase(text.data() + at, lower, length))
            return at;
    }
    return std::string::npos;
}

} // namespace

namespace
{

// One compressor per thread, reset for each blob: setting one up (a few hundred KB of tables cleared)
// cost more than compressing a short note, and an import compresses one per file. A reset stream
// compresses exactly as a new one.
class KeptDeflater
{
public:
    KeptDeflater() = default;
    ~KeptDeflater()
    {
        if (mReady)
            deflateEnd(&mStream);
    }
    KeptDeflater(const KeptDeflater&) = delete;
    KeptDeflater& operator=(const KeptDeflater&) = delete;

    z_stream& Fresh()
    {
        if (mReady)
            deflateReset(&mStream);
        else if (deflateInit(&mStream, Z_DEFAULT_COMPRESSION) == Z_OK)
            mReady = true;
        else
        {
            mStream = z_stream{};
            throw std::bad_alloc();
        }
        return mStream;
    }

private:
    z_stream mStream{};
    bool mReady = false;
};

} // namespace

std::string EncodeTextBlob(const std::string& utf8)
{
    std::string plain;
    plain.reserve(6 + utf8.size());
    PutLittleEndian(plain, kTextBlobVersion, 2);
    PutLittleEndian(plain, static_cast<uint32_t>(utf8.size()), 4);
    plain += utf8;

    thread_local KeptDeflater deflater;
    z_stream& stream = deflater.Fresh();
    std::string blob(deflateBound(&stream, plain.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(blob.data());
    stream.avail_out = static_cast<uInt>(blob.size());
    // A full flush, not a finish: the stored stream ends without a final block or check value.
    while (deflate(&stream, Z_FULL_FLUSH) == Z_OK && stream.avail_out == 0)
    {
        const size_t used = blob.size();
        blob.resize(used * 2);
        stream.next_out = reinterpret_cast<Bytef*>(blob.data() + used);
        stream.avail_out = static_cast<uInt>(blob.size() - used);
    }
    blob.resize(stream.total_out);
    return blob;
}

Result DecodeTextBlob(const unsigned char* data, size_t size, std::string& utf8, int& version)
{
    version = 0;
    Inflater inflater(data, size);
    std::string fields;
    if (!inflater.Fill(fields, 2))
        return Result(std::wstring(kTextDamaged));
    version = static_cast<int>(GetLittleEndian(reinterpret_cast<const unsigned char*>(fields.data()), 2));
    if (version != kTextBlobVersion)
        return Result(ERR_ITEM_VERSION);
    if (!inflater.Fill(fields, 6))
        return Result(std::wstring(kTextDamaged));
    const uint32_t length = GetLittleEndian(reinterpret_cast<const unsigned char*>(fields.data()) + 2, 4);
    // The inflater stops at the length claimed, so this bounds what the blob can make.
    if (length > kTextLimit)
        return Result(std::wstring(kTextTooLarge));
    if (!inflater.Fill(fields, 6 + static_cast<size_t>(length)))
        return Result(std::wstring(kTextDamaged));
    fields.erase(0, 6);
    utf8.swap(fields);
    return Result(RESULT_OK);
}

std::string RtfBytesToUtf8(const std::string& rtf)
{
    std::string utf8;
    utf8.reserve(rtf.size());
    for (char c : rtf)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == 0)
            break;
        if (byte < 0x80)
            utf8 += c;
        else
        {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

std::string Utf8ToRtfBytes(const std::string& utf8)
{
    const std::wstring text = Utf8ToWide(utf8);
    std::string rtf;
    rtf.reserve(text.size());
    for (wchar_t c : text)
    {
        if (c == 0)
            break;
        rtf += c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return rtf;
}

Result RemapRtfLinks(std::string& rtf, const std::map<uint32_t, uint32_t>& idsMap)
{
    static const char kQuick[] = "HYPERLINK \"kvd://";
    if (rtf.find(kQuick) == std::string::npos)
    {
        KV_LOG(LOG_DETAIL) << "NOT_APPLICABLE";
        return Result(ERR_NOT_APPLICABLE);
    }
    static const char kScheme[] = "kvd://";
    static const char kCommand[] = "%22cmd%22:%22jmp%22";
    static const char kItem[] = "%22iid%22:";
    const size_t schemeLength = sizeof kScheme - 1;
    const size_t commandLength = sizeof kCommand - 1, itemLength = sizeof kItem - 1;
    // The same matches as the link pattern
    //     HYPERLINK\s*"kvd://([^"]*)%22cmd%22:%22jmp%22([^"]*)%22iid%22:([0-9]*)([^"]*)"
    // (case-insensitive, greedy groups), found by the control's linear scan of link instructions.
    std::string out;
    out.reserve(rtf.size());
    size_t copied = 0;
    RichEdit::LinkInstruction link;
    for (size_t from = 0; RichEdit::FindLinkInstruction(rtf, from, link);)
    {
        const size_t body = link.address + schemeLength;
        const size_t close = link.addressEnd;
        // Greedy groups: the item marker is the last one in the link, the command marker the last one
        // that ends before it.
        const size_t item = body > close || !EqualsIgnoringCase(rtf.data() + link.address, kScheme, schemeLength)
                                ? std::string::npos
                                : FindLast(rtf, body, close, kItem, itemLength);
        const size_t command = item == std::string::npos ? std::string::npos
                                                         : FindLast(rtf, body, item, kCommand, commandLength);
        if (command == std::string::npos)
        {
            // Not one of ours: a link instruction may still begin inside its address.
            from = link.begin + 1;
            continue;
        }
        const size_t digits = item + itemLength;
        size_t digitsEnd = digits;
        while (digitsEnd < close && rtf[digitsEnd] >= '0' && rtf[digitsEnd] <= '9')
            ++digitsEnd;
        uint64_t oldId = 0;
        bool inRange = true;
        for (size_t d = digits; d < digitsEnd && inRange; ++d)
        {
            oldId = oldId * 10 + static_cast<uint64_t>(rtf[d] - '0');
            inRange = oldId <= UINT32_MAX;
        }
        const auto found = inRange ? idsMap.find(static_cast<uint32_t>(oldId)) : idsMap.end();
        if (found == idsMap.end())
            KV_LOG(LOG_DETAIL) << "Link outside of remapping scope";
        else
        {
            out.append(rtf, copied, link.begin - copied);
            out += "HYPERLINK \"kvd://";
            out.append(rtf, body, command - body);
            out += "%22cmd%22:%22jmp%22";
            out.append(rtf, command + commandLength, item - (command + commandLength));
            out += "%22iid%22:";
            out += std::to_string(found->second);
            out.append(rtf, digitsEnd, close - digitsEnd);
            out += '"';
            copied = close + 1;
        }
        from = close + 1;
    }
    out.append(rtf, copied, std::string::npos);
    rtf.swap(out);
    return Result(RESULT_OK);
}

bool MatchesWildcard(const std::wstring& pattern, const std::wstring& text)
{
    // The classic iterative match: on a mismatch, go back to the last star and let it take one more.
    size_t p = 0, t = 0, star = std::wstring::npos, resume = 0;
    while (t < text.size())
    {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == text[t]))
        {
            ++p;
            ++t;
        }
        else if (p < pattern.size() && pattern[p] == L'*')
        {
            star = p++;
            resume = t;
        }
        else if (star != std::wstring::npos)
        {
            p = star + 1;
            t = ++resume;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

LowerCaseConverter::LowerCaseConverter(const wchar_t* text) : mLower(ToLowerText(text ? text : L"")) {}

// ---- plain text ----
// The documents' entry lines are debug lines: importers and exporters call them once per file, and a view
// that loads or saves one writes its own entry line.

CPlainTextDocument::CPlainTextDocument(IDocumentInitStruct* init)
    : mDb(init && init->GetApplication() ? init->GetApplication()->GetDbBackend() : nullptr),
      mSettings(init && init->GetApplication() ? init->GetApplication()->GetSettings() : nullptr),
      mItemId(init ? init->GetItemId() : 0)
{
}

Result CPlainTextDocument::SetProperty(const wxString& name, void* value)
{
    if (name != "Text" || !value)
        return Result(ERR_NOT_IMPLEMENTED);
    mText = *static_cast<const wxString*>(value);
    return Result(RESULT_OK);
}

Result CPlainTextDocument::Load()
{
    KV_DETAIL_ENTRY("Korvel::CPlainTextDocument::Load");
    if (!mDb)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IItem> item;
    std::string utf8;
    bool emptyBlob = false;
    const Result read = ReadTextItem(mDb, mItemId, item, utf8, emptyBlob, LOG_WARNING);
    if (IsError(read))
        return read;
    if (!emptyBlob)
    {
        mText = wxString(Utf8ToWide(utf8));
        return Result(RESULT_OK);
    }
    mText.clear();
    if (item->IconId_() == 0)
        AssignTypeIcon(mDb, mItemId, TextPictures::kPlainText16Png, sizeof TextPictures::kPlainText16Png);
    return Result(RESULT_OK);
}

Result CPlainTextDocument::Save(bool createRevision)
{
    KV_DETAIL_ENTRY("Korvel::CPlainTextDocument::Save");
    if (!mDb)
        return Result(ERR_POINTER);
    const std::wstring text = mText.ToStdWstring();
    return WriteTextItem(mDb, mItemId, WideToUtf8(text), text, mNewTitle, createRevision);
}

Result CPlainTextDocument::Import(const wxString& path)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CPlainTextDocument::Import", path.ToStdWstring());
    std::string bytes;
    bool opened = false;
    if (!ReadFileBytes(path, bytes, opened))
    {
        KV_LOG(LOG_FAILURE) << (opened ? "!file.ReadAll 1" : "!file.IsOpened(n");
        if (opened)
            mText.clear();
        return Result(ERR_FILE_READ);
    }
    TextFilter::PlainTextDecoder decoder;
    std::wstring decoded;
    decoder.Feed(bytes.data(), bytes.size(), decoded);
    decoder.Finish(decoded);
    std::string().swap(bytes);
    // Line ends as the editor keeps them: CR LF is one line feed.
    std::wstring text;
    text.reserve(decoded.size());
    for (size_t i = 0; i < decoded.size(); ++i)
    {
        if (decoded[i] == L'\r' && i + 1 < decoded.size() && decoded[i + 1] == L'\n')
            continue;
        text += decoded[i];
    }
    mText = wxString(text);
    mNewTitle = TitleOfImportedFile(mSettings, path);
    return Save(false);
}

Result CPlainTextDocument::Export(const wxString& path)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CPlainTextDocument::Export", path.ToStdWstring());
    if (mText.empty())
        return Result(RESULT_OK);
    CTextModeFile file;
    const Result opened = OpenExportTarget("%s.txt", mDb, mItemId, path, file);
    if (IsError(opened))
        return opened;
    const std::string text = WideToUtf8(mText.ToStdWstring());
    const size_t written = file.Write(text);
    if (!file.Close() || written != text.size())
        return Result(ERR_FILE_WRITE);
    return Result(RESULT_OK);
}

uint8_t CPlainTextDocument::SupportsFilename(const wxString& path)
{
    const uint8_t rank = RankOfName(path);
    // A folder takes none of the file types. Every type is asked about every file the importer meets, so
    // the folder is looked for only when the name matches.
    return rank != 0 && wxFileName::DirExists(path) ? 0 : rank;
}

uint8_t CPlainTextDocument::RankOfName(const wxString& path)
{
    const wxFileName name(path);
    if (name.GetExt().Lower() == "txt")
        return 224;
    std::vector<std::wstring>& cache = PatternCache();
    if (cache.empty())
    {
        const wxArrayString pieces = wxSplit(GetSupportedExtensions(), ' ', '\0');
        for (const wxString& piece : pieces)
        {
            if (!piece.empty())
                cache.push_back(LowerCase(piece.ToStdWstring()));
        }
    }
    const std::wstring fullName = LowerCase(name.GetFullName().ToStdWstring());
    const std::wstring fullPath = LowerCase(path.ToStdWstring());
    for (const std::wstring& pattern : cache)
    {
        if (pattern == fullName || MatchesWildcard(pattern, fullPath))
            return 128;
    }
    return 0;
}

wxImage* CPlainTextDocument::GetDatatypeIcon()
{
    return NewImageFromPng(TextPictures::kPlainText16Png, sizeof TextPictures::kPlainText16Png);
}

wxString CPlainTextDocument::GetSupportedExtensions()
{
    std::wstring value = kDefaultSupportedFiles;
    if (CRegistryStore* store = CRegistryStore::Application())
        store->ReadText(SupportedFilesKey(), value);
    return wxString(value);
}

void CPlainTextDocument::SetSupportedExtensions(const wxString& patterns)
{
    const std::wstring value = SortedPatternText(patterns.ToStdWstring(), kSupportedFilesLimit);
    if (CRegistryStore* store = CRegistryStore::Application())
        store->WriteText(SupportedFilesKey(), value);
    PatternCache().clear();
}

// ---- rich text ----

CRtfDocument::CRtfDocument(IDocumentInitStruct* init)
    : mDb(init && init->GetApplication() ? init->GetApplication()->GetDbBackend() : nullptr),
      mSettings(init && init->GetApplication() ? init->GetApplication()->GetSettings() : nullptr),
      mItemId(init ? init->GetItemId() : 0)
{
}

Result CRtfDocument::SetProperty(const wxString& name, void* value)
{
    if (name != "RTF" || !value)
        return Result(ERR_NOT_IMPLEMENTED);
    mRtf = static_cast<const char*>(value);
    return Result(RESULT_OK);
}

Result CRtfDocument::Load()
{
    KV_DETAIL_ENTRY("Korvel::CRtfDocument::Load");
    if (!mDb)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IItem> item;
    std::string utf8;
    bool emptyBlob = false;
    const Result read = ReadTextItem(mDb, mItemId, item, utf8, emptyBlob, LOG_UNEXPECTED);
    if (IsError(read))
        return read;
    if (!emptyBlob)
    {
        mRtf = Utf8ToRtfBytes(utf8);
        return Result(RESULT_OK);
    }
    if (item->IconId_() == 0)
        AssignTypeIcon(mDb, mItemId, TextPictures::kRichText16Png, sizeof TextPictures::kRichText16Png);
    return Result(RESULT_OK);
}

Result CRtfDocument::Save(bool createRevision)
{
    KV_DETAIL_ENTRY("Korvel::CRtfDocument::Save");
    if (!mDb)
        return Result(ERR_POINTER);
    // The text of the RTF is read in memory: the content never passes through a shared folder.
    if (mFullText.empty())
    {
        mFullText = wxString(RtfFulltext(mRtf));
        if (mFullText.empty())
            KV_LOG(LOG_WARNING) << "No fulltext";
    }
    const Result written = WriteTextItem(mDb, mItemId, RtfBytesToUtf8(mRtf), mFullText.ToStdWstring(),
                                         mNewTitle, createRevision);
    return IsError(written) ? written : Result(RESULT_OK);
}

Result CRtfDocument::Import(const wxString& path)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CRtfDocument::Import", path.ToStdWstring());
    std::string bytes;
    bool opened = false;
    if (!ReadFileBytes(path, bytes, opened))
    {
        KV_LOG(LOG_FAILURE) << "ifstream could not be opened";
        return Result(ERR_FILE_READ);
    }
    mRtf.swap(bytes);
    mNewTitle = TitleOfImportedFile(mSettings, path);
    std::wstring fullText;
    RetrieveFileFulltext(path, fullText, nullptr);
    mFullText = wxString(fullText);
    return Save(false);
}

Result CRtfDocument::Export(const wxString& path)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CRtfDocument::Export", path.ToStdWstring());
    CTextModeFile file;
    const Result opened = OpenExportTarget("%s.rtf", mDb, mItemId, path, file);
    if (IsError(opened))
        return opened;
    const size_t written = file.Write(mRtf);
    const bool closed = file.Close();
    if (written == 0 || written != mRtf.size() || !closed)
    {
        KV_LOG(LOG_FAILURE) << "0 == fwrite()";
        return Result(ERR_FILE_WRITE);
    }
    return Result(RESULT_OK);
}

Result CRtfDocument::RemapCrossLinks(const std::map<uint32_t, uint32_t>& idsMap)
{
    KV_ENTRY("Korvel::CRtfDocument::RemapCrossLinks");
    // Rewritten on a copy, so that a failure leaves the links as they were and is reported as one.
    try
    {
        std::string rtf = mRtf;
        const Result remapped = RemapRtfLinks(rtf, idsMap);
        if (!IsError(remapped))
            mRtf.swap(rtf);
        return remapped;
    }
    catch (const std::exception& e)
    {
        KV_LOG(LOG_UNEXPECTED) << "Link rewrite failed: " << e.what();
        return Result(ERR_INTERNAL);
    }
}

uint8_t CRtfDocument::SupportsFilename(const wxString& path)
{
    // The name first: a folder is looked for only when the name matches.
    if (wxFileName(path).GetExt().Lower() != "rtf")
        return 0;
    return wxFileName::DirExists(path) ? 0 : 224;
}

wxImage* CRtfDocument::GetDatatypeIcon()
{
    return NewImageFromPng(TextPictures::kRichText16Png, sizeof TextPictures::kRichText16Png);
}

} // namespace Korvel
