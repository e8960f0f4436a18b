/*
 * Turns a file, or RTF bytes in memory, into one wide string of plain text. A file is tried in
 * process first: the base extractor runs the filter and passes its chunks through two hooks to the
 * derived extractor, which collects them and reports progress. If that ends with code 1 and the
 * path has no filter kind, the ferrix helper is run and its output decoded as UTF-16LE. Both
 * routes return 0 for success and 1 to 4 for failures, with the text left empty on failure.
 */
#include "text_extraction.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/utils.h>

#include "i_plugin_object.h"
#include "logger.h"
#include "program_folder.h"
#include "run_captured.h"
#include "text_filter.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// ferrix has its own limit for each outside tool; this one ends a helper that hangs regardless.
constexpr std::chrono::seconds kHelperLimit{180};

// Both scales below count pieces of text against a guess of a large file (750 chunks of 102,400 units is
// about 77 MB of text; 1,000 reads of 32 KB through ferrix about 16 MB): a larger file goes past the
// guess, and the gauge the value goes to takes nothing above 100.
int32_t StepPercent(int64_t pieces, int64_t piecesAtFull)
{
    // Multiplies before dividing, as dividing first would give 0 until the guess is reached: 15 of
    // 750 is 1500 / 750 = 2.
    return static_cast<int32_t>(std::min<int64_t>(100, pieces * 100 / piecesAtFull));
}

} // namespace

CTextExtractorBase::CTextExtractorBase()
{
    KV_LOG(LOG_DETAIL) << "CTextExtractorBase";
}

CTextExtractorBase::~CTextExtractorBase()
{
    KV_LOG(LOG_DETAIL) << "~CTextExtractorBase";
}

// The added space keeps the last word of one chunk from joining the first word of the next, so
// collected text ends in a space.
void CTextExtractorBase::ProcessTextChunk(const std::wstring& piece)
{
    OnTextChunk(piece + L' ');
}

int CTextExtractorBase::Extract(const wxString& path)
{
    const std::wstring file = path.ToStdWstring();
    // Decided from the path before OnStart, so with no filter kind neither hook runs and text
    // collected earlier stays.
    if (TextFilter::KindOfPath(file) == TextFilter::FilterKind::None)
    {
        KV_LOG(LOG_DETAIL) << "LoadIFilter returned no filter";
        return 1;
    }
    OnStart();
    int chunks = 0;
    const TextFilter::FilterResult result = TextFilter::ExtractFile(file,
                                                                    [&](const std::wstring& chunk)
                                                                    {
                                                                        ++chunks;
                                                                        ProcessTextChunk(chunk);
                                                                    });
    KV_LOG(LOG_DETAIL) << "filter returned " << static_cast<int>(result) << ", text chunks: " << chunks;
    // Runs after a failed extraction too, but not when the filter throws.
    OnEnd();
    switch (result)
    {
    case TextFilter::FILTER_OK:
        return OK;
    case TextFilter::FILTER_NONE:
        return 1;
    case TextFilter::FILTER_INIT_FAILED:
        return 2;
    default:
        return 3;
    }
}

// Clears what an earlier run left, so one extractor can take several files in turn.
void CTextExtractor::OnStart()
{
    mText.clear();
    mChunks = 0;
    mLastPercent = 0;
}

void CTextExtractor::OnTextChunk(const std::wstring& text)
{
    ++mChunks;
    if (mProgress)
    {
        const int32_t percent = StepPercent(mChunks, 750);
        // Reports each even percent once: chunk 15 gives 2 and is reported, chunks 16 to 22 give 2
        // again and are not. Zero is not reported here, since the last percent starts at 0.
        if (percent != mLastPercent && percent % 2 == 0)
        {
            mLastPercent = percent;
            mProgress->OnProgress(_("Extracting text..."), percent);
        }
    }
    mText += text;
}

int RetrieveFileFulltext_Local(const wxString& path, std::wstring& text, IProgressSubscriber* progress)
{
    KV_ENTRY("Korvel::RetrieveFileFulltext_Local");
    if (progress)
        progress->OnProgress(_("Loading filter..."), 0);
    text.clear();
    CTextExtractor extractor(progress);
    int code;
    try
    {
        code = extractor.Extract(path);
    }
    catch (...)
    {
        // An exception becomes the general failure code. Pieces already collected go away with the
        // extractor, so the caller's text stays empty.
        code = 3;
    }
    if (code != CTextExtractorBase::OK)
    {
        KV_LOG(LOG_WARNING) << "r != CTextExtractorBase::OK: " << code;
        return code;
    }
    // Text that still starts with RTF markup was not really filtered, so it is refused rather than
    // returned as full text.
    if (extractor.Text().compare(0, 5, L"{\\rtf") == 0)
    {
        KV_LOG(LOG_WARNING) << "IFilter unsupported 1";
        return 1;
    }
    // Swapping avoids copying a text that may be large. An empty result still counts as success
    // here, unlike in the remote route.
    text.swap(extractor.Text());
    if (text.empty())
        KV_LOG(LOG_ENTRY) << "Empty fulltext";
    return 0;
}

int RetrieveFileFulltext_Remote(const wxString& path, std::wstring& text, IProgressSubscriber* progress,
                                const std::wstring& helperPath, std::chrono::milliseconds limit)
{
    KV_ENTRY("Korvel::RetrieveFileFulltext_Remote");
    text.clear();
    KV_LOG(LOG_DETAIL) << "Starting " << LogUtf8(helperPath) << " ifilter \"" << LogUtf8(path.ToStdWstring())
                       << "\"";
    std::string oddByte;
    int blocks = 0;
    const Shell::CapturedRun run = Shell::RunProgramCaptured(
        helperPath, {L"ifilter", path.ToStdWstring()}, limit,
        [&](const char* bytes, size_t count)
        {
            // Uses the count before this read, so the first report is 0 percent.
            if (progress)
                progress->OnProgress(_("Extracting text...") + " (x64)", StepPercent(blocks, 1000));
            ++blocks;
            // A code unit cut between two reads is completed by the next one.
            oddByte.append(bytes, count);
            // With 5 bytes held, 2 units are decoded and 1 byte waits for the next read.
            const size_t whole = oddByte.size() / 2;
            text += Utf16LeToWide(oddByte.data(), whole);
            oddByte.erase(0, whole * 2);
        });
    if (!run.started)
    {
        KV_LOG(LOG_UNEXPECTED) << "CreateProcess: errno " << run.error;
        text.clear();
        return 4;
    }
    KV_LOG(LOG_DETAIL) << "Logs of surrogate process:" << run.errorText;
    if (run.timedOut)
    {
        KV_LOG(LOG_FAILURE) << "The helper ran past its time limit and was ended";
        // Text received before the limit is dropped, so a cut-off text is not taken for a complete
        // one.
        text.clear();
        return 2;
    }
    return text.empty() ? 2 : 0;
}

int RetrieveFileFulltext_Remote(const wxString& path, std::wstring& text, IProgressSubscriber* progress)
{
    return RetrieveFileFulltext_Remote(path, text, progress, Shell::ProgramFolder() + L"/ferrix",
                                       kHelperLimit);
}

int RetrieveFileFulltext(const wxString& path, std::wstring& text, IProgressSubscriber* progress)
{
    // Code 1 alone is not enough to start the helper: it also comes back for markup refused above,
    // where the path does have a filter kind.
    const int local = RetrieveFileFulltext_Local(path, text, progress);
    // The helper reads the kinds that have no filter in process; the others it would read the same way.
    if (local != 1 || TextFilter::KindOfPath(path.ToStdWstring()) != TextFilter::FilterKind::None)
        return local;
    return RetrieveFileFulltext_Remote(path, text, progress);
}

// Separates chunks by a space as the file route does; RTF that yields no chunk gives an empty
// string.
std::wstring RtfFulltext(const std::string& rtf)
{
    std::wstring text;
    TextFilter::ExtractRtf(rtf.data(), rtf.size(),
                           [&](const std::wstring& chunk)
                           {
                               text += chunk;
                               text += L' ';
                           });
    return text;
}

} // namespace Korvel
