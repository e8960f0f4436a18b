/*
 * Keeps a file as a compressed blob inside a database item and writes it back out to disk. The
 * blob is a header with name, description and original size, followed by the compressed chunks.
 * Import compresses into a nameless scratch file, reserves the blob, lets SaveHeaderAndFulltext
 * write the header and search words, then copies the chunks in behind the header; if a step after
 * the reservation fails, it writes the previous content back. Export expands the chunks into a
 * temporary file and renames it over the target, and Reindex uses Export to get a file for text
 * extraction.
 */
#include "file_document.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include "auto_delete_ptr.h"
#include "blob_pieces.h"
#include "file_blob.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "i_init_structs.h"
#include "i_settings.h"
#include "logger.h"
#include "module_pictures.h"
#include "pictures/file_pictures.h"
#include "safe_leaf_name.h"
#include "standard_types.h"
#include "text_case.h"
#include "text_extraction.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// Masks choosing what ReadItem fetches and WriteItem stores. The two sets are numbered separately
// (full text is 0x80 for reading but 0x20 for writing), so one must not be passed for the other.
// They combine with |: READ_PROPERTIES | READ_FULLTEXT is 0x82.
constexpr int32_t READ_PROPERTIES = 0x2;
constexpr int32_t READ_FULLTEXT = 0x80;
constexpr int32_t READ_ITEMID = 0x100;
constexpr int32_t WRITE_KEYTEXT = 0x1;
constexpr int32_t WRITE_ICONID = 0x4;
constexpr int32_t WRITE_BLOB = 0x10;
constexpr int32_t WRITE_FULLTEXT = 0x20;
// The back end keeps titles of at most this many UTF-16 units.
constexpr size_t kTitleUnitsLimit = 256;

// A descriptor closed with its holder.
class CFileHandle
{
public:
    // Takes ownership of fd. The -1 that open and mkostemp return on failure is accepted and makes
    // an empty holder, so a call can be wrapped directly and then tested with ok().
    explicit CFileHandle(int fd = -1) : mFd(fd) {}
    ~CFileHandle() { reset(); }
    // Two holders of one descriptor would close it twice, and the second close could hit an
    // unrelated file that has been given the same number meanwhile.
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    void reset(int fd = -1)
    {
        // Descriptor 0 is valid, so only negative values count as empty.
        if (mFd >= 0)
            ::close(mFd);
        mFd = fd;
    }
    int get() const { return mFd; }
    // Gives up ownership without closing. Export uses it to call close itself, because the
    // destructor has no way to report a failed close.
    int release()
    {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }
    bool ok() const { return mFd >= 0; }

private:
    int mFd;
};

// The POSIX calls here take byte strings; the path is converted to UTF-8 explicitly rather than
// through the current locale.
std::string NativePath(const wxString& path)
{
    return WideToUtf8(path.ToStdWstring());
}

// The system's folder for scratch files: $TMPDIR when it names a folder, else /tmp.
std::string SystemTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    struct stat st;
    // Only an absolute path is accepted, since a relative one would depend on the working
    // directory. An unset, empty or non-folder value falls through to /tmp.
    if (tmp && *tmp == '/' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode))
        return tmp;
    return "/tmp";
}

// A scratch file of this user alone (0600, made with O_EXCL under a random name) that has no name any
// more: it goes away with its descriptor whatever ends the operation, a crash included.
int OpenAnonymousScratchFile(const char* prefix)
{
    // mkostemp replaces the six X in this buffer, so it must be a writable string, and afterwards
    // it holds the name that unlink needs.
    std::string name = SystemTempFolder() + "/" + prefix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

// A private folder (0700, random name) for scratch files that need a name of their own, such as a copy
// whose extension tells the text filters its kind; removed with what was made in it.
class CScratchFolder
{
public:
    CScratchFolder()
    {
        // mPath is set only when the folder was made, so an empty mPath stands for failure in ok()
        // and keeps the destructor from removing anything.
        std::string name = SystemTempFolder() + "/korvel_scratch_XXXXXX";
        if (::mkdtemp(name.data()))
            mPath = name;
    }
    ~CScratchFolder()
    {
        // The files go first because rmdir removes only an empty folder. A recorded file that was
        // never created just makes unlink fail, which does no harm here.
        for (const std::string& file : mFiles)
            ::unlink(file.c_str());
        if (!mPath.empty())
            ::rmdir(mPath.c_str());
    }
    bool ok() const { return !mPath.empty(); }
    // The path of a leaf inside the folder, removed with it.
    std::string File(const std::wstring& leaf)
    {
        // Only records and returns the path; the caller creates the file. Recording it beforehand
        // means that a file left half written by an error is removed too.
        mFiles.push_back(mPath + "/" + WideToUtf8(leaf));
        return mFiles.back();
    }

private:
    std::string mPath;
    std::vector<std::string> mFiles;
};

// The busy cursor of a long operation, when the program has a window system.
class CBusyScope
{
public:
    CBusyScope()
    {
        // Without an application object no cursor is made and the scope does nothing.
        if (wxTheApp)
            mCursor = std::make_unique<wxBusyCursor>();
    }

private:
    std::unique_ptr<wxBusyCursor> mCursor;
};

// A file that grows while it is read can pass its size: the report stops at 100.
int Percent(uint64_t part, uint64_t whole)
{
    // An empty whole gives 100 and avoids a division by zero. Otherwise the result is rounded down
    // in 64-bit arithmetic: 1 of 3 gives 33.
    return whole == 0 || part >= whole ? 100 : static_cast<int>(part * 100 / whole);
}

// Reads exactly size bytes or fails, looping because pread may return fewer than asked. It takes
// an explicit offset and leaves the descriptor's own position alone, so a scratch file can be read
// from its start although writing left the position at its end.
bool PreadAll(int fd, unsigned char* data, size_t size, uint64_t offset)
{
    while (size > 0)
    {
        const ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file came before size bytes were read; that is a failure too,
        // so a file that shrank is not taken as complete.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// Writes all bytes at the descriptor's current position and moves it on, so successive calls
// append.
bool WriteAllTo(int fd, const unsigned char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure; otherwise the loop could turn forever without
        // progress.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The words of a text as the full-text index keeps them: lower case, split at every character that is
// not a letter, digit, apostrophe or underscore.
std::set<std::wstring> IndexWords(const std::wstring& text)
{
    std::set<std::wstring> words;
    std::wstring word;
    // The added space ends the last word, which would otherwise never be inserted. "Don't stop,
    // A1" gives a1, don't and stop: sorted, and each once.
    for (wchar_t c : text + L' ')
    {
        if (IsLetterOrDigit(c) || c == L'\'' || c == L'_')
            word += ToLowerChar(c);
        else if (!word.empty())
        {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

// The stored full text without the words that only an earlier description or name put there.
std::wstring WithoutStaleWords(const std::wstring& stored, const std::wstring& oldWords,
                               const std::wstring& currentWords)
{
    // Stale words are those of the old text minus those of the current one. With old "draft.txt"
    // and current "final.txt", only "draft" is stale, so stored "budget draft txt" becomes "budget
    // txt".
    std::set<std::wstring> stale = IndexWords(oldWords);
    for (const std::wstring& word : IndexWords(currentWords))
        stale.erase(word);
    // With nothing to remove, the stored text is returned exactly as it was. Otherwise it is
    // rebuilt as a sorted list of distinct lower-case words.
    if (stale.empty())
        return stored;
    std::wstring kept;
    for (const std::wstring& word : IndexWords(stored))
    {
        if (stale.count(word))
            continue;
        if (!kept.empty())
            kept += L' ';
        kept += word;
    }
    return kept;
}

// The longest start of the text that the back end takes as a title, cut between characters.
std::wstring FitTitle(const std::wstring& title)
{
    // Counts UTF-16 units while stepping through whole characters; one above 0xFFFF takes two
    // units. After 255 plain letters such a character would make 257, so it is left out and the
    // title ends at 255 units.
    size_t units = 0, keep = 0;
    while (keep < title.size() &&
           units + (static_cast<uint32_t>(title[keep]) > 0xFFFF ? 2 : 1) <= kTitleUnitsLimit)
        units += static_cast<uint32_t>(title[keep++]) > 0xFFFF ? 2 : 1;
    return title.substr(0, keep);
}

wxString Translated(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}

// Mode bits for an exported file: those of the file it replaces, else what a new file gets.
mode_t ExportMode(const std::string& target)
{
    struct stat st;
    // Permission bits are kept, but set-user-ID and set-group-ID are dropped, so replaced content
    // does not inherit them: 04755 becomes 0755.
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 a new
    // file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The members an Import may change, to put back when it fails.
struct DocumentState
{
    // Import fills this struct by position, so the order here must match the initializer there.
    wxString mFileName;
    wxString mDescription;
    uint32_t mFileSize;
    uint32_t mStoredSize;
    bool mIsEmpty;
    bool mTitlePending;
    wxString mFulltext;
    int mFulltextResult;
};

} // namespace

// A null init or application is tolerated: mDb is then null and the methods that use the database
// return ERR_POINTER at their start. A null mSettings only means that the default for the title
// setting applies.
CFileDocument::CFileDocument(IDocumentInitStruct* init)
    : mDb(init && init->GetApplication() ? init->GetApplication()->GetDbBackend() : nullptr),
      mItemId(init ? init->GetItemId() : 0),
      mSettings(init && init->GetApplication() ? init->GetApplication()->GetSettings() : nullptr)
{
}

CFileDocument::~CFileDocument() = default;

void CFileDocument::Report(const wxString& text, int percent)
{
    // The progress receiver is optional; without one the reports are dropped.
    if (mProgress)
        mProgress->OnProgress(text, percent);
}

// Reads the item first and opens the blob under the id that the read gave back, so an unreadable
// item fails before any blob is opened. mDb is not tested here: callers must have done so.
Result CFileDocument::OpenIncrementalBlob(bool write, IIncrementalBlob& blob)
{
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    const Result read = mDb->ReadItem(mItemId, *item, READ_ITEMID);
    if (IsError(read))
        return read;
    return mDb->OpenIncrementalBlob(item->ItemId_(), write, blob);
}

Result CFileDocument::Load()
{
    KV_ENTRY("Korvel::CFileDocument::Load");
    // Import keeps this flag set for its whole run. A load in that time would overwrite the
    // members Import is changing with those of a half-written blob, so it is skipped and reported
    // as a success.
    if (mImporting)
    {
        KV_LOG(LOG_DETAIL) << "Loading ignored during import";
        return Result(RESULT_OK);
    }
    return LoadHeader();
}

Result CFileDocument::LoadHeader()
{
    KV_ENTRY("Korvel::CFileDocument::LoadHeader");
    if (!mDb)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IIncrementalBlob> blob(mDb->CreateIncrementalBlob());
    if (!blob)
        return Result(ERR_OUT_OF_MEMORY);
    // A failure to open the blob is taken as an item without content, not as an error. The item
    // read that follows still reports an item that cannot be read at all.
    if (IsError(OpenIncrementalBlob(false, *blob)))
    {
        KV_LOG(LOG_DETAIL) << "This item is new";
        mIsEmpty = true;
        CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
        if (!item)
            return Result(ERR_OUT_OF_MEMORY);
        const Result read = mDb->ReadItem(mItemId, *item, READ_PROPERTIES);
        if (IsError(read))
            return read;
        // An icon id of 0 means the item has no picture yet; one already chosen is left alone.
        if (item->IconId_() == 0)
        {
            // The picture is a courtesy: a failure leaves the item without one and is not reported.
            CAutoDeletePtr<IIcon> icon(mDb->CreateIconObject());
            if (icon)
            {
                icon->GetImage().SetData(FilePictures::kFile16Png, sizeof FilePictures::kFile16Png);
                if (!IsError(mDb->AddIcon(*icon)))
                {
                    // A fresh item carries just the id and the icon, and the mask limits the write
                    // to the icon.
                    CAutoDeletePtr<IItem> withIcon(mDb->CreateItemObject());
                    withIcon->ItemId_() = mItemId;
                    withIcon->IconId_() = icon->GetIconId();
                    uint32_t revision = 0;
                    mDb->WriteItem(*withIcon, WRITE_ICONID, false, revision);
                }
            }
        }
        // A title of exactly "-" is a placeholder: the flag makes the next SaveHeaderAndFulltext
        // replace it with the file name. Other titles are kept.
        if (item->KeyText_() == L"-")
            mTitlePending = true;
        return Result(RESULT_OK);
    }
    KV_LOG(LOG_DETAIL) << "This item is not new";
    const int size = blob->GetBlobSize();
    // A blob can exist and hold nothing, for instance after Import put back the state of an item
    // that had no content. That is an empty document, not a damaged one.
    if (size <= 0)
    {
        KV_LOG(LOG_DETAIL) << "blob size 0";
        mIsEmpty = true;
        return Result(RESULT_OK);
    }
    mIsEmpty = false;
    unsigned char bytes[SIZE_HEADER];
    const Result read = blob->Read(bytes, static_cast<int>(SIZE_HEADER), 0);
    if (IsError(read))
        return read;
    FileHeader header;
    uint16_t version = 0;
    const HeaderRead decoded = DecodeFileHeader(bytes, sizeof bytes, header, version);
    if (decoded == HeaderRead::OtherVersion)
    {
        KV_LOG(LOG_WARNING) << "File item version " << version << " is not supported";
        return Result(ERR_ITEM_VERSION);
    }
    if (decoded == HeaderRead::Damaged)
    {
        KV_LOG(LOG_UNEXPECTED) << "Damaged file item header: a string runs past its 600 bytes";
        return Result(ERR_ITEM_VERSION);
    }
    mFileName = wxString(header.mFileName);
    mDescription = wxString(header.mDescription);
    mFileSize = header.mFileSize;
    mStoredSize = static_cast<uint32_t>(size);
    // Remembers the name and description as the database has them. A later save compares them with
    // the current ones to find the search words that no longer apply.
    mStoredName = mFileName;
    mStoredDescription = mDescription;
    return Result(RESULT_OK);
}

Result CFileDocument::Save(bool createRevision)
{
    KV_ENTRY("Korvel::CFileDocument::Save");
    // The header is written in place into an existing blob, and an empty document has no such
    // content; Import has to create it first.
    if (mIsEmpty)
    {
        KV_LOG(LOG_WARNING) << "Document is empty! Returning";
        return Result(ERR_INTERNAL);
    }
    return SaveHeaderAndFulltext();
}

// Overwrites the header at the start of the existing blob, then stores the search text and, if
// pending, the title. The blob must already be large enough, which is why Import reserves the
// space before calling this.
Result CFileDocument::SaveHeaderAndFulltext()
{
    KV_ENTRY("Korvel::CFileDocument::SaveHeaderAndFulltext");
    if (!mDb)
        return Result(ERR_POINTER);
    // Cleared up front so that one save sets the title and later saves leave it alone. When the
    // save belongs to an Import and fails, the restore there puts the flag back.
    const bool titlePending = mTitlePending;
    mTitlePending = false;
    // Built before the name and description are cut to fit the header, so words the header has no
    // room for are still searchable.
    const wxString extra = mDescription + " " + mFileName;

    CAutoDeletePtr<IIncrementalBlob> blob(mDb->CreateIncrementalBlob());
    if (!blob)
        return Result(ERR_OUT_OF_MEMORY);
    const Result opened = OpenIncrementalBlob(true, *blob);
    if (IsError(opened))
        return opened;

    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    item->ItemId_() = mItemId;
    // mFulltextFromFile with an empty mFulltext means that extraction ran and gave nothing. The
    // old words must then go, leaving only the description and name.
    if (!mFulltext.empty() || mFulltextFromFile)
        item->FullText_() = (mFulltext.empty() ? extra : mFulltext + " " + extra).ToStdWstring();
    else
    {
        // No text was extracted in this document's life: the stored words of the file stay, and the
        // words only an earlier description or name brought are replaced by the current ones.
        CAutoDeletePtr<IItem> stored(mDb->CreateItemObject());
        // If the stored text cannot be read this stays empty, and only the current description and
        // name are stored.
        std::wstring storedText;
        if (stored && !IsError(mDb->ReadItem(mItemId, *stored, READ_FULLTEXT)))
            storedText = stored->FullText_();
        storedText = WithoutStaleWords(storedText, (mStoredDescription + " " + mStoredName).ToStdWstring(),
                                       extra.ToStdWstring());
        item->FullText_() =
            storedText.empty() ? extra.ToStdWstring() : storedText + L" " + extra.ToStdWstring();
    }

    FileHeader header;
    header.mFileName = mFileName.ToStdWstring();
    header.mDescription = mDescription.ToStdWstring();
    header.mFileSize = mFileSize;
    // Shortens both strings in place. They are copied back to the members below, so the document
    // in memory shows the same name and description as the stored header.
    const HeaderFit fit = FitNameAndDescription(header.mFileName, header.mDescription);
    if (fit.mNameCut)
        KV_LOG(LOG_DETAIL) << "Truncate1";
    else if (fit.mDescriptionCut)
        KV_LOG(LOG_DETAIL) << "Truncate2: " << mFileName.length() << ", " << header.mDescription.size();
    if (fit.mBytesCut)
        KV_LOG(LOG_DETAIL) << "Truncate3: name and description cut to " << kFileHeaderStringBytes << " bytes";
    mFileName = wxString(header.mFileName);
    mDescription = wxString(header.mDescription);
    std::string bytes;
    // Encoding comes before the first write, so a header that still does not fit leaves the stored
    // item unchanged.
    if (!EncodeFileHeader(header, bytes))
    {
        KV_LOG(LOG_UNEXPECTED) << "String too long";
        return Result(ERR_STRING_TOO_LONG);
    }
    // Writing at offset 0 replaces only the header bytes; the chunks behind them stay as they are.
    const Result written = blob->Write(bytes.data(), static_cast<int>(bytes.size()), 0);
    if (IsError(written))
        return written;
    // The handle is closed before WriteItem changes the same item, the order Import also keeps
    // before a write-back.
    blob->Close();

    int32_t mask = WRITE_FULLTEXT;
    if (titlePending)
    {
        mask |= WRITE_KEYTEXT;
        // 0 drops the extension from the title, so "report.pdf" becomes "report". Other values, a
        // missing setting and missing settings altogether keep it.
        const long withExtension =
            mSettings
                ? mSettings->ReadLong(std::wstring(L"Plugins/") + kTypeImportFiles + L"/ExtensionInTitle", 1)
                : 1;
        item->KeyText_() =
            FitTitle((withExtension == 0 ? wxFileName(mFileName).GetName() : mFileName).ToStdWstring());
    }
    uint32_t revision = 0;
    const Result saved = mDb->WriteItem(*item, mask, false, revision);
    // Updated only after a successful write; otherwise the next save would compare against words
    // the database never received and leave the old ones in the index.
    if (!IsError(saved))
    {
        mStoredName = mFileName;
        mStoredDescription = mDescription;
    }
    return saved;
}

// Up to and including the reservation, a failure returns directly and leaves the name, sizes and
// text members unchanged. Once the reservation has succeeded the old blob is gone, so a failing
// step must return through restore.
Result CFileDocument::Import(const wxString& path)
{
    KV_ENTRY_ARGS("Korvel::CFileDocument::Import", L"path=" + path.ToStdWstring());
    if (!mDb)
        return Result(ERR_POINTER);
    CBusyScope busy;
    mImporting = true;
    // Clears the flag on every way out, the many early returns included, so that Load works again
    // afterwards.
    struct ImportingScope
    {
        bool& mFlag;
        ~ImportingScope() { mFlag = false; }
    } importing{mImporting};

    // ---- everything that can fail before the item is touched ----
    const std::string source = NativePath(path);
    CFileHandle input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    // The check is made on the open descriptor, so it applies to the very file that is read, even
    // if the path is replaced meanwhile. Folders, pipes and devices are refused.
    if (!input.ok() || ::fstat(input.get(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        KV_LOG(LOG_UNEXPECTED) << "File read error (stream bad)";
        return Result(ERR_FILE_READ);
    }
    const uint64_t sourceSize = static_cast<uint64_t>(st.st_size);
    // An early test of the uncompressed size, before any work is done; a size equal to the limit
    // is refused as well. The compressed size is held to its own limit, kEngineBlobLimit, during
    // compression.
    if (sourceSize >= kStoredFileLimit)
    {
        KV_LOG(LOG_MINOR) << "File too large";
        return Result(L"File too big.");
    }
    CFileHandle chunks(OpenAnonymousScratchFile("korvel_fileimport_"));
    if (!chunks.ok())
    {
        KV_LOG(LOG_UNEXPECTED) << "Temp file error 1";
        return Result(ERR_TEMP_FILE);
    }
    CompressTotals totals;
    const wxString compressing = Translated("Compressing...");
    // The compressed size must be known before space can be reserved, so the chunks go to a
    // scratch file first. From here on totals.mFileSize, the number of bytes really read, is used
    // in place of the size fstat gave, since the file may have changed.
    const CompressOutcome compressed = CompressFileToChunks(
        input.get(), chunks.get(), kEngineBlobLimit,
        [&](uint64_t done) { Report(compressing, Percent(done, sourceSize)); }, totals);
    switch (compressed)
    {
    case CompressOutcome::Ok:
        break;
    case CompressOutcome::ReadFailed:
        KV_LOG(LOG_UNEXPECTED) << "File read error (stream bad)";
        return Result(ERR_FILE_READ);
    case CompressOutcome::WriteFailed:
        KV_LOG(LOG_UNEXPECTED) << "File write error (stream bad)";
        return Result(ERR_TEMP_FILE);
    case CompressOutcome::CompressFailed:
        KV_LOG(LOG_UNEXPECTED) << "Compression error: " << totals.mZlibCode;
        return Result(ERR_COMPRESSION);
    case CompressOutcome::TooBig:
        // Checked here, not by the engine: a reservation it refuses has already been asked for.
        KV_LOG(LOG_MINOR) << "File too large";
        return Result(L"File too big.");
    }
    KV_LOG(LOG_DETAIL) << "Compressed " << totals.mFileSize << " bytes to " << totals.mCompressedSize;

    const DocumentState before{mFileName, mDescription,  mFileSize, mStoredSize,
                               mIsEmpty,  mTitlePending, mFulltext, mFulltextResult};
    // A document that already has a name keeps it when new content is imported; only a nameless
    // one takes the name of the file.
    const wxString fileName = mFileName.empty() ? wxFileName(path).GetFullName() : mFileName;
    {
        // A rehearsal of the header on copies: a name or description that cannot be encoded is
        // found now, while the old content is still intact. SaveHeaderAndFulltext repeats the same
        // steps for real.
        FileHeader probe;
        probe.mFileName = fileName.ToStdWstring();
        probe.mDescription = mDescription.ToStdWstring();
        probe.mFileSize = static_cast<uint32_t>(totals.mFileSize);
        FitNameAndDescription(probe.mFileName, probe.mDescription);
        std::string bytes;
        if (!EncodeFileHeader(probe, bytes))
        {
            KV_LOG(LOG_UNEXPECTED) << "String too long";
            return Result(ERR_STRING_TOO_LONG);
        }
    }

    // The previous content, kept until the new one is complete.
    CFileHandle previous(OpenAnonymousScratchFile("korvel_fileprevious_"));
    if (!previous.ok())
    {
        KV_LOG(LOG_UNEXPECTED) << "Temp file error 1";
        return Result(ERR_TEMP_FILE);
    }
    uint64_t previousSize = 0;
    std::wstring previousFulltext, previousTitle;
    {
        CAutoDeletePtr<IItem> old(mDb->CreateItemObject());
        if (!old)
            return Result(ERR_OUT_OF_MEMORY);
        const Result read = mDb->ReadItem(mItemId, *old, READ_PROPERTIES | READ_FULLTEXT);
        if (IsError(read))
            return read;
        previousFulltext = old->FullText_();
        previousTitle = old->KeyText_();
        CAutoDeletePtr<IIncrementalBlob> blob(mDb->CreateIncrementalBlob());
        if (!blob)
            return Result(ERR_OUT_OF_MEMORY);
        // A blob that is missing or empty leaves previousSize at 0, which tells restore to write
        // an empty blob instead of copying bytes back.
        if (!IsError(OpenIncrementalBlob(false, *blob)) && blob->GetBlobSize() > 0)
        {
            previousSize = static_cast<uint64_t>(blob->GetBlobSize());
            CBlobPieceReader reader(*blob);
            // Copies the blob as it stands, header included, piece by piece, so a large one is
            // never held in memory whole.
            const Result copied = reader.ForEachPiece(0, reader.Size(), SIZE_CHUNK,
                                                      [&](const unsigned char* data, size_t n)
                                                      {
                                                          if (WriteAllTo(previous.get(), data, n))
                                                              return Result(RESULT_OK);
                                                          KV_LOG(LOG_UNEXPECTED) << "Temp file error 2";
                                                          return Result(ERR_TEMP_FILE);
                                                      });
            if (IsError(copied))
                return copied;
        }
    }

    // Puts the previous content back after a failure past the reservation; the failure is returned.
    const auto restore = [&](const Result& failure)
    {
        KV_LOG(LOG_FAILURE) << "Import failed after the reservation; writing the previous content back";
        // The members are set back before the database is touched, so they describe the old
        // document even if the write-back fails.
        mFileName = before.mFileName;
        mDescription = before.mDescription;
        mFileSize = before.mFileSize;
        mStoredSize = before.mStoredSize;
        mIsEmpty = before.mIsEmpty;
        mTitlePending = before.mTitlePending;
        mFulltext = before.mFulltext;
        mFulltextResult = before.mFulltextResult;
        CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
        item->ItemId_() = mItemId;
        // Works as the import does: first a zero-filled blob of the full size, then the bytes
        // written into it in place.
        if (previousSize > 0)
            item->Data_().SetZeroBlobSize(static_cast<int32_t>(previousSize));
        else
            item->Data_().AttachData(new unsigned char[1], 0); // an empty blob, not a missing one
        item->FullText_() = previousFulltext;
        // The title belongs to the write-back because the failed import may already have replaced
        // a pending one.
        item->KeyText_() = previousTitle;
        uint32_t revision = 0;
        Result back = mDb->WriteItem(*item, WRITE_BLOB | WRITE_FULLTEXT | WRITE_KEYTEXT, false, revision);
        if (!IsError(back) && previousSize > 0)
        {
            CAutoDeletePtr<IIncrementalBlob> blob(mDb->CreateIncrementalBlob());
            // Without a blob object back holds an error, so the loop below does not run and the
            // null pointer is never used.
            back = blob ? OpenIncrementalBlob(true, *blob) : Result(ERR_OUT_OF_MEMORY);
            std::unique_ptr<unsigned char[]> buffer(new unsigned char[SIZE_CHUNK]);
            for (uint64_t done = 0; !IsError(back) && done < previousSize;)
            {
                const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(SIZE_CHUNK, previousSize - done));
                if (!PreadAll(previous.get(), buffer.get(), n, done))
                    back = Result(ERR_TEMP_FILE);
                else
                    back = blob->Write(buffer.get(), static_cast<int>(n), static_cast<int>(done));
                done += n;
            }
        }
        if (IsError(back))
            KV_LOG(LOG_UNEXPECTED) << "The previous content could not be written back: " << back.mResult;
        // The caller gets the error that stopped the import; a failed write-back appears only in
        // the log.
        return failure;
    };

    // ---- the item: reservation, header and full text, chunks ----
    Report(Translated("Allocating database space..."), 0);
    {
        CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
        if (!item)
            return Result(ERR_OUT_OF_MEMORY);
        item->ItemId_() = mItemId;
        // The whole size is reserved in one write and filled afterwards: the header from offset 0,
        // the chunks from SIZE_HEADER on. The mask is the blob alone, so title and full text are
        // not part of this write.
        item->Data_().SetZeroBlobSize(static_cast<int32_t>(StoredBlobSize(totals.mCompressedSize)));
        uint32_t revision = 0;
        const Result reserved = mDb->WriteItem(*item, WRITE_BLOB, false, revision);
        if (IsError(reserved))
            return reserved;
    }
    mFileName = fileName;
    mFileSize = static_cast<uint32_t>(totals.mFileSize);
    mStoredSize = static_cast<uint32_t>(totals.mCompressedSize);

    Report(Translated("Extracting text..."), 0);
    // Decides the order of the text attempts. A writable original is tried first and a copy only
    // if that fails; a read-only original is copied at once and read directly only if the copy
    // cannot be made.
    const bool writable = ::access(source.c_str(), W_OK) == 0;
    mFulltext.clear();
    // Any value but 0 means there is no text yet, so a read-only original goes straight to the
    // copy.
    mFulltextResult = 2;
    if (writable)
    {
        KV_LOG(LOG_DETAIL) << "Trying indexing on original (1)";
        mFulltextResult = RetrieveFulltext(path);
    }
    if (mFulltextResult != 0)
    {
        // A copy in a private folder, named by a number and the file's extension, which is all the
        // filters look at.
        CScratchFolder folder;
        const wxString extension = wxFileName(path).GetExt();
        // "report.pdf" is copied as "0.pdf", and a file without an extension as "0". An empty path
        // means the folder could not be made.
        const std::string copy =
            folder.ok() ? folder.File(extension.empty() ? L"0" : L"0." + extension.ToStdWstring())
                        : std::string();
        KV_LOG(LOG_DETAIL) << "Trying indexing on a copy: " << copy;
        bool copied = false;
        if (!copy.empty())
        {
            // This handle's scope ends before RetrieveFulltext runs, so the copy is closed by the
            // time it is read.
            CFileHandle out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            copied = out.ok();
            std::unique_ptr<unsigned char[]> buffer(new unsigned char[SIZE_CHUNK]);
            // Copies from the descriptor opened at the start and only as many bytes as were
            // compressed, so the text comes from the file that was stored and not from one put at
            // the same path later. If the file has shrunk, PreadAll fails and the copy is not
            // used.
            for (uint64_t done = 0; copied && done < totals.mFileSize;)
            {
                const uint32_t n =
                    static_cast<uint32_t>(std::min<uint64_t>(SIZE_CHUNK, totals.mFileSize - done));
                copied =
                    PreadAll(input.get(), buffer.get(), n, done) && WriteAllTo(out.get(), buffer.get(), n);
                done += n;
            }
        }
        if (copied)
            mFulltextResult = RetrieveFulltext(wxString(Utf8ToWide(copy)));
        else if (!writable)
        {
            KV_LOG(LOG_DETAIL) << "Trying indexing on original (2)";
            mFulltextResult = RetrieveFulltext(path);
        }
    }
    KV_LOG(LOG_DETAIL) << "Fulltext result : " << mFulltextResult;
    // RetrieveFulltext sets mFulltext even when it fails, so whatever it left is dropped here.
    if (mFulltextResult != 0)
        mFulltext.clear();
    // The old file's words go with it, whether or not the new one gave any text.
    const bool fulltextFromFileBefore = mFulltextFromFile;
    // Must be set before the save, which would otherwise keep the old file's words when the new
    // file gave none.
    mFulltextFromFile = true;

    const Result saved = SaveHeaderAndFulltext();
    if (IsError(saved))
    {
        mFulltextFromFile = fulltextFromFileBefore;
        return restore(saved);
    }

    // The chunks, copied in place into the reserved space. The blob is closed before any write-back.
    const Result copied = [&]() -> Result
    {
        CAutoDeletePtr<IIncrementalBlob> blob(mDb->CreateIncrementalBlob());
        if (!blob)
            return Result(ERR_OUT_OF_MEMORY);
        const Result opened = OpenIncrementalBlob(true, *blob);
        if (IsError(opened))
            return opened;
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[SIZE_CHUNK]);
        const wxString copying = Translated("Copying to database...");
        for (uint64_t done = 0; done < totals.mCompressedSize;)
        {
            const uint32_t n =
                static_cast<uint32_t>(std::min<uint64_t>(SIZE_CHUNK, totals.mCompressedSize - done));
            if (!PreadAll(chunks.get(), buffer.get(), n, done))
            {
                KV_LOG(LOG_UNEXPECTED) << "File write error (stream bad)";
                return Result(ERR_TEMP_FILE);
            }
            // The first SIZE_HEADER bytes already hold the saved header, so chunk offsets are
            // shifted by that amount.
            const Result written =
                blob->Write(buffer.get(), static_cast<int>(n), static_cast<int>(SIZE_HEADER + done));
            if (IsError(written))
                return written;
            done += n;
            Report(copying, Percent(done, totals.mCompressedSize));
        }
        KV_LOG(LOG_DETAIL) << "Wrote " << totals.mCompressedSize << " bytes to db";
        return Result(RESULT_OK);
    }();
    if (IsError(copied))
        return restore(copied);
    // Set last, so a document that was empty counts as empty until all its chunks are stored.
    mIsEmpty = false;
    return Result(RESULT_OK);
}

Result CFileDocument::Export(const wxString& apath)
{
    KV_ENTRY_ARGS("Korvel::CFileDocument::Export", L"apath=" + apath.ToStdWstring());
    if (!mDb)
        return Result(ERR_POINTER);

    CAutoDeletePtr<IIncrementalBlob> blob(mDb->CreateIncrementalBlob());
    if (!blob)
        return Result(ERR_OUT_OF_MEMORY);
    // A blob that cannot be opened and one without bytes are treated alike: there is nothing to
    // export, and the document is marked empty.
    if (IsError(OpenIncrementalBlob(false, *blob)) || blob->GetBlobSize() <= 0)
    {
        KV_LOG(LOG_DETAIL) << "This item is new! Returning";
        mIsEmpty = true;
        return Result(ERR_INTERNAL);
    }
    const uint64_t total = static_cast<uint64_t>(blob->GetBlobSize());
    unsigned char headerBytes[SIZE_HEADER];
    // Tested before the read so that the fixed-size header read cannot run past the end of a short
    // blob.
    if (total < SIZE_HEADER)
    {
        KV_LOG(LOG_UNEXPECTED) << "Damaged file item: " << total << " bytes, shorter than its header";
        return Result(ERR_COMPRESSION);
    }
    const Result headerRead = blob->Read(headerBytes, static_cast<int>(SIZE_HEADER), 0);
    if (IsError(headerRead))
        return headerRead;
    FileHeader header;
    uint16_t version = 0;
    if (DecodeFileHeader(headerBytes, sizeof headerBytes, header, version) != HeaderRead::Ok)
    {
        KV_LOG(LOG_UNEXPECTED) << "Damaged file item header (version " << version << ")";
        return Result(ERR_ITEM_VERSION);
    }

    std::string target = NativePath(apath);
    // For a folder the file name is added to it: the document's current name if it has one, else
    // the one in the stored header. SafeLeafName is applied because that name is stored data and
    // becomes part of a path.
    if (wxFileName::DirExists(apath))
    {
        const std::wstring stored = mFileName.empty() ? header.mFileName : mFileName.ToStdWstring();
        if (!target.empty() && target.back() != '/')
            target += '/';
        target += WideToUtf8(SafeLeafName(stored));
    }
    // Written beside the target and renamed over it once complete, so the target never holds half a
    // file and a failure leaves what stood there before.
    const size_t slash = target.rfind('/');
    // rename works only within one file system, so the temporary goes into the target's own
    // folder. "/data/x.txt" gives "/data/.korvel_export_XXXXXX"; a target without a slash puts it
    // in the working directory.
    std::string temporary =
        (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".korvel_export_XXXXXX";
    CFileHandle output(::mkostemp(temporary.data(), O_CLOEXEC));
    // mkostemp creates the file with mode 0600. The final mode is set on the temporary, because
    // rename puts this file, mode included, in place of the target.
    if (!output.ok() || ::fchmod(output.get(), ExportMode(target)) != 0)
    {
        KV_LOG(LOG_FAILURE) << "!fileOutput.IsOk()";
        if (output.ok())
            ::unlink(temporary.c_str());
        return Result(ERR_FILE_WRITE);
    }
    // Removes the temporary on every return until mPath is cleared, so the error paths below need
    // no clean-up of their own.
    struct TemporaryScope
    {
        std::string mPath;
        ~TemporaryScope()
        {
            if (!mPath.empty())
                ::unlink(mPath.c_str());
        }
    } pending{temporary};

    const wxString exporting = Translated("Exporting...");
    CBlobPieceReader reader(*blob);
    const ExpandOutcome expanded =
        ExpandChunksToFile([&reader](void* buffer, uint32_t count, uint32_t offset)
                           { return reader.Read(buffer, count, offset); },
                           total, header.mFileSize, output.get(),
                           [&](uint64_t offset) { Report(exporting, Percent(offset - SIZE_HEADER, total)); });
    // A fault in the chunks is tested first because it comes with an offset and a zlib code for
    // the log. An error without such a fault, a failed write for example, is handled by the next
    // test.
    if (expanded.mFault != ChunkFault::Ok)
    {
        KV_LOG(LOG_UNEXPECTED) << "Decompression error: " << DescribeChunkFault(expanded.mFault)
                               << " at offset " << expanded.mFaultOffset << " (zlib " << expanded.mZlibCode
                               << ")";
        return expanded.mResult;
    }
    if (IsError(expanded.mResult))
    {
        if (expanded.mResult.mResult == ERR_FILE_WRITE)
            KV_LOG(LOG_FAILURE) << "!fileOutput.IsOk()";
        return expanded.mResult;
    }
    // The data is flushed before the rename, so the target's name is not given to content that may
    // still fail to reach the disk. close is called on the released descriptor because it can
    // report a late write error; if fsync fails, release is not reached and the holder closes the
    // file.
    if (::fsync(output.get()) != 0 || ::close(output.release()) != 0)
    {
        KV_LOG(LOG_FAILURE) << "!fileOutput.IsOk()";
        return Result(ERR_FILE_WRITE);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0)
    {
        KV_LOG(LOG_FAILURE) << "Could not put the exported file in place: " << std::strerror(errno);
        return Result(ERR_FILE_WRITE);
    }
    // After the rename the temporary name no longer exists, so there is nothing left to remove.
    pending.mPath.clear();
    return Result(RESULT_OK);
}

Result CFileDocument::Reindex()
{
    KV_ENTRY("Korvel::CFileDocument::Reindex");
    if (!mDb)
        return Result(ERR_POINTER);
    // Must stay alive until the text is extracted, since its destructor deletes the exported file.
    CScratchFolder folder;
    if (!folder.ok())
    {
        KV_LOG(LOG_UNEXPECTED) << "Temp file error 1";
        return Result(ERR_TEMP_FILE);
    }
    // File records the path for removal before Export creates it. Export's own temporary lands in
    // the same folder but is renamed or removed there, so the folder can be emptied at the end.
    const wxString target(Utf8ToWide(folder.File(SafeLeafName(mFileName.ToStdWstring()))));
    const Result exported = Export(target);
    if (IsError(exported))
    {
        KV_LOG(LOG_WARNING) << "Export failed";
        return exported;
    }
    Report(Translated("Extracting text..."), 100);
    std::wstring text;
    const int extracted = RetrieveFileFulltext(target, text, mProgress);
    // The text goes into a local variable, so a failed or empty extraction leaves mFulltext and
    // the stored words as they were.
    if (extracted == 0 && !text.empty())
    {
        mFulltext = wxString(text);
        // Makes the save replace the stored words with the new text instead of merging into them.
        mFulltextFromFile = true;
        KV_LOG(LOG_ENTRY) << "Reindex: updating";
        SaveHeaderAndFulltext();
    }
    else
    {
        CAutoDeletePtr<IItem> stored(mDb->CreateItemObject());
        // This read only decides which message is logged; nothing is written on this path.
        const bool hasText = stored && !IsError(mDb->ReadItem(mItemId, *stored, READ_FULLTEXT)) &&
                             !stored->FullText_().empty();
        KV_LOG(LOG_ENTRY) << (hasText ? "Reindex: preserved old fulltext, new is absent"
                                      : "Reindex: Fulltext remains empty");
    }
    return Result(RESULT_OK);
}

Result CFileDocument::CreateRevision()
{
    KV_ENTRY("Korvel::CFileDocument::CreateRevision");
    if (!mDb)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    CAutoDeletePtr<IItem> revision(mDb->CreateItemObject());
    if (!item || !revision)
        return Result(ERR_OUT_OF_MEMORY);
    // Only the id is handed over, so changes to the name or description that have not been saved
    // cannot become part of the revision.
    item->ItemId_() = mItemId;
    return mDb->CreateRevision(*item, *revision);
}

// Replaces mFulltext whatever the result, so a caller that gets a value other than 0 has to
// discard the text itself.
int CFileDocument::RetrieveFulltext(const wxString& path)
{
    std::wstring text;
    const int result = RetrieveFileFulltext(path, text, mProgress);
    mFulltext = wxString(text);
    return result;
}

uint8_t CFileDocument::SupportsFilename(const wxString& filename)
{
    // Only an existing folder gives 0. Other names give 32, a path that does not exist included,
    // since the file is not opened.
    return wxFileName::DirExists(filename) ? 0 : 32;
}

wxImage* CFileDocument::GetDatatypeIcon()
{
    // Uses the same embedded picture that LoadHeader gives to a new item without an icon, so the
    // type and its items look alike.
    return NewImageFromPng(FilePictures::kFile16Png, sizeof FilePictures::kFile16Png);
}

} // namespace Korvel
