// What the database window tests share: a private settings store, an owner window, and databases on real
// files in the test's folder, opened in gDb.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <wx/frame.h>

#include "storix/db_backend.h"
#include "gui_pump.h"
#include "kv_app.h"
#include "settings_env.h"
#include "utf.h"

namespace Korvel::Testing
{

class DatabaseEnvTest : public SettingsEnvTest
{
protected:
    void TearDown() override
    {
        gDb.CloseDatabase();
        if (mFrame)
            mFrame->Destroy();
        PumpEvents();
        SettingsEnvTest::TearDown();
    }

    wxFrame* Frame()
    {
        if (!mFrame)
        {
            mFrame = new wxFrame(nullptr, wxID_ANY, "owner");
            mFrame->Show();
        }
        return mFrame;
    }

    // A database with one item titled as given, under the password (none when empty), closed again.
    std::wstring MakeDatabase(const std::string& name, const std::wstring& password = L"",
                              const std::wstring& title = L"first item")
    {
        const std::wstring path = mDir.WFile(name);
        CDbBackend db;
        EXPECT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
        Item item;
        item.KeyText_() = title;
        EXPECT_EQ(db.AddItem(item).mResult, RESULT_OK);
        if (!password.empty())
        {
            const std::wstring protectedCopy = path + L".protected";
            EXPECT_EQ(db.EncryptDatabaseTo(password, protectedCopy, nullptr, nullptr).mResult, RESULT_OK);
            db.CloseDatabase();
            std::filesystem::rename(WideToUtf8(protectedCopy), WideToUtf8(path));
        }
        return path;
    }

    // Whether the file is a database that opens with the password and holds an item with that title.
    static bool OpensWith(const std::wstring& path, const std::wstring& password,
                          const std::wstring& title = L"first item")
    {
        CDbBackend db;
        if (IsError(db.OpenDatabase(path, password)))
            return false;
        std::vector<uint32_t> ids;
        db.GetAllItems(-1, ids);
        for (uint32_t id : ids)
        {
            Item item;
            if (Succeeded(db.ReadItem(id, item, -1)) && item.KeyText_() == title)
                return true;
        }
        return false;
    }

    // A file whose bytes anyone can read as a database (an unprotected one begins with the engine's header).
    static bool IsPlaintextDatabase(const std::string& path)
    {
        return ReadFileBytes(path).rfind("SQLite format 3", 0) == 0;
    }

    // The database files in the folder that are not protected, lock files and logs aside.
    std::vector<std::string> PlaintextFiles() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(mDir.Path()))
            if (entry.is_regular_file() && IsPlaintextDatabase(entry.path().string()))
                found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    wxFrame* mFrame = nullptr;
};

} // namespace Korvel::Testing
