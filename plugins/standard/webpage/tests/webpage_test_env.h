// What the loader and downloader tests share: settings in memory, a progress recorder and the log caught
// in a file of the test's own.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "i_plugin_object.h"
#include "i_settings.h"
#include "logger.h"
#include "standard_types.h"
#include "temp_dir.h"
#include "utf.h"

namespace Korvel::Testing
{

// Numbers are kept in a map, strings are not kept: ReadString hands back the default it was given,
// and WriteString reports success while dropping the text.
class MemorySettings : public ISettings
{
public:
    void RegisterListener(ISettingListener*) override {}
    void UnregisterListener(ISettingListener*) override {}
    long ReadLong(const std::wstring& key, long defaultValue) override
    {
        const auto at = mLongs.find(key);
        if (at != mLongs.end())
            return at->second;
        // A miss stores the default, so reading a key once makes it present in mLongs, and a later
        // DeleteKey on it returns true.
        mLongs[key] = defaultValue;
        return defaultValue;
    }
    std::wstring ReadString(const std::wstring&, const std::wstring& value) override { return value; }
    bool WriteLong(const std::wstring& key, long value) override
    {
        mLongs[key] = value;
        return true;
    }
    bool WriteString(const std::wstring&, const std::wstring&) override { return true; }
    bool DeleteKey(const std::wstring& key) override { return mLongs.erase(key) > 0; }
    // A setting of the web-page type ("DownloadThreads").
    void SetPageSetting(const wchar_t* name, long value)
    {
        mLongs[std::wstring(L"Plugins/") + kTypeHtml + L"/" + name] = value;
    }

    std::map<std::wstring, long> mLongs;
};

class ProgressRecorder : public IProgressSubscriber
{
public:
    void OnProgress(const wxString& text, int value) override { mSteps.emplace_back(text, value); }
    // Returns the values reported under exactly this text, in the order they arrived; a text that
    // was never reported gives an empty vector.
    std::vector<int> Values(const wxString& text) const
    {
        std::vector<int> values;
        for (const auto& step : mSteps)
        {
            if (step.first == text)
                values.push_back(step.second);
        }
        return values;
    }
    std::vector<std::pair<wxString, int>> mSteps;
};

// The log goes to a file of its own while this lives.
class LogCapture
{
public:
    // mPath is built from mDir, so mDir has to stay declared before it.
    LogCapture() : mPath(mDir.File("log.txt")) { gLogFile.Open(Utf8ToWide(mPath)); }
    // The body runs before the members are destroyed, so the logger has left the captured file by
    // the time mDir goes. An unset and an empty KORVEL_TEST_LOG are treated alike.
    ~LogCapture()
    {
        const char* log = std::getenv("KORVEL_TEST_LOG");
        gLogFile.Open(log && *log ? Utf8ToWide(std::string(log)) : std::wstring(L"NUL"));
    }
    // Reads the whole file again on each call, so a test sees the lines that have reached it so
    // far.
    std::string Text() const
    {
        std::ifstream in(mPath);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    TempDir mDir;
    std::string mPath;
};

} // namespace Korvel::Testing
