// The re-indexer on a real temporary database under the harness, its questions answered by script and its
// documents standing in for the modules': the confirmation answered Cancel changes nothing, OK renews the
// titles' and full texts' index rows that were emptied under the back end, and Cancel in the progress
// dialog stops the run after the current item; counts past the step gauge stop at its ends.
#include "reindexer.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/translation.h>

#include "dialog_script.h"
#include "gui_pump.h"
#include "i_init_structs.h"
#include "i_plugin_object.h"
#include "kv_app.h"
#include "progress_dialog.h"
#include "storix/db_backend.h"
#include "temp_dir.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

const wchar_t* const kTextType = L"Test text";
const wchar_t* const kUnloadableType = L"Test unloadable";

// What the documents report to the progress dialog, and the step gauge's value after each report.
struct ProgressTrace
{
    std::vector<int> mReported;
    std::vector<int> mShown;
};

// Rebuilds its item's full text as "rebuilt" and the item id, reporting the trace's values on the way;
// presses Cancel of the progress dialog when its item is the one the test names.
class CTestDocument : public IDocument
{
public:
    CTestDocument(uint32_t itemId, bool loads, uint32_t cancelAt, std::vector<uint32_t>& reindexed,
                  ProgressTrace& trace)
        : mItemId(itemId), mLoads(loads), mCancelAt(cancelAt), mReindexed(reindexed), mTrace(trace)
    {
    }
    void Delete() override { delete this; }
    Result Load() override { return Result(mLoads ? RESULT_OK : ERR_INTERNAL); }
    Result Save(bool) override { return Result(ERR_NOT_IMPLEMENTED); }
    Result Import(const wxString&) override { return Result(ERR_NOT_IMPLEMENTED); }
    Result Export(const wxString&) override { return Result(ERR_NOT_IMPLEMENTED); }
    void SetProgressSubscriber(IProgressSubscriber* subscriber) override { mProgress = subscriber; }
    Result Reindex() override
    {
        mReindexed.push_back(mItemId);
        Item item;
        item.ItemId_() = mItemId;
        item.FullText_() = L"rebuilt" + std::to_wstring(mItemId);
        uint32_t revision = 0;
        const Result r = gDb.WriteItem(item, ItemWrite::kFullText, false, revision);
        auto* shown = dynamic_cast<CProgressDialog_Imp*>(mProgress);
        for (int value : mTrace.mReported)
        {
            mProgress->OnProgress("Extracting text...", value);
            if (shown)
                mTrace.mShown.push_back(shown->mStepGauge->GetValue());
        }
        if (mItemId == mCancelAt)
        {
            auto* dialog = dynamic_cast<CProgressDialog_Imp*>(mProgress);
            EXPECT_NE(dialog, nullptr);
            if (dialog)
                Testing::PressButton(*dialog, CProgressDialog_Imp::kCancelId);
        }
        return r;
    }

private:
    uint32_t mItemId;
    bool mLoads;
    uint32_t mCancelAt;
    std::vector<uint32_t>& mReindexed;
    ProgressTrace& mTrace;
    IProgressSubscriber* mProgress = nullptr;
};

class ReindexerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFrame = new wxFrame(nullptr, wxID_ANY, "Reindex test");
        mFrame->Show();
        ASSERT_EQ(gDb.OpenDatabase(mDir.WFile("index.kvd"), L"").mResult, RESULT_OK);
        for (const wchar_t* title : {L"alpha", L"beta", L"gamma"})
            mIds.push_back(Add(title, kTextType));
        CReindexer::SetDocumentFactory(
            [this](const wxString& type, IDocumentInitStruct* init) -> IDocument*
            {
                if (type == kTextType || type == kUnloadableType)
                    return new CTestDocument(init->GetItemId(), type == kTextType, mCancelAt, mReindexed,
                                             mTrace);
                return nullptr;
            });
    }

    void TearDown() override
    {
        CReindexer::SetDocumentFactory(nullptr);
        gDb.CloseDatabase();
        mFrame->Destroy();
        Testing::PumpEvents();
    }

    uint32_t Add(const std::wstring& title, const std::wstring& type)
    {
        Item item;
        item.KeyText_() = title;
        item.DataType_() = type;
        EXPECT_EQ(gDb.AddItem(item).mResult, RESULT_OK);
        return item.ItemId_();
    }

    // Empties the titles and full texts of the index rows through a second connection.
    void DamageIndex()
    {
        sqlite3* connection = nullptr;
        const std::string path = mDir.File("index.kvd");
        ASSERT_EQ(sqlite3_open(path.c_str(), &connection), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(connection,
                               "UPDATE FullTextTbl SET FullText=''; UPDATE StringsTbl SET KeyText='';",
                               nullptr, nullptr, &error),
                  SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(connection);
    }

    std::vector<uint32_t> Found(const std::wstring& text, SearchMode mode)
    {
        std::vector<uint32_t> ids;
        EXPECT_EQ(gDb.Search(text, ids, mode, IItem::NORMAL, {}).mResult, RESULT_OK);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    void Run(int answer)
    {
        DialogScript script;
        script.MessageBox(answer, "Reindex");
        CReindexer reindexer(mFrame);
        EXPECT_EQ(script.Shown().at(0).message.Left(44), "The full-text search index will now be recre");
    }

    Testing::TempDir mDir;
    wxFrame* mFrame = nullptr;
    std::vector<uint32_t> mIds;
    std::vector<uint32_t> mReindexed;
    uint32_t mCancelAt = 0;
    ProgressTrace mTrace;
};

// The program's catalog for one language, held in memory: the bytes of a compiled message catalog with
// the given texts and their translations.
class CMemoryCatalogLoader : public wxTranslationsLoader
{
public:
    CMemoryCatalogLoader(const std::string& language, std::map<std::string, std::string> texts)
        : mLanguage(language)
    {
        texts[""] = "Content-Type: text/plain; charset=UTF-8\n";
        const uint32_t count = static_cast<uint32_t>(texts.size());
        const uint32_t originals = 28;
        const uint32_t translations = originals + 8 * count;
        std::string strings;
        std::vector<uint32_t> table;
        uint32_t at = translations + 8 * count;
        for (const bool translated : {false, true})
        {
            for (const auto& [text, translation] : texts)
            {
                const std::string& piece = translated ? translation : text;
                table.insert(table.end(), {static_cast<uint32_t>(piece.size()), at});
                strings += piece + '\0';
                at += static_cast<uint32_t>(piece.size()) + 1;
            }
        }
        for (const uint32_t word : {0x950412deu, 0u, count, originals, translations, 0u, 0u})
            Put(word);
        for (const uint32_t word : table)
            Put(word);
        mBytes += strings;
    }
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& language) override
    {
        if (domain != "korvel" || language != mLanguage)
            return nullptr;
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(mBytes.data(), mBytes.size()),
                                            domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        wxArrayString languages;
        languages.Add(mLanguage);
        return languages;
    }

private:
    void Put(uint32_t word)
    {
        for (int shift = 0; shift < 32; shift += 8)
            mBytes += static_cast<char>((word >> shift) & 0xFF);
    }
    wxString mLanguage;
    std::string mBytes;
};

// The question speaks the user's language, as every other text does.
TEST_F(ReindexerTest, TheQuestionIsTranslated)
{
    auto* translations = new wxTranslations;
    translations->SetLoader(new CMemoryCatalogLoader(
        "de",
        {{"Reindex", "Neu indizieren"},
         {"The full-text search index will now be recreated.\n\nPlease note that normally you do not have "
          "to run this operation, because the index is automatically kept up-to-date at all times by "
          "Calvanet. \n\nPlease press OK to start reindexing.",
          "Der Suchindex wird jetzt neu aufgebaut.\n\nDr\xC3\xBC"
          "cken Sie OK."}}));
    translations->SetLanguage("de");
    ASSERT_TRUE(translations->AddCatalog("korvel"));
    wxTranslations::Set(translations);
    DialogScript script;
    script.MessageBox(wxID_CANCEL, "Neu indizieren");
    {
        CReindexer reindexer(mFrame);
    }
    wxTranslations::Set(nullptr);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown().at(0).message,
              wxString::FromUTF8("Der Suchindex wird jetzt neu aufgebaut.\n\nDr\xC3\xBC"
                                 "cken Sie OK."));
    EXPECT_TRUE(mReindexed.empty());
}

TEST_F(ReindexerTest, CancelledConfirmationChangesNothing)
{
    DamageIndex();
    Run(wxID_CANCEL);
    EXPECT_TRUE(mReindexed.empty());
    EXPECT_TRUE(Found(L"alpha", TITLE).empty());
}

TEST_F(ReindexerTest, RebuildsTitlesAndFullTextsOfEveryItem)
{
    const uint32_t unloadable = Add(L"delta", kUnloadableType);
    const uint32_t unknown = Add(L"epsilon", L"No such type");
    DamageIndex();
    ASSERT_TRUE(Found(L"beta", TITLE).empty());

    Run(wxID_OK);

    EXPECT_EQ(mReindexed, mIds);
    EXPECT_EQ(Found(L"beta", TITLE), std::vector<uint32_t>{mIds[1]});
    EXPECT_EQ(Found(L"rebuilt" + std::to_wstring(mIds[2]), FULL_TEXT), std::vector<uint32_t>{mIds[2]});
    // A document that does not load and a type without a module: their titles are still rewritten.
    EXPECT_EQ(Found(L"delta", TITLE), std::vector<uint32_t>{unloadable});
    EXPECT_EQ(Found(L"epsilon", TITLE), std::vector<uint32_t>{unknown});
    EXPECT_EQ(wxWindow::FindWindowByLabel("Rebuilding index..."), nullptr);
    EXPECT_TRUE(mFrame->IsEnabled());
}

TEST_F(ReindexerTest, CancelInProgressStopsAfterTheCurrentItem)
{
    mCancelAt = mIds[1];
    DamageIndex();

    Run(wxID_OK);

    EXPECT_EQ(mReindexed, (std::vector<uint32_t>{mIds[0], mIds[1]}));
    EXPECT_EQ(Found(L"beta", TITLE), std::vector<uint32_t>{mIds[1]});
    EXPECT_TRUE(Found(L"gamma", TITLE).empty());
    EXPECT_TRUE(Found(L"rebuilt" + std::to_wstring(mIds[2]), FULL_TEXT).empty());
    EXPECT_TRUE(mFrame->IsEnabled());
}

// A document that counts past 100 (the text of a large file) reaches the dialog's gauge, which shows 100:
// a value beyond the gauge's range is a toolkit assertion, which the program treats as a crash.
TEST_F(ReindexerTest, ProgressPastTheGaugeStopsAtItsEnds)
{
    mTrace.mReported = {40, 100, 113, 2000, -1};
    Run(wxID_OK);
    EXPECT_EQ(mReindexed, mIds);
    std::vector<int> expected;
    for (size_t i = 0; i < mIds.size(); ++i)
        expected.insert(expected.end(), {40, 100, 100, 100, 0});
    EXPECT_EQ(mTrace.mShown, expected);
}

} // namespace
} // namespace Korvel
