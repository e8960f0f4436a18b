/*
 * Turns assertions of the toolkit into test results: the installed handler converts the strings to
 * UTF-8 and hands them on as one record, which is either stored or reported at the assertion's own
 * file and line. Live expectations form a chain through mOuter, with gExpecting at its inner end.
 */
#include "toolkit_asserts.h"

#include <gtest/gtest.h>

#include <mutex>

#include <wx/debug.h>
#include <wx/string.h>

namespace Korvel::Testing
{

namespace
{

// Guards gExpecting and the list of the object it points to.
std::mutex gMutex;
ExpectToolkitAssertions* gExpecting = nullptr;

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

void OnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
              const wxString& message)
{
    RecordToolkitAssertion({Utf8(file), line, Utf8(function), Utf8(condition), Utf8(message)});
}

} // namespace

void RecordToolkitAssertion(const ToolkitAssertion& assertion)
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gExpecting)
        {
            gExpecting->mRecorded.push_back(assertion);
            return;
        }
    }
    ADD_FAILURE_AT(assertion.file.c_str(), assertion.line)
        << "toolkit assertion failed in " << assertion.function << ": " << assertion.condition
        << (assertion.message.empty() ? "" : " - ") << assertion.message;
}

void FailTestsOnToolkitAssertions()
{
    wxSetAssertHandler(&OnAssert);
}

ExpectToolkitAssertions::ExpectToolkitAssertions()
{
    std::lock_guard<std::mutex> lock(gMutex);
    mOuter = gExpecting;
    gExpecting = this;
}

// Expectations must end in reverse order of creation, as nested scopes do, or gExpecting would be
// set to one that is already gone.
ExpectToolkitAssertions::~ExpectToolkitAssertions()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gExpecting = mOuter;
}

} // namespace Korvel::Testing
