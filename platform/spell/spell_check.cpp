// Spelling on hunspell (see spell_check.h).
#include "spell_check.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <hunspell.hxx>

#include "utf.h"

namespace Korvel::Spell
{

namespace
{

// An unset variable reads as an empty string, since a std::string must not be built from a null
// pointer.
std::string GetEnv(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A relative HOME counts as none, so that the folders built on it do not depend on the working
// directory.
std::string HomeFolder()
{
    const std::string home = GetEnv("HOME");
    return !home.empty() && home[0] == '/' ? home : std::string();
}

// The size test comes first: without it the subtraction would wrap around for a string shorter
// than the ending.
bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Uses stat, which follows links, so a link to a regular file counts as a file.
bool IsFile(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The result has no slash at its end except for the root: "/a/b" gives "/a", "/b" gives "/", and a
// bare "b" gives ".".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string Trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A zero byte is refused because the name later reaches the system as a C string, which would end
// there and mean another file than the one checked.
bool IsLeafName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The "SET" line of an .aff file: the encoding of its words.
std::string AffEncoding(const std::string& affPath)
{
    std::ifstream in(affPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
    {
        const std::string t = Trim(line);
        if (t.compare(0, 4, "SET ") == 0 || t.compare(0, 4, "SET\t") == 0)
            return Trim(t.substr(4));
    }
    return "UTF-8";
}

// Ignores case, hyphens and underscores, so "utf-8", "UTF_8" and "UTF8" all match.
bool IsUtf8Name(const std::string& encoding)
{
    std::string e;
    for (char c : encoding)
        if (c != '-' && c != '_')
            e += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return e == "UTF8";
}

// Returns an empty string when iconv does not know an encoding or cannot convert the bytes.
// Callers pass non-empty text, so they can read an empty result as failure.
std::string Convert(const std::string& bytes, const std::string& from, const std::string& to)
{
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string();
    std::string out;
    char buffer[1024];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0)
    {
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        // iconv moves in and inLeft past what it has converted. When the 1024-byte buffer is full
        // it reports E2BIG, and the next round goes on from there with an empty buffer.
        const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buffer, o - buffer);
        if (r == static_cast<size_t>(-1) && errno != E2BIG)
        {
            // A character the dictionary's encoding lacks: the word cannot be in it.
            out.clear();
            break;
        }
    }
    iconv_close(cd);
    return out;
}

// Writes the whole text to path through a new file beside it, so that a failed write keeps the old file.
bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    // The folder and any missing folder above it, private to the user.
    const std::string folder = FolderOf(path);
    // The search starts at 1 to skip the root slash. For "/home/u/.config" this makes "/home" and
    // "/home/u", and the last folder follows after the loop. Results are ignored: a folder that
    // exists is no error, and one that is really missing makes mkstemp fail.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    // The new file lies in the same folder because rename replaces a file atomically only within
    // one file system. mkstemp fills in the six X characters, and IsSaveFileOf relies on this form
    // of the name.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure, otherwise the loop could run without end.
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    // The content must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file. The call stands before "&& ok" here and in the next step, so the
    // descriptor is closed even after a failed write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

// For the base "ignore.txt" (10 characters) a match has 17 characters, such as
// "ignore.txt.aB3xZ9". Change this together with the name pattern in WriteFileAtomically.
bool IsSaveFileOf(const std::string& name, const std::string& base)
{
    constexpr size_t kSuffix = 7; // "." and the six characters mkstemp fills in
    if (name.size() != base.size() + kSuffix || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.')
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(base.size()) + 1, name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Appends to lines without clearing it first. Carriage returns at line ends are dropped, so files
// with Windows line ends read the same.
bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // Reaching the end of the file sets other stream flags than bad, so false here means a real
    // read error.
    return !in.bad();
}

} // namespace

// Settles the two paths by the ending of path, then requires both files to exist. The out paths
// may already be filled in when the result is false, so callers must look at the result first.
bool ResolveDictionary(const std::string& path, DictionaryFiles& out, std::string& error)
{
    if (EndsWith(path, ".aff") || EndsWith(path, ".dic"))
    {
        const std::string stem = path.substr(0, path.size() - 4);
        out.aff = stem + ".aff";
        out.dic = stem + ".dic";
    }
    else if (EndsWith(path, ".lex"))
    {
        std::vector<std::string> lines;
        if (!ReadLines(path, lines))
        {
            error = "cannot read " + path;
            return false;
        }
        std::string aff, dic;
        for (const std::string& line : lines)
        {
            const std::string t = Trim(line);
            if (t.empty() || t[0] == '#')
                continue;
            const size_t eq = t.find('=');
            if (eq == std::string::npos)
                continue;
            // Blanks around "=" are allowed: "aff = en.aff" gives the key "aff" and the value
            // "en.aff". Other keys are skipped, and when a key is repeated its last line counts.
            const std::string key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
            if (key == "aff")
                aff = value;
            else if (key == "dic")
                dic = value;
        }
        // The pair lies beside the .lex file: a name that leaves the folder is no dictionary.
        if (!IsLeafName(aff) || !IsLeafName(dic))
        {
            error = "the dictionary file does not name its .aff and .dic files: " + path;
            return false;
        }
        const std::string folder = FolderOf(path);
        out.aff = folder + "/" + aff;
        out.dic = folder + "/" + dic;
    }
    else
    {
        error = "not a dictionary: " + path;
        return false;
    }
    if (!IsFile(out.aff) || !IsFile(out.dic))
    {
        // Names the .aff file if that is missing, and the .dic file otherwise, so one file is
        // reported even when both are missing.
        error = "missing " + (IsFile(out.aff) ? out.dic : out.aff);
        return false;
    }
    return true;
}

size_t RemoveLeftoverSaveFiles(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // A path that ends in a slash names no file, so there is nothing to look for.
    if (base.empty())
        return 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    size_t removed = 0;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (!IsSaveFileOf(name, base))
            continue;
        const std::string full = folder + "/" + name;
        struct stat st;
        // Only plain files: a link or folder of that name was not made by a save.
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(full.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

std::string UserConfigFolder()
{
    // A relative value is ignored, as the XDG base directory specification asks, and the folder
    // under HOME is used instead.
    const std::string xdg = GetEnv("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg[0] == '/')
        return xdg + "/korvel";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config/korvel";
}

std::string UserDictionaryFolder()
{
    const std::string xdg = GetEnv("XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/')
        return xdg + "/korvel/dict";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share/korvel/dict";
}

std::string SystemDictionaryFolder()
{
    return "/usr/share/hunspell";
}

std::vector<std::string> ListDictionaries(const std::string& folder)
{
    std::vector<std::string> lex, dic;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            const std::string path = folder + "/" + name;
            // Folders and other special entries are left out here, even when their name has a
            // fitting ending.
            if (!IsFile(path))
                continue;
            if (EndsWith(name, ".lex"))
                lex.push_back(path);
            else if (EndsWith(name, ".dic") && IsFile(path.substr(0, path.size() - 4) + ".aff"))
                dic.push_back(path);
        }
        ::closedir(dir);
    }
    // A pair that a .lex file names is offered once, by its .lex file.
    std::set<std::string> named;
    // The names can be compared as text because both sides are built from the same folder, a slash
    // and the leaf name. A .lex file that does not resolve hides no pair, but is itself still
    // listed.
    for (const std::string& path : lex)
    {
        DictionaryFiles files;
        std::string error;
        if (ResolveDictionary(path, files, error))
            named.insert(files.dic);
    }
    std::vector<std::string> all = lex;
    for (const std::string& path : dic)
        if (!named.count(path))
            all.push_back(path);
    std::sort(all.begin(), all.end());
    return all;
}

Checker::Checker() = default;
Checker::~Checker() = default;

// The old dictionary is closed before the new path is looked at, so a failure leaves none open and
// DictionaryPath empty. mPath keeps the path as given, which may be a .lex file, and not the
// resolved pair.
bool Checker::OpenDictionary(const std::string& path, std::string& error)
{
    mHunspell.reset();
    mPath.clear();
    DictionaryFiles files;
    if (!ResolveDictionary(path, files, error))
        return false;
    auto hunspell = std::make_unique<Hunspell>(files.aff.c_str(), files.dic.c_str());
    mEncoding = AffEncoding(files.aff);
    mHunspell = std::move(hunspell);
    mPath = path;
    return true;
}

// Also true when nothing is open, whatever the path. Paths are compared as text, so another
// spelling of the same file does not match.
bool Checker::CloseDictionary(const std::string& path)
{
    if (!mHunspell)
        return true;
    if (path != mPath)
        return false;
    mHunspell.reset();
    mPath.clear();
    return true;
}

// Empty when the word cannot be written in the dictionary's encoding. mEncoding is set by
// OpenDictionary and not cleared on closing, so callers test mHunspell first.
std::string Checker::Encode(const std::wstring& word) const
{
    const std::string utf8 = WideToUtf8(word);
    return IsUtf8Name(mEncoding) ? utf8 : Convert(utf8, "UTF-8", mEncoding);
}

std::wstring Checker::Decode(const std::string& bytes) const
{
    return Utf8ToWide(IsUtf8Name(mEncoding) ? bytes : Convert(bytes, mEncoding, "UTF-8"));
}

bool Checker::IsCorrect(const std::wstring& word) const
{
    if (!mHunspell || word.empty() || IsIgnored(word))
        return true;
    const std::string bytes = Encode(word);
    // The dictionary's encoding cannot express the word, so the dictionary cannot contain it and
    // it counts as misspelt.
    if (bytes.empty())
        return false;
    return mHunspell->spell(bytes);
}

std::vector<std::wstring> Checker::Suggest(const std::wstring& word, size_t most) const
{
    std::vector<std::wstring> out;
    if (!mHunspell || word.empty())
        return out;
    const std::string bytes = Encode(word);
    if (bytes.empty())
        return out;
    for (const std::string& s : mHunspell->suggest(bytes))
    {
        // Tested before adding, so a limit of 0 gives an empty list.
        if (out.size() >= most)
            break;
        const std::wstring w = Decode(s);
        // A suggestion that does not convert is left out and does not count towards the limit.
        if (!w.empty())
            out.push_back(w);
    }
    return out;
}

void Checker::Ignore(const std::wstring& word)
{
    if (!word.empty())
        mIgnored.insert(word);
}

// The file is read completely before a word is added, so a failed read leaves the ignored words as
// they were. Blank lines are skipped and the set absorbs duplicates.
bool Checker::LoadIgnoreList(const std::string& path)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return false;
    for (const std::string& line : lines)
    {
        const std::wstring word = Utf8ToWide(Trim(line));
        if (!word.empty())
            mIgnored.insert(word);
    }
    return true;
}

bool Checker::SaveIgnoreList(const std::string& path) const
{
    std::string text;
    for (const std::wstring& word : mIgnored)
        text += WideToUtf8(word) + "\n";
    return WriteFileAtomically(path, text);
}

// Pairs are merged into those already held, and a later pair with the same left side replaces the
// earlier one. Lines outside the "[AutoCorrect]" group are skipped.
bool Checker::LoadSettings(const std::string& path)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return false;
    bool inGroup = false;
    for (const std::string& line : lines)
    {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';')
            continue;
        if (t[0] == '[')
        {
            inGroup = t == "[AutoCorrect]";
            continue;
        }
        const size_t eq = t.find('=');
        // The first "=" divides the line, so "a=b=c" maps "a" to "b=c". A line that begins with
        // "=" has no left side and is skipped.
        if (!inGroup || eq == std::string::npos || eq == 0)
            continue;
        mAutoCorrect[Utf8ToWide(Trim(t.substr(0, eq)))] = Utf8ToWide(Trim(t.substr(eq + 1)));
    }
    return true;
}

// The file is built from mAutoCorrect alone, in the map's sorted order; what LoadSettings skipped
// is not written back.
bool Checker::SaveSettings(const std::string& path) const
{
    std::string text = "# Spelling settings of Calvanet Max\n[AutoCorrect]\n";
    for (const auto& [from, to] : mAutoCorrect)
        text += WideToUtf8(from) + "=" + WideToUtf8(to) + "\n";
    return WriteFileAtomically(path, text);
}

// Digits count here so that a mixed run such as "abc1" stays whole; ForEachWord then rejects it as
// one piece and does not check "abc" alone. What is a letter depends on the C locale in force.
bool IsWordCharacter(wchar_t c)
{
    return std::iswalpha(c) || std::iswdigit(c) || c == L'\'' || c == L'\u2019';
}

// A position past the end is brought back to the end. Between two non-word characters the position
// itself is returned.
size_t WordStart(const std::wstring& text, size_t at)
{
    at = std::min(at, text.size());
    while (at > 0 && IsWordCharacter(text[at - 1]))
        --at;
    return at;
}

size_t WordEnd(const std::wstring& text, size_t at)
{
    while (at < text.size() && IsWordCharacter(text[at]))
        ++at;
    return at;
}

TextChange FindChange(const std::wstring& before, const std::wstring& after)
{
    const size_t shorter = std::min(before.size(), after.size());
    size_t prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    size_t suffix = 0;
    // The suffix must not overlap the prefix. From "aa" to "aaa" the prefix is 2, which leaves 0
    // for the suffix and gives one insertion at 2. Without the limit the suffix would also be 2,
    // and removed would wrap below zero.
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    TextChange change;
    change.start = prefix;
    change.removed = before.size() - prefix - suffix;
    change.inserted = after.size() - prefix - suffix;
    return change;
}

// Appends to out in text order, which keeps the ranges sorted as Update needs them.
void Marks::CheckSpan(const std::wstring& text, size_t from, size_t to, const Checker& checker,
                      std::vector<Range>& out) const
{
    ForEachWord(text, from, to,
                [&](size_t start, size_t end)
                {
                    if (!checker.IsCorrect(text.substr(start, end - start)))
                        out.emplace_back(static_cast<int32_t>(start), static_cast<int32_t>(end));
                });
}

void Marks::CheckAll(const std::wstring& text, const Checker& checker)
{
    mRanges.clear();
    CheckSpan(text, 0, text.size(), checker, mRanges);
}

// Example: "teh cat wrog" has the marks 0-3 and 8-12, and "cat" becomes "cart", one insertion at
// 6. The span grows to 4-8 in the new text, which was 4-7 in the old one. The mark 0-3 stays,
// "cart" is checked, and 8-12 moves by one to 9-13.
void Marks::Update(const std::wstring& text, const TextChange& change, const Checker& checker)
{
    if (change.None())
        return;
    // The words around the edit in the new text whose status it may have changed: those it touched, and
    // those whose look for an address reaches into it (within kAddressContext and no blank).
    size_t from = change.start, to = change.start + change.inserted;
    for (size_t steps = 0; from > 0 && steps <= kAddressContext && !std::iswspace(text[from - 1]); ++steps)
        --from;
    for (size_t steps = 0; to < text.size() && steps <= kAddressContext && !std::iswspace(text[to]); ++steps)
        ++to;
    from = WordStart(text, from);
    to = WordEnd(text, to);
    // Signed, because an edit that removes more than it inserts moves later marks to the left.
    const int64_t delta = static_cast<int64_t>(change.inserted) - static_cast<int64_t>(change.removed);
    const size_t oldFrom = from; // the same place before the edit
    // Text behind the edit moved as a whole, so taking away the edit's length gives the old
    // position. mRanges still holds old positions at this point.
    const size_t oldTo = static_cast<size_t>(static_cast<int64_t>(to) - delta);
    std::vector<Range> fresh;
    CheckSpan(text, from, to, checker, fresh);
    std::vector<Range> out;
    out.reserve(mRanges.size() + fresh.size());
    // Marks are sorted: those before the span stay, those after it move by the edit's length.
    auto firstAfter =
        std::lower_bound(mRanges.begin(), mRanges.end(), oldTo,
                         [](const Range& r, size_t at) { return static_cast<size_t>(r.first) < at; });
    // Old marks that neither end by oldFrom nor start at oldTo or later are copied by neither
    // loop. The fresh check of the span stands in for them.
    auto it = mRanges.begin();
    for (; it != mRanges.end() && static_cast<size_t>(it->second) <= oldFrom; ++it)
        out.push_back(*it);
    // Fresh marks that lie before the first kept one are already covered by the check of the span.
    out.insert(out.end(), fresh.begin(), fresh.end());
    for (it = firstAfter; it != mRanges.end(); ++it)
        if (static_cast<size_t>(it->first) >= oldTo)
            out.emplace_back(static_cast<int32_t>(it->first + delta),
                             static_cast<int32_t>(it->second + delta));
    mRanges.swap(out);
}

// Removes marks but does not move or add them, so text must be the one the marks were made for.
// Ranges that reach past its end are dropped before substr is called on them.
void Marks::DropCorrect(const std::wstring& text, const Checker& checker)
{
    std::vector<Range> out;
    for (const Range& r : mRanges)
        if (static_cast<size_t>(r.second) <= text.size() &&
            !checker.IsCorrect(text.substr(r.first, r.second - r.first)))
            out.push_back(r);
    mRanges.swap(out);
}

// Both ends count: the mark 4-7 is found for the positions 4 to 7, although its last character is
// at 6.
Range Marks::At(int32_t position) const
{
    for (const Range& r : mRanges)
        if (position >= r.first && position <= r.second)
            return r;
    return {-1, -1};
}

} // namespace Korvel::Spell
