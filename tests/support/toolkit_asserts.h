// Failed toolkit assertions (wxASSERT, wxCHECK, wxFAIL in the toolkit or in our code) fail the running test,
// with the toolkit's file, line, function, condition and message, instead of a dialog or a silent log line.
// The GUI test main installs this for every test; a test that means to provoke an assertion records them.
#pragma once

#include <string>
#include <vector>

namespace Korvel::Testing
{

struct ToolkitAssertion
{
    std::string file;
    int line = 0;
    std::string function;
    std::string condition;
    std::string message;
};

// Installs the handler that turns every failed assertion into a test failure.
void FailTestsOnToolkitAssertions();

// Where the handler sends each assertion: to the innermost ExpectToolkitAssertions, else a test failure.
void RecordToolkitAssertion(const ToolkitAssertion& assertion);

// While it lives, failed assertions are recorded here instead of failing the test.
class ExpectToolkitAssertions
{
public:
    ExpectToolkitAssertions();
    ~ExpectToolkitAssertions();
    ExpectToolkitAssertions(const ExpectToolkitAssertions&) = delete;
    ExpectToolkitAssertions& operator=(const ExpectToolkitAssertions&) = delete;

    const std::vector<ToolkitAssertion>& Recorded() const { return mRecorded; }

private:
    friend void RecordToolkitAssertion(const ToolkitAssertion& assertion);
    std::vector<ToolkitAssertion> mRecorded;
    ExpectToolkitAssertions* mOuter;
};

} // namespace Korvel::Testing
