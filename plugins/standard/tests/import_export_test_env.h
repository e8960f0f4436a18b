// What the importer and exporter tests share: a real temporary database, korvel.kvp loaded by the host's
// plug-in manager from a "plugins" folder (so documents come from the module as in the program), a
// private settings store, a parent window, and the outline of a branch as text for comparisons.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include "gui_pump.h"
#include "i_settings.h"
#include "plugin_manager.h"
#include "report_dialog.h"
#include "standard_test_db.h"
#include "standard_types.h"
#include "test_process.h"
#include "text_documents.h"
#include "utf.h"

namespace Korvel::Testing
{

// Settings in memory: the documents read the title rule from here.
class CMapSettings : public ISettings
{
public:
    void RegisterListener(ISettingListener*) override {}
    void UnregisterListener(ISettingListener*) override {}
    long ReadLong(const std::wstring& key, long defaultValue) override
    {
        const auto found = mLongs.find(key);
        return found == mLongs.end() ? defaultValue : found->second;
    }
    std::wstring ReadString(const std::wstring& key, const std::wstring& defaultValue) override
    {
        return defaultValue;
    }
    bool WriteLong(const std::wstring& key, long value) override
    {
        mLongs[key] = value;
        return true;
    }
    bool WriteString(const std::wstring&, const std::wstring&) override { return true; }
    bool DeleteKey(const std::wstring& key) override
    {
        mLongs.erase(key);
        return true;
    }
    std::map<std::wstring, long> mLongs;
};

class CSettingsApplication : public CTestApplication
{
public:
    using CTestApplication::CTestApplication;
    ISettings* GetSettings() override { return &mSettings; }
    CMapSettings mSettings;
};

// A file of the given bytes.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ImportExportTest : public StandardDbTest
{
protected:
    void SetUp() override
    {
        StandardDbTest::SetUp();
        // The settings store of these tests, not the user's, with a key of its own for each test: the
        // store of a key is made once per program, in the folder of the program's run.
        static int key = 0;
        setenv("XDG_CONFIG_HOME", ProgramScratchFolder().c_str(), 1);
        setenv("KORVEL_SYSTEM_CONFIG_DIR", ProgramScratchFolder().c_str(), 1);
        mRegKey = "KorvelImportExportTests" + std::to_string(++key);
        setenv("KorvelRegKey", mRegKey.c_str(), 1);

        mPreviousDir = wxGetCwd();
        std::filesystem::create_directories(mDir.File("program/plugins"));
        std::filesystem::copy_file(KV_STANDARD_MODULE, mDir.File("program/plugins/korvel.kvp"));
        ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(mDir.File("program"))));
        mManager = CPluginManager::Instance();
        mApp.mManager = mManager;
        // Titles without the extension, so that an exported "a.txt" is imported back as "a".
        mApp.mSettings.mLongs[std::wstring(L"Plugins/") + kTypeImportFiles + L"/ExtensionInTitle"] = 0;
        mFrame = new wxFrame(nullptr, wxID_ANY, "Import and export", wxDefaultPosition, wxSize(800, 600));
        mFrame->Show();
    }
    void TearDown() override
    {
        mFrame->Destroy();
        PumpEvents();
        StandardDbTest::TearDown();
        CPluginManager::DeleteInstance();
        wxSetWorkingDirectory(mPreviousDir);
        unsetenv("KorvelRegKey");
    }

    std::string Folder(const std::string& name)
    {
        const std::string path = mDir.File(name);
        std::filesystem::create_directories(path);
        return path;
    }

    // The outline of the branch below parent, as lines of two blanks per level, the title and, for
    // text items, ": " and the text; siblings in title order, since a listing's order is not stored.
    void OutlineOf(IDbBackend& db, IApplication& application, uint32_t parent, int depth,
                   std::vector<std::wstring>& lines)
    {
        std::set<uint32_t> children;
        db.GetChildren(parent, children, 1);
        std::vector<std::pair<std::wstring, uint32_t>> sorted;
        for (uint32_t child : children)
        {
            Item item;
            db.ReadItem(child, item, -1);
            sorted.emplace_back(item.KeyText_(), child);
        }
        std::sort(sorted.begin(), sorted.end());
        for (const auto& [title, id] : sorted)
        {
            Item item;
            db.ReadItem(id, item, -1);
            std::wstring line = std::wstring(2 * depth, L' ') + title;
            DocumentInitStruct init;
            init.mApplication = &application;
            init.mItemId = id;
            if (item.DataType_() == kTypePlainText)
            {
                CPlainTextDocument document(&init);
                EXPECT_EQ(document.Load().mResult, RESULT_OK);
                line += L": " + document.mText.ToStdWstring();
            }
            else if (item.DataType_() == kTypeRtf)
            {
                CRtfDocument document(&init);
                EXPECT_EQ(document.Load().mResult, RESULT_OK);
                line += L": " + Utf8ToWide(document.mRtf);
            }
            else if (item.DataType_() != kTypeFolder)
                line += L" [" + item.DataType_() + L"]";
            lines.push_back(line);
            OutlineOf(db, application, id, depth + 1, lines);
        }
    }
    std::vector<std::wstring> Outline(uint32_t parent = 0)
    {
        std::vector<std::wstring> lines;
        OutlineOf(mDb, mApp, parent, 0, lines);
        return lines;
    }
    size_t NormalItemCount()
    {
        std::vector<uint32_t> ids;
        mDb.GetAllItems(1, ids);
        return ids.size();
    }

    CSettingsApplication mApp{&mDb};
    CPluginManager* mManager = nullptr;
    wxFrame* mFrame = nullptr;
    wxString mPreviousDir;
    std::string mRegKey;
};

// The rows of a report: file name and notice.
inline std::vector<std::pair<std::wstring, std::wstring>> ReportRows(CReportDialog& report)
{
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    wxListCtrl* list = report.GetList();
    for (long row = 0; row < list->GetItemCount(); ++row)
        rows.emplace_back(list->GetItemText(row, 0).ToStdWstring(), list->GetItemText(row, 1).ToStdWstring());
    return rows;
}

} // namespace Korvel::Testing
