// The document of e-mail items: one MIME message kept in the item's blob, compressed in chunks behind the
// subject (the layout is written down in email_blob.h), its subject, addresses and text in the item's
// full text. Messages come in from ".eml" files, or from Outlook ".msg" files through the ferrix helper;
// their attachments become child items, stay inside, or are indexed, as the three Email settings say. An
// attachment made a child item stays in the stored message as well, so that the message is exported
// whole; only "discard" (neither kept nor made children) takes attachments out.
//
// Calling order: construct, then Load (to show an item) or Import (to fill a new one, once).
// Attachment names reach the file system only through SafeLeafName.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "i_plugin_object.h"

class wxImage;

namespace Korvel
{

class IApplication;
class IDbBackend;
class IDocumentInitStruct;
class IItem;
class IPluginManager;
class ISettings;

namespace Mime
{
class CMimeMessage;
}

class CEmailDocument : public IDocument
{
public:
    enum Field
    {
        FIELD_SUBJECT = 0,
        FIELD_STORED_SUBJECT = 1,
        FIELD_FROM = 2,
        FIELD_TO = 3,
        FIELD_CC = 4,
        FIELD_BCC = 5,
        FIELD_SENT_ON = 6,
        FIELD_RECEIVED_TIME = 7,
    };
    enum Action
    {
        ACTION_ADD_AS_CHILDREN = 0,
        ACTION_INDEX = 1,
        ACTION_EXPORT = 2,
    };

    explicit CEmailDocument(IDocumentInitStruct* init);
    ~CEmailDocument() override;

    void Delete() override { delete this; }

    // A new, empty item loads without a message (and gets the type's icon when it has none); a stored
    // one through LoadFromDb.
    Result Load() override;
    // 1069 for another version; 1068 for a damaged blob or one that holds no message; the back end's
    // failures unchanged.
    Result LoadFromDb();
    // Writes the title (the subject for an item titled "-", else "No subject" for an empty one), the
    // blob and, when Import built it, the full text. Never a revision.
    Result Save(bool createRevision) override;
    // Reads the message from an ".eml" file or converts an ".msg" file, handles its attachments, builds
    // the full text (every text part of the message) and saves. 1024 when a message is loaded already; a
    // text result "This file holds no e-mail message." for a file without one (empty, random bytes, a
    // body without any header), which stores nothing.
    Result Import(const wxString& path) override;
    // Writes the message as it is stored to the path, or into the existing folder under a name made from
    // the title. Only ".eml": writing Outlook files needs the mail client's converter.
    Result Export(const wxString& path) override;
    void SetProgressSubscriber(IProgressSubscriber* subscriber) override { mProgress = subscriber; }

    // Appends the name of each attachment; true when there is at least one.
    bool HasAttachments(wxArrayString& names);
    // Saves every attachment into the folder; an existing file is never replaced ("name (2).ext").
    Result ExportAttachments(const wxString& folder);

    Result Import_RetrieveFulltext();
    Result Import_HandleAttachments();
    // folder empty: a private temporary folder of its own, removed afterwards. ok, when given, is set to
    // whether every attachment was treated as asked.
    Result Import_ProcessAttachments(const wxString& folder, Action action, bool* ok = nullptr);
    Result Import_AddFileItem(const wxString& path);

    wxString GetFieldString(int field) const;
    wxString GetFieldDate(int field) const;
    wxString GetTextBody() const;
    bool IsPlainText() const;
    wxString GetBodyCharset() const;
    // The whole message as stored; empty without one.
    std::string GetMessageBytes() const;
    bool IsLoaded() const { return mMessage != nullptr; }
    // The loaded message; null without one.
    const Mime::CMimeMessage* GetMessage() const { return mMessage.get(); }

    static uint8_t SupportsFilename(const wxString& path);
    static wxImage* GetDatatypeIcon();

    uint32_t mItemId;
    IApplication* mApplication;
    IDbBackend* mDb;
    IProgressSubscriber* mProgress = nullptr;
    IPluginManager* mPluginManager;
    ISettings* mSettings;
    wxString mSubject;
    wxString mFulltext;

private:
    // The blob of the item read already (Load has it: a large message is not read twice).
    Result LoadFromItem(IItem& item);
    // The blob read through the database's incremental reader and inflated piece by piece into the
    // message's own buffer; false (result untouched) when there is no stored blob to read that way.
    bool LoadFromIncrementalBlob(Result& result);
    // The message parsed from a blob whose header held subject.
    Result TakeMessage(std::unique_ptr<Mime::CMimeMessage> parsed, const std::string& subject);
    void Report(const wxString& text, int percent);
    long Setting(const wchar_t* name, long defaultValue);

    std::unique_ptr<Mime::CMimeMessage> mMessage;
    // Set by Import: the full text is written only when this document built it.
    bool mFulltextBuilt = false;
};

// A folder name under the system's temporary folder that does not exist yet ("%s/calvanet_email_item_
// attachments_%d", 0 to 999), inside this user's private folder; empty when none is free.
wxString GenerateTemporaryDirName();
// A new folder (0700, random name) inside this user's private folder, for one user of it alone; empty when
// none can be made.
wxString NewPrivateTempFolder(const char* prefix);

// A path in the folder for the leaf name that names no existing file: the name itself, else
// "name (2).ext", "name (3).ext" ...; empty after 999 taken names.
wxString FreePathInFolder(const wxString& folder, const std::wstring& leaf);

} // namespace Korvel
