// email_bench: a large e-mail message stored into an e-mail item and loaded again through the e-mail
// document on a real temporary database, beside zlib alone compressing and inflating the same message
// bytes in the same 65,536-byte chunks, so that the ratio can be read off one run. Each step runs in a
// child process of its own, so that the peak memory printed for it is that step's alone.
//
// Steps:
//   zlib compress     the message's bytes compress()ed chunk by chunk into one buffer
//   zlib decompress   those chunks uncompress()ed into one buffer
//   store             CEmailDocument::Import of the .eml file into a new item (parse, subject and full
//                     text, the blob compressed and written); attachments kept inline, none indexed
//   load              CEmailDocument::Load of the item (the blob read piece by piece, inflated into the
//                     message's buffer on a few threads, parsed in place)
//   ... database read the same item's blob read whole from the opened database alone
//   ... blob pieces   the same blob's chunk headers and chunks read through the incremental reader as Load
//                     reads them, without inflating
//   ... inflate       the blob read (not timed) inflated by DecompressStream alone, on one thread
//   ... on threads    the same by DecompressPieces, as Load inflates (the pieces taken from memory)
//   ... parse         the inflated message (not timed) parsed in its own buffer by the MIME layer alone
//
// The message is made here: a text body and one base64 attachment of text-like words mixed with noise.
//
// Usage: email_bench [--megabytes N] [--runs N]. Default 50 MB, three runs; the best run is reported.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "email_blob.h"
#include "email_document.h"
#include "i_application.h"
#include "i_init_structs.h"
#include "i_settings.h"
#include "mime_message.h"
#include "standard_types.h"
#include "storix/db_backend.h"
#include "storix/incremental_blob.h"
#include "utf.h"

using namespace Korvel;

namespace
{

using Clock = std::chrono::steady_clock;

// In-memory settings for the document under test: only long values are kept, strings read back as
// the caller's default, and string writes and deletions report success without storing or removing
// anything.
class CBenchSettings : public ISettings
{
public:
    // Listeners are ignored, so a WriteLong notifies nobody; values have to be in place before the
    // code that reads them runs.
    void RegisterListener(ISettingListener*) override {}
    void UnregisterListener(ISettingListener*) override {}
    long ReadLong(const std::wstring& key, long defaultValue) override
    {
        // find rather than operator[], which would insert a zero for an unknown key and hide the
        // caller's default on the next read.
        const auto found = mLongs.find(key);
        return found == mLongs.end() ? defaultValue : found->second;
    }
    std::wstring ReadString(const std::wstring&, const std::wstring& defaultValue) override
    {
        return defaultValue;
    }
    bool WriteLong(const std::wstring& key, long value) override
    {
        mLongs[key] = value;
        return true;
    }
    bool WriteString(const std::wstring&, const std::wstring&) override { return true; }
    bool DeleteKey(const std::wstring&) override { return true; }
    std::map<std::wstring, long> mLongs;
};

// Gives a document the two services it gets here, the database and the settings; there is no
// plugin manager, and the two user-interface calls just report success.
class CBenchApplication : public IApplication
{
public:
    explicit CBenchApplication(IDbBackend* db) : mDb(db)
    {
        // These two are the only keys present, so every other long setting a document asks for
        // takes the default passed to ReadLong. They are set in the constructor, before
        // withDocument creates the document.
        mSettings.mLongs[std::wstring(L"Plugins/") + kTypeEmail + L"/KeepAttachmentsInline"] = 1;
        mSettings.mLongs[std::wstring(L"Plugins/") + kTypeEmail + L"/AddAttachmentsAsChildren"] = 0;
    }
    IDbBackend* GetDbBackend() override { return mDb; }
    ISettings* GetSettings() override { return &mSettings; }
    IPluginManager* GetPluginManager() override { return nullptr; }
    Result JumpToItem(uint32_t) override { return Result(RESULT_OK); }
    Result ShowItemSelector(uint32_t*) override { return Result(RESULT_OK); }
    // Borrowed, not owned: withDocument declares the database first, so it outlives this object.
    IDbBackend* mDb;
    CBenchSettings mSettings;
};

std::string MakeMessage(size_t bytes)
{
    std::mt19937 random(7);
    static const char* const kWords[] = {"quarterly", "figures", "attached", "meeting", "budget",
                                         "the",       "and",     "review",   "numbers", "project"};
    std::string content;
    // Four base64 characters carry three bytes, so 1,048,576 characters need 786,432 bytes of
    // content.
    const size_t raw = bytes / 4 * 3;
    // Blocks are appended whole, so the content can end up to one block past raw. A size of 0
    // skips the loop and leaves an attachment with no content.
    while (content.size() < raw)
    {
        // An even chance of a block of words, which compresses well, or of noise, which shrinks
        // only by what base64 added to it.
        if (random() % 2)
        {
            for (int i = 0; i < 512; ++i)
                content += std::string(kWords[random() % 10]) + " ";
        }
        else
        {
            for (int i = 0; i < 4096; ++i)
                content += static_cast<char>(random());
        }
    }
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string message =
        "From: a@example.org\r\nTo: b@example.org\r\nSubject: Large message\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\n"
        "The figures are attached.\r\n--B\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename=\"figures.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n";
    size_t column = 0;
    // Stops before an incomplete group, dropping a tail of one or two bytes, so no '=' padding is
    // needed: 10 bytes give three groups, 12 characters, and the tenth byte is left out.
    for (size_t i = 0; i + 2 < content.size(); i += 3)
    {
        // The casts keep a char above 127 from being sign-extended over its neighbours. The bytes
        // 4D 61 6E make 0x4D616E, whose six-bit parts 19, 22, 5 and 46 become "TWFu".
        const uint32_t v =
            (uint8_t(content[i]) << 16) | (uint8_t(content[i + 1]) << 8) | uint8_t(content[i + 2]);
        for (int shift : {18, 12, 6, 0})
            message += kAlphabet[(v >> shift) & 63];
        // Nineteen groups of four fill a line of 76 characters, the longest MIME allows for
        // base64.
        if ((column += 4) == 76)
        {
            message += "\r\n";
            column = 0;
        }
    }
    // The line break in front of the closing boundary is part of the delimiter, not of the
    // attachment.
    return message + "\r\n--B--\r\n";
}

// What a child sends back through the pipe as raw bytes, so it must stay trivially copyable: a
// string or a pointer in it would mean nothing in the parent. The defaults describe a failed step.
struct StepResult
{
    double seconds = 0;
    long peakMegabytes = 0;
    bool ok = false;
};

// Set by a step that times only a part of itself (its preparation not counted); negative otherwise.
double gTimedPart = -1;

// Times the part alone; false when it failed.
bool TimePart(const std::function<bool()>& part)
{
    const auto start = Clock::now();
    const bool ok = part();
    // Set even when the part failed. It is written in the child's copy of the memory, so the
    // parent's value stays negative and the next step starts afresh.
    gTimedPart = std::chrono::duration<double>(Clock::now() - start).count();
    return ok;
}

// Runs the step in a child process: its time (or that of the part it timed) and that process's peak
// memory.
StepResult RunStep(const std::function<bool()>& step)
{
    // The child inherits a copy of the parent's memory, which is how a step can use the message
    // and the chunks by reference. Only the StepResult and what the step wrote to disk survive it;
    // a step that changed a captured variable would change it for itself alone.
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    // If fork fails there is no writer left once the parent closes its end, so the read below gets
    // nothing and the step counts as failed.
    const pid_t child = fork();
    if (child == 0)
    {
        close(fds[0]);
        StepResult result;
        const auto start = Clock::now();
        result.ok = step();
        // A step that called TimePart reports that part; otherwise the whole step counts,
        // including opening and closing the database for the store and load steps.
        result.seconds =
            gTimedPart >= 0 ? gTimedPart : std::chrono::duration<double>(Clock::now() - start).count();
        // The peak is that of the whole child, so it includes preparation that TimePart left out
        // of the time: the parse step's peak also covers reading and inflating the blob.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux gives ru_maxrss in kilobytes.
        result.peakMegabytes = usage.ru_maxrss / 1024;
        (void)!write(fds[1], &result, sizeof result);
        // _exit and not exit: exit would flush the copy of the parent's buffered output that fork
        // made, and with stdout sent to a file those lines would appear twice.
        _exit(0);
    }
    // The parent must drop its own write end, or the read below would wait for ever on a child
    // that died without writing.
    close(fds[1]);
    StepResult result;
    // Blocks until the child has finished its step. A crashed child closes the pipe unwritten, the
    // read comes up short, and the step is marked as failed instead of ending the benchmark.
    if (read(fds[0], &result, sizeof result) != sizeof result)
        result.ok = false;
    close(fds[0]);
    // Reaps the child, so that it is gone before the next step starts and the two don't compete
    // for the processor.
    waitpid(child, nullptr, 0);
    return result;
}

// Each chunk is stored as its compressed size, its raw size and then the compressed bytes. The
// sizes are in the machine's own width and order, since only InflateChunks in the same program
// reads them. A message of 150,000 bytes makes chunks of 65,536, 65,536 and 18,928; an empty one
// makes an empty string, which the first step counts as a failure.
std::string CompressChunks(const std::string& message)
{
    std::string out;
    // compressBound is zlib's worst case, so a chunk of pure noise still fits; the one buffer
    // serves every chunk.
    std::string buffer(compressBound(65536), '\0');
    for (size_t at = 0; at < message.size(); at += 65536)
    {
        const size_t raw = std::min<size_t>(65536, message.size() - at);
        // Goes in as the room available and comes out as the compressed length, so it has to be
        // reset for each chunk.
        uLongf size = buffer.size();
        compress(reinterpret_cast<Bytef*>(&buffer[0]), &size,
                 reinterpret_cast<const Bytef*>(message.data() + at), raw);
        out.append(reinterpret_cast<const char*>(&size), sizeof size);
        out.append(reinterpret_cast<const char*>(&raw), sizeof raw);
        out.append(buffer.data(), size);
    }
    return out;
}

// Walks the layout CompressChunks writes. False if zlib rejects a chunk or the total differs from
// the expected length.
bool InflateChunks(const std::string& chunks, size_t expected)
{
    std::string out;
    // Reserved in full at the start, so the time measured holds no copying of a growing string.
    out.reserve(expected);
    size_t at = 0;
    while (at < chunks.size())
    {
        uLongf size = 0;
        size_t raw = 0;
        // memcpy because the sizes follow compressed data of arbitrary length and may not be
        // aligned.
        std::memcpy(&size, chunks.data() + at, sizeof size);
        std::memcpy(&raw, chunks.data() + at + sizeof size, sizeof raw);
        at += sizeof size + sizeof raw;
        const size_t start = out.size();
        out.resize(start + raw);
        uLongf inflated = raw;
        if (uncompress(reinterpret_cast<Bytef*>(&out[start]), &inflated,
                       reinterpret_cast<const Bytef*>(chunks.data() + at), size) != Z_OK)
            return false;
        at += size;
    }
    return out.size() == expected;
}

} // namespace

// Writes the message to disk, then in each run creates a fresh database, puts every step through
// RunStep and keeps the fastest result of each.
int main(int argc, char** argv)
{
    size_t megabytes = 50;
    int runs = 3;
    // Options come in name and value pairs: an unknown pair is skipped, and a last name without a
    // value is ignored.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--megabytes") == 0)
            megabytes = std::strtoul(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    // A writable array, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/email_bench_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string eml = std::string(folder) + "/large.eml";
    const std::string kvd = std::string(folder) + "/bench.kvd";
    {
        const std::string message = MakeMessage(megabytes << 20);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is read back below.
        std::ofstream(eml, std::ios::binary) << message;
    }
    std::string message;
    {
        std::ifstream in(eml, std::ios::binary);
        message.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::printf("email_bench: a message of %.1f MB, best of %d run(s)\n", message.size() / 1048576.0, runs);

    constexpr int kSteps = 9;
    StepResult best[kSteps];
    for (int run = 0; run < runs; ++run)
    {
        // Each run starts without a database, so the store step always meets a new, empty item.
        std::remove(kvd.c_str());
        uint32_t itemId = 0;
        {
            // Created and closed in the parent before the first fork, so no child inherits an open
            // database; each step opens its own.
            CDbBackend db;
            if (IsError(db.OpenDatabase(Utf8ToWide(kvd.data(), kvd.size()), L"")))
                return 1;
            Item item;
            item.KeyText_() = L"-";
            item.DataType_() = kTypeEmail;
            db.AddItem(item);
            // Read after AddItem, which gives the item its id.
            itemId = item.ItemId_();
            db.CloseDatabase();
        }
        // Made outside the steps: the zlib decompress step needs the chunks, and the child that
        // times compression cannot hand its own back.
        const std::string chunks = CompressChunks(message);
        // Runs the body on a document of the item in a newly opened database. False when the
        // database does not open, or when the body fails.
        const auto withDocument = [&](const std::function<bool(CEmailDocument&)>& body)
        {
            CDbBackend db;
            if (IsError(db.OpenDatabase(Utf8ToWide(kvd.data(), kvd.size()), L"")))
                return false;
            CBenchApplication application(&db);
            DocumentInitStruct init;
            init.mApplication = &application;
            init.mItemId = itemId;
            CEmailDocument document(&init);
            const bool ok = body(document);
            db.CloseDatabase();
            return ok;
        };
        // The blob as Load reads it: the properties and the blob of the item.
        const auto readBlob = [&](CDbBackend& db, Item& item)
        { return !IsError(db.ReadItem(itemId, item, 0x2 | 0x40)) && item.Data_().GetLength() > 0; };
        // The same without a document, for the steps that go below CEmailDocument.
        const auto withDb = [&](const std::function<bool(CDbBackend&)>& body)
        {
            CDbBackend db;
            if (IsError(db.OpenDatabase(Utf8ToWide(kvd.data(), kvd.size()), L"")))
                return false;
            const bool ok = body(db);
            db.CloseDatabase();
            return ok;
        };
        // The header yields the offset at which the compressed stream begins; if it cannot be
        // decoded, the && stops before that offset is used.
        const auto inflate = [](const Item& item, std::string& inflated)
        {
            const auto* data = item.Data_().GetData();
            const size_t size = static_cast<size_t>(item.Data_().GetLength());
            uint16_t version = 0;
            std::string subject, why;
            size_t offset = 0;
            return DecodeEmailHeader(data, size, version, subject, offset) == EmailHeaderRead::Ok &&
                   DecompressStream(data, size, offset, inflated, nullptr, why);
        };
        // A braced list is evaluated from left to right, and the order matters: the third step
        // stores the blob that all the later ones read. If it fails they have nothing to read, and
        // the check below reports the first failure.
        const StepResult steps[kSteps] = {
            RunStep([&] { return !CompressChunks(message).empty(); }),
            RunStep([&] { return InflateChunks(chunks, message.size()); }),
            RunStep(
                [&] {
                    return withDocument([&](CEmailDocument& d)
                                        { return !IsError(d.Import(wxString::FromUTF8(eml))); });
                }),
            RunStep(
                [&] {
                    return withDocument([&](CEmailDocument& d)
                                        { return !IsError(d.Load()) && d.IsLoaded(); });
                }),
            RunStep(
                [&]
                {
                    return withDb(
                        [&](CDbBackend& db)
                        {
                            Item item;
                            // The item is declared outside the timed part, so freeing the blob is
                            // not counted, nor is opening the database.
                            return TimePart([&] { return readBlob(db, item); });
                        });
                }),
            RunStep(
                [&]
                {
                    return withDb(
                        [&](CDbBackend& db)
                        {
                            Item item;
                            std::string inflated;
                            // The read runs first and untimed; if it fails, nothing is timed and
                            // the step fails.
                            return readBlob(db, item) && TimePart([&] { return inflate(item, inflated); });
                        });
                }),
            RunStep(
                [&]
                {
                    return withDb(
                        [&](CDbBackend& db)
                        {
                            Item item;
                            std::string inflated;
                            Mime::CMessageBuffer buffer;
                            if (!readBlob(db, item) || !inflate(item, inflated) ||
                                !buffer.Allocate(inflated.size()))
                                return false;
                            std::memcpy(buffer.Data(), inflated.data(), inflated.size());
                            // Frees the inflated copy before parsing, so that the parser runs with
                            // just the blob and its own buffer held; the peak has already counted
                            // both copies.
                            inflated = std::string();
                            return TimePart(
                                [&] { return Mime::CMimeMessage::Parse(std::move(buffer)) != nullptr; });
                        });
                }),
            RunStep(
                [&]
                {
                    return withDb(
                        [&](CDbBackend& db)
                        {
                            Item item;
                            if (!readBlob(db, item))
                                return false;
                            const auto* data = item.Data_().GetData();
                            const size_t size = static_cast<size_t>(item.Data_().GetLength());
                            uint16_t version = 0;
                            std::string subject, why;
                            size_t offset = 0;
                            Mime::CMessageBuffer buffer;
                            size_t length = 0;
                            // Hands out pointers straight into the item's blob, without copying,
                            // so the item must live until DecompressPieces returns. The length
                            // asked for can be ignored because the whole blob is in memory.
                            const BlobPieces pieces = [data](size_t at, size_t) { return data + at; };
                            return DecodeEmailHeader(data, size, version, subject, offset) ==
                                       EmailHeaderRead::Ok &&
                                   TimePart(
                                       [&]
                                       {
                                           return DecompressPieces(
                                               pieces, size, offset,
                                               [&](size_t bytes)
                                               { return buffer.Allocate(bytes) ? buffer.Data() : nullptr; },
                                               length, nullptr, why);
                                       });
                        });
                }),
            RunStep(
                [&]
                {
                    return withDb(
                        [&](CDbBackend& db)
                        {
                            return TimePart(
                                [&]
                                {
                                    // Opening the blob is timed here as well, unlike opening the
                                    // database.
                                    CIncrementalBlob blob;
                                    if (IsError(db.OpenIncrementalBlob(itemId, false, blob)))
                                        return false;
                                    const int size = blob.GetBlobSize();
                                    std::vector<unsigned char> piece(8);
                                    uint8_t head[6];
                                    if (size < 6 || IsError(blob.Read(head, 6, 0)))
                                        return false;
                                    // Bytes 2 to 5 hold, lowest byte first, the number of bytes
                                    // between this header and the first chunk: 2C 01 00 00 is 300,
                                    // so the chunks start at 306. The cast on the top byte keeps
                                    // the shift out of an int's sign bit.
                                    int at = 6 + int(head[2] | head[3] << 8 | head[4] << 16 |
                                                     uint32_t(head[5]) << 24);
                                    // The headers first (the message's length), then each header and chunk.
                                    for (int pass = 0; pass < 2; ++pass)
                                    {
                                        // Both passes start again at the first chunk header. The
                                        // walk ends at a header with a raw size of 0, or when
                                        // fewer than 8 bytes remain.
                                        for (int pos = at; pos + 8 <= size;)
                                        {
                                            uint8_t h[8];
                                            if (IsError(blob.Read(h, 8, pos)))
                                                return false;
                                            const uint32_t raw =
                                                h[0] | h[1] << 8 | h[2] << 16 | uint32_t(h[3]) << 24;
                                            const uint32_t compressed =
                                                h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24;
                                            pos += 8;
                                            if (raw == 0)
                                                break;
                                            if (pass == 1)
                                            {
                                                // The buffer grows to the largest chunk so far and
                                                // never shrinks, which keeps reallocation out of
                                                // most reads.
                                                piece.resize(std::max<size_t>(piece.size(), compressed));
                                                if (IsError(blob.Read(piece.data(), int(compressed), pos)))
                                                    return false;
                                            }
                                            // The first pass jumps over the chunk unread. With a
                                            // header at 306 and a compressed size of 1,000, the
                                            // chunk is at 314 and the next header at 1,314.
                                            pos += int(compressed);
                                        }
                                    }
                                    return true;
                                });
                        });
                }),
        };
        for (int s = 0; s < kSteps; ++s)
        {
            // One failed step ends the benchmark, as the ratios would mean nothing; the number
            // printed is the index in steps, not the position in the table.
            if (!steps[s].ok)
            {
                std::printf("step %d failed\n", s);
                return 1;
            }
            // The first run is taken unconditionally, because best starts at 0 seconds, which no
            // time could beat. The peak printed is that of the fastest run, not the highest of all
            // runs.
            if (run == 0 || steps[s].seconds < best[s].seconds)
                best[s] = steps[s];
        }
    }
    // Indexed like steps; a step added or moved there must be changed here, in kSteps, in the
    // print order and in the ratios below.
    const char* const names[kSteps] = {"zlib compress", "zlib decompress",   "store (Import)",
                                       "load (Load)",   "... database read", "... inflate",
                                       "... parse",     "... on threads",    "... blob pieces"};
    // Printed in reading order rather than in the order run: the blob pieces next to the database
    // read, and the threaded inflate next to the single-threaded one.
    for (int s : {0, 1, 2, 3, 4, 8, 5, 7, 6})
        std::printf("%-16s %8.3f s   peak %5ld MB\n", names[s], best[s].seconds, best[s].peakMegabytes);
    std::printf("ratio store/zlib compress %.2f, load/zlib decompress %.2f\n",
                best[2].seconds / best[0].seconds, best[3].seconds / best[1].seconds);
    // Removes the message file and the last run's database along with the folder.
    std::system((std::string("rm -rf ") + folder).c_str());
    return 0;
}
