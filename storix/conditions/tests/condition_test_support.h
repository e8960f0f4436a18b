// Helpers shared by the condition tests: a probe condition that records how it is used, and a capture
// of the log lines that Dump writes.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "logger.h"
#include "storix/search_conditions.h"
#include "temp_dir.h"

namespace Korvel::Testing
{

// Answers FilterResult with a fixed value, counts the questions and reports its destruction.
class CProbeCondition : public ISearchCondition
{
public:
    CProbeCondition(bool answer, int* asked = nullptr, int* destroyed = nullptr)
        : mAnswer(answer), mAsked(asked), mDestroyed(destroyed)
    {
    }
    ~CProbeCondition() override
    {
        if (mDestroyed)
            ++*mDestroyed;
    }

    std::wstring Compile(CSearchConditionInfo&, const CDbBackend&) const override { return L""; }
    bool FilterResult(const CSqliteQuery&) const override
    {
        if (mAsked)
            ++*mAsked;
        return mAnswer;
    }
    ISearchCondition* Clone() const override { return new CProbeCondition(mAnswer, mAsked, mDestroyed); }
    void Dump() const override { KV_LOG(LOG_DETAIL) << L"probe=" << (mAnswer ? 1 : 0); }

private:
    bool mAnswer;
    int* mAsked;
    int* mDestroyed;
};

// Sends the log to a private file while it lives, at the debug level unless told another; Lines() gives
// the text of the level-0 lines, without time, level and indentation.
class CLogCapture
{
public:
    explicit CLogCapture(int leastLevel = LOG_DEBUG) : mPreviousLevel(gLogFile.GetLevel())
    {
        gLogFile.Open(mDir.WFile("capture.log"));
        gLogFile.SetLevel(leastLevel);
    }
    ~CLogCapture()
    {
        gLogFile.SetLevel(mPreviousLevel);
        gLogFile.Open(L"NUL");
    }

    std::vector<std::string> Lines(int level = 0) const
    {
        std::vector<std::string> lines;
        std::ifstream in(mDir.File("capture.log"));
        std::string line;
        while (std::getline(in, line))
        {
            // "<date> <time> <level> <indentation><text>"
            size_t pos = line.find(' ');
            pos = line.find(' ', pos + 1);
            const size_t levelEnd = line.find(' ', pos + 1);
            if (pos == std::string::npos || levelEnd == std::string::npos)
                continue;
            if (std::stoi(line.substr(pos + 1, levelEnd - pos - 1)) != level)
                continue;
            const size_t text = line.find_first_not_of(' ', levelEnd + 1);
            lines.push_back(text == std::string::npos ? std::string() : line.substr(text));
        }
        return lines;
    }

private:
    int mPreviousLevel;
    TempDir mDir;
};

// The level-0 lines that a condition's Dump writes as shipped: what it holds, without the debug lines of
// the functions it passes through.
inline std::vector<std::string> DumpLines(const ISearchCondition& condition)
{
    CLogCapture capture(LOG_DETAIL);
    condition.Dump();
    return capture.Lines();
}

} // namespace Korvel::Testing
