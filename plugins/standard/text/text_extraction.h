// The plain text of files for the full-text index: first through the filters in the module's own process
// (platform/textfilter), and, for kinds that have none there, through the helper program ferrix beside
// the program, which writes the text to its standard output as UTF-16LE.
//
// Result codes:
//     0  text extracted (in process it may be empty; through ferrix some text arrived)
//     1  no filter in process for the kind, or the filter handed back RTF source
//     2  the filter could not start on the file; through ferrix: no text arrived, or it failed
//     3  the filter failed on the way
//     4  ferrix could not be started
#pragma once

#include <chrono>
#include <string>

#include <wx/string.h>

namespace Korvel
{

class IProgressSubscriber;

enum FulltextResult
{
    FULLTEXT_OK = 0,
    FULLTEXT_NO_FILTER = 1,
    FULLTEXT_INIT_FAILED = 2,
    FULLTEXT_EXCEPTION = 3,
    FULLTEXT_NO_HELPER = 4,
};

// The filter reader: Extract hands the text of each chunk to OnTextChunk, each piece followed by one
// blank, between one OnStart and one OnEnd.
class CTextExtractorBase
{
public:
    enum
    {
        OK = 0
    };
    CTextExtractorBase();
    virtual ~CTextExtractorBase();
    virtual void OnStart() {}
    virtual void OnTextChunk(const std::wstring& text) {}
    virtual void OnEnd() {}

    // 0, 1 (no filter), 2 (the filter cannot start) or 3 (it failed); what it delivered is kept.
    int Extract(const wxString& path);

protected:
    void ProcessTextChunk(const std::wstring& piece);
};

// Collects the text and reports progress: chunks x 100 / 750 up to 100, each even percentage once.
class CTextExtractor : public CTextExtractorBase
{
public:
    explicit CTextExtractor(IProgressSubscriber* progress) : mProgress(progress) {}
    void OnStart() override;
    void OnTextChunk(const std::wstring& text) override;
    const std::wstring& Text() const { return mText; }
    std::wstring& Text() { return mText; }

private:
    IProgressSubscriber* mProgress;
    int32_t mChunks = 0;
    int32_t mLastPercent = 0;
    std::wstring mText;
};

// In process first; when that finds no filter for the kind, through ferrix. text holds the file's text
// when the code is 0 and is empty otherwise.
int RetrieveFileFulltext(const wxString& path, std::wstring& text, IProgressSubscriber* progress);
int RetrieveFileFulltext_Local(const wxString& path, std::wstring& text, IProgressSubscriber* progress);
// Through the ferrix beside the program.
int RetrieveFileFulltext_Remote(const wxString& path, std::wstring& text, IProgressSubscriber* progress);
// Through the ferrix at helperPath (absolute), ended when it runs past limit; a helper that is ended
// leaves no partial text.
int RetrieveFileFulltext_Remote(const wxString& path, std::wstring& text, IProgressSubscriber* progress,
                                const std::wstring& helperPath, std::chrono::milliseconds limit);

// The text of RTF bytes in memory, as the in-process filter reads an RTF file.
std::wstring RtfFulltext(const std::string& rtf);

} // namespace Korvel
