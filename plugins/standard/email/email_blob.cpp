#include "email_blob.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <zlib.h>

#include "little_endian.h"

namespace Korvel
{

namespace
{

// zlib's bound for a piece of kEmailChunkRaw bytes: what compress may need at most.
constexpr size_t kCompressBuffer = 66203;

int Percent(uint64_t part, uint64_t whole)
{
    return whole == 0 || part >= whole ? 100 : static_cast<int>(part * 100 / whole);
}

} // namespace

void EncodeEmailHeader(const std::string& subjectUtf8, std::string& out)
{
    PutLittleEndian(out, kEmailBlobVersion, 2);
    PutLittleEndian(out, static_cast<uint32_t>(subjectUtf8.size()), 4);
    out += subjectUtf8;
}

EmailHeaderRead DecodeEmailHeader(const unsigned char* data, size_t size, uint16_t& version,
                                  std::string& subjectUtf8, size_t& offset)
{
    version = 0;
    if (size < 2)
        return EmailHeaderRead::Damaged;
    version = static_cast<uint16_t>(GetLittleEndian(data, 2));
    if (version != kEmailBlobVersion)
        return EmailHeaderRead::OtherVersion;
    if (size < 6)
        return EmailHeaderRead::Damaged;
    const uint32_t length = GetLittleEndian(data + 2, 4);
    if (length > size - 6)
        return EmailHeaderRead::Damaged;
    subjectUtf8.assign(reinterpret_cast<const char*>(data + 6), length);
    offset = 6 + length;
    return EmailHeaderRead::Ok;
}

bool CompressStream(const std::string& message, std::string& out, const BlobProgress& progress,
                    std::string& why)
{
    if (message.empty())
    {
        why = "stream_size zero";
        return false;
    }
    if (progress)
        progress(0);
    const size_t restore = out.size();
    std::vector<unsigned char> buffer(kCompressBuffer);
    size_t done = 0;
    uint32_t reads = 0;
    while (true)
    {
        if (++reads > kEmailChunkCountLimit)
        {
            why = "Possibly infinite loop";
            out.resize(restore);
            return false;
        }
        const size_t raw = std::min<size_t>(kEmailChunkRaw, message.size() - done);
        if (raw == 0)
            break;
        uLongf compressed = static_cast<uLongf>(buffer.size());
        const int code =
            compress(buffer.data(), &compressed, reinterpret_cast<const Bytef*>(message.data() + done),
                     static_cast<uLong>(raw));
        if (code != Z_OK || compressed == 0)
        {
            why = "Compression error: " + std::to_string(code);
            out.resize(restore);
            return false;
        }
        PutLittleEndian(out, static_cast<uint32_t>(raw), 4);
        PutLittleEndian(out, static_cast<uint32_t>(compressed), 4);
        out.append(reinterpret_cast<const char*>(buffer.data()), compressed);
        done += raw;
        if (progress)
            progress(Percent(done, message.size()));
    }
    if (progress)
        progress(100);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 0, 4);
    return true;
}

namespace
{

// The sum of the raw sizes of the chunks up to the end mark; 0 when the headers do not lead to one, claim
// more than their chunks can hold or cannot be read.
struct ChunkPlace
{
    size_t mAt; // of the compressed bytes in the blob
    uint32_t mRaw;
    uint32_t mCompressed;
};

size_t InflatedLength(const BlobPieces& pieces, size_t size, size_t pos,
                      std::vector<ChunkPlace>* chunks = nullptr)
{
    uint64_t total = 0;
    for (uint32_t headers = 1; headers <= kEmailChunkCountLimit && size - pos >= 8; ++headers)
    {
        const unsigned char* header = pieces(pos, 8);
        if (!header)
            return 0;
        const uint32_t raw = GetLittleEndian(header, 4);
        const uint32_t compressed = GetLittleEndian(header + 4, 4);
        pos += 8;
        if (raw == 0 && compressed == 0)
            return static_cast<size_t>(total);
        // No chunk inflates to more than 1,032 times its compressed size (deflate's limit): a damaged
        // header never makes the length more than the blob could hold.
        if (raw == 0 || raw > kEmailChunkRaw || compressed > size - pos || raw > uint64_t(compressed) * 1032)
            return 0;
        if (chunks)
            chunks->push_back({pos, raw, compressed});
        total += raw;
        pos += compressed;
    }
    return 0;
}

// Where the chunks inflate to: the next raw bytes of the message, null when they do not fit.
using MessageSpace = std::function<unsigned char*(size_t raw)>;

bool Inflate(const BlobPieces& pieces, size_t size, size_t offset, const MessageSpace& space,
             const BlobProgress& progress, std::string& why)
{
    if (progress)
        progress(0);
    size_t pos = offset > size ? size : offset;
    uint64_t consumed = 0;
    const uint64_t total = size - pos;
    for (uint32_t headers = 1;; ++headers)
    {
        if (headers > kEmailChunkCountLimit)
        {
            why = "Possibly infinite loop";
            return false;
        }
        if (size - pos < 8)
        {
            why = "The blob ends before its end mark";
            return false;
        }
        const unsigned char* header = pieces(pos, 8);
        if (!header)
        {
            why = "The blob could not be read";
            return false;
        }
        const uint32_t raw = GetLittleEndian(header, 4);
        const uint32_t compressed = GetLittleEndian(header + 4, 4);
        pos += 8;
        if (raw == 0 && compressed == 0)
        {
            if (progress)
                progress(100);
            return true;
        }
        if (raw == 0 || raw > kEmailChunkRaw)
        {
            why = raw == 0 ? "Stream error"
                           : "Chunk of " + std::to_string(raw) + " bytes, more than a chunk holds";
            return false;
        }
        if (compressed > size - pos)
        {
            why = "from.IsOk()==false";
            return false;
        }
        const unsigned char* chunk = compressed == 0 ? header : pieces(pos, compressed);
        if (!chunk)
        {
            why = "The blob could not be read";
            return false;
        }
        unsigned char* into = space(raw);
        if (!into)
        {
            // Only a blob whose headers do not add up gets here (the space is what they add up to).
            why = "Decompression error 2";
            return false;
        }
        uLongf inflated = raw;
        const int code = uncompress(into, &inflated, chunk, compressed);
        if (code != Z_OK)
        {
            why = "Decompression error 1: " + std::to_string(code);
            return false;
        }
        if (inflated != raw)
        {
            why = "Decompression error 2";
            return false;
        }
        pos += compressed;
        consumed += compressed + 8;
        if (progress)
            progress(Percent(consumed, total));
    }
}

// Chunks are independent zlib streams: with their places known from the headers, they are inflated on a
// few threads while this one reads the next ones from the blob (the reader is not shared). The outcome
// is the sequential one: the first chunk in blob order that fails decides why.
bool InflateInParallel(const BlobPieces& pieces, const std::vector<ChunkPlace>& chunks, size_t blobPart,
                       unsigned char* out, unsigned workers, const BlobProgress& progress, bool& started,
                       std::string& why)
{
    struct Slot
    {
        std::vector<unsigned char> mBytes;
        size_t mChunk = 0;
        size_t mOut = 0;
        bool mFull = false;
    };
    std::vector<Slot> slots(workers * 4);
    std::mutex lock;
    std::condition_variable changed;
    // The turns filled by the reader and taken by the workers; slot of turn t is slots[t % size].
    size_t next = 0;
    size_t taken = 0;
    bool finished = false;
    size_t failedChunk = chunks.size();
    int failedCode = Z_OK;
    // Not one of zlib's codes: a chunk that inflated to another length than its header says.
    constexpr int kOtherLength = 1000;
    const auto work = [&]
    {
        while (true)
        {
            Slot* slot = nullptr;
            {
                std::unique_lock<std::mutex> guard(lock);
                // A slot counts by the turns: one still being inflated is full but not there to take.
                changed.wait(guard, [&] { return taken < next || finished; });
                if (taken == next)
                    return;
                slot = &slots[taken++ % slots.size()];
            }
            const ChunkPlace& chunk = chunks[slot->mChunk];
            uLongf inflated = chunk.mRaw;
            int code = uncompress(out + slot->mOut, &inflated, slot->mBytes.data(), chunk.mCompressed);
            if (code == Z_OK && inflated != chunk.mRaw)
                code = kOtherLength;
            std::lock_guard<std::mutex> guard(lock);
            if (code != Z_OK && slot->mChunk < failedChunk)
            {
                failedChunk = slot->mChunk;
                failedCode = code;
            }
            slot->mFull = false;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    try
    {
        for (unsigned i = 0; i < workers; ++i)
            threads.emplace_back(work);
    }
    catch (const std::system_error&)
    {
        // No threads to be had: the ones started do all the work.
    }
    started = !threads.empty();
    if (!started)
        return false;
    size_t readFailure = chunks.size();
    std::exception_ptr thrown;
    size_t outAt = 0;
    uint64_t consumed = 0;
    try
    {
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            Slot& slot = slots[next % slots.size()];
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return !slot.mFull; });
                if (failedChunk < i)
                    break;
            }
            const ChunkPlace& chunk = chunks[i];
            const unsigned char* bytes = pieces(chunk.mAt, chunk.mCompressed);
            if (!bytes)
            {
                readFailure = i;
                break;
            }
            slot.mBytes.assign(bytes, bytes + chunk.mCompressed);
            slot.mChunk = i;
            slot.mOut = outAt;
            outAt += chunk.mRaw;
            {
                std::lock_guard<std::mutex> guard(lock);
                slot.mFull = true;
                ++next;
            }
            changed.notify_all();
            consumed += chunk.mCompressed + 8;
            if (progress)
                progress(Percent(consumed, blobPart));
        }
    }
    catch (...)
    {
        // Out of memory for a piece, or a progress report that threw: passed on as on one thread, once
        // the threads are done.
        thrown = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    if (thrown)
        std::rethrow_exception(thrown);
    if (failedChunk < readFailure)
    {
        why = failedCode == kOtherLength ? std::string("Decompression error 2")
                                         : "Decompression error 1: " + std::to_string(failedCode);
        return false;
    }
    if (readFailure < chunks.size())
    {
        why = "The blob could not be read";
        return false;
    }
    if (progress)
        progress(100);
    return true;
}

} // namespace

bool DecompressStream(const unsigned char* data, size_t size, size_t offset, std::string& message,
                      const BlobProgress& progress, std::string& why)
{
    message.clear();
    // The reader asks only for ranges inside the blob.
    const BlobPieces pieces = [data](size_t at, size_t) { return data + at; };
    // The message's length from the chunk headers, so that it is allocated once and never copied while it
    // grows; a blob whose headers do not add up is left to the inflating to report.
    message.reserve(InflatedLength(pieces, size, offset > size ? size : offset));
    const MessageSpace space = [&message](size_t raw)
    {
        const size_t start = message.size();
        message.resize(start + raw);
        return reinterpret_cast<unsigned char*>(&message[start]);
    };
    if (Inflate(pieces, size, offset, space, progress, why))
        return true;
    message.clear();
    return false;
}

bool DecompressPieces(const BlobPieces& pieces, size_t size, size_t offset, const MessageAllocator& allocate,
                      size_t& length, const BlobProgress& progress, std::string& why)
{
    length = 0;
    std::vector<ChunkPlace> chunks;
    const size_t start = offset > size ? size : offset;
    const size_t expected = InflatedLength(pieces, size, start, &chunks);
    if (expected == 0)
    {
        // Damaged headers (or no chunk at all): inflated as they come, for the reason, or for the empty
        // message that a blob without chunks holds.
        std::string message;
        const MessageSpace space = [&message](size_t raw)
        {
            const size_t start = message.size();
            message.resize(start + raw);
            return reinterpret_cast<unsigned char*>(&message[start]);
        };
        if (!Inflate(pieces, size, offset, space, progress, why))
            return false;
        if (!message.empty())
        {
            why = "Decompression error 2";
            return false;
        }
        allocate(0);
        return true;
    }
    char* buffer = allocate(expected);
    if (!buffer)
    {
        why = "Out of memory for a message of " + std::to_string(expected) + " bytes";
        return false;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned workers = std::min(cores > 1 ? cores - 1 : 0u, 3u);
    // Threads pay for themselves only on a few chunks and more.
    if (workers > 0 && chunks.size() >= 8)
    {
        if (progress)
            progress(0);
        bool started = false;
        const bool inflated =
            InflateInParallel(pieces, chunks, size - start, reinterpret_cast<unsigned char*>(buffer), workers,
                              progress, started, why);
        if (started)
        {
            if (inflated)
                length = expected;
            return inflated;
        }
    }
    size_t filled = 0;
    const MessageSpace space = [&](size_t raw) -> unsigned char*
    {
        if (raw > expected - filled)
            return nullptr;
        unsigned char* into = reinterpret_cast<unsigned char*>(buffer) + filled;
        filled += raw;
        return into;
    };
    if (!Inflate(pieces, size, offset, space, progress, why))
        return false;
    if (filled != expected)
    {
        why = "Decompression error 2";
        return false;
    }
    length = expected;
    return true;
}

} // namespace Korvel
