// The launcher of tests: records the documents, addresses and programs that the code under test would have
// opened, and opens nothing. It is the launcher in use while it lives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "launcher.h"

namespace Korvel::Testing
{

struct LaunchRecord
{
    enum class Kind
    {
        Document,
        Address,
        Program,
    };
    Kind kind;
    std::wstring target;            // the path or address
    std::vector<std::wstring> args; // programs only
};

class RecordingLauncher : public Shell::ILauncher
{
public:
    RecordingLauncher();
    ~RecordingLauncher() override;
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    bool OpenDocument(const std::wstring& path) override;
    // Recorded as a document; a failure answers with the reason given to AnswerWith.
    bool OpenDocumentChecked(const std::wstring& path, std::wstring& reason) override;
    bool OpenAddress(const std::wstring& address) override;
    bool StartProgram(const std::wstring& path, const std::vector<std::wstring>& args) override;

    const std::vector<LaunchRecord>& Records() const { return mRecords; }
    // What every later call answers (true at first), to try the code's handling of a failed launch.
    void AnswerWith(bool succeeded, std::wstring reason = std::wstring())
    {
        mAnswer = succeeded;
        mReason = std::move(reason);
    }

private:
    std::vector<LaunchRecord> mRecords;
    bool mAnswer = true;
    std::wstring mReason;
    Shell::ILauncher* mPrevious;
};

} // namespace Korvel::Testing
