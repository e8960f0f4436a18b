/*
 * Keeps one e-mail item of the database as a parsed MIME message. Loading prefers the incremental
 * blob, falls back to reading the item whole, and ends in TakeMessage either way. Import parses a
 * file, deals with its attachments as the settings say, gathers the full text and ends in Save,
 * which packs subject and message into the blob again. A set mMessage marks a loaded document, and
 * the methods that work on the message check it first. Attachments reach child items, the index or
 * an export folder as files, by way of folders inside one private temporary folder of the process
 * unless a folder is given.
 */
#include "email_document.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>

#include "auto_delete_ptr.h"
#include "email_blob.h"
#include "export_names.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "i_incremental_blob.h"
#include "i_init_structs.h"
#include "i_plugin_manager.h"
#include "i_settings.h"
#include "little_endian.h"
#include "logger.h"
#include "mime_message.h"
#include "outlook_conversion.h"
#include "pictures/email_pictures.h"
#include "safe_leaf_name.h"
#include "standard_types.h"
#include "text_extraction.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// READ_ bits belong in ReadItem's mask and WRITE_ bits in WriteItem's. The two sets number their
// bits independently, so a constant of one means something else, or nothing, in the other.
constexpr int32_t READ_PROPERTIES = 0x2;
constexpr int32_t READ_DATATYPE = 0x8;
constexpr int32_t READ_BLOB = 0x40;
constexpr int32_t READ_ITEMID = 0x100;
constexpr int32_t WRITE_KEYTEXT = 0x1;
constexpr int32_t WRITE_ICONID = 0x4;
constexpr int32_t WRITE_BLOB = 0x10;
constexpr int32_t WRITE_FULLTEXT = 0x20;
// The back end keeps titles of at most this many UTF-16 units.
constexpr size_t kTitleUnitsLimit = 256;

wxString Translated(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}

// The shared answer of methods that need a message: it carries a translated sentence instead of an
// error code.
Result NotLoaded()
{
    KV_LOG(LOG_UNEXPECTED) << "Document not loaded";
    return Result(Translated("Document not loaded.").ToStdWstring());
}

wxString FromUtf8(const std::string& text)
{
    return wxString(Utf8ToWide(text.data(), text.size()));
}

std::string ToUtf8(const wxString& text)
{
    return WideToUtf8(text.ToStdWstring());
}

// The longest start of the text that the back end takes as a title, cut between characters.
std::wstring FitTitle(const std::wstring& title)
{
    // Counts UTF-16 units while stepping through wide characters, where one above 0xFFFF costs
    // two. With 255 units used, such a character would make 257, so it is left out whole and the
    // title ends at 255.
    size_t units = 0, keep = 0;
    while (keep < title.size() &&
           units + (static_cast<uint32_t>(title[keep]) > 0xFFFF ? 2 : 1) <= kTitleUnitsLimit)
        units += static_cast<uint32_t>(title[keep++]) > 0xFFFF ? 2 : 1;
    return title.substr(0, keep);
}

// TMPDIR counts only as an absolute path to an existing folder; a relative one would change its
// meaning with the working directory.
std::string SystemTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    struct stat st;
    if (tmp && *tmp == '/' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode))
        return tmp;
    return "/tmp";
}

// This process's own folder under the system's temporary folder (0700, random name): the attachment
// folders live in it, so that no other user can read a decrypted attachment or plant one.
std::string PrivateTempFolder()
{
    // The lock covers both the check and the making, so that two threads cannot each make a folder
    // and lose track of one.
    static std::mutex lock;
    static std::string folder;
    std::lock_guard<std::mutex> guard(lock);
    struct stat st;
    // The folder may be gone since the last call, as Import_ProcessAttachments removes it once it
    // is empty; a new one is then made. lstat does not follow a link standing in its place, so a
    // link does not pass as the folder.
    if (!folder.empty() && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return folder;
    // mkdtemp writes the random letters over the X's, so it needs this writable copy. On failure
    // the remembered name becomes empty, and the callers test for that.
    std::string name = SystemTempFolder() + "/korvel_email_XXXXXX";
    folder = ::mkdtemp(name.data()) ? name : std::string();
    return folder;
}

// With exclusive, an existing name makes the call fail; without it, an existing file is emptied
// and overwritten. In both cases a symbolic link as the last part of the path is refused.
bool WriteWholeFile(const wxString& path, const std::string& bytes, bool exclusive)
{
    const std::string native = ToUtf8(path);
    const int fd = ::open(native.c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : O_TRUNC), 0666);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size())
    {
        // One write may take only part of the bytes, so the loop goes on from done; an interrupted
        // call is simply repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only on closing, so this result decides too.
    return ::close(fd) == 0;
}

bool ReadWholeFile(const wxString& path, std::string& bytes)
{
    const int fd = ::open(ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bytes.clear();
    // The size is only a hint that saves regrowing the buffer. The loop below reads until the end
    // of the file, so a file that changes its size, or is not a regular one, is still taken as far
    // as it goes.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        bytes.reserve(static_cast<size_t>(st.st_size));
    char block[1 << 16];
    while (true)
    {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(block, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// The extension comes without its dot: "A.MSG" gives "msg".
wxString LowerExtension(const wxString& path)
{
    return wxFileName(path).GetExt().Lower();
}

} // namespace

// Finds a free name but does not make the folder; the caller does, and its mkdir fails if the name
// was taken meanwhile. Imports nest: while a message's folder _0 is in use, the import of a
// message attached to it finds _1. The result is empty when there is no private folder or all 1000
// names are taken.
wxString GenerateTemporaryDirName()
{
    const std::string base = PrivateTempFolder();
    if (!base.empty())
    {
        for (int n = 0; n < 1000; ++n)
        {
            const wxString name =
                wxString::FromUTF8(base) + wxString::Format("/calvanet_email_item_attachments_%d", n);
            if (!wxFileName::Exists(name))
                return name;
        }
    }
    KV_LOG(LOG_UNEXPECTED) << "Could not generate directory name";
    return wxString();
}

// Unlike GenerateTemporaryDirName this makes the folder too, open to this user only, with a random
// ending after the prefix. While it stands, the private folder around it is not empty and so
// survives the rmdir at the end of Import_ProcessAttachments.
wxString NewPrivateTempFolder(const char* prefix)
{
    const std::string base = PrivateTempFolder();
    if (base.empty())
        return wxString();
    std::string name = base + "/" + prefix + "XXXXXX";
    if (!::mkdtemp(name.data()))
    {
        KV_LOG(LOG_UNEXPECTED) << "Could not make a private folder: " << std::strerror(errno);
        return wxString();
    }
    return wxString::FromUTF8(name);
}

// Tries the leaf itself first, then numbers from 2 to 999: "report.pdf" becomes "report (2).pdf".
// The result is empty when all are taken. It is only a look at the folder, so the caller has to
// create the file exclusively.
wxString FreePathInFolder(const wxString& folder, const std::wstring& leaf)
{
    const wxFileName name(leaf);
    for (int n = 1; n < 1000; ++n)
    {
        wxString candidate = leaf;
        if (n > 1)
        {
            candidate = name.GetName() + wxString::Format(" (%d)", n);
            if (name.HasExt())
                candidate += "." + name.GetExt();
        }
        const wxString path = folder + "/" + candidate;
        // Links are not followed, so that one pointing nowhere still counts as a taken name.
        if (!wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
            return path;
    }
    return wxString();
}

// Members are initialised in the order the class declares them, so mApplication has to be declared
// ahead of the three that read it. Without an init or an application the pointers are null, which
// Load answers with ERR_POINTER.
CEmailDocument::CEmailDocument(IDocumentInitStruct* init)
    : mItemId(init ? init->GetItemId() : 0), mApplication(init ? init->GetApplication() : nullptr),
      mDb(mApplication ? mApplication->GetDbBackend() : nullptr),
      mPluginManager(mApplication ? mApplication->GetPluginManager() : nullptr),
      mSettings(mApplication ? mApplication->GetSettings() : nullptr)
{
}

CEmailDocument::~CEmailDocument() = default;

// Progress is optional: with no subscriber set, reports go nowhere.
void CEmailDocument::Report(const wxString& text, int percent)
{
    if (mProgress)
        mProgress->OnProgress(text, percent);
}

// Reads a value under "Plugins/", the type's name and the given name; without a settings object
// the default applies.
long CEmailDocument::Setting(const wchar_t* name, long defaultValue)
{
    if (!mSettings)
        return defaultValue;
    return mSettings->ReadLong(std::wstring(L"Plugins/") + kTypeEmail + L"/" + name, defaultValue);
}

// An item without data is not an error here: it gets the type's icon if it has none, and mMessage
// stays null. Import_AddFileItem depends on that, as it loads a child it has just added before
// importing into it.
Result CEmailDocument::Load()
{
    KV_ENTRY("Korvel::CEmailDocument::Load");
    if (!mDb)
        return Result(ERR_POINTER);
    Result streamed;
    // True means that the blob settled the matter, be it with success or with an error; only false
    // leads on to reading the whole item.
    if (LoadFromIncrementalBlob(streamed))
        return streamed;
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    const Result read = mDb->ReadItem(mItemId, *item, READ_PROPERTIES | READ_BLOB);
    if (IsError(read))
        return read;
    if (item->Data_().GetLength() > 0)
        return LoadFromItem(*item);
    // Only an item without an icon gets one, so an icon set earlier is kept.
    if (item->IconId_() == 0)
    {
        // The picture is a courtesy: a failure leaves the item without one and is not reported.
        CAutoDeletePtr<IIcon> icon(mDb->CreateIconObject());
        if (icon)
        {
            icon->GetImage().SetData(EmailPictures::kEmail16Png, sizeof EmailPictures::kEmail16Png);
            if (!IsError(mDb->AddIcon(*icon)))
            {
                CAutoDeletePtr<IItem> withIcon(mDb->CreateItemObject());
                withIcon->ItemId_() = mItemId;
                withIcon->IconId_() = icon->GetIconId();
                uint32_t revision = 0;
                // The mask limits the write to the icon; the title and data of this otherwise
                // blank object are not stored.
                mDb->WriteItem(*withIcon, WRITE_ICONID, false, revision);
            }
        }
    }
    return Result(RESULT_OK);
}

// Differs from Load in that an empty item is refused: a header of 0 bytes counts as damaged and
// gives ERR_COMPRESSION.
Result CEmailDocument::LoadFromDb()
{
    KV_ENTRY("Korvel::CEmailDocument::LoadFromDb");
    if (!mDb)
        return Result(ERR_POINTER);
    Result streamed;
    if (LoadFromIncrementalBlob(streamed))
        return streamed;
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    const Result read = mDb->ReadItem(mItemId, *item, READ_PROPERTIES | READ_BLOB);
    if (IsError(read))
        return read;
    return LoadFromItem(*item);
}

namespace
{

// Turns a refused header into the caller's error. The version is worth logging only in the first
// case, since a damaged header may end before it.
Result RefusedHeader(EmailHeaderRead header, uint16_t version)
{
    if (header == EmailHeaderRead::OtherVersion)
    {
        KV_LOG(LOG_UNEXPECTED) << "Version mismatch (read " << version << ")";
        return Result(ERR_ITEM_VERSION);
    }
    KV_LOG(LOG_UNEXPECTED) << "Damaged e-mail blob: shorter than its header";
    return Result(ERR_COMPRESSION);
}

} // namespace

// Returns false, with result untouched, when there is nothing to read this way: no blob object, a
// failed open, an empty blob or an unreadable start. The caller then reads the item whole. From a
// readable header on, each outcome is final and goes into result, so a damaged blob is not tried a
// second time.
bool CEmailDocument::LoadFromIncrementalBlob(Result& result)
{
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    CAutoDeletePtr<IIncrementalBlob> blob(mDb->CreateIncrementalBlob());
    if (!item || !blob || IsError(mDb->ReadItem(mItemId, *item, READ_ITEMID)) ||
        IsError(mDb->OpenIncrementalBlob(item->ItemId_(), false, *blob)))
        return false;
    const int blobSize = blob->GetBlobSize();
    if (blobSize <= 0)
        return false;
    const size_t size = static_cast<size_t>(blobSize);
    // One chunk at a time: the compressed blob is never held whole.
    std::vector<unsigned char> piece;
    // Each call overwrites the same buffer and may move it, so a returned pointer holds only until
    // the next call.
    const BlobPieces pieces = [&](size_t at, size_t count) -> const unsigned char*
    {
        // Compared by subtraction after at has been checked, so that at + count is never formed
        // and cannot wrap.
        if (count == 0 || at > size || count > size - at)
            return nullptr;
        if (piece.size() < count)
            piece.resize(count);
        if (IsError(blob->Read(piece.data(), static_cast<int>(count), static_cast<int>(at))))
            return nullptr;
        return piece.data();
    };
    // Six bytes hold the version (2) and the subject's length (4). A shorter blob is passed on as
    // it is, for DecodeEmailHeader to refuse.
    const size_t head = std::min<size_t>(size, 6);
    const unsigned char* start = pieces(0, head);
    if (!start)
        return false;
    const uint64_t subjectLength = head == 6 ? GetLittleEndian(start + 2, 4) : 0;
    // The length comes from the blob and may be wrong, so the read is capped at the blob's size.
    // In a blob of 100 bytes claiming a subject of 5000, 100 bytes are read, and DecodeEmailHeader
    // refuses it because 5000 exceeds 94. The sum is made in 64 bits, where 6 plus the largest
    // length does not wrap.
    const size_t headerSize = static_cast<size_t>(std::min<uint64_t>(size, 6 + subjectLength));
    // Reads from the start again instead of adding the rest; the pointer in start must not be used
    // after this.
    const unsigned char* header = pieces(0, headerSize);
    if (!header)
        return false;
    uint16_t version = 0;
    std::string subject;
    size_t offset = 0;
    const EmailHeaderRead read = DecodeEmailHeader(header, headerSize, version, subject, offset);
    if (read != EmailHeaderRead::Ok)
    {
        result = RefusedHeader(read, version);
        return true;
    }
    mSubject = FromUtf8(subject);
    Mime::CMessageBuffer message;
    size_t length = 0;
    std::string why;
    // Inflates straight into the buffer that the parser takes over below, so the message is not
    // copied in between. A failed allocation comes back as a null pointer and ends in the error
    // branch.
    const bool inflated = DecompressPieces(
        pieces, size, offset,
        [&](size_t bytes) { return message.Allocate(bytes) ? message.Data() : nullptr; }, length,
        [&](int percent) { Report(Translated("Loading..."), percent); }, why);
    blob->Close();
    // Assigning a new vector gives the memory back, which clear() would not do; parsing then
    // starts without the last compressed piece.
    piece = std::vector<unsigned char>();
    if (!inflated)
    {
        KV_LOG(LOG_UNEXPECTED) << "DecompressStream failed: " << why;
        result = Result(ERR_COMPRESSION);
        return true;
    }
    result = TakeMessage(Mime::CMimeMessage::Parse(std::move(message)), subject);
    return true;
}

// The way for a blob already held in memory. It keeps to the same steps and errors as
// LoadFromIncrementalBlob.
Result CEmailDocument::LoadFromItem(IItem& item)
{
    const unsigned char* data = item.Data_().GetData();
    // A negative length becomes 0 instead of a huge unsigned size, and the header check then
    // refuses it.
    const size_t size = static_cast<size_t>(std::max<int32_t>(0, item.Data_().GetLength()));
    uint16_t version = 0;
    std::string subject;
    size_t offset = 0;
    const EmailHeaderRead header = DecodeEmailHeader(data, size, version, subject, offset);
    if (header != EmailHeaderRead::Ok)
        return RefusedHeader(header, version);
    mSubject = FromUtf8(subject);
    std::string message, why;
    const bool inflated = DecompressStream(
        data, size, offset, message, [&](int percent) { Report(Translated("Loading..."), percent); }, why);
    if (!inflated)
    {
        KV_LOG(LOG_UNEXPECTED) << "DecompressStream failed: " << why;
        return Result(ERR_COMPRESSION);
    }
    // The compressed form is not needed any more: a large message is not held three times while it is
    // parsed.
    item.Data_().SetData(nullptr, 0);
    return TakeMessage(Mime::CMimeMessage::Parse(message), subject);
}

// The common end of both ways of loading. A null message is reported as a damaged blob and leaves
// mMessage as it was.
Result CEmailDocument::TakeMessage(std::unique_ptr<Mime::CMimeMessage> parsed, const std::string& subject)
{
    if (!parsed)
    {
        KV_LOG(LOG_UNEXPECTED) << "OpenObject failed: the blob holds no message";
        return Result(ERR_COMPRESSION);
    }
    mMessage = std::move(parsed);
    // The stored subject is the one shown; setting it when it is the message's own would add an empty
    // Subject field to a message that has none.
    if (mMessage->Subject() != subject)
        mMessage->SetSubject(subject);
    return Result(RESULT_OK);
}

// Writes the message, its stored subject and its title into the item, and the full text only after
// an import. Nothing reaches the database until the whole blob has been built, so a failed
// compression leaves the stored item as it was.
Result CEmailDocument::Save(bool createRevision)
{
    KV_ENTRY_ARGS("Korvel::CEmailDocument::Save", L"createRevision=" + std::to_wstring(createRevision));
    if (!mMessage)
        return NotLoaded();
    if (!mDb)
        return Result(ERR_POINTER);
    const std::string stream = mMessage->Write();
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    // Read first, because the title decides below whether it is replaced.
    const Result read = mDb->ReadItem(mItemId, *item, READ_PROPERTIES);
    if (IsError(read))
        return read;
    // "-" is the title that Import_AddFileItem gives a new child until its content is known. Any
    // other title is kept, so saving again does not undo a renamed item.
    if (item->KeyText_() == L"-")
        item->KeyText_() = FitTitle(FromUtf8(mMessage->Subject()).ToStdWstring());
    // Also catches a message whose subject is empty, after the line above has put it in place of
    // "-".
    if (item->KeyText_().empty())
        item->KeyText_() = Translated("No subject").ToStdWstring();
    item->FullText_() = mFulltext.ToStdWstring();

    std::string blob;
    // The header has to come first, since CompressStream appends the chunks behind what the string
    // already holds.
    EncodeEmailHeader(ToUtf8(mSubject), blob);
    std::string why;
    if (!CompressStream(
            stream, blob, [&](int percent) { Report(Translated("Compressing..."), percent); }, why))
    {
        KV_LOG(LOG_UNEXPECTED) << "CompressStream failed: " << why;
        return Result(ERR_COMPRESSION);
    }
    // The item takes the length as a signed 32-bit number; a larger blob would be cut or turn
    // negative in the cast below.
    if (blob.size() > static_cast<size_t>(INT32_MAX))
    {
        KV_LOG(LOG_UNEXPECTED) << "CompressStream failed: the blob would pass 2 GiB";
        return Result(ERR_COMPRESSION);
    }
    item->Data_().SetData(reinterpret_cast<const unsigned char*>(blob.data()),
                          static_cast<int32_t>(blob.size()));
    Report(Translated("Saving..."), 100);
    // A document that was only loaded holds no full text: writing it would wipe the item's index.
    const int32_t mask = WRITE_KEYTEXT | WRITE_BLOB | (mFulltextBuilt ? WRITE_FULLTEXT : 0);
    uint32_t revision = 0;
    return mDb->WriteItem(*item, mask, false, revision);
}

// Needs a document that holds no message yet. A file that cannot be read or parsed leaves mMessage
// null and the item unsaved.
Result CEmailDocument::Import(const wxString& path)
{
    KV_ENTRY_ARGS("Korvel::CEmailDocument::Import", L"path=" + path.ToStdWstring());
    Report(Translated("Reading email message..."), 0);
    if (mMessage)
    {
        KV_LOG(LOG_UNEXPECTED) << "Document already initialized";
        return Result(ERR_INTERNAL);
    }
    std::string bytes;
    // Files other than .msg are read as they are. An Outlook message first has to become MIME text
    // in bytes, here or by the remote conversion, so that the rest of the import is the same for
    // both.
    if (LowerExtension(path) != "msg")
    {
        if (!ReadWholeFile(path, bytes))
        {
            KV_LOG(LOG_UNEXPECTED) << "SHCreateStreamOnFile failed";
            return Result(ERR_FILE_READ);
        }
    }
    else
    {
        const bool converted = CanUseMapi()
                                   ? LoadOutlookMsgFile_Local(path, bytes)
                                   : LoadOutlookMsgFile_Remote(path, bytes) == RemoteConversion::Converted;
        if (!converted)
            return Result(Translated("Could not read Outlook message file.").ToStdWstring());
    }
    std::unique_ptr<Mime::CMimeMessage> parsed = Mime::CMimeMessage::Parse(bytes);
    if (!parsed)
    {
        // An empty file, random bytes or a body without any header: nothing is stored for it, and the
        // user is told what is wrong with the file rather than of an internal error.
        KV_LOG(LOG_FAILURE) << "OpenObject failed: the file holds no e-mail message";
        return Result(Translated("This file holds no e-mail message.").ToStdWstring());
    }
    mMessage = std::move(parsed);
    Report(Translated("Reading email message..."), 100);
    // Has to precede both the full text, which takes in the stored subject, and Save, which writes
    // it into the blob's header.
    mSubject = GetFieldString(FIELD_SUBJECT);
    // Attachments come before the full text: stripping them changes the message that the text is
    // gathered from and that Save writes. The import goes on to Save whatever these two calls
    // return.
    Import_HandleAttachments();
    Import_RetrieveFulltext();
    // From here on Save may write the full text, as it now holds this message's words.
    mFulltextBuilt = true;
    return Save(false);
}

// Three settings decide. Child items are made whenever AddAttachmentsAsChildren is on, whatever
// the others say. IndexAttachmentsKeptInline counts only together with KeepAttachmentsInline. The
// attachments leave the message only when both KeepAttachmentsInline and AddAttachmentsAsChildren
// are off. With the defaults 0, 0 and 1 each attachment becomes a child and the message also keeps
// it.
Result CEmailDocument::Import_HandleAttachments()
{
    KV_ENTRY("Korvel::CEmailDocument::Import_HandleAttachments");
    if (!mMessage)
        return NotLoaded();
    const bool keepInline = Setting(L"KeepAttachmentsInline", 0) != 0;
    const bool indexKept = Setting(L"IndexAttachmentsKeptInline", 0) != 0;
    const bool asChildren = Setting(L"AddAttachmentsAsChildren", 1) != 0;
    KV_LOG(LOG_DETAIL) << "Settings: " << keepInline << ", " << indexKept << ", " << asChildren;
    const size_t count = mMessage->Attachments().size();
    KV_LOG(LOG_DETAIL) << "Attachment count: " << count;
    if (asChildren)
        Import_ProcessAttachments(wxString(), ACTION_ADD_AS_CHILDREN);
    if (count > 0)
    {
        if (keepInline)
        {
            if (indexKept)
                Import_ProcessAttachments(wxString(), ACTION_INDEX);
        }
        else if (asChildren)
        {
            // The stored message stays whole: an export writes the message as it came, attachments in
            // their places, whatever became of the child items since.
            KV_LOG(LOG_DETAIL) << "Attachments kept in the stored message beside the child items";
        }
        else
        {
            KV_LOG(LOG_DETAIL) << "Strip attachments";
            // Done before Import calls Save, so the stored blob no longer contains them.
            mMessage->RemoveAllAttachments();
        }
    }
    return Result(RESULT_OK);
}

// Saves each attachment as a file and then adds it as a child, indexes it or leaves it there, as
// action says. An empty givenFolder means a temporary folder that is removed at the end. An
// attachment that cannot be read or saved stops the loop and becomes the result; one that cannot
// be added as a child is shown to the user and passed over, with the result still OK. ok tells of
// both kinds of failure.
Result CEmailDocument::Import_ProcessAttachments(const wxString& givenFolder, Action action, bool* ok)
{
    KV_ENTRY("Korvel::CEmailDocument::Import_ProcessAttachments");
    // Set at once, so that the early returns below leave it false.
    if (ok)
        *ok = false;
    if (!mMessage)
        return NotLoaded();
    const std::vector<Mime::CMimeMessage::Attachment> attachments = mMessage->Attachments();
    const size_t count = attachments.size();
    KV_LOG(LOG_DETAIL) << "Attachment count: " << count;
    wxString folder = givenFolder;
    const bool temporary = folder.empty();
    if (temporary)
    {
        folder = GenerateTemporaryDirName();
        // mkdir fails on an existing name, so the folder is new and empty and can later be removed
        // with all it holds.
        if (folder.empty() || ::mkdir(ToUtf8(folder).c_str(), 0700) != 0)
        {
            KV_LOG(LOG_UNEXPECTED) << "wxMkdir failed";
            return Result(ERR_FOLDER_CREATE);
        }
    }
    bool all = true;
    Result outcome(RESULT_OK);
    for (size_t i = 0; i < count; ++i)
    {
        std::string content;
        if (!mMessage->AttachmentContent(i, content))
        {
            KV_LOG(LOG_UNEXPECTED) << "get_Item failed: " << i + 1;
            outcome = Result(ERR_INTERNAL);
            all = false;
            // Leaves the loop instead of the method, so that the temporary folder is still removed
            // below.
            break;
        }
        // The message names the file: only a plain leaf of it reaches the file system, and a name taken
        // already (two attachments of one name, or a file in an export folder) gets a number.
        const std::wstring leaf = SafeLeafName(FromUtf8(attachments[i].mFileName).ToStdWstring());
        const wxString path = FreePathInFolder(folder, leaf);
        KV_LOG(LOG_DETAIL) << "Saving to: " << LogUtf8(path.ToStdWstring());
        // The exclusive open settles what FreePathInFolder only looked up: a file that appeared
        // since then is not overwritten.
        if (path.empty() || !WriteWholeFile(path, content, true))
        {
            KV_LOG(LOG_UNEXPECTED) << "SaveToFile failed: errno " << errno;
            outcome = Result(ERR_FILE_WRITE);
            all = false;
            break;
        }
        if (action == ACTION_ADD_AS_CHILDREN)
        {
            // Counts the attachments finished so far: with four of them the reports are 0, 25, 50
            // and 75. Inside the loop count is at least 1, so the division holds.
            Report(Translated("Importing attachments..."), static_cast<int>(i * 100 / count));
            const Result added = Import_AddFileItem(path);
            if (IsError(added))
            {
                all = false;
                std::wstring description;
                if (mDb)
                {
                    CAutoDeletePtr<IResultInfo> info(mDb->CreateResultInfo());
                    if (info)
                        description = info->GetDescription(added);
                }
                wxMessageBox(wxString::Format(Translated("Attachment %s could not be imported."),
                                              wxFileName(path).GetFullName()) +
                                 " " + description,
                             "Calvanet", wxOK | wxICON_ERROR);
            }
        }
        else if (action == ACTION_INDEX)
        {
            Report(Translated("Indexing attachments..."), static_cast<int>(i * 100 / count));
            std::wstring text;
            const int code = RetrieveFileFulltext(path, text, mProgress);
            KV_LOG(LOG_DETAIL) << "xr=" << code;
            // Only a result of 0 adds text; with another code the attachment goes unindexed and
            // the import continues. The space keeps its first word apart from the last one before
            // it.
            if (code == 0)
                mFulltext += " " + wxString(text);
        }
    }
    if (temporary)
    {
        // The folder is this document's own, inside the private temporary folder: nothing else is in it.
        if (!wxDir::Remove(folder, wxPATH_RMDIR_RECURSIVE))
            KV_LOG(LOG_WARNING) << "wxDir::Remove: could not remove directory: "
                                << LogUtf8(folder.ToStdWstring());
        // The private folder goes too once no import uses it (a nested import's parent still does).
        ::rmdir(ToUtf8(wxFileName(folder).GetPath()).c_str());
    }
    if (ok)
        *ok = all;
    return outcome;
}

// Adds a child item for the file and lets the plug-in for its type import it. An attached e-mail
// can come back to this class, whose Import then handles that message's own attachments. The
// child's row must exist first, because its document is opened by the item's id.
Result CEmailDocument::Import_AddFileItem(const wxString& path)
{
    KV_ENTRY_ARGS("Korvel::CEmailDocument::Import_AddFileItem", L"path=" + path.ToStdWstring());
    if (!mMessage)
        return NotLoaded();
    if (!mDb || !mPluginManager)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
    if (!item)
        return Result(ERR_OUT_OF_MEMORY);
    item->ParentId_() = mItemId;
    item->DataType_() = mPluginManager->GetDataTypeByFilename(path).ToStdWstring();
    // Checked before the item is added, so an unsupported file leaves nothing to take out again.
    if (item->DataType_().empty())
    {
        KV_LOG(LOG_WARNING) << "Unsupported, skipping: " << LogUtf8(path.ToStdWstring());
        return Result(ERR_DATA_TYPE);
    }
    item->KeyText_() = L"-";
    const Result added = mDb->AddItem(*item);
    if (IsError(added))
        return added;
    // The id is known only after AddItem.
    const uint32_t childId = item->ItemId_();
    CAutoDeletePtr<DocumentInitStruct> init(mPluginManager->CreateDocumentInitStruct());
    if (!init)
        return Result(ERR_OUT_OF_MEMORY);
    init->GetApplication() = mApplication;
    init->GetItemId() = childId;
    CAutoDeletePtr<IItem> stored(mDb->CreateItemObject());
    // The type is read back from the stored item, so the document is created for what the database
    // holds.
    const Result read = mDb->ReadItem(childId, *stored, READ_DATATYPE);
    if (IsError(read))
        return read;
    CAutoDeletePtr<IDocument> document(
        mPluginManager->CreateDocument(wxString(stored->DataType_()), init.get()));
    Result outcome(RESULT_OK);
    if (!document)
        outcome = Result(ERR_INTERNAL);
    else
    {
        document->SetProgressSubscriber(mProgress);
        KV_LOG(LOG_DETAIL) << "Loading document";
        // The child has no data yet, so for an e-mail Load only gives it an icon and leaves it
        // free for Import.
        outcome = document->Load();
        if (!IsError(outcome))
            outcome = document->Import(path);
    }
    if (IsError(outcome))
    {
        // A child that could not be made is taken out again; the caller reports it.
        const Result purged = mDb->PurgeBranch(childId);
        // A failed purge is returned in place of the import's own error.
        if (IsError(purged))
            return purged;
        return outcome;
    }
    return Result(RESULT_OK);
}

// Appends to mFulltext, which may already hold the text of indexed attachments. A space goes
// before each part so that words of two fields do not run together.
Result CEmailDocument::Import_RetrieveFulltext()
{
    KV_ENTRY("Korvel::CEmailDocument::Import_RetrieveFulltext");
    if (!mMessage)
        return NotLoaded();
    // Has to be set before AllText is asked for below.
    if (GetTextBody().empty())
        mMessage->SetAutoGenerateTextBody(true);
    for (int field : {FIELD_STORED_SUBJECT, FIELD_TO, FIELD_FROM, FIELD_CC, FIELD_BCC})
        mFulltext += " " + GetFieldString(field);
    // Every text part, not only the one a plain view shows: the words of each part can be found.
    mFulltext += " " + FromUtf8(mMessage->AllText());
    return Result(RESULT_OK);
}

// A folder as the path gets a generated file name, and any other path is taken as the file itself.
// The extension then picks the format: "msg" goes through Outlook's, all else is written as MIME
// text.
Result CEmailDocument::Export(const wxString& givenPath)
{
    KV_ENTRY_ARGS("Korvel::CEmailDocument::Export", L"path=" + givenPath.ToStdWstring());
    wxString path = givenPath;
    if (wxFileName::DirExists(path))
    {
        wxString generated;
        const Result named = GenerateExportFilename("%s.eml", mDb, path, mItemId, generated);
        if (IsError(named))
            return named;
        path = generated;
    }
    if (!mMessage)
        return NotLoaded();
    const std::string stream = mMessage->Write();
    if (LowerExtension(path) == "msg")
    {
        KV_LOG(LOG_DETAIL) << "Save Outlook message";
        if (SaveAsOutlookMsg_Local(stream, path))
            return Result(RESULT_OK);
        return Result(Translated("Could not export as Outlook message.").ToStdWstring());
    }
    // Not exclusive: an existing file at the path is replaced.
    if (!WriteWholeFile(path, stream, false))
    {
        KV_LOG(LOG_UNEXPECTED) << "SaveToFile failed";
        return Result(ERR_INTERNAL);
    }
    return Result(RESULT_OK);
}

// Adds to names without emptying it, so the caller should pass an empty array to get this
// message's names alone.
bool CEmailDocument::HasAttachments(wxArrayString& names)
{
    if (!mMessage)
    {
        KV_LOG(LOG_UNEXPECTED) << "Document not loaded";
        return false;
    }
    const auto attachments = mMessage->Attachments();
    for (const auto& attachment : attachments)
    {
        KV_LOG(LOG_DETAIL) << "attachment: " << attachment.mFileName;
        names.Add(FromUtf8(attachment.mFileName));
    }
    return !attachments.empty();
}

// The folder must not be empty: Import_ProcessAttachments would take that as a call for its own
// temporary folder and remove the files at the end.
Result CEmailDocument::ExportAttachments(const wxString& folder)
{
    if (!mMessage)
        return NotLoaded();
    return Import_ProcessAttachments(folder, ACTION_EXPORT);
}

// Without a message only the stored subject answers with a notice, and the other fields stay
// empty, so a view that shows them all carries the notice once. FIELD_STORED_SUBJECT is the text
// kept in the blob's header, FIELD_SUBJECT the message's own field.
wxString CEmailDocument::GetFieldString(int field) const
{
    if (!mMessage)
        return field == FIELD_STORED_SUBJECT ? Translated("Email message is not loaded.") : wxString();
    switch (field)
    {
    case FIELD_STORED_SUBJECT:
        return mSubject;
    case FIELD_SUBJECT:
        return FromUtf8(mMessage->Subject());
    case FIELD_FROM:
        return FromUtf8(mMessage->From());
    case FIELD_TO:
        return FromUtf8(mMessage->To());
    case FIELD_CC:
        return FromUtf8(mMessage->Cc());
    case FIELD_BCC:
        return FromUtf8(mMessage->Bcc());
    default:
        return "Unknown field";
    }
}

// Empty for a field that is no date, for a message without a readable date and for a document that
// is not loaded.
wxString CEmailDocument::GetFieldDate(int field) const
{
    if (!mMessage)
        return wxString();
    time_t when = 0;
    bool read = false;
    if (field == FIELD_SENT_ON)
        read = mMessage->SentOn(when);
    else if (field == FIELD_RECEIVED_TIME)
        read = mMessage->ReceivedTime(when);
    else
        return wxString();
    if (!read)
    {
        KV_LOG(LOG_WARNING) << "mMessage->getX() failed: " << field;
        return wxString();
    }
    const wxDateTime date(when);
    wxString timeFormat = wxLocale::GetInfo(wxLOCALE_TIME_FMT);
    // Drops the seconds: "%H:%M:%S" becomes "%H:%M". A locale whose format has no ":%S" in it is
    // left as it is.
    timeFormat.Replace(":%S", "");
    return date.Format(wxLocale::GetInfo(wxLOCALE_LONG_DATE_FMT)).Left(100) + " " +
           date.Format(timeFormat).Left(100);
}

wxString CEmailDocument::GetTextBody() const
{
    if (!mMessage)
        return Translated("Email message is not loaded.");
    return FromUtf8(mMessage->TextBody());
}

// True without a message as well, so that a view falls back on GetTextBody, which then returns the
// notice.
bool CEmailDocument::IsPlainText() const
{
    return !mMessage || !mMessage->HasHtmlBody();
}

wxString CEmailDocument::GetBodyCharset() const
{
    if (!mMessage)
        return wxString();
    return wxString::FromUTF8(mMessage->HtmlBodyCharset());
}

std::string CEmailDocument::GetMessageBytes() const
{
    return mMessage ? mMessage->Write() : std::string();
}

// A higher number is a stronger claim to the file, and 0 is none. Folders are ruled out first,
// because a folder's name may end in .eml too.
uint8_t CEmailDocument::SupportsFilename(const wxString& path)
{
    if (wxFileName::DirExists(path))
        return 0;
    const wxString extension = LowerExtension(path);
    if (extension == "eml")
        return 224;
    if (extension == "msg")
        return IsOutlookInstalled() ? 224 : 0;
    // A nested message is saved under this name; a second one in the same message gets a number.
    const wxString name = wxFileName(path).GetFullName();
    wxString number;
    // Takes the name itself or the form that FreePathInFolder gives a second one. For an ending "
    // (2)", StartsWith leaves "2)" in number, and without the bracket "2" passes as a number; an
    // ending such as " (copy)" does not.
    if (name == Mime::kAttachedMessageName ||
        (name.StartsWith(wxString(Mime::kAttachedMessageName) + " (", &number) && number.EndsWith(")") &&
         number.Left(number.size() - 1).IsNumber()))
        return 223;
    return 0;
}

// Each call decodes a new image, which belongs to the caller. wxWidgets can read it only once its
// PNG handler has been registered.
wxImage* CEmailDocument::GetDatatypeIcon()
{
    wxMemoryInputStream stream(EmailPictures::kEmail16Png, sizeof EmailPictures::kEmail16Png);
    return new wxImage(stream, wxBITMAP_TYPE_ANY);
}

} // namespace Korvel
