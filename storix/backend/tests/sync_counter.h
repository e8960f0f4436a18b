// Counts the engine's file syncs: a file layer over the engine's default one that forwards everything
// and counts every xSync (the journal's and the database's), installed as the default for the
// connections opened after it. The back end loads the same engine library, so its connections count too.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include <sqlcipher/sqlite3.h> // the back end's own forwarders in its tests, the engine itself in the benchmarks

namespace Korvel::Testing
{

class SyncCounter
{
public:
    // Installs the counting layer once; later calls do nothing. False when the engine refused it.
    static bool Install()
    {
        static const bool installed = []
        {
            sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
            if (!real)
                return false;
            State().real = real;
            sqlite3_vfs& vfs = State().vfs;
            vfs = *real;
            vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
            vfs.zName = "sync-counter";
            vfs.pNext = nullptr;
            vfs.xOpen = Open;
            return sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
        }();
        return installed;
    }
    static bool Installed() { return State().real != nullptr && sqlite3_vfs_find(nullptr) == &State().vfs; }
    static uint64_t Syncs() { return State().syncs.load(); }

private:
    struct File
    {
        sqlite3_file base;
        sqlite3_file* real;
    };
    struct Globals
    {
        sqlite3_vfs* real = nullptr;
        sqlite3_vfs vfs{};
        sqlite3_io_methods methods{};
        std::atomic<uint64_t> syncs{0};
    };
    static Globals& State()
    {
        static Globals globals;
        return globals;
    }
    static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        File* own = reinterpret_cast<File*>(file);
        own->real = reinterpret_cast<sqlite3_file*>(own + 1);
        std::memset(own->real, 0, static_cast<size_t>(State().real->szOsFile));
        const int rc = State().real->xOpen(State().real, name, own->real, flags, outFlags);
        own->base.pMethods = own->real->pMethods ? Methods(own->real->pMethods) : nullptr;
        return rc;
    }

    // The forwarding methods, at the real file's version (the same for every file of the default layer).
    static const sqlite3_io_methods* Methods(const sqlite3_io_methods* real)
    {
        sqlite3_io_methods& m = State().methods;
        if (m.iVersion != 0)
            return &m;
        m.iVersion = real->iVersion;
        m.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
        m.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at)
        { return Real(f)->pMethods->xRead(Real(f), p, n, at); };
        m.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at)
        { return Real(f)->pMethods->xWrite(Real(f), p, n, at); };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size)
        { return Real(f)->pMethods->xTruncate(Real(f), size); };
        m.xSync = [](sqlite3_file* f, int flags)
        {
            ++State().syncs;
            return Real(f)->pMethods->xSync(Real(f), flags);
        };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size)
        { return Real(f)->pMethods->xFileSize(Real(f), size); };
        m.xLock = [](sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); };
        m.xUnlock = [](sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out)
        { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg)
        { return Real(f)->pMethods->xFileControl(Real(f), op, arg); };
        m.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file* f)
        { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
        if (real->iVersion >= 2)
        {
            m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out)
            { return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out); };
            m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags)
            { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); };
            m.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
            m.xShmUnmap = [](sqlite3_file* f, int remove)
            { return Real(f)->pMethods->xShmUnmap(Real(f), remove); };
        }
        if (real->iVersion >= 3)
        {
            m.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out)
            { return Real(f)->pMethods->xFetch(Real(f), at, n, out); };
            m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p)
            { return Real(f)->pMethods->xUnfetch(Real(f), at, p); };
        }
        return &m;
    }
};

} // namespace Korvel::Testing
