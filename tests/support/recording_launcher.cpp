/*
 * Appends each request to a list in call order and answers it with one preset result, while its
 * lifetime decides when it replaces the launcher in use.
 */
#include "recording_launcher.h"

namespace Korvel::Testing
{

RecordingLauncher::RecordingLauncher() : mPrevious(Shell::SetLauncher(this)) {}

RecordingLauncher::~RecordingLauncher()
{
    // Recorders that overlap must end in reverse order, or a pointer to a destroyed one is put
    // back.
    Shell::SetLauncher(mPrevious);
}

bool RecordingLauncher::OpenDocument(const std::wstring& path)
{
    mRecords.push_back({LaunchRecord::Kind::Document, path, {}});
    return mAnswer;
}

bool RecordingLauncher::OpenDocumentChecked(const std::wstring& path, std::wstring& reason)
{
    mRecords.push_back({LaunchRecord::Kind::Document, path, {}});
    // Overwritten on success too, so the caller keeps no older reason.
    reason = mAnswer ? std::wstring() : mReason;
    return mAnswer;
}

bool RecordingLauncher::OpenAddress(const std::wstring& address)
{
    mRecords.push_back({LaunchRecord::Kind::Address, address, {}});
    return mAnswer;
}

bool RecordingLauncher::StartProgram(const std::wstring& path, const std::vector<std::wstring>& args)
{
    mRecords.push_back({LaunchRecord::Kind::Program, path, args});
    return mAnswer;
}

} // namespace Korvel::Testing
