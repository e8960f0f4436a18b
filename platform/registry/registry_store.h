// The settings store that stands in for the per-user registry key of the application. The host, the
// plug-in modules, the updater and every running copy of the program share it live: a write is on disk
// when it returns, and the next read in any process sees it.
//
// Layout: the user's file "$XDG_CONFIG_HOME/<key>/registry.conf" (folder 0700, file 0600) beside its lock
// file "registry.lock"; a read that finds nothing there looks in the read-only machine-wide file
// "<system dir>/<key>/registry.conf", where the system dir is $KORVEL_SYSTEM_CONFIG_DIR or "/etc/xdg".
// Writes and deletions touch the user's file only.
//
// Paths: "Group/Sub/Name" names the value "Name" in the group "Group/Sub"; a leading "/" (or none) means
// the application key itself; empty components are ignored. A value and a group may share a name.
// Names are compared exactly. Values are 32-bit integers or texts.
//
// Every write takes an flock on the lock file, re-reads the file, applies its one change and replaces
// the file atomically (a new file in the same folder, fsync, rename), so writers in other processes
// never lose each other's values. Reads re-read the file only when it was replaced or changed.
//
// File format (UTF-8, one item per line):
//   # KorvelCalvanet settings ...        comment lines start with "#"
//   [/Plugins/File|E7BC...]              a group header: the group's path from the key, "[/]" the key
//   AutoPreview=i:0                      an integer value (signed decimal)
//   Name=s:text                          a text value
//   # end                                the last line of a complete file
// Names escape "%", "=", "/", "[", "]", "#" and control characters as %XX (bytes of UTF-8); texts
// escape "%" and control characters. Everything else is stored as its UTF-8 bytes. A line that cannot
// be read is skipped and the file reported as damaged once (log level 3); every other value stays.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#define KV_REGISTRY_API __attribute__((visibility("default")))

namespace Korvel
{

enum RegistryRead
{
    REG_FOUND = 0,
    REG_MISSING = 1,
    // The value exists but cannot be read as the type asked for (a text that is no decimal integer).
    REG_WRONG_TYPE = 2,
};

class KV_REGISTRY_API CRegistryStore
{
public:
    // The store of the application key this process uses: named by the environment variable
    // "KorvelRegKey" when it is set and not empty, else "KorvelCalvanet", in the folders that the
    // environment names at the time of the call. Null only when no user folder can be found.
    static CRegistryStore* Application();
    // The store of a named application key. One object per file and process, never destroyed.
    static CRegistryStore* Open(const std::wstring& applicationName);

    // The user's value, else the machine-wide one. An integer value reads as text in decimal; a text
    // that is a decimal 32-bit integer reads as an integer. The value is untouched unless REG_FOUND.
    RegistryRead ReadInteger(const std::wstring& valuePath, int32_t& value);
    RegistryRead ReadText(const std::wstring& valuePath, std::wstring& value);

    // In the user's or the machine-wide file.
    bool HasValue(const std::wstring& valuePath);
    bool HasGroup(const std::wstring& groupPath);
    // Names of the values (or subgroups) of a group: the user's in file order (new names come last),
    // then those only the machine-wide file has. Empty for a missing group.
    std::vector<std::wstring> ListValues(const std::wstring& groupPath);
    std::vector<std::wstring> ListGroups(const std::wstring& groupPath);
    // True when the key holds no value and no group in either file.
    bool IsEmpty();

    // Write one value to the user's file, replacing a value of the same name and either type, and
    // creating the groups on its path. False when the file cannot be written; it is then unchanged.
    bool WriteInteger(const std::wstring& valuePath, int32_t value);
    bool WriteText(const std::wstring& valuePath, const std::wstring& value);
    // Deletes the user's value; when that leaves its group without values and subgroups, the group
    // goes too. True also when there was no such value; false when the file cannot be written.
    bool DeleteValue(const std::wstring& valuePath);
    // Deletes the user's group with everything below it. True also when there was no such group.
    bool DeleteGroup(const std::wstring& groupPath);

    struct Group;
    // The values that ReplaceGroup writes, by their paths below the group ("PASTE/Key"), in the order
    // added; a later value of the same path replaces an earlier one. Built inside the library, so that
    // its users instantiate none of the store's containers.
    class KV_REGISTRY_API CGroupValues
    {
    public:
        CGroupValues();
        ~CGroupValues();
        CGroupValues(const CGroupValues&) = delete;
        CGroupValues& operator=(const CGroupValues&) = delete;

        void AddInteger(const std::wstring& path, int32_t value);
        void AddText(const std::wstring& path, const std::wstring& value);

    private:
        friend class CRegistryStore;
        Group* mGroup;
    };
    // Makes the user's group hold exactly these values, in one write; no values delete the group. False
    // when the file cannot be written; it is then unchanged, so the group holds either all of the new
    // values or none of them.
    bool ReplaceGroup(const std::wstring& groupPath, const CGroupValues& values);
    // Writes these values below the group in one write, as WriteInteger and WriteText would one by
    // one, and keeps every other value; nothing is written when no value changes. False when the file
    // cannot be written; it is then unchanged.
    bool WriteGroupValues(const std::wstring& groupPath, const CGroupValues& values);

    const std::string& UserFile() const { return mUser.path; }
    const std::string& SystemFile() const { return mSystem.path; }

    // A parsed group; public for the file codec only.
    struct Value
    {
        std::wstring name;
        bool isInteger = false;
        int32_t integer = 0;
        std::wstring text;
    };
    struct Group
    {
        std::wstring name;
        std::vector<Value> values;
        std::vector<Group> groups;
    };

    CRegistryStore(const std::string& userFolder, const std::string& systemFolder);
    ~CRegistryStore();
    CRegistryStore(const CRegistryStore&) = delete;
    CRegistryStore& operator=(const CRegistryStore&) = delete;

private:
    // One file as last read: its parsed content and the identity of what was read. The file read last
    // is kept open, so that its inode cannot be reused by the next replacement and go unnoticed.
    struct FileState
    {
        std::string path;
        bool requireEnd = false;
        Group root;
        bool known = false;
        bool exists = false;
        uint64_t dev = 0, ino = 0, size = 0;
        int64_t mtimeSec = 0, mtimeNsec = 0;
        int heldFd = -1;
        bool damaged = false;
        std::string damagedBytes;
    };

    void Refresh(FileState& file);
    const Value* Find(const std::wstring& valuePath, bool& fromUser);
    template <class Edit> bool Modify(Edit edit);
    bool WriteUserFile(const Group& root);

    std::mutex mMutex;
    std::string mFolder;
    std::string mLockPath;
    FileState mUser;
    FileState mSystem;
};

// The file codec, exposed for tests of the format.
struct KV_REGISTRY_API RegistryParseResult
{
    CRegistryStore::Group root;
    int unreadableLines = 0;
    bool complete = false;
};
KV_REGISTRY_API RegistryParseResult ParseRegistryFile(const std::string& bytes);
KV_REGISTRY_API std::string FormatRegistryFile(const CRegistryStore::Group& root,
                                               const std::wstring& keyName);

} // namespace Korvel
