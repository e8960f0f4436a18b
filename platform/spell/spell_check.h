// Spelling on hunspell: dictionaries as .aff/.dic pairs (named directly or by a ".lex" file beside them),
// checking words and suggestions, the user's ignore list and the settings file, and the misspelt ranges of
// a text kept up to date through edits by checking only the words an edit touched.
//
// A ".lex" file is UTF-8 text with the lines "aff=<name>" and "dic=<name>": leaf names of files in the
// same folder ("#" starts a comment). The ignore list holds one word per line in UTF-8. The settings
// file keeps its "from=to" auto-correction pairs in a "[AutoCorrect]" group.
// Paths are UTF-8 and reach the file system unchanged. Nothing here is thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <cwctype>

class Hunspell;

namespace Korvel::Spell
{

// The pair of files a dictionary path stands for: a ".lex" file's named pair, or for an ".aff" or ".dic"
// path the pair of that name. False with a reason when the path names no complete pair.
struct DictionaryFiles
{
    std::string aff;
    std::string dic;
};
bool ResolveDictionary(const std::string& path, DictionaryFiles& out, std::string& error);

// The program's folders for spelling: the user's configuration folder ("$XDG_CONFIG_HOME/korvel"), the
// user's own dictionaries ("$XDG_DATA_HOME/korvel/dict"), and the system's hunspell dictionaries. Empty
// when no home folder is known.
std::string UserConfigFolder();
std::string UserDictionaryFolder();
std::string SystemDictionaryFolder();

// The dictionaries directly in a folder: its ".lex" files, and its .aff/.dic pairs by their ".dic" path
// when no ".lex" file there names them; sorted by name.
std::vector<std::string> ListDictionaries(const std::string& folder);

// Removes the temporary files that an interrupted save of the file at path (the ignore list, the
// settings file) left beside it: the saves write a new file named after it plus "." and six letters or
// digits, then rename it over the file. Returns how many were removed.
size_t RemoveLeftoverSaveFiles(const std::string& path);

class Checker
{
public:
    Checker();
    ~Checker();
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    // Opens a dictionary in place of the open one; false (with the old one closed) when it cannot.
    bool OpenDictionary(const std::string& path, std::string& error);
    // Closes the dictionary when it is the one open at that path; false when another one is open.
    bool CloseDictionary(const std::string& path);
    // The path the open dictionary was opened by; empty when none is open.
    const std::string& DictionaryPath() const { return mPath; }
    bool HasDictionary() const { return mHunspell != nullptr; }

    // True for a word the dictionary knows or the user ignores; true for every word without a
    // dictionary, so that nothing is marked then.
    bool IsCorrect(const std::wstring& word) const;
    // The dictionary's suggestions, best first, at most `most`.
    std::vector<std::wstring> Suggest(const std::wstring& word, size_t most = 8) const;

    void Ignore(const std::wstring& word);
    bool IsIgnored(const std::wstring& word) const { return mIgnored.count(word) != 0; }
    const std::set<std::wstring>& IgnoredWords() const { return mIgnored; }

    // The ignore list adds to the words ignored now; saving writes them all (replacing the file
    // atomically). False when the file cannot be read or written.
    bool LoadIgnoreList(const std::string& path);
    bool SaveIgnoreList(const std::string& path) const;
    // The settings file; saving writes what was loaded, so that a file of a later version keeps its pairs.
    bool LoadSettings(const std::string& path);
    bool SaveSettings(const std::string& path) const;
    const std::map<std::wstring, std::wstring>& AutoCorrections() const { return mAutoCorrect; }

private:
    std::string Encode(const std::wstring& word) const;
    std::wstring Decode(const std::string& bytes) const;

    std::unique_ptr<Hunspell> mHunspell;
    std::string mPath;
    std::string mEncoding; // the dictionary's, "UTF-8" unless its .aff says otherwise
    std::set<std::wstring> mIgnored;
    std::map<std::wstring, std::wstring> mAutoCorrect;
};

using Range = std::pair<int32_t, int32_t>; // first character, after the last

// How far around a word its blank-free run is looked at for signs of an address: a text without blanks
// costs no more than one with them.
constexpr size_t kAddressContext = 256;

// Calls `word` with the start and end of every word that lies in [from, to) or reaches into it: runs of
// letters with apostrophes inside them. Runs that hold a digit, or that are part of an address (joined,
// within kAddressContext characters and no blank, to "@", "://" or "www."), are no words to check.
template <typename F> void ForEachWord(const std::wstring& text, size_t from, size_t to, F&& word);
// The start of the word run around position at (or at itself when none).
size_t WordStart(const std::wstring& text, size_t at);
size_t WordEnd(const std::wstring& text, size_t at);
bool IsWordCharacter(wchar_t c);

// One edit of a text: `removed` characters at `start` became `inserted` ones.
struct TextChange
{
    size_t start = 0;
    size_t removed = 0;
    size_t inserted = 0;
    bool None() const { return removed == 0 && inserted == 0; }
};
// The edit between two texts, by their common start and end.
TextChange FindChange(const std::wstring& before, const std::wstring& after);

// The misspelt words of a text, sorted, never overlapping.
class Marks
{
public:
    // Checks every word.
    void CheckAll(const std::wstring& text, const Checker& checker);
    // After one edit of the text (which `text` now is): marks behind the edit move with it, marks the
    // edit touched go, and only the words around the edit are checked again.
    void Update(const std::wstring& text, const TextChange& change, const Checker& checker);
    // The words of the text that are marked and now correct (a word just ignored) lose their marks.
    void DropCorrect(const std::wstring& text, const Checker& checker);
    void Clear() { mRanges.clear(); }
    const std::vector<Range>& Ranges() const { return mRanges; }
    // The mark holding a position (a caret right after a word counts), or {-1, -1}.
    Range At(int32_t position) const;

private:
    void CheckSpan(const std::wstring& text, size_t from, size_t to, const Checker& checker,
                   std::vector<Range>& out) const;
    std::vector<Range> mRanges;
};

// --- implementation of the template

template <typename F> void ForEachWord(const std::wstring& text, size_t from, size_t to, F&& word)
{
    to = std::min(to, text.size());
    size_t i = WordStart(text, std::min(from, text.size()));
    while (i < to)
    {
        if (!IsWordCharacter(text[i]))
        {
            ++i;
            continue;
        }
        const size_t end = WordEnd(text, i);
        // The blank-free run around the word, up to kAddressContext characters either side: a word in an
        // address (joined to "@", "://" or "www.") is no word, and neither is a run of digits and letters.
        size_t runStart = i, runEnd = end;
        while (runStart > 0 && i - runStart < kAddressContext && !std::iswspace(text[runStart - 1]))
            --runStart;
        while (runEnd < text.size() && runEnd - end < kAddressContext && !std::iswspace(text[runEnd]))
            ++runEnd;
        const std::wstring_view run(text.data() + runStart, runEnd - runStart);
        const bool address = run.find(L'@') != std::wstring_view::npos ||
                             run.find(L"://") != std::wstring_view::npos ||
                             run.find(L"www.") != std::wstring_view::npos;
        bool digit = false;
        for (size_t k = i; k < end && !digit; ++k)
            digit = std::iswdigit(text[k]) != 0;
        // Apostrophes at the ends are quotes, not part of the word.
        size_t first = i, last = end;
        while (first < last && (text[first] == L'\'' || text[first] == L'\u2019'))
            ++first;
        while (last > first && (text[last - 1] == L'\'' || text[last - 1] == L'\u2019'))
            --last;
        if (!address && !digit && first < last)
            word(first, last);
        i = end;
    }
}

} // namespace Korvel::Spell
