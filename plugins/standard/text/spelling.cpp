// Spelling in the text views (see spelling.h).
#include "spelling.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include "http_get.h"
#include "launcher.h"
#include "logger.h"
#include "registry_store.h"
#include "rtf_ctrl.h"
#include "signature.h"
#include "utf.h"
#include "zip_memory.h"

namespace Korvel
{

// Both names are resolved by GetIniPath to files that the checkers of different views share, which
// is why Disable and SaveIgnoreList read a file again before they write it.
const char* const kSpellSettingsFile = "korvel_spell.ini";
const char* const kSpellIgnoreFile = "korvel_spell_ignore.ini";
// DownloadDictionaries reads this key and the next one over the built-in defaults. They belong
// together: an archive at another address installs only if its signature matches the signing key
// in force.
const wchar_t* const kDictionariesAddressKey = L"Plugins/SpellDictionariesAddress";
const wchar_t* const kDictionariesSigningKeyKey = L"Plugins/SpellDictionariesSigningKey";
const wchar_t* const kDefaultDictionariesAddress =
    L"https://calvanet.example.org/downloads/spell_checker_dictionaries.zip";

namespace
{

// The key that signs the program's own downloads (the updater's default).
const wchar_t* const kDefaultDictionariesSigningKey =
    L"MCowBQYDK2VwAyEAjP3yX6ob73Oh8kwk9swfnw2IdSeu9w/Mw53/7VYW9Ko=";
const wchar_t* const kDefaultSpellCheckerKey = L"Plugins/DefaultSpellCheckerSetting";
// More is no dictionary archive; no single dictionary file is larger either.
constexpr uint64_t kMostArchiveBytes = 256ull * 1024 * 1024;
// Applied twice to each entry in InstallDictionaryArchive: to the size the archive declares, and
// to the bytes that really come out while unpacking.
constexpr uint64_t kMostEntryBytes = 64ull * 1024 * 1024;
constexpr uint64_t kMostSignatureBytes = 1024;

std::string ToPath(const wxString& path)
{
    return WideToUtf8(path.ToStdWstring());
}

wxString FromPath(const std::string& path)
{
    return wxString(Utf8ToWide(path));
}

// An empty path counts as missing, so callers can pass on the empty result of GetIniPath without a
// test of their own. stat follows links, so a link to a regular file counts as a file.
bool FileExists(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder and those above it that are missing, private to the user.
bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    // The search starts at 1 to step over a leading slash. "/a/b/c" makes "/a", then "/a/b", and
    // in the last round, where no slash is found, substr gives the whole path and the loop ends.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        // EEXIST is also the answer when a plain file has the name. The FolderExists check at the
        // end turns that case into a failure.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    return FolderExists(folder);
}

// Only the characters of the name are lowered, so the ending must be passed in lower case:
// "Main.LEX" matches ".lex", but nothing would ever match ".LEX".
bool EndsWithNoCase(const std::string& name, const char* end)
{
    const size_t n = std::strlen(end);
    if (name.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != end[i])
            return false;
    return true;
}

// A dictionary file's name as an archive entry may carry it: a plain leaf name of printable ASCII that
// is no hidden file, with a dictionary's extension.
bool IsDictionaryEntryName(const std::string& name)
{
    if (name.empty() || name.size() > 128 || name[0] == '.')
        return false;
    for (char c : name)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return EndsWithNoCase(name, ".lex") || EndsWithNoCase(name, ".aff") || EndsWithNoCase(name, ".dic");
}

// write may take only part of the data, so the loop moves on by what was taken. An interrupted
// call is repeated; a result of 0 counts as failure, because repeating it could loop forever.
bool WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0)
    {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// The bytes into a new file in the folder, renamed over the name: a link at that name is replaced, never
// followed, and a failed write leaves what was there.
bool WriteFileInto(const std::string& folder, const std::string& name, const std::string& bytes)
{
    // The temporary file is made in the target folder so that the rename stays within one file
    // system. Its leading dot keeps it apart from the entries, since IsDictionaryEntryName refuses
    // names that begin with a dot.
    std::string temp = folder + "/.download.XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file for its owner alone, so the mode is widened here. The fsync comes
    // before the rename, so that the final name does not come to stand for bytes that have not
    // reached the disk.
    bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // close stands on the left of the && so that it runs even after a failed write; the other way
    // round the descriptor would leak. An error that only close reports also stops the rename.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), (folder + "/" + name).c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

void ShowError(const wxString& text)
{
    wxMessageBox(text, _("Calvanet Max"), wxOK | wxICON_ERROR);
}

} // namespace

// --- the dictionaries and the choices

CSpellingDictionaries* CSpellingDictionaries::Instance()
{
    // The folders are scanned once per run, on the first call, and the object is never deleted.
    // Dictionaries installed later are therefore not seen until the next start, as
    // DownloadDictionaries tells the user.
    static CSpellingDictionaries* const instance =
        new CSpellingDictionaries({Spell::UserDictionaryFolder(), Spell::SystemDictionaryFolder()});
    return instance;
}

// Folders that do not exist are passed over, and the files are added in the order of the folders,
// so the user's own dictionaries come before the system's. That order also fixes the indexes of
// the choices built from the list.
CSpellingDictionaries::CSpellingDictionaries(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
    {
        if (!FolderExists(folder))
            continue;
        wxFileName name = wxFileName::DirName(FromPath(folder));
        name.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE |
                       wxPATH_NORM_LONG | wxPATH_NORM_SHORTCUT);
        wxString path = name.GetPath();
        mFolders.push_back(path);
        KV_LOG(LOG_DETAIL) << "Dict path: " << path.ToStdWstring();
        for (const std::string& file : Spell::ListDictionaries(ToPath(path)))
            mFiles.Add(FromPath(file));
    }
    if (mFolders.empty())
        KV_LOG(LOG_UNEXPECTED) << "Could not determine dict path";
    KV_LOG(LOG_DETAIL) << "Found " << mFiles.size() << " dictionaries";
}

// Drops the folder, the extension and the first "Spell" in the name: "/d/SpellEnglish.dic" becomes
// "Spelling: English". The search is case-sensitive, and the 5 is the length of "Spell".
wxString CSpellingDictionaries::Format(const wxString& dictionaryPath)
{
    wxString name = wxFileName(dictionaryPath).GetName();
    const int spell = name.Find(wxS("Spell"));
    if (spell != wxNOT_FOUND)
        name.erase(static_cast<size_t>(spell), 5);
    return _("Spelling:") + wxS(" ") + name;
}

CSpellingDictionaryChoices* CSpellingDictionaryChoices::Instance()
{
    static CSpellingDictionaryChoices* const instance =
        new CSpellingDictionaryChoices(CSpellingDictionaries::Instance()->GetFiles());
    return instance;
}

// The order is the meaning of an index. With two dictionaries, and that being fewer than
// kCompleteSet, 0 is off, 1 and 2 are the dictionaries and 3 is "Get more...". Off must stay
// first: ChoiceByIndex falls back to the front entry, and GetDefaultSpellCheckerSetting answers 0
// when nothing usable is stored.
CSpellingDictionaryChoices::CSpellingDictionaryChoices(const wxArrayString& dictionaries)
{
    mChoices.push_back({SPELLING_OFF, _("Spelling: off"), wxString()});
    for (const wxString& path : dictionaries)
        mChoices.push_back({SPELLING_DICTIONARY, CSpellingDictionaries::Format(path), path});
    if (dictionaries.size() < kCompleteSet)
        mChoices.push_back({SPELLING_GET_MORE, _("Get more..."), wxString()});
}

void CSpellingDictionaryChoices::GenerateChoicesText(wxArrayString& out) const
{
    for (const SpellingChoice& choice : mChoices)
        out.Add(choice.text);
}

const SpellingChoice& CSpellingDictionaryChoices::ChoiceByIndex(int i) const
{
    wxASSERT_MSG(i >= 0 && (unsigned int)i < mChoices.size(), "i>=0 && (unsigned int)i<mChoices.size()");
    // A stored index from another set of dictionaries is spelling off, never a read past the end.
    if (i < 0 || static_cast<size_t>(i) >= mChoices.size())
        return mChoices.front();
    return mChoices[static_cast<size_t>(i)];
}

// Pairs of the shown text and the dictionary's path. The entries for off and "Get more..." are
// left out, so a position in this list is not an index for ChoiceByIndex.
std::vector<std::pair<wxString, wxString>> ListSpellingDictionaries()
{
    std::vector<std::pair<wxString, wxString>> out;
    for (const SpellingChoice& choice : CSpellingDictionaryChoices::Instance()->mChoices)
        if (choice.kind == SPELLING_DICTIONARY)
            out.emplace_back(choice.text, choice.dictionary);
    return out;
}

namespace
{

void RemoveLeftoverSaveFilesOnce()
{
    // What a save cut short (a crash, a kill) left beside the files, once per run.
    static bool removed = false;
    if (removed)
        return;
    removed = true;
    for (const char* name : {kSpellSettingsFile, kSpellIgnoreFile})
    {
        const wxString path = GetIniPath(name);
        if (!path.empty())
            Spell::RemoveLeftoverSaveFiles(ToPath(path));
    }
}

} // namespace

// Returns an empty string when there is no configuration folder. Callers must treat that as
// "nothing to load or save" and not as a file name.
wxString GetIniPath(const wxString& fileName)
{
    const std::string folder = Spell::UserConfigFolder();
    if (folder.empty())
        return wxString();
    return FromPath(folder) + wxS("/") + fileName;
}

// --- the checker of one control

CSpellChecker::~CSpellChecker()
{
    Disable();
}

// The first call creates the checker and loads the settings and the ignore list; later calls only
// exchange the dictionary. After a failed open the checker stays without a dictionary, so
// CheckChanges and AddMenuItems do nothing until another call succeeds.
bool CSpellChecker::ApplyDictionary(const wxString& dictionaryPath)
{
    wxASSERT_MSG(mTextCtrl != nullptr, "mTextCtrl != 0");
    if (!mTextCtrl)
        return false;
    if (Created())
    {
        if (!CloseCurrentDictionary())
        {
            KV_LOG(LOG_UNEXPECTED) << "CloseCurrentDictionary failed";
            return false;
        }
    }
    else
    {
        mChecker = std::make_unique<Spell::Checker>();
        KV_LOG(LOG_DETAIL) << "Spell checker created";
        const std::string settings = ToPath(GetIniPath(kSpellSettingsFile));
        RemoveLeftoverSaveFilesOnce();
        // A settings file or ignore list that cannot be loaded is only logged; checking goes on
        // without it.
        if (FileExists(settings) && !mChecker->LoadSettings(settings))
            KV_LOG(LOG_WARNING) << "PSInitializeAutoCorrection failed";
        const std::string ignore = ToPath(GetIniPath(kSpellIgnoreFile));
        if (FileExists(ignore) && !mChecker->LoadIgnoreList(ignore))
            KV_LOG(LOG_WARNING) << "PSLoadIgnoreList failed";
    }
    std::string error;
    const std::string path = ToPath(dictionaryPath);
    if (!mChecker->OpenDictionary(path, error))
    {
        KV_LOG(LOG_UNEXPECTED) << "PSOpenDictionary failed: " << Utf8ToWide(error);
        // CheckChanges returns early without a dictionary, so it would never remove marks that are
        // still shown. They are cleared here.
        mMarks.Clear();
        if (mTextCtrl)
            mTextCtrl->SetSpellingMarks({});
        return false;
    }
    KV_LOG(LOG_DETAIL) << "Opened dictionary " << Utf8ToWide(path);
    Link();
    // The whole text is checked against the new dictionary.
    mChecked = false;
    CheckChanges();
    return true;
}

// Having no open dictionary counts as success, which lets ApplyDictionary go on after an earlier
// open failed. Resetting mChecked makes the next CheckChanges check the whole text, because marks
// from one dictionary say nothing about another.
bool CSpellChecker::CloseCurrentDictionary()
{
    wxASSERT_MSG(mTextCtrl != nullptr, "mTextCtrl != 0");
    if (!mChecker || !mChecker->HasDictionary())
        return true;
    const std::string path = mChecker->DictionaryPath();
    const bool closed = mChecker->CloseDictionary(path);
    KV_LOG(LOG_DETAIL) << "Closing dictionary " << Utf8ToWide(path) << ": success=" << closed;
    mMarks.Clear();
    mChecked = false;
    if (mTextCtrl)
        mTextCtrl->SetSpellingMarks({});
    return closed;
}

void CSpellChecker::Disable()
{
    // Makes a second call harmless, such as the destructor's after the owner has already switched
    // spelling off.
    if (!Created())
        return;
    // The order matters: the dictionary is closed and the control unlinked first, so no idle or
    // menu event can reach the checker while its lists are saved and it is destroyed. The reset
    // comes last because both saves still need it.
    CloseCurrentDictionary();
    Unlink();
    // Other views save these files too: what they added since this checker read them stays.
    const std::string settings = ToPath(GetIniPath(kSpellSettingsFile));
    if (!settings.empty())
    {
        if (FileExists(settings))
            mChecker->LoadSettings(settings);
        if (!mChecker->SaveSettings(settings))
            KV_LOG(LOG_WARNING) << "PSSaveInitializationFile(" << Utf8ToWide(settings) << ") failed";
    }
    const std::string ignore = ToPath(GetIniPath(kSpellIgnoreFile));
    if (!ignore.empty())
    {
        if (FileExists(ignore))
            mChecker->LoadIgnoreList(ignore);
        if (!mChecker->SaveIgnoreList(ignore))
            KV_LOG(LOG_WARNING) << "PSSaveIgnoreList(" << Utf8ToWide(ignore) << ") failed";
    }
    mChecker.reset();
    KV_LOG(LOG_DETAIL) << "Spell checker destroyed";
}

void CSpellChecker::SaveIgnoreList()
{
    // Written at once, so that an ignored word outlives whatever ends the program; other views' words
    // in the file are kept.
    const std::string ignore = ToPath(GetIniPath(kSpellIgnoreFile));
    // Without a checker there are no words to save, and without a configuration folder there is no
    // place for them.
    if (ignore.empty() || !mChecker)
        return;
    if (FileExists(ignore))
        mChecker->LoadIgnoreList(ignore);
    if (!mChecker->SaveIgnoreList(ignore))
        KV_LOG(LOG_WARNING) << "PSSaveIgnoreList(" << Utf8ToWide(ignore) << ") failed";
}

void CSpellChecker::Link()
{
    // ApplyDictionary calls this for every dictionary it opens; without the test a second one
    // would bind the handlers again and each event would be handled twice.
    if (mLinked || !mTextCtrl)
        return;
    mTextCtrl->Bind(wxEVT_IDLE, &CSpellChecker::OnIdle, this);
    // One binding covers the whole id range, so the suggestion ids must lie between
    // ID_SUGGESTION_FIRST and ID_IGNORE, and ID_IGNORE must stay the last of them.
    mTextCtrl->Bind(wxEVT_MENU, &CSpellChecker::OnMenu, this, ID_SUGGESTION_FIRST, ID_IGNORE);
    mTextCtrl->SetContextMenuItems([this](wxMenu& menu, long position) { AddMenuItems(menu, position); });
    mLinked = true;
}

void CSpellChecker::Unlink()
{
    if (!mLinked || !mTextCtrl)
        return;
    // Each Unbind must name the same event, method, object and id range as its Bind in Link,
    // otherwise wxWidgets does not find the handler and leaves it bound to this object. The menu
    // callback holds this object too and is taken away for the same reason.
    mTextCtrl->Unbind(wxEVT_IDLE, &CSpellChecker::OnIdle, this);
    mTextCtrl->Unbind(wxEVT_MENU, &CSpellChecker::OnMenu, this, ID_SUGGESTION_FIRST, ID_IGNORE);
    mTextCtrl->SetContextMenuItems(nullptr);
    mTextCtrl->SetSpellingMarks({});
    mMarks.Clear();
    mCheckedText.clear();
    mChecked = false;
    mLinked = false;
}

void CSpellChecker::OnIdle(wxIdleEvent& event)
{
    // Skip lets the other idle handlers run as well.
    event.Skip();
    CheckChanges();
}

void CSpellChecker::CheckChanges()
{
    if (!mTextCtrl || !mChecker || !mChecker->HasDictionary())
        return;
    const std::wstring& text = mTextCtrl->GetSearchText();
    const uint64_t version = mTextCtrl->GetSearchTextVersion();
    // This runs on every idle event, so an unchanged text has to cost no more than comparing two
    // version numbers.
    if (mChecked && version == mCheckedVersion)
        return;
    // Without a valid earlier result the whole text is checked. Otherwise FindChange compares the
    // text of the last check with the present one, and only the marks touched by the difference
    // are worked out again.
    if (!mChecked)
        mMarks.CheckAll(text, *mChecker);
    else
        mMarks.Update(text, Spell::FindChange(mCheckedText, text), *mChecker);
    // Text, version and marks must be renewed together: the next update compares against
    // mCheckedText, and AddMenuItems cuts words out of it at the positions of the marks.
    mCheckedText = text;
    mCheckedVersion = version;
    mChecked = true;
    mTextCtrl->SetSpellingMarks(mMarks.Ranges());
}

void CSpellChecker::AddMenuItems(wxMenu& menu, long position)
{
    // What the last menu found is forgotten first. If this menu is not over a marked word,
    // RunMenuCommand then sees -1 and does nothing.
    mMenuWord = {-1, -1};
    mMenuSuggestions.clear();
    if (!mTextCtrl || !mChecker || !mChecker->HasDictionary())
        return;
    // The text may have changed since the last idle event, and positions from old marks would
    // point at the wrong characters.
    CheckChanges();
    const Spell::Range word = mMarks.At(static_cast<int32_t>(position));
    if (word.first < 0)
        return;
    mMenuWord = word;
    mMenuText = mCheckedText.substr(word.first, word.second - word.first);
    if (mTextCtrl->IsEditable())
    {
        mMenuSuggestions = mChecker->Suggest(mMenuText, kMostSuggestions);
        // The id carries the index of the suggestion: the third one is ID_SUGGESTION_FIRST + 2,
        // and RunMenuCommand subtracts the first id again. kMostSuggestions has to keep these ids
        // below ID_IGNORE.
        for (size_t i = 0; i < mMenuSuggestions.size(); ++i)
            menu.Append(ID_SUGGESTION_FIRST + static_cast<int>(i), wxString(mMenuSuggestions[i]));
        if (mMenuSuggestions.empty())
            menu.Append(ID_SUGGESTION_FIRST, _("(no suggestions)"))->Enable(false);
    }
    menu.Append(ID_IGNORE, _("Ignore"));
    menu.AppendSeparator();
}

void CSpellChecker::OnMenu(wxCommandEvent& event)
{
    RunMenuCommand(event.GetId());
}

void CSpellChecker::RunMenuCommand(int id)
{
    KV_USRENTRY("Korvel::CSpellChecker::RunMenuCommand");
    if (!mTextCtrl || !mChecker || mMenuWord.first < 0)
        return;
    // The word must still be where the menu found it.
    const std::wstring& text = mTextCtrl->GetSearchText();
    // The length is tested first because compare throws when its start lies past the end of the
    // text. For a word at 10 to 13 in a text since cut to 5 characters, 13 <= 5 fails and the
    // command is dropped.
    const bool same = static_cast<size_t>(mMenuWord.second) <= text.size() &&
                      text.compare(mMenuWord.first, mMenuWord.second - mMenuWord.first, mMenuText) == 0;
    if (same && id == ID_IGNORE)
    {
        // The word must be ignored before DropCorrect runs, since that asks the checker again
        // which marked words are now correct. This way every occurrence loses its mark, not just
        // the one under the menu.
        mChecker->Ignore(mMenuText);
        SaveIgnoreList();
        mMarks.DropCorrect(mCheckedText, *mChecker);
        mTextCtrl->SetSpellingMarks(mMarks.Ranges());
    }
    else if (same && id >= ID_SUGGESTION_FIRST &&
             id < ID_SUGGESTION_FIRST + static_cast<int>(mMenuSuggestions.size()) && mTextCtrl->IsEditable())
    {
        mTextCtrl->Replace(mMenuWord.first, mMenuWord.second,
                           wxString(mMenuSuggestions[static_cast<size_t>(id - ID_SUGGESTION_FIRST)]));
        CheckChanges();
    }
    mMenuWord = {-1, -1};
    mMenuSuggestions.clear();
}

// --- more dictionaries

DictionaryInstall InstallDictionaryArchive(const std::string& archive, const std::string& folder)
{
    // The archive is read straight from the caller's string, which must stay unchanged until
    // unzClose. An entry with an unfit name, too large or damaged is listed in refused and the
    // rest go on; a failed write stops the loop, and files written before it stay.
    DictionaryInstall result;
    ZipMemoryFile file;
    file.data = archive.data();
    file.size = archive.size();
    unzFile zip = OpenZipInMemory(file);
    if (!zip)
    {
        result.outcome = DictionaryInstall::NotAnArchive;
        return result;
    }
    if (!MakeFolders(folder))
    {
        unzClose(zip);
        result.outcome = DictionaryInstall::WriteFailed;
        return result;
    }
    result.outcome = DictionaryInstall::Installed;
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip))
    {
        unz_file_info info{};
        char nameBuffer[1024] = {};
        if (unzGetCurrentFileInfo(zip, &info, nameBuffer, sizeof nameBuffer - 1, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
        {
            result.outcome = DictionaryInstall::NotAnArchive;
            break;
        }
        // A name longer than the buffer is cut to 1023 characters, which is still over the 128
        // that IsDictionaryEntryName allows, so a shortened name is refused and never written.
        const std::string name(nameBuffer, std::min<size_t>(info.size_filename, sizeof nameBuffer - 1));
        if (!IsDictionaryEntryName(name) || info.uncompressed_size > kMostEntryBytes)
        {
            KV_LOG(LOG_WARNING) << "Dictionary archive: left out " << Utf8ToWide(name);
            result.refused.push_back(name);
            continue;
        }
        std::string bytes;
        bool read = unzOpenCurrentFile(zip) == UNZ_OK;
        char buffer[65536];
        while (read)
        {
            const int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
            // The declared size was checked above, but it is only what the archive says. Counting
            // the unpacked bytes stops an entry that yields more than it declared before memory
            // fills up.
            if (n < 0 || bytes.size() + static_cast<size_t>(std::max(n, 0)) > kMostEntryBytes)
                read = false;
            else if (n == 0)
                break;
            else
                bytes.append(buffer, static_cast<size_t>(n));
        }
        // A damaged entry fails its check here: nothing of it is written.
        if (unzCloseCurrentFile(zip) != UNZ_OK)
            read = false;
        if (!read)
        {
            result.refused.push_back(name);
            continue;
        }
        if (!WriteFileInto(folder, name, bytes))
        {
            result.outcome = DictionaryInstall::WriteFailed;
            break;
        }
        result.installed.push_back(name);
    }
    unzClose(zip);
    // An archive that opened but gave no usable dictionary is reported like a file that is no
    // archive.
    if (result.outcome == DictionaryInstall::Installed && result.installed.empty())
        result.outcome = DictionaryInstall::NotAnArchive;
    return result;
}

// Downloads the archive into memory, then its signature, and unpacks only after the signature has
// been verified. Nothing is written to the folder before that, so each earlier failure leaves the
// installed dictionaries as they were.
DictionaryInstall FetchDictionaries(const std::string& address, const std::string& publicKey,
                                    const std::string& folder,
                                    const std::function<void(uint64_t, int64_t)>& progress)
{
    DictionaryInstall result;
    Http::Request request;
    request.url = address;
    request.maxBytes = kMostArchiveBytes;
    request.stallTimeoutMs = 30000;
    bool answered = false;
    request.onStart = [&](long status, int64_t size)
    {
        // A reply without a stated length is turned down as well, so an outcome of NoConnection
        // can also mean that the server answered with another status or an unknown size.
        answered = status == 200 && size > 0;
        return answered;
    };
    request.progress = [&](uint64_t received, int64_t size)
    {
        if (progress)
            progress(received, size);
        return true;
    };
    std::string archive;
    const Http::Response response = Http::GetToMemory(request, archive);
    if (!answered)
    {
        KV_LOG(LOG_WARNING) << "could not connect to the download server (2).";
        result.outcome = DictionaryInstall::NoConnection;
        return result;
    }
    // A download that ended without an error is still compared with the announced size. The size
    // is tested for being negative first, because the cast would turn -1 into a huge number.
    if (response.outcome == Http::Outcome::Short ||
        (response.Ok() && response.size >= 0 && archive.size() != static_cast<uint64_t>(response.size)))
    {
        KV_LOG(LOG_WARNING) << "Error while downloading.";
        result.outcome = DictionaryInstall::Short;
        return result;
    }
    if (!response.Ok())
    {
        KV_LOG(LOG_WARNING) << "Error while downloading: " << Utf8ToWide(response.error);
        result.outcome = response.outcome == Http::Outcome::WriteFailed ? DictionaryInstall::WriteFailed
                                                                        : DictionaryInstall::Short;
        return result;
    }
    // Only the trusted key's signature over exactly these bytes lets a file of the archive in.
    Http::Request signatureRequest;
    signatureRequest.url = address + ".sig";
    signatureRequest.maxBytes = kMostSignatureBytes;
    signatureRequest.onStart = [](long status, int64_t) { return status == 200; };
    std::string signature;
    if (!Http::GetToMemory(signatureRequest, signature).Ok() ||
        Signature::VerifyBytes(archive, signature, publicKey) != Signature::Check::Valid)
    {
        KV_LOG(LOG_WARNING) << "The dictionary archive is not signed by the trusted key";
        result.outcome = DictionaryInstall::NotVerified;
        return result;
    }
    return InstallDictionaryArchive(archive, folder);
}

bool DownloadDictionaries()
{
    KV_ENTRY("Korvel::DownloadDictionaries");
    std::wstring address = kDefaultDictionariesAddress, key = kDefaultDictionariesSigningKey;
    if (CRegistryStore* store = CRegistryStore::Application())
    {
        store->ReadText(kDictionariesAddressKey, address);
        store->ReadText(kDictionariesSigningKeyKey, key);
    }
    const std::string folder = Spell::UserDictionaryFolder();
    // Without a web address or a user folder there is nothing to try; this case is only logged,
    // and the caller just gets false.
    if (!Http::IsWebAddress(WideToUtf8(address)) || folder.empty())
    {
        KV_LOG(LOG_WARNING) << "could not connect to the download server (1).";
        return false;
    }
    std::unique_ptr<wxProgressDialog> dialog;
    const DictionaryInstall result = FetchDictionaries(
        WideToUtf8(address), WideToUtf8(key), folder,
        [&](uint64_t received, int64_t size)
        {
            // The progress window is created with the first report that has a known size, so a
            // failed connection never flashes one up.
            if (size <= 0)
                return;
            // The window counts in int, so the range is limited to INT32_MAX and the received
            // bytes are limited to the range. For 1000000 bytes with 250000 received, it shows
            // 250000 of 1000000.
            const int range = static_cast<int>(std::min<int64_t>(size, INT32_MAX));
            if (!dialog)
                dialog = std::make_unique<wxProgressDialog>(
                    _("Downloading updates..."), _("Calvanet is downloading dictionaries. Please wait."),
                    range, nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
            dialog->Update(static_cast<int>(std::min<uint64_t>(received, static_cast<uint64_t>(range))));
        });
    // The progress window is modal for the application, so it goes before any of the message boxes
    // below appears.
    dialog.reset();
    switch (result.outcome)
    {
    case DictionaryInstall::Installed:
        wxMessageBox(
            _("The dictionaries were installed. They are offered in the spelling list after the next "
              "start of Calvanet Max."),
            _("Calvanet Max"), wxOK | wxICON_INFORMATION);
        return true;
    // No error box here: the address is handed to the launcher instead, so the user can fetch the
    // archive another way. The result is still false because nothing was installed.
    case DictionaryInstall::NoConnection:
        Shell::GetLauncher().OpenAddress(address);
        return false;
    case DictionaryInstall::WriteFailed:
        ShowError(_("Error: could not write to file."));
        return false;
    case DictionaryInstall::Short:
        ShowError(_("Error while downloading."));
        return false;
    case DictionaryInstall::NotVerified:
        ShowError(_("Error: the downloaded dictionaries could not be verified, so they were not installed."));
        return false;
    case DictionaryInstall::NotAnArchive:
        ShowError(_("Error: the downloaded file holds no dictionaries."));
        return false;
    }
    return false;
}

int GetDefaultSpellCheckerSetting()
{
    CRegistryStore* store = CRegistryStore::Application();
    if (!store)
    {
        KV_LOG(LOG_UNEXPECTED) << "KorvelRegKey env variable not set";
        return 0;
    }
    int32_t value = 0;
    // A value that is missing, not an integer or negative gives 0, the index of "Spelling: off".
    // There is no upper check here; an index past the end is caught in ChoiceByIndex.
    if (store->ReadInteger(kDefaultSpellCheckerKey, value) != REG_FOUND || value < 0)
        return 0;
    return value;
}

// What is stored is a position and not a dictionary's name, so the same number can mean another
// dictionary once files are added or removed.
void StoreDefaultSpellCheckerSetting(int index)
{
    CRegistryStore* store = CRegistryStore::Application();
    if (!store)
    {
        KV_LOG(LOG_UNEXPECTED) << "KorvelRegKey env variable not set";
        return;
    }
    store->WriteInteger(kDefaultSpellCheckerKey, index);
}

} // namespace Korvel
