// Spelling in the text views: the dictionaries found when the module loads, the choices of the spelling
// combo, the checker bound to one text control (misspelt words marked as the user types, suggestions and
// "Ignore" in the control's context menu), and fetching more dictionaries.
//
// Dictionaries are the user's own (in the user's data folder, where downloaded ones go) followed by the
// system's hunspell dictionaries. The lists are made once per process: dictionaries installed later are
// offered after the next start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/string.h>

#include "spell_check.h"

class wxMenu;

namespace Korvel
{

namespace RichEdit
{
class CRtfCtrl;
}

class CSpellingDictionaries
{
public:
    // The process-wide list, made on first call from the user's and the system's folders.
    static CSpellingDictionaries* Instance();
    // The dictionaries of these folders, in this order (missing folders are left out).
    explicit CSpellingDictionaries(const std::vector<std::string>& folders);

    // The combo text of a dictionary: "Spelling: " and its file name without folder and extension, of
    // which the first "Spell" goes (EnglishSpell.lex is "Spelling: English").
    static wxString Format(const wxString& dictionaryPath);

    const std::vector<wxString>& GetFolders() const { return mFolders; }
    const wxArrayString& GetFiles() const { return mFiles; }

private:
    std::vector<wxString> mFolders;
    wxArrayString mFiles;
};

enum SpellingChoiceKind
{
    SPELLING_OFF = 0,
    SPELLING_DICTIONARY = 1,
    SPELLING_GET_MORE = 2,
};

struct SpellingChoice
{
    int kind = SPELLING_OFF;
    wxString text;
    wxString dictionary; // the dictionary's path for SPELLING_DICTIONARY, else empty
};

// The entries of every spelling combo; an entry's index is the stored default choice.
class CSpellingDictionaryChoices
{
public:
    // With this many dictionaries the set is complete and "Get more..." is no longer offered.
    static constexpr size_t kCompleteSet = 14;

    static CSpellingDictionaryChoices* Instance();
    explicit CSpellingDictionaryChoices(const wxArrayString& dictionaries);

    void GenerateChoicesText(wxArrayString& out) const;
    // i must lie in 0 .. size - 1.
    const SpellingChoice& ChoiceByIndex(int i) const;
    size_t size() const { return mChoices.size(); }

    std::vector<SpellingChoice> mChoices;
};

// The dictionaries offered, as combo text and path, for a page that lists them.
std::vector<std::pair<wxString, wxString>> ListSpellingDictionaries();

// The files of the spell checker in the user's configuration folder.
extern const char* const kSpellSettingsFile; // "korvel_spell.ini"
extern const char* const kSpellIgnoreFile;   // "korvel_spell_ignore.ini"
// The path of a file in the user's configuration folder; empty when there is none.
wxString GetIniPath(const wxString& fileName);

// The checker of one text control. Without a checker nothing is marked; with one, the words of the
// control are checked once, and after every change only the words the change touched (on the next idle
// event, or CheckChanges). The marks are the control's spelling overlay: never part of the text.
class CSpellChecker : public wxEvtHandler
{
public:
    enum
    {
        ID_SUGGESTION_FIRST = 3100,
        kMostSuggestions = 8,
        ID_IGNORE = ID_SUGGESTION_FIRST + kMostSuggestions,
    };

    CSpellChecker() = default;
    ~CSpellChecker() override;
    CSpellChecker(const CSpellChecker&) = delete;
    CSpellChecker& operator=(const CSpellChecker&) = delete;

    // The control to check; set before a dictionary is applied.
    void SetTextCtrl(RichEdit::CRtfCtrl* ctrl) { mTextCtrl = ctrl; }
    RichEdit::CRtfCtrl* GetTextCtrl() const { return mTextCtrl; }

    bool Created() const { return mChecker != nullptr; }
    // Checking on for the control with that dictionary: a checker that exists keeps itself and its ignore
    // list and only changes its dictionary. False (after the log line) when it cannot.
    bool ApplyDictionary(const wxString& dictionaryPath);
    // Closes the open dictionary; true also when none was open.
    bool CloseCurrentDictionary();
    // Checking off: the marks go, the settings file and ignore list are saved (joined with what other
    // views saved in the meantime), and the checker is destroyed.
    void Disable();

    // Checks the words the control's changes since the last check touched, and sets the marks.
    void CheckChanges();
    // The checker itself, null without one.
    const Spell::Checker* GetChecker() const { return mChecker.get(); }

    // The items for a misspelt word at the position: its suggestions (in an editable control) and
    // "Ignore", then a separator. Nothing for a correct word or without a checker.
    void AddMenuItems(wxMenu& menu, long position);
    // A command of those items: a suggestion replaces the word, "Ignore" ignores it everywhere.
    void RunMenuCommand(int id);

private:
    // Writes the ignore list joined with the file's words.
    void SaveIgnoreList();
    void Link();
    void Unlink();
    void OnIdle(wxIdleEvent& event);
    void OnMenu(wxCommandEvent& event);

    RichEdit::CRtfCtrl* mTextCtrl = nullptr;
    std::unique_ptr<Spell::Checker> mChecker;
    Spell::Marks mMarks;
    // The text as it was checked last, and the control's version of it.
    std::wstring mCheckedText;
    uint64_t mCheckedVersion = 0;
    bool mChecked = false;
    bool mLinked = false;
    // The word the context menu was made for.
    Spell::Range mMenuWord{-1, -1};
    std::wstring mMenuText;
    std::vector<std::wstring> mMenuSuggestions;
};

// Settings of the dictionary download, in the application's key, with their defaults. The key is
// public: it only checks signatures.
extern const wchar_t* const kDictionariesAddressKey;
extern const wchar_t* const kDictionariesSigningKeyKey;
extern const wchar_t* const kDefaultDictionariesAddress;

// What installing a downloaded archive did.
struct DictionaryInstall
{
    enum Outcome
    {
        Installed,
        NoConnection, // no answer, a bad answer or no announced length: the address goes to the browser
        WriteFailed,
        Short,
        NotVerified, // no signature, or not the trusted key's over these bytes
        NotAnArchive,
    } outcome = NoConnection;
    std::vector<std::string> installed; // leaf names written
    std::vector<std::string> refused;   // entry names left out
};

// Unpacks the dictionary files of an archive (".lex", ".aff" and ".dic" entries with plain leaf names)
// into the folder, each through a new file renamed into place; every other entry is left out.
DictionaryInstall InstallDictionaryArchive(const std::string& archive, const std::string& folder);

// The archive at the address and its signature at the address + ".sig", checked with the public key,
// then installed into the folder. progress gets the bytes received and announced.
DictionaryInstall FetchDictionaries(const std::string& address, const std::string& publicKey,
                                    const std::string& folder,
                                    const std::function<void(uint64_t, int64_t)>& progress);

// The download as the user asked for it, with its progress dialog and messages; true when dictionaries
// were installed. Nothing downloaded is ever run.
bool DownloadDictionaries();

// The stored choice of the spelling combo, 0 (off) when none is stored; storing one.
int GetDefaultSpellCheckerSetting();
void StoreDefaultSpellCheckerSetting(int index);

} // namespace Korvel
