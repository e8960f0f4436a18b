// file_blob_bench: a large file imported into a file item and exported again through the file document on
// a real temporary database, beside zlib alone doing the same chunk-by-chunk work on the same bytes, so
// that the ratio can be read off one run; the process's peak memory is printed after each step, which
// shows that neither side holds more than a few chunks whatever the file's size.
//
// Steps:
//   zlib compress     the file read in chunks of 524,288 bytes, each compress()ed, the stream written out
//   zlib decompress   that stream read back, each chunk uncompress()ed, the file written out
//   import            CFileDocument::Import into a new item (compression, the reservation, the header and
//                     full text, the chunks copied into the blob; the text filters find nothing to read)
//   export            CFileDocument::Export of the item to a file, checked byte for byte against the source
//
// The file is made here: blocks of text-like words mixed with blocks of noise, which compresses to about
// half, written a megabyte at a time.
//
// Usage: file_blob_bench [--megabytes N] [--runs N]. Default 500 MB, one run; the best run is reported.
// Needs about three times the file's size of temporary disk under $TMPDIR (else /tmp). No display.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include "file_blob.h"
#include "file_document.h"
#include "i_application.h"
#include "i_init_structs.h"
#include "logger.h"
#include "storix/db_backend.h"
#include "utf.h"

using namespace Korvel;

namespace
{

using Clock = std::chrono::steady_clock;

class CBenchApplication : public IApplication
{
public:
    explicit CBenchApplication(IDbBackend* db) : mDb(db) {}
    IDbBackend* GetDbBackend() override { return mDb; }
    ISettings* GetSettings() override { return nullptr; }
    IPluginManager* GetPluginManager() override { return nullptr; }
    Result JumpToItem(uint32_t) override { return Result(RESULT_OK); }
    Result ShowItemSelector(uint32_t*) override { return Result(RESULT_OK); }
    IDbBackend* mDb;
};

long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Fail(const char* what)
{
    std::fprintf(stderr, "file_blob_bench: %s\n", what);
    std::exit(1);
}

void MakeFile(const std::string& path, size_t megabytes)
{
    static const char* const words[] = {"outline ", "note ", "item ", "database ", "tree ", "chunk ", "file "};
    std::mt19937 random(42);
    std::vector<char> block(1 << 20);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        Fail("cannot make the source file");
    for (size_t m = 0; m < megabytes; ++m)
    {
        size_t at = 0;
        while (at < block.size())
        {
            // 4 KiB of words, then 4 KiB of noise.
            const size_t end = std::min(block.size(), at + 4096);
            if ((at / 4096) % 2 == 0)
                while (at < end)
                {
                    const char* word = words[random() % 7];
                    while (*word && at < end)
                        block[at++] = *word++;
                }
            else
                while (at < end)
                    block[at++] = static_cast<char>(random());
        }
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            Fail("cannot write the source file");
    }
    close(fd);
}

// zlib alone: the same chunks, the same buffers, the stream to a file.
double ZlibCompress(const std::string& source, const std::string& stream)
{
    const auto start = Clock::now();
    const int in = open(source.c_str(), O_RDONLY);
    const int out = open(stream.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::unique_ptr<unsigned char[]> raw(new unsigned char[SIZE_CHUNK]);
    std::unique_ptr<unsigned char[]> packed(new unsigned char[SIZE_CHUNK_HEADER + SIZE_COMPRESS_BUFFER]);
    ssize_t n;
    while ((n = read(in, raw.get(), SIZE_CHUNK)) > 0)
    {
        uLongf length = SIZE_COMPRESS_BUFFER;
        if (compress(packed.get() + SIZE_CHUNK_HEADER, &length, raw.get(), static_cast<uLong>(n)) != Z_OK)
            Fail("compress failed");
        EncodeChunkHeader({static_cast<uint32_t>(n), static_cast<uint32_t>(length)}, packed.get());
        if (write(out, packed.get(), SIZE_CHUNK_HEADER + length) != static_cast<ssize_t>(SIZE_CHUNK_HEADER + length))
            Fail("cannot write the stream");
    }
    fsync(out);
    close(in);
    close(out);
    return Seconds(start);
}

double ZlibDecompress(const std::string& stream, const std::string& target)
{
    const auto start = Clock::now();
    const int in = open(stream.c_str(), O_RDONLY);
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::unique_ptr<unsigned char[]> raw(new unsigned char[SIZE_CHUNK]);
    std::unique_ptr<unsigned char[]> packed(new unsigned char[SIZE_COMPRESS_BUFFER]);
    unsigned char head[SIZE_CHUNK_HEADER];
    while (read(in, head, sizeof head) == static_cast<ssize_t>(sizeof head))
    {
        const ChunkHeader chunk = DecodeChunkHeader(head);
        if (read(in, packed.get(), chunk.mCompressedSize) != static_cast<ssize_t>(chunk.mCompressedSize))
            Fail("cannot read the stream");
        uLongf length = chunk.mRawSize;
        if (uncompress(raw.get(), &length, packed.get(), chunk.mCompressedSize) != Z_OK)
            Fail("uncompress failed");
        if (write(out, raw.get(), length) != static_cast<ssize_t>(length))
            Fail("cannot write the file");
    }
    fsync(out);
    close(in);
    close(out);
    return Seconds(start);
}

bool SameBytes(const std::string& a, const std::string& b)
{
    const int fa = open(a.c_str(), O_RDONLY), fb = open(b.c_str(), O_RDONLY);
    std::vector<char> ba(1 << 20), bb(1 << 20);
    bool same = fa >= 0 && fb >= 0;
    while (same)
    {
        const ssize_t na = read(fa, ba.data(), ba.size()), nb = read(fb, bb.data(), bb.size());
        same = na == nb && std::memcmp(ba.data(), bb.data(), static_cast<size_t>(std::max<ssize_t>(na, 0))) == 0;
        if (na <= 0)
            break;
    }
    close(fa);
    close(fb);
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    size_t megabytes = 500;
    int runs = 1;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--megabytes") == 0)
            megabytes = static_cast<size_t>(std::atol(argv[i + 1]));
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    gLogFile.Open(L"NUL");
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/file_blob_bench_XXXXXX";
    if (!mkdtemp(folder.data()))
        Fail("cannot make the temporary folder");
    const std::string source = folder + "/source.bin", stream = folder + "/stream.z", back = folder + "/back.bin";
    const std::string exported = folder + "/exported.bin";
    MakeFile(source, megabytes);
    std::printf("file_blob_bench: %zu MB, best of %d run(s); peak memory after setup %ld MB\n", megabytes, runs,
                PeakMegabytes());

    double compressBest = 1e9, decompressBest = 1e9, importBest = 1e9, exportBest = 1e9;
    for (int run = 0; run < runs; ++run)
    {
        compressBest = std::min(compressBest, ZlibCompress(source, stream));
        decompressBest = std::min(decompressBest, ZlibDecompress(stream, back));
        if (!SameBytes(source, back))
            Fail("zlib round trip differs");
        const long zlibPeak = PeakMegabytes();

        CDbBackend db;
        const std::string dbPath = folder + "/bench.kvd";
        unlink(dbPath.c_str());
        if (IsError(db.OpenDatabase(Utf8ToWide(dbPath), L"")))
            Fail("cannot make the database");
        Item item;
        item.KeyText_() = L"-";
        item.DataType_() = L"File|E7BCA505-2EDB-59C7-7FD5-5527949EFE30";
        if (IsError(db.AddItem(item)))
            Fail("cannot add the item");
        CBenchApplication application(&db);
        DocumentInitStruct init;
        init.mApplication = &application;
        init.mItemId = item.ItemId_();
        CFileDocument document(&init);
        document.Load();
        auto start = Clock::now();
        if (IsError(document.Import(wxString::FromUTF8(source))))
            Fail("import failed");
        importBest = std::min(importBest, Seconds(start));
        const long importPeak = PeakMegabytes();
        start = Clock::now();
        if (IsError(document.Export(wxString::FromUTF8(exported))))
            Fail("export failed");
        exportBest = std::min(exportBest, Seconds(start));
        if (!SameBytes(source, exported))
            Fail("exported file differs");
        std::printf("run %d: peak memory %ld MB after zlib, %ld MB after import, %ld MB after export\n", run + 1,
                    zlibPeak, importPeak, PeakMegabytes());
        db.CloseDatabase();
        unlink(dbPath.c_str());
    }
    const double mb = static_cast<double>(megabytes);
    std::printf("%-18s %9s %9s\n", "step", "seconds", "MB/s");
    std::printf("%-18s %9.2f %9.1f\n", "zlib compress", compressBest, mb / compressBest);
    std::printf("%-18s %9.2f %9.1f\n", "import", importBest, mb / importBest);
    std::printf("%-18s %9.2f %9.1f\n", "zlib decompress", decompressBest, mb / decompressBest);
    std::printf("%-18s %9.2f %9.1f\n", "export", exportBest, mb / exportBest);
    std::printf("ratio import / zlib compress   %.2f\n", importBest / compressBest);
    std::printf("ratio export / zlib decompress %.2f\n", exportBest / decompressBest);
    for (const std::string& path : {source, stream, back, exported})
        unlink(path.c_str());
    rmdir(folder.c_str());
    return 0;
}
