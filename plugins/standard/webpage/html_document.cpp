/*
 * Keeps a web page inside a database item as a fixed header followed by an archive of the page's
 * files, and moves it between the item, a folder on disk and the full-text index. Importing fills
 * a private folder through the rewriter or a plain copy, packs its files and hands the archive to
 * StorePage. Loading goes the other way: header first, then the archive unpacked into a temporary
 * folder. Title, address and extracted text wait in members until SaveHeaderAndFulltext writes
 * them, so they must be set before the page is stored.
 */
#include "html_document.h"

#include <cstdlib>
#include <memory>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include "auto_delete_ptr.h"
#include "blob_pieces.h"
#include "html_rewriter.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "i_init_structs.h"
#include "i_settings.h"
#include "logger.h"
#include "page_loading.h"
#include "standard_types.h"
#include "text_extraction.h"
#include "utf.h"
#include "web_archive.h"
#include "web_blob.h"
#include "pictures/webpage_pictures.h"

namespace Korvel
{

namespace
{

// Bits for two separate masks: the READ_ values go to ReadItem and the WRITE_ values to WriteItem.
// They are joined with |, so a save of text and title together passes 0x20 | 0x1 = 0x21.
constexpr int32_t READ_PROPERTIES = 0x2;
constexpr int32_t READ_FULLTEXT = 0x80;
constexpr int32_t READ_ITEMID = 0x100;
constexpr int32_t WRITE_KEYTEXT = 0x1;
constexpr int32_t WRITE_ICONID = 0x4;
constexpr int32_t WRITE_BLOB = 0x10;
constexpr int32_t WRITE_FULLTEXT = 0x20;
// The back end keeps titles of at most this many UTF-16 units.
constexpr size_t kTitleUnitsLimit = 256;

// TMPDIR counts only when it is an absolute path to an existing folder; unset, empty, relative or
// stale values fall back to /tmp.
std::string SystemTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    struct stat st;
    if (tmp && *tmp == '/' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode))
        return tmp;
    return "/tmp";
}

// Callback for nftw. The callers walk with FTW_DEPTH, which visits a folder after its contents, so
// remove() meets it already emptied, and with FTW_PHYS, so a symbolic link is itself removed and
// its target left alone. A non-zero return ends the walk.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

std::string Native(const wxString& path)
{
    return WideToUtf8(path.ToStdWstring());
}

} // namespace

// A null init or application does not fail here; it leaves mDb null, and the methods that test mDb
// then answer ERR_POINTER.
CHtmlDocument::CHtmlDocument(IDocumentInitStruct* init)
{
    IApplication* application = init ? init->GetApplication() : nullptr;
    mDb = application ? application->GetDbBackend() : nullptr;
    mSettings = application ? application->GetSettings() : nullptr;
    mItemId = init ? init->GetItemId() : 0;
}

CHtmlDocument::~CHtmlDocument()
{
    if (!mTempDir.empty())
        ::nftw(Native(mTempDir).c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

void CHtmlDocument::Report(const wxString& text, int percent)
{
    if (mProgress)
        mProgress->OnProgress(text, percent);
}

// Expects mDb to be set; the methods that lead here test it first. The item is read before its
// blob, so an item that cannot be read gives back that error.
Result CHtmlDocument::OpenIncrementalBlob(bool write, IIncrementalBlob& blob)
{
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    const Result read = mDb->ReadItem(mItemId, *item, READ_ITEMID);
    if (IsError(read))
        return read;
    return mDb->OpenIncrementalBlob(item->ItemId_(), write, blob);
}

// LoadHeader decides mIsNew, which is why it must run first: an item without a page ends here with
// success and no temporary folder.
Result CHtmlDocument::Load()
{
    KV_ENTRY("Korvel::CHtmlDocument::Load");
    const Result header = LoadHeader();
    if (IsError(header) || mIsNew)
        return header;
    return LoadStream();
}

Result CHtmlDocument::LoadHeader()
{
    KV_ENTRY("Korvel::CHtmlDocument::LoadHeader");
    if (!mDb)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IIncrementalBlob> blob(mDb->CreateIncrementalBlob());
    if (!blob)
        return Result(ERR_OUT_OF_MEMORY);
    // A blob that cannot be opened is taken to mean that the item has no page yet. That path still
    // succeeds, with mIsNew set, after trying to give the item an icon where it has none.
    if (IsError(OpenIncrementalBlob(false, *blob)))
    {
        KV_LOG(LOG_DETAIL) << "This item is new";
        CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
        if (!item)
            return Result(ERR_OUT_OF_MEMORY);
        const Result read = mDb->ReadItem(mItemId, *item, READ_PROPERTIES);
        if (IsError(read))
            return read;
        if (item->IconId_() == 0)
        {
            // The picture is a courtesy: a failure leaves the item without one and is not reported.
            CAutoDeletePtr<IIcon> icon(mDb->CreateIconObject());
            if (icon)
            {
                icon->GetImage().SetData(WebpagePictures::kWebpage16Png, sizeof WebpagePictures::kWebpage16Png);
                // The picture and the item naming it in one commit.
                CDbBatch batch(mDb);
                const bool ownBatch = !IsError(batch.Begin());
                if (!IsError(mDb->AddIcon(*icon)))
                {
                    CAutoDeletePtr<IItem> withIcon(mDb->CreateItemObject());
                    withIcon->ItemId_() = mItemId;
                    withIcon->IconId_() = icon->GetIconId();
                    uint32_t revision = 0;
                    if (!IsError(mDb->WriteItem(*withIcon, WRITE_ICONID, false, revision)) && ownBatch)
                        batch.Commit();
                }
            }
        }
        // An item whose key text is just "-" takes its title from the page: the flag makes the
        // next SaveHeaderAndFulltext write mTitle as the key text, once.
        if (item->KeyText_() == L"-")
            mTitleFromDocument = true;
        mIsNew = true;
        return Result(RESULT_OK);
    }
    KV_LOG(LOG_DETAIL) << "This item is NOT new";
    if (blob->GetBlobSize() == 0)
    {
        KV_LOG(LOG_DETAIL) << "This item is empty";
        mIsNew = true;
        return Result(RESULT_OK);
    }
    unsigned char bytes[SIZE_HTML_HEADER];
    const Result read = blob->Read(bytes, SIZE_HTML_HEADER, 0);
    if (IsError(read))
        return read;
    HtmlHeader header;
    // Both failure kinds give ERR_ITEM_VERSION and differ only in the log. The members are
    // assigned after these checks, so a bad header leaves the old title, address and mIsNew in
    // place.
    const HtmlHeaderRead decoded = DecodeHtmlHeader(bytes, sizeof bytes, header);
    if (decoded == HtmlHeaderRead::OtherVersion)
    {
        KV_LOG(LOG_UNEXPECTED) << "Version mismatch (read " << header.mVersion << ")";
        return Result(ERR_ITEM_VERSION);
    }
    if (decoded == HtmlHeaderRead::Damaged)
    {
        KV_LOG(LOG_UNEXPECTED) << "Damaged web-page header";
        return Result(ERR_ITEM_VERSION);
    }
    mTitle = header.mTitle;
    mOriginalUrl = header.mOriginalUrl;
    mIsNew = false;
    KV_LOG(LOG_DETAIL) << "LoadHeader OK";
    return Result(RESULT_OK);
}

Result CHtmlDocument::LoadStream()
{
    KV_ENTRY("Korvel::CHtmlDocument::LoadStream");
    Report(wxGetTranslation("Loading HTML..."), 0);
    // Only where there is a window to show it on.
    std::unique_ptr<wxBusyCursor> busy;
    if (wxTheApp && wxTheApp->GetTopWindow())
        busy = std::make_unique<wxBusyCursor>();
    // A fresh folder of this document's own (0700): two views never share one, and no other user
    // reads the decrypted page or plants files in it.
    std::string pattern = SystemTempFolder() + "/kvdXXXXXX";
    // mkdtemp replaces the six X characters inside pattern itself, so from here on the string
    // holds the real folder name.
    if (!::mkdtemp(pattern.data()))
    {
        KV_LOG(LOG_UNEXPECTED) << "Temp path could not be created";
        return Result(ERR_FILE_WRITE);
    }
    const wxString folder = wxString::FromUTF8(pattern);
    KV_LOG(LOG_DETAIL) << "Temp path: " << folder.ToStdWstring();
    // The folder of an earlier load goes only once its successor exists, so a failed mkdtemp
    // leaves the old one in place. mTempDir is set before Export so that the destructor also
    // removes a folder that was unpacked only in part.
    if (!mTempDir.empty())
        ::nftw(Native(mTempDir).c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    mTempDir = folder;
    KV_LOG(LOG_DETAIL) << "Exporting to temp dir: " << folder.ToStdWstring();
    return Export(mTempDir);
}

Result CHtmlDocument::Export(const wxString& folder)
{
    KV_ENTRY("Korvel::CHtmlDocument::Export");
    if (!mDb)
        return Result(ERR_POINTER);
    if (!wxFileName::DirExists(folder))
    {
        KV_LOG(LOG_UNEXPECTED) << "Arg path " << folder.ToStdWstring() << "does not exist";
        return Result(ERR_ARGUMENT);
    }
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    Result result = mDb->ReadItem(mItemId, *item, READ_PROPERTIES);
    if (IsError(result))
        return result;
    const std::wstring fileTitle = PageFileTitle(item->KeyText_());
    CAutoDeletePtr<IIncrementalBlob> blob(mDb->CreateIncrementalBlob());
    if (!blob)
        return Result(ERR_OUT_OF_MEMORY);
    result = OpenIncrementalBlob(false, *blob);
    if (IsError(result))
        return result;
    const int size = blob->GetBlobSize();
    KV_LOG(LOG_DETAIL) << "blobsize=" << size;
    // A blob shorter than its header holds no archive.
    if (size < static_cast<int>(SIZE_HTML_HEADER))
        return Result(ERR_ITEM_VERSION);
    // The archive is whatever follows the header: a blob of 1,410 bytes gives 1,000 bytes read
    // from offset 410. A blob of exactly 410 bytes gives an empty string, and the read is skipped.
    std::string archive(static_cast<size_t>(size) - SIZE_HTML_HEADER, '\0');
    if (!archive.empty())
    {
        result = CBlobPieceReader(*blob).Read(archive.data(), archive.size(), SIZE_HTML_HEADER);
        if (IsError(result))
            return result;
    }
    blob->Close();
    const WebArchiveExport unpacked =
        ExportWebArchive(archive.data(), archive.size(), Native(folder), WideToUtf8(fileTitle),
                         [this](size_t entry, size_t total, int percent)
                         {
                             Report(wxString::Format(wxGetTranslation("Loading HTML object %d of %d..."),
                                                     static_cast<int>(entry), static_cast<int>(total)),
                                    percent);
                         });
    for (const std::string& skipped : unpacked.mSkipped)
        KV_LOG(LOG_UNEXPECTED) << "Could not open file " << Utf8ToWide(skipped);
    if (!unpacked.mFailedFolder.empty())
        KV_LOG(LOG_UNEXPECTED) << "Output path " << Utf8ToWide(unpacked.mFailedFolder)
                               << " could not be created";
    // Reindex finds the page file through this name. An export that reports none leaves the
    // earlier value as it was.
    if (!unpacked.mIndexFile.empty())
        mIndexFile = wxString::FromUTF8(unpacked.mIndexFile);
    if (IsError(unpacked.mResult))
        return unpacked.mResult;
    KV_LOG(LOG_DETAIL) << "Export OK";
    return Result(RESULT_OK);
}

// Export unpacks the page, the text is pulled from its page file, and SaveHeaderAndFulltext stores
// it. A page that cannot be loaded as HTML returns an error, while a web archive whose filter
// fails counts as having no text and returns success.
Result CHtmlDocument::Reindex()
{
    KV_ENTRY("Korvel::CHtmlDocument::Reindex");
    if (!mDb)
        return Result(ERR_POINTER);
    // A fresh private folder, removed with everything in it: the page is not left in the clear.
    std::string pattern = SystemTempFolder() + "/korvel_reindexXXXXXX";
    if (!::mkdtemp(pattern.data()))
        return Result(ERR_FILE_WRITE);
    // Declared before Export runs, so that the early returns below also remove the folder.
    struct FolderRemover
    {
        std::string path;
        ~FolderRemover() { ::nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }
    } remover{pattern};
    const wxString folder = wxString::FromUTF8(pattern);
    Result result = Export(folder);
    if (IsError(result))
    {
        KV_LOG(LOG_WARNING) << "Export failed";
        return result;
    }
    wxString page = folder + "/" + mIndexFile;
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    mDb->ReadItem(mItemId, *item, READ_FULLTEXT);
    // The 15 applies without settings and is also the default passed to ReadLong. A negative value
    // becomes 0 in the call below, since -1 cast to a 32-bit unsigned would turn into 4294967295.
    const long timeout =
        mSettings ? mSettings->ReadLong(std::wstring(L"Plugins/") + kTypeHtml + L"/DownloadTimeoutHTML", 15)
                  : 15;
    wxString text;
    if (mIndexFile.Lower().EndsWith(".mht"))
    {
        // A web archive is a MIME message, not HTML: its text comes through the archive's own filter.
        std::wstring archived;
        if (RetrieveFileFulltext(page, archived, mProgress) == 0)
            text = archived;
    }
    else
    {
        HtmlDocumentRef document;
        int loaded = kLoadFailed;
        // An exception becomes kLoadFailed, so that one test below covers thrown errors, returned
        // codes and a missing document. Codes from kLoadFailed upward are handed on; a lower code
        // without a document is reported as kLoadFailed.
        try
        {
            loaded =
                CreateIHtmlDocument2(page, document, static_cast<unsigned>(timeout > 0 ? timeout : 0), mProgress);
        }
        catch (...)
        {
            loaded = kLoadFailed;
        }
        if (loaded >= kLoadFailed || !document)
        {
            KV_LOG(LOG_WARNING) << "Could not create MSHTML document";
            return Result(static_cast<Results>(loaded >= kLoadFailed ? loaded : kLoadFailed));
        }
        Report(wxGetTranslation("Extracting text..."), 100);
        try
        {
            ExtractFulltext(text, document);
        }
        catch (...)
        {
            KV_LOG(LOG_WARNING) << "Text extraction failed";
            return Result(ERR_INTERNAL);
        }
    }
    if (!text.empty())
    {
        mFulltext = text;
        KV_LOG(LOG_ENTRY) << "Reindex: updating";
        SaveHeaderAndFulltext();
    }
    else if (!item->FullText_().empty())
        KV_LOG(LOG_ENTRY) << "Reindex: preserved old fulltext, new is absent";
    else
        KV_LOG(LOG_ENTRY) << "Reindex: Fulltext remains empty";
    return Result(RESULT_OK);
}

Result CHtmlDocument::SaveHeaderAndFulltext()
{
    KV_ENTRY("Korvel::CHtmlDocument::SaveHeaderAndFulltext");
    // Read and cleared at once, so one request for the title leads to one write at most, whatever
    // happens further down.
    const bool titleFromDocument = mTitleFromDocument;
    mTitleFromDocument = false;
    if (!mDb)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IIncrementalBlob> blob(mDb->CreateIncrementalBlob());
    if (!blob)
        return Result(ERR_OUT_OF_MEMORY);
    Result result = OpenIncrementalBlob(true, *blob);
    if (IsError(result))
        return result;
    HtmlHeader header;
    header.mVersion = static_cast<uint16_t>(mVersion);
    header.mTitle = mTitle.ToStdWstring();
    header.mOriginalUrl = mOriginalUrl.ToStdWstring();
    bool cut = false;
    const std::string bytes = EncodeHtmlHeader(header, &cut);
    if (cut)
        KV_LOG(LOG_MINOR) << "Title and address shortened to fit the header";
    result = blob->Write(bytes.data(), static_cast<int>(bytes.size()), 0);
    if (IsError(result))
        return result;
    blob->Close();

    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    item->ItemId_() = mItemId;
    item->FullText_() = mFulltext.ToStdWstring();
    int32_t mask = 0;
    // The text is already copied into the item, so the member can be emptied; a later save then
    // leaves the stored text alone until new text arrives.
    if (!mFulltext.empty())
    {
        KV_LOG(LOG_DETAIL) << "Will write fulltext";
        mask |= WRITE_FULLTEXT;
        mFulltext.clear();
    }
    if (titleFromDocument)
    {
        // The limit counts UTF-16 units, in which a character beyond U+FFFF takes two: 200 such
        // characters make 400 units, so that title is cut although it has fewer than 256
        // characters.
        KV_LOG(LOG_DETAIL) << "Will write keytext";
        mask |= WRITE_KEYTEXT;
        // The back end refuses longer titles; cut between characters.
        item->KeyText_() = CutToUtf16Units(mTitle.ToStdWstring(), kTitleUnitsLimit);
    }
    // With neither text nor title waiting, the header in the blob was the whole job and the item
    // itself is not written.
    if (mask == 0)
        return Result(RESULT_OK);
    uint32_t revision = 0;
    return mDb->WriteItem(*item, mask, false, revision);
}

// Fills the part of the blob behind the header. StorePage has already sized the blob to header
// plus archive, so its write ends exactly at the last byte.
Result CHtmlDocument::SaveStream(const std::string& bytes)
{
    CAutoDeletePtr<IIncrementalBlob> blob(mDb->CreateIncrementalBlob());
    if (!blob)
        return Result(ERR_OUT_OF_MEMORY);
    Result result = OpenIncrementalBlob(true, *blob);
    if (IsError(result))
        return result;
    result = blob->Write(bytes.data(), static_cast<int>(bytes.size()), SIZE_HTML_HEADER);
    blob->Close();
    return result;
}

// The order matters: WriteItem creates the blob at full size, and SaveHeaderAndFulltext and
// SaveStream then open that blob and write into its two parts. On an item without a page they
// would have no blob to open if they ran first.
Result CHtmlDocument::StorePage(const std::string& archive)
{
    KV_ENTRY("Korvel::CHtmlDocument::StorePage");
    if (!mDb)
        return Result(ERR_POINTER);
    // Blob sizes and offsets are signed 32-bit here. With the 410-byte header the archive may take
    // 2147483647 - 410 = 2147483237 bytes, and the casts below and in SaveStream rely on that
    // limit.
    if (archive.size() > static_cast<size_t>(INT32_MAX) - SIZE_HTML_HEADER)
        return Result(ERR_STRING_TOO_LONG);
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    item->ItemId_() = mItemId;
    item->Data_().SetZeroBlobSize(static_cast<int32_t>(SIZE_HTML_HEADER + archive.size()));
    // The blob, its header, the text and the title reach the disk in one durable commit, and a failure
    // on the way leaves the item as it was. Inside a caller's batch the writes join that batch instead.
    CDbBatch batch(mDb);
    const bool ownBatch = !IsError(batch.Begin());
    uint32_t revision = 0;
    Result result = mDb->WriteItem(*item, WRITE_BLOB, false, revision);
    if (IsError(result))
        return result;
    result = SaveHeaderAndFulltext();
    if (IsError(result))
        return result;
    result = SaveStream(archive);
    // Without a batch of its own StorePage stops here, since the commit belongs to whoever opened
    // the surrounding batch.
    if (IsError(result) || !ownBatch)
        return result;
    return batch.Commit();
}

namespace
{

// Removes a folder with everything in it when the operation ends.
struct FolderGuard
{
    std::string path;
    ~FolderGuard()
    {
        if (!path.empty())
            ::nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    }
};

// Copies a regular file into a new file; false (and nothing left) when it cannot.
bool CopyIntoNewFile(const std::string& from, const std::string& to)
{
    // Never waits on a pipe named like an archive.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat info;
    // The type is tested on the open descriptor, so the file checked is the file read. O_EXCL
    // refuses an existing name, which also means that the unlink at the end is reached only for a
    // file this call created.
    const int out = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode)
                        ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                        : -1;
    bool ok = out >= 0;
    std::unique_ptr<char[]> block(new char[65536]);
    while (ok)
    {
        const ssize_t n = ::read(in, block.get(), 65536);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        // write may take less than it was given: of 65536 bytes it might accept 40000, after which
        // the loop offers the remaining 25536.
        for (ssize_t done = 0; ok && done < n;)
        {
            const ssize_t written = ::write(out, block.get() + done, static_cast<size_t>(n - done));
            if (written < 0 && errno == EINTR)
                continue;
            ok = written > 0;
            done += ok ? written : 0;
        }
    }
    ::close(in);
    // Some write errors show up only when the file is closed, so a failing close turns the copy
    // into a failure.
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    if (!ok && out >= 0)
        ::unlink(to.c_str());
    return ok;
}

} // namespace

// Two ways lead to ImportFolder. A name ending in .mht, in upper or lower case, is copied as
// index.mht; everything else goes to CHtmlRewriter, which also delivers the title, the address and
// the lists of failed objects.
Result CHtmlDocument::Import(const wxString& path)
{
    KV_ENTRY("Korvel::CHtmlDocument::Import");
    Report(_("Importing..."), 0);
    // A fresh folder of this import's own (0700), never one left by an earlier import.
    std::string pattern = SystemTempFolder() + "/kviXXXXXX";
    if (!::mkdtemp(pattern.data()))
    {
        KV_LOG(LOG_UNEXPECTED) << "wxMkDir(" << pattern << ") failed";
        return Result(ERR_TEMP_FILE);
    }
    const wxString folder = wxString::FromUTF8(pattern);
    Report(_("Importing (creating portable copy..)"), 0);
    const wxString leaf = path.AfterLast('/');
    // AfterLast returns the whole string when the character is missing, so without the test a file
    // named plain "mht" would pass for a web archive.
    const wxString extension = leaf.Find('.') == wxNOT_FOUND ? wxString() : leaf.AfterLast('.').Lower();
    if (extension != "mht")
    {
        // The rewriter removes the folder as it goes.
        CHtmlRewriter rewriter(mSettings, path, folder, mProgress, &mFulltext);
        rewriter.SetLocalScope(mImportFolder, mCopyOutsideFolder);
        const Result rewritten = rewriter.Go();
        // The rewriter was given a pointer to mFulltext and may have filled it before failing;
        // clearing it keeps that text out of a later save.
        if (IsError(rewritten))
        {
            mFulltext.clear();
            return rewritten;
        }
        mTitle = rewriter.GetTitle();
        mFailedObjects = rewriter.GetFailedObjects();
        mFailedNotices = rewriter.GetFailedNotices();
        mOriginalUrl = rewriter.GetSource();
        return ImportFolder(folder);
    }
    // The copy holds the decrypted page: it goes when the import ends.
    FolderGuard guard{pattern};
    const wxString target = folder + "/index.mht";
    if (!CopyIntoNewFile(Native(path), Native(target)))
    {
        KV_LOG(LOG_UNEXPECTED) << "Could not copy " << Native(path) << " to " << Native(target);
        return Result(ERR_FILE_READ);
    }
    std::wstring text;
    if (RetrieveFileFulltext(target, text, mProgress) == 0)
        mFulltext = text;
    wxString name = leaf;
    if (name.Find('.') != wxNOT_FOUND)
        name = name.BeforeLast('.');
    mTitle = name;
    mVersion = kHtmlBlobVersionMht;
    return ImportFolder(folder);
}

// Lists first, packs second. Names and sizes are gathered before the archive is reserved, so a
// page over either limit is turned down before its files are read.
Result CHtmlDocument::ImportFolder(const wxString& htmlFileDir)
{
    KV_ENTRY("Korvel::CHtmlDocument::ImportFolder");
    const wxString reading = _("Importing (reading and compressing)...");
    Report(reading, 0);
    const std::string dir = Native(htmlFileDir);
    size_t total = 0;
    struct ::stat info;
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(dir.c_str()))
    {
        while (const dirent* entry = ::readdir(listing))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // lstat looks at the entry itself, so symbolic links are left out along with
            // subfolders.
            if (::lstat((dir + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            {
                names.push_back(name);
                total += 1;
            }
        }
        ::closedir(listing);
    }
    else
    {
        KV_LOG(LOG_FAILURE) << "!dir.IsOpened()";
        return Result(ERR_INTERNAL);
    }
    // readdir returns entries in no fixed order; sorting makes the order in the archive depend on
    // the names alone.
    std::sort(names.begin(), names.end());
    uint64_t packed = 0;
    for (const std::string& name : names)
    {
        if (::stat((dir + "/" + name).c_str(), &info) == 0)
            packed += static_cast<uint64_t>(info.st_size);
    }
    // A page that could not be unpacked again is not stored, and the message says which limit it passed.
    if (names.size() > kMaxPageEntries)
    {
        KV_LOG(LOG_UNEXPECTED) << "Page with more files than a stored page may hold: " << names.size();
        return Result(wxString::Format(_("The page names %zu objects; a stored page can hold at most %zu "
                                         "besides the page itself, so it was not imported."),
                                       names.size() - 1, kMaxPageEntries - 1)
                          .ToStdWstring());
    }
    if (packed > kMaxUnpackedPageBytes)
    {
        KV_LOG(LOG_UNEXPECTED) << "Page larger than a stored page may be: " << packed << " bytes";
        // The size is rounded up to whole megabytes, so that a small excess still shows: 5242881
        // bytes, one more than 5 MB, appear as 6.
        return Result(wxString::Format(_("The page and its objects take %llu MB; a stored page can hold at "
                                         "most %llu MB, so it was not imported."),
                                       static_cast<unsigned long long>((packed + (1u << 20) - 1) >> 20),
                                       static_cast<unsigned long long>(kMaxUnpackedPageBytes >> 20))
                          .ToStdWstring());
    }
    KV_LOG(LOG_DETAIL) << "Putting linked files in the archive";
    WebArchiveWriter writer;
    // The archive is at most a little larger than its files.
    writer.Reserve(static_cast<size_t>(packed) + names.size() * 256 + 65536);
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string full = dir + "/" + names[i];
        KV_LOG(LOG_DETAIL) << "Reading file " << full;
        KV_LOG(LOG_DETAIL) << "Putting to archive as " << names[i];
        if (!writer.AddFile(names[i], full))
        {
            KV_LOG(LOG_UNEXPECTED) << "linkedFileStream not ok: " << full;
            return Result(ERR_FILE_READ);
        }
        // total equals names.size(), so it is not zero inside the loop. With four files the values
        // are 0, 25, 50 and 75; 100 is not reached.
        Report(reading, static_cast<int>(i * 100 / total));
    }
    Report(_("Importing (saving)..."), 0);
    const std::string archive = writer.Finish();
    if (archive.empty())
        return Result(ERR_COMPRESSION);
    return StorePage(archive);
}

// Decoding needs a wxImage handler for PNG to be registered beforehand; wxBITMAP_TYPE_ANY lets
// wxImage pick the handler from the data.
wxImage* CHtmlDocument::GetDatatypeIcon()
{
    wxMemoryInputStream stream(WebpagePictures::kWebpage16Png, sizeof WebpagePictures::kWebpage16Png);
    return new wxImage(stream, wxBITMAP_TYPE_ANY);
}

// The extension is compared in lower case, so PAGE.HTM matches. The folder test comes first
// because a folder may be called site.html.
uint8_t CHtmlDocument::SupportsFilename(const wxString& path)
{
    if (wxFileName::DirExists(path))
        return 0;
    const wxString extension = wxFileName(path).GetExt().Lower();
    return extension == "html" || extension == "htm" || extension == "shtml" || extension == "mht" ? 224 : 0;
}

} // namespace Korvel
