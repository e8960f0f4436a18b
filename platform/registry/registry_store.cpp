// The shared settings store: path resolution, the file codec, change detection and atomic writes.
#include "registry_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logger.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// Stands in wherever the caller or the environment gives an empty name.
const char* const kDefaultKey = "KorvelCalvanet";
const char* const kFileName = "registry.conf";
// The lock is a file of its own because each write replaces the settings file by a rename; a lock
// on that file would stay with the replaced one.
const char* const kLockName = "registry.lock";
// Must be the last line that is not blank, newline included; a user file without it counts as cut
// short.
const char* const kEndLine = "# end";

// ---- names and paths ----

bool NameByteNeedsEscape(unsigned char c)
{
    // These bytes carry meaning in the file: "=" ends a name, "/" parts groups, brackets mark a
    // header and "#" a comment. Bytes from 0x80 up pass, so UTF-8 letters stay readable.
    return c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '/' || c == '[' || c == ']' || c == '#';
}

bool TextByteNeedsEscape(unsigned char c)
{
    // A text runs to the end of its line, so "=" or "#" in it is harmless. Line ends are control
    // characters and must be escaped, or the text would spill into a new line.
    return c < 0x20 || c == 0x7F || c == '%';
}

// Works on UTF-8 bytes, not characters: with the name rule "a=b" becomes "a%3Db". The loop
// variable is unsigned so that the shift below gives an index from 0 to 15 for bytes above 0x7F
// too.
std::string Escape(const std::wstring& text, bool (*needsEscape)(unsigned char))
{
    static const char hex[] = "0123456789ABCDEF";
    const std::string utf8 = WideToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (unsigned char c : utf8)
    {
        if (needsEscape(c))
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Takes lower case as well, although Escape writes upper case only; -1 marks any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// False when a "%" is not followed by two hex digits.
bool Unescape(const std::string& in, std::wstring& out)
{
    // The bytes are gathered first and decoded together, because one UTF-8 character may be spread
    // over several escapes. On failure the output is left untouched.
    std::string bytes;
    bytes.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (in[i] != '%')
        {
            bytes += in[i];
            continue;
        }
        // Both digits must exist: in "ab%4" the "%" is at 2 and the size is 4, so 2 + 2 >= 4
        // refuses it.
        if (i + 2 >= in.size())
            return false;
        const int hi = HexDigit(in[i + 1]);
        const int lo = HexDigit(in[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    out = Utf8ToWide(bytes);
    return true;
}

// Empty parts are skipped, so "/a//b/" gives a and b, while an empty path or "/" gives no parts,
// which the tree functions take as the root.
std::vector<std::wstring> SplitPath(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t slash = path.find(L'/', start);
        if (slash == std::wstring::npos)
            slash = path.size();
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        // For the last part this sets start to size + 1, which ends the loop.
        start = slash + 1;
    }
    return parts;
}

// A value path: the groups before the last "/", the value's name after it (which may be empty).
void SplitValuePath(const std::wstring& path, std::vector<std::wstring>& groups, std::wstring& name)
{
    // "a/b/c" gives the groups a, b and the name "c"; "a/" gives the group a and an empty name.
    // Without a slash the value belongs to the root.
    const size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos)
    {
        groups.clear();
        name = path;
        return;
    }
    groups = SplitPath(path.substr(0, slash));
    name = path.substr(slash + 1);
}

// Takes an optional minus and decimal digits only, no plus sign or spaces. The value is written
// only on success, so callers keep theirs on failure.
bool ParseInt32(const std::string& text, int32_t& value)
{
    // Eleven characters is the length of "-2147483648". The limit also keeps the sum below far
    // inside 64 bits, so the range can be checked afterwards.
    if (text.empty() || text.size() > 11)
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// ---- the tree ----

using Group = CRegistryStore::Group;
using Value = CRegistryStore::Value;

// Walks down one name at a time, comparing exactly; no parts give the root itself. The pointer
// leads into a vector, so it holds only until groups are added or removed beside it or above it.
Group* FindGroup(Group& root, const std::vector<std::wstring>& parts)
{
    Group* g = &root;
    for (const auto& part : parts)
    {
        Group* next = nullptr;
        for (auto& child : g->groups)
        {
            if (child.name == part)
            {
                next = &child;
                break;
            }
        }
        if (!next)
            return nullptr;
        g = next;
    }
    return g;
}

// Like FindGroup, but adds each missing group at the end of its parent, so it always arrives.
Group& MakeGroup(Group& root, const std::vector<std::wstring>& parts)
{
    Group* g = &root;
    for (const auto& part : parts)
    {
        Group* next = nullptr;
        for (auto& child : g->groups)
        {
            if (child.name == part)
            {
                next = &child;
                break;
            }
        }
        if (!next)
        {
            g->groups.push_back(Group());
            g->groups.back().name = part;
            // Taken after the insertion, since growing the vector may move the groups already in
            // it.
            next = &g->groups.back();
        }
        g = next;
    }
    return *g;
}

Value* FindValue(Group& g, const std::wstring& name)
{
    for (auto& v : g.values)
        if (v.name == name)
            return &v;
    return nullptr;
}

// Compares the type and then only the member that type uses. The text "5" and the integer 5
// differ, and names are left to the caller.
bool SameValue(const Value& a, const Value& b)
{
    return a.isInteger == b.isInteger && (a.isInteger ? a.integer == b.integer : a.text == b.text);
}

// The same values and subgroups, in the same order.
bool SameGroupContent(const Group& a, const Group& b)
{
    // With equal sizes assured, one index can serve both groups in the loops below.
    if (a.values.size() != b.values.size() || a.groups.size() != b.groups.size())
        return false;
    for (size_t n = 0; n < a.values.size(); ++n)
        if (a.values[n].name != b.values[n].name || !SameValue(a.values[n], b.values[n]))
            return false;
    for (size_t n = 0; n < a.groups.size(); ++n)
        if (a.groups[n].name != b.groups[n].name || !SameGroupContent(a.groups[n], b.groups[n]))
            return false;
    return true;
}

// Sets the value; false when it was already stored with this type and content.
bool SetValue(Group& root, const std::wstring& path, const Value& value)
{
    std::vector<std::wstring> parts;
    std::wstring name;
    SplitValuePath(path, parts, name);
    Group& g = MakeGroup(root, parts);
    Value stored = value;
    // The name comes from the path, whatever the given value carried.
    stored.name = name;
    if (Value* old = FindValue(g, name))
    {
        // Lets Modify skip the write. The tree is then unchanged too: a value that was found means
        // MakeGroup had nothing to create.
        if (SameValue(*old, stored))
            return false;
        *old = stored;
        return true;
    }
    g.values.push_back(stored);
    return true;
}

// Writes a group's header, then its values, then its subgroups. The order matters because a value
// line belongs to the last header above it. The path arrives already escaped; it is empty for the
// root, shown as "[/]", and "/a/b" for a group b inside a. A group without values still gets its
// header and so survives a reload.
void FormatGroup(const Group& g, const std::string& path, std::string& out)
{
    out += '[';
    out += path.empty() ? "/" : path;
    out += "]\n";
    for (const auto& v : g.values)
    {
        out += Escape(v.name, NameByteNeedsEscape);
        if (v.isInteger)
        {
            out += "=i:";
            out += std::to_string(v.integer);
        }
        else
        {
            out += "=s:";
            out += Escape(v.text, TextByteNeedsEscape);
        }
        out += '\n';
    }
    for (const auto& child : g.groups)
        FormatGroup(child, path + "/" + Escape(child.name, NameByteNeedsEscape), out);
}

// ---- files ----

std::string GetEnv(const char* name)
{
    // An unset variable and an empty one look the same to callers.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Tries XDG_CONFIG_HOME, then HOME, then the home folder of the password database, and accepts
// absolute paths only. A relative one would make the settings depend on the current folder. Empty
// when none fits.
std::string UserConfigFolder()
{
    const std::string xdg = GetEnv("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg[0] == '/')
        return xdg;
    std::string home = GetEnv("HOME");
    if (home.empty() || home[0] != '/')
    {
        if (const passwd* pw = getpwuid(getuid()))
            home = pw->pw_dir ? pw->pw_dir : "";
    }
    if (home.empty() || home[0] != '/')
        return std::string();
    return home + "/.config";
}

std::string SystemConfigFolder()
{
    // A set variable replaces the system folder as a whole.
    const std::string dir = GetEnv("KORVEL_SYSTEM_CONFIG_DIR");
    return dir.empty() ? std::string("/etc/xdg") : dir;
}

// The key's name as one file-name component.
std::string KeyFolderName(const std::wstring& key)
{
    std::string name = Escape(key, NameByteNeedsEscape);
    // Escape leaves dots alone, yet these two names would lead to the folder itself or its parent.
    // Slashes were already escaped above.
    if (name == "." || name == "..")
        name = name == "." ? "%2E" : "%2E%2E";
    return name;
}

// Creates the missing folders of an absolute path with mode 0700.
bool MakeFolders(const std::string& path)
{
    // Starts behind the leading slash, so that the first prefix is not empty. For "/a/b" the loop
    // makes "/a" and then "/a/b".
    size_t pos = 1;
    while (pos <= path.size())
    {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        pos = slash + 1;
    }
    // mkdir reports EEXIST for a plain file as well, so the last step makes sure that a folder is
    // really there.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads to the end of the file, going on after a signal. On failure the buffer may hold a part, so
// callers must not use it.
bool ReadFd(int fd, std::string& bytes)
{
    bytes.clear();
    char buf[16384];
    for (;;)
    {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        bytes.append(buf, static_cast<size_t>(n));
    }
}

bool WriteFd(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Holds the writers' lock for one change; opened afresh each time, because an flock belongs to the
// open file and a forked child would otherwise share its parent's lock.
class CWriterLock
{
public:
    explicit CWriterLock(const std::string& path)
    {
        // With O_NOFOLLOW a symbolic link under the lock's name is refused. The file is created
        // once and stays; only the lock on it matters.
        mFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (mFd < 0)
            return;
        // Waits until the other writer is done; a signal merely restarts the wait. Any other error
        // leaves the object without a lock, which callers see through Held.
        while (flock(mFd, LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                close(mFd);
                mFd = -1;
                return;
            }
        }
    }
    ~CWriterLock()
    {
        if (mFd >= 0)
            close(mFd); // releases the flock
    }
    bool Held() const { return mFd >= 0; }

private:
    int mFd = -1;
};

// Guards the map below. It is never deleted, so it still works while static objects are being
// destroyed.
std::mutex& StoresMutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

// Stores live until the process ends, so that singletons that outlive main() can still use them.
std::map<std::string, CRegistryStore*>& Stores()
{
    static auto* stores = new std::map<std::string, CRegistryStore*>;
    return *stores;
}

} // namespace

// ---- codec ----

RegistryParseResult ParseRegistryFile(const std::string& bytes)
{
    RegistryParseResult result;
    // Values above the first header belong to the root. The pointer becomes null below a header
    // that cannot be read.
    Group* current = &result.root;
    bool lastWasEnd = false;
    size_t start = 0;
    while (start < bytes.size())
    {
        size_t nl = bytes.find('\n', start);
        // Remembered for the end line: a file cut just before its last newline has the right text
        // there but is not complete.
        const bool terminated = nl != std::string::npos;
        if (!terminated)
            nl = bytes.size();
        std::string line = bytes.substr(start, nl - start);
        start = nl + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Stands after the blank-line test, so blank lines may follow the end line while anything
        // else after it cancels it.
        lastWasEnd = false;
        if (line[0] == '#')
        {
            lastWasEnd = terminated && line == kEndLine;
            continue;
        }
        if (line[0] == '[')
        {
            // A header that cannot be read drops the values under it rather than giving them to
            // the group before it.
            current = nullptr;
            // Refuses a lone "[" too, so the line has at least two characters when the brackets
            // are cut off below.
            if (line.back() != ']')
            {
                ++result.unreadableLines;
                continue;
            }
            const std::string inner = line.substr(1, line.size() - 2);
            std::vector<std::wstring> parts;
            bool ok = true;
            // Splits before unescaping. A slash inside a name is stored as "%2F" and must not be
            // taken for a separator, which is why SplitPath on the decoded text would not do.
            size_t pos = 0;
            while (ok && pos <= inner.size())
            {
                size_t slash = inner.find('/', pos);
                if (slash == std::string::npos)
                    slash = inner.size();
                if (slash > pos)
                {
                    std::wstring part;
                    ok = Unescape(inner.substr(pos, slash - pos), part);
                    parts.push_back(part);
                }
                pos = slash + 1;
            }
            if (!ok)
            {
                ++result.unreadableLines;
                continue;
            }
            // A header that appears twice leads to the same group, so its values are merged. The
            // pointer stays good because no group is added before the next header.
            current = &MakeGroup(result.root, parts);
            continue;
        }
        const size_t eq = line.find('=');
        Value value;
        // In "Width=i:640" the first "=" is at 5, the type at 6, the colon at 7 and the data from
        // 8. A size of eq + 3 is enough, so "a=s:" is an empty text. Values under an unreadable
        // header fail here as well and are counted.
        bool ok = current != nullptr && eq != std::string::npos && line.size() >= eq + 3 &&
                  line[eq + 2] == ':' && Unescape(line.substr(0, eq), value.name);
        if (ok)
        {
            const std::string data = line.substr(eq + 3);
            if (line[eq + 1] == 'i')
            {
                value.isInteger = true;
                ok = ParseInt32(data, value.integer);
            }
            else if (line[eq + 1] == 's')
            {
                ok = Unescape(data, value.text);
            }
            else
            {
                ok = false;
            }
        }
        if (!ok)
        {
            ++result.unreadableLines;
            continue;
        }
        // Of two lines with the same name the later one wins, in the place of the first.
        if (Value* old = FindValue(*current, value.name))
            *old = value;
        else
            current->values.push_back(value);
    }
    result.complete = lastWasEnd;
    return result;
}

// The counterpart of ParseRegistryFile. An integer Width of 640 in the root comes out as "[/]"
// followed by "Width=i:640". The first line is a comment to the parser, so the key name in it is
// never read back.
std::string FormatRegistryFile(const Group& root, const std::wstring& keyName)
{
    std::string out = "# " + WideToUtf8(keyName) +
                      " settings, written by the program. UTF-8; names escape %=/[]# and control characters "
                      "as %XX, texts escape % and control characters.\n";
    FormatGroup(root, std::string(), out);
    out += kEndLine;
    out += '\n';
    return out;
}

// ---- the store ----

CRegistryStore* CRegistryStore::Application()
{
    // The environment can point the whole program at another key.
    const std::string key = GetEnv("KorvelRegKey");
    return Open(Utf8ToWide(key.empty() ? std::string(kDefaultKey) : key));
}

// Gives the same store for the same pair of folders, so all users in the process share one mutex
// and one cached tree. Nothing is read here; the first access does that. Null when no user folder
// can be found.
CRegistryStore* CRegistryStore::Open(const std::wstring& applicationName)
{
    const std::string user = UserConfigFolder();
    if (user.empty())
    {
        KV_LOG(LOG_FAILURE) << "Settings: no user configuration folder (neither XDG_CONFIG_HOME nor HOME)";
        return nullptr;
    }
    const std::string name =
        KeyFolderName(applicationName.empty() ? Utf8ToWide(kDefaultKey) : applicationName);
    const std::string userFolder = user + "/" + name;
    const std::string systemFolder = SystemConfigFolder() + "/" + name;
    std::lock_guard<std::mutex> lock(StoresMutex());
    auto& stores = Stores();
    // Built from the resolved folders, not the name alone, so a changed environment leads to
    // another store.
    const std::string id = userFolder + '\n' + systemFolder;
    auto it = stores.find(id);
    if (it == stores.end())
        it = stores.emplace(id, new CRegistryStore(userFolder, systemFolder)).first;
    return it->second;
}

CRegistryStore::CRegistryStore(const std::string& userFolder, const std::string& systemFolder)
    : mFolder(userFolder), mLockPath(userFolder + "/" + kLockName)
{
    mUser.path = userFolder + "/" + kFileName;
    // Only the user's file must have the end line, which the writer below puts there. A system
    // file without it is not damaged.
    mUser.requireEnd = true;
    mSystem.path = systemFolder + "/" + kFileName;
}

CRegistryStore::~CRegistryStore()
{
    for (FileState* f : {&mUser, &mSystem})
        if (f->heldFd >= 0)
            close(f->heldFd);
}

// Brings the cached tree up to date with the file; callers hold mMutex. A stat call is enough when
// nothing changed. Pointers into the old tree are dead after a reload.
void CRegistryStore::Refresh(FileState& file)
{
    struct stat st;
    // With no file to be seen the store acts as if it were empty, and values read before are
    // dropped.
    if (stat(file.path.c_str(), &st) != 0)
    {
        if (file.heldFd >= 0)
            close(file.heldFd);
        file.heldFd = -1;
        file.root = Group();
        file.known = true;
        file.exists = false;
        file.damaged = false;
        return;
    }
    // Device, inode, size and time to the nanosecond must all match. The held descriptor makes the
    // inode number dependable: while the old file is open its number cannot pass to a new one.
    if (file.known && file.exists && file.dev == st.st_dev && file.ino == st.st_ino &&
        file.size == static_cast<uint64_t>(st.st_size) && file.mtimeSec == st.st_mtim.tv_sec &&
        file.mtimeNsec == st.st_mtim.tv_nsec)
        return;

    const int fd = open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes;
    // The file may have been replaced since the stat above, so the opened one is measured again.
    // Doing so before reading ties the stored marks to the bytes, and a change made meanwhile
    // shows at the next call.
    if (fd < 0 || fstat(fd, &st) != 0 || !ReadFd(fd, bytes))
    {
        if (fd >= 0)
            close(fd);
        // Keep what was read before; the next read tries again.
        KV_LOG(LOG_WARNING) << "Settings: cannot read " << file.path << ": " << std::strerror(errno);
        return;
    }
    RegistryParseResult parsed = ParseRegistryFile(bytes);
    const bool damaged = parsed.unreadableLines > 0 || (file.requireEnd && !parsed.complete);
    // Reported once per damaged version of the file, not at every read of it.
    if (damaged)
    {
        KV_LOG(LOG_WARNING) << "Settings file " << file.path << " is damaged (" << parsed.unreadableLines
                            << " unreadable lines"
                            << (file.requireEnd && !parsed.complete ? ", truncated" : "")
                            << "); the values that could be read are kept";
    }
    if (file.heldFd >= 0)
        close(file.heldFd);
    // Stays open until the next version is read, for the comparison above.
    file.heldFd = fd;
    file.root = std::move(parsed.root);
    file.known = true;
    file.exists = true;
    file.dev = st.st_dev;
    file.ino = st.st_ino;
    file.size = static_cast<uint64_t>(st.st_size);
    file.mtimeSec = st.st_mtim.tv_sec;
    file.mtimeNsec = st.st_mtim.tv_nsec;
    file.damaged = damaged;
    // Modify saves these bytes before it overwrites a damaged file.
    file.damagedBytes = damaged ? bytes : std::string();
}

// The user's file hides the system's, even when the user's value has another type. The caller must
// hold mMutex and use the pointer before the next Refresh or write. fromUser is set only when
// something is found.
const CRegistryStore::Value* CRegistryStore::Find(const std::wstring& valuePath, bool& fromUser)
{
    std::vector<std::wstring> parts;
    std::wstring name;
    SplitValuePath(valuePath, parts, name);
    for (FileState* f : {&mUser, &mSystem})
    {
        Refresh(*f);
        if (Group* g = FindGroup(f->root, parts))
        {
            if (const Value* v = FindValue(*g, name))
            {
                fromUser = f == &mUser;
                return v;
            }
        }
    }
    return nullptr;
}

RegistryRead CRegistryStore::ReadInteger(const std::wstring& valuePath, int32_t& value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    bool fromUser = false;
    const Value* v = Find(valuePath, fromUser);
    if (!v)
        return REG_MISSING;
    if (v->isInteger)
    {
        value = v->integer;
        return REG_FOUND;
    }
    // A text that spells a number serves too: "42" is read as 42, while "4x" is the wrong type.
    // The caller's value then stays as it was, and the system file is not asked in its stead.
    int32_t parsed = 0;
    if (!ParseInt32(WideToUtf8(v->text), parsed))
        return REG_WRONG_TYPE;
    value = parsed;
    return REG_FOUND;
}

RegistryRead CRegistryStore::ReadText(const std::wstring& valuePath, std::wstring& value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    bool fromUser = false;
    const Value* v = Find(valuePath, fromUser);
    if (!v)
        return REG_MISSING;
    // An integer is given as decimal digits, so asking for text never fails over the type.
    value = v->isInteger ? std::to_wstring(v->integer) : v->text;
    return REG_FOUND;
}

bool CRegistryStore::HasValue(const std::wstring& valuePath)
{
    std::lock_guard<std::mutex> lock(mMutex);
    bool fromUser = false;
    return Find(valuePath, fromUser) != nullptr;
}

// True when either file has the group. An empty path names the root, which is always found.
bool CRegistryStore::HasGroup(const std::wstring& groupPath)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto parts = SplitPath(groupPath);
    for (FileState* f : {&mUser, &mSystem})
    {
        Refresh(*f);
        if (FindGroup(f->root, parts))
            return true;
    }
    return false;
}

// The user's names come first in file order, then those found only in the system file: a, b and b,
// c give a, b, c.
std::vector<std::wstring> CRegistryStore::ListValues(const std::wstring& groupPath)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto parts = SplitPath(groupPath);
    std::vector<std::wstring> names;
    for (FileState* f : {&mUser, &mSystem})
    {
        Refresh(*f);
        if (const Group* g = FindGroup(f->root, parts))
            for (const auto& v : g->values)
                if (f == &mUser || std::find(names.begin(), names.end(), v.name) == names.end())
                    names.push_back(v.name);
    }
    return names;
}

// Merges the two files as ListValues does, for the direct subgroups only.
std::vector<std::wstring> CRegistryStore::ListGroups(const std::wstring& groupPath)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto parts = SplitPath(groupPath);
    std::vector<std::wstring> names;
    for (FileState* f : {&mUser, &mSystem})
    {
        Refresh(*f);
        if (const Group* g = FindGroup(f->root, parts))
            for (const auto& child : g->groups)
                if (f == &mUser || std::find(names.begin(), names.end(), child.name) == names.end())
                    names.push_back(child.name);
    }
    return names;
}

// A group without values still counts as content.
bool CRegistryStore::IsEmpty()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (FileState* f : {&mUser, &mSystem})
    {
        Refresh(*f);
        if (!f->root.values.empty() || !f->root.groups.empty())
            return false;
    }
    return true;
}

// The one way to change the user's file. The edit gets a copy of the tree and returns whether it
// changed it; without a change nothing is written and the result is still true. The mutex keeps
// out this process's threads, the lock file other processes, and both are held until the new file
// is in place. The edit must not call the store's public methods, which take the same mutex.
template <class Edit> bool CRegistryStore::Modify(Edit edit)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Must come before the lock, whose file lies in this folder.
    if (!MakeFolders(mFolder))
    {
        KV_LOG(LOG_FAILURE) << "Settings: cannot create the folder " << mFolder << ": "
                            << std::strerror(errno);
        return false;
    }
    CWriterLock writers(mLockPath);
    if (!writers.Held())
    {
        KV_LOG(LOG_FAILURE) << "Settings: cannot lock " << mLockPath << ": " << std::strerror(errno);
        return false;
    }
    // Under the lock, what is read now is what the last writer left; the change goes on top of it.
    Refresh(mUser);
    // A copy, so that a failed write leaves the cached tree agreeing with the file.
    Group root = mUser.root;
    if (!edit(root))
        return true;
    if (mUser.damaged)
    {
        // The unreadable lines would be gone with the rewrite; keep the damaged file beside it.
        const std::string keep = mUser.path + ".damaged";
        // Each new damage overwrites the copy kept before it. The bytes come from memory, exactly
        // as they were parsed.
        const int fd = open(keep.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
        {
            WriteFd(fd, mUser.damagedBytes);
            fsync(fd);
            close(fd);
        }
        KV_LOG(LOG_WARNING) << "Settings: the damaged file is kept as " << keep;
    }
    return WriteUserFile(root);
}

bool CRegistryStore::WriteUserFile(const Group& root)
{
    // The temporary file lies in the same folder because a rename replaces a file in one step only
    // within one file system. Readers thus see the old settings or the new ones, never half of
    // them.
    std::string tmpl = mUser.path + ".XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a changeable buffer that ends in a
    // zero.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    // mkstemp creates the file with O_EXCL and mode 0600.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
    {
        KV_LOG(LOG_FAILURE) << "Settings: cannot create a file in " << mFolder << ": "
                            << std::strerror(errno);
        return false;
    }
    const std::string bytes = FormatRegistryFile(root, Utf8ToWide(mFolder.substr(mFolder.rfind('/') + 1)));
    struct stat st;
    // The order counts: the data is synced before the rename, so that after a crash the name
    // cannot lead to an unfinished file. The marks are taken from the same descriptor, and the
    // first failure skips the remaining steps.
    const bool ok = WriteFd(fd, bytes) && fsync(fd) == 0 && fstat(fd, &st) == 0 &&
                    rename(name.data(), mUser.path.c_str()) == 0;
    if (!ok)
    {
        KV_LOG(LOG_FAILURE) << "Settings: cannot write " << mUser.path << ": " << std::strerror(errno);
        close(fd);
        unlink(name.data());
        return false;
    }
    // The rename itself is durable only once the folder is synced.
    const int dir = open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here does not fail the write, since the new file is already in place.
    if (dir >= 0)
    {
        fsync(dir);
        close(dir);
    }
    if (mUser.heldFd >= 0)
        close(mUser.heldFd);
    // The new file's descriptor and marks become the cached state, so the next Refresh recognises
    // this write and does not read it back.
    mUser.heldFd = fd;
    mUser.root = root;
    mUser.known = true;
    mUser.exists = true;
    mUser.dev = st.st_dev;
    mUser.ino = st.st_ino;
    mUser.size = static_cast<uint64_t>(st.st_size);
    mUser.mtimeSec = st.st_mtim.tv_sec;
    mUser.mtimeNsec = st.st_mtim.tv_nsec;
    mUser.damaged = false;
    mUser.damagedBytes.clear();
    return true;
}

// Compared with the user's file alone, so a value equal to the system's is still stored. True also
// when it was already there.
bool CRegistryStore::WriteInteger(const std::wstring& valuePath, int32_t value)
{
    Value v;
    v.isInteger = true;
    v.integer = value;
    return Modify([&](Group& root) { return SetValue(root, valuePath, v); });
}

bool CRegistryStore::WriteText(const std::wstring& valuePath, const std::wstring& value)
{
    Value v;
    v.text = value;
    return Modify([&](Group& root) { return SetValue(root, valuePath, v); });
}

// Removes the user's value only; one of the same name in the system file shows through afterwards.
// A value that is not there counts as success without a write.
bool CRegistryStore::DeleteValue(const std::wstring& valuePath)
{
    std::vector<std::wstring> parts;
    std::wstring name;
    SplitValuePath(valuePath, parts, name);
    return Modify(
        [&](Group& root)
        {
            Group* g = FindGroup(root, parts);
            if (!g)
                return false;
            auto it = std::find_if(g->values.begin(), g->values.end(),
                                   [&](const Value& v) { return v.name == name; });
            if (it == g->values.end())
                return false;
            g->values.erase(it);
            // A group emptied by this goes too, but only that one level: a parent left empty
            // stays. The root has no parent and is never removed.
            if (!parts.empty() && g->values.empty() && g->groups.empty())
            {
                std::vector<std::wstring> parentParts(parts.begin(), parts.end() - 1);
                // Found for certain, as the group itself was reached through it. The pointer g
                // must not be used after the erase.
                Group* parent = FindGroup(root, parentParts);
                parent->groups.erase(std::find_if(parent->groups.begin(), parent->groups.end(),
                                                  [&](const Group& c) { return c.name == parts.back(); }));
            }
            return true;
        });
}

// The object owns this tree, which stands apart from any store until it is handed to ReplaceGroup
// or WriteGroupValues.
CRegistryStore::CGroupValues::CGroupValues() : mGroup(new Group) {}

CRegistryStore::CGroupValues::~CGroupValues()
{
    delete mGroup;
}

// The path is relative to the group the values will go to and may name subgroups, which are
// created. Adding the same path again replaces the earlier value.
void CRegistryStore::CGroupValues::AddInteger(const std::wstring& path, int32_t value)
{
    Value v;
    v.isInteger = true;
    v.integer = value;
    SetValue(*mGroup, path, v);
}

void CRegistryStore::CGroupValues::AddText(const std::wstring& path, const std::wstring& value)
{
    Value v;
    v.text = value;
    SetValue(*mGroup, path, v);
}

// Makes the group exactly what is given: values and subgroups not in the set are gone afterwards.
// All of it is one write.
bool CRegistryStore::ReplaceGroup(const std::wstring& groupPath, const CGroupValues& values)
{
    const auto parts = SplitPath(groupPath);
    const Group& replacement = *values.mGroup;
    return Modify(
        [&](Group& root)
        {
            Group* existing = FindGroup(root, parts);
            const bool empty = replacement.values.empty() && replacement.groups.empty();
            // Order counts in this comparison, so the same values in another order are written
            // again.
            if (existing && SameGroupContent(*existing, replacement))
                return false;
            if (!existing && empty)
                return false;
            // An empty set removes the group itself. The two tests above leave only an existing
            // group here, so the parent is there. The root cannot be removed and is emptied by the
            // assignments below instead.
            if (empty && !parts.empty())
            {
                Group* parent = FindGroup(root, std::vector<std::wstring>(parts.begin(), parts.end() - 1));
                parent->groups.erase(std::find_if(parent->groups.begin(), parent->groups.end(),
                                                  [&](const Group& c) { return c.name == parts.back(); }));
                return true;
            }
            Group& target = existing ? *existing : MakeGroup(root, parts);
            target.values = replacement.values;
            target.groups = replacement.groups;
            return true;
        });
}

namespace
{
// Sets every value of the source into the target, groups created as needed; true when one changed.
bool MergeGroup(Group& target, const Group& source)
{
    bool changed = false;
    // The call stands before "||" on purpose: the other way round, the first change would keep
    // every later value from being set. The name serves as a path because SetValue had cut it off
    // behind the last slash, so it stays in this group.
    for (const Value& value : source.values)
        changed = SetValue(target, value.name, value) || changed;
    for (const Group& child : source.groups)
        changed = MergeGroup(MakeGroup(target, {child.name}), child) || changed;
    return changed;
}
} // namespace

// Unlike ReplaceGroup, it leaves values outside the set alone. Many values cost a single write.
bool CRegistryStore::WriteGroupValues(const std::wstring& groupPath, const CGroupValues& values)
{
    const auto parts = SplitPath(groupPath);
    const Group& source = *values.mGroup;
    // Returns before Modify, so an empty set creates neither folder nor lock file.
    if (source.values.empty() && source.groups.empty())
        return true;
    return Modify([&](Group& root) { return MergeGroup(MakeGroup(root, parts), source); });
}

// Removes the group with all below it from the user's file; the same group in the system file
// remains visible. A missing group is a success without a write, and a parent left empty stays.
bool CRegistryStore::DeleteGroup(const std::wstring& groupPath)
{
    const auto parts = SplitPath(groupPath);
    return Modify(
        [&](Group& root)
        {
            // An empty path means everything. It is handled apart because the root has no parent
            // to be erased from, and parts.end() - 1 needs at least one part.
            if (parts.empty())
            {
                if (root.values.empty() && root.groups.empty())
                    return false;
                root = Group();
                return true;
            }
            Group* parent = FindGroup(root, std::vector<std::wstring>(parts.begin(), parts.end() - 1));
            if (!parent)
                return false;
            auto it = std::find_if(parent->groups.begin(), parent->groups.end(),
                                   [&](const Group& c) { return c.name == parts.back(); });
            if (it == parent->groups.end())
                return false;
            parent->groups.erase(it);
            return true;
        });
}

} // namespace Korvel
