// A writer process adds, writes, moves and purges items through the back end's operations, one
// transaction (or batch) per step, and tells the test each step that returned. The test kills it with
// SIGKILL at a random moment, then opens the file: it must pass the engine's integrity check and hold
// exactly the outline of the last reported step, or of the step after it (which may have committed just
// before the kill, unreported). Every kill continues the same deterministic script, so the file ages over the
// run. The writer commits as the back end ships: synchronous = FULL with the rollback journal, which it
// checks before its first step (exit code 4 otherwise).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db_backend.h"
#include "db_items.h"
#include "sqlite_query.h"
#include "temp_dir.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{
// ---- The script and its model ----
//
// Items are known by a key ("n" + the step that added them), which heads their title; the rest of the
// title is the version, the step that last wrote them. Texts are in their stored form (lower case,
// sorted words), so that what is read back equals what was written.

struct ModelItem
{
    std::wstring parent; // key, "" for the root
    uint32_t version = 0;
};
using Model = std::map<std::wstring, ModelItem>;

std::wstring KeyOf(uint32_t step)
{
    return L"n" + std::to_wstring(step);
}
std::wstring Title(const std::wstring& key, uint32_t version)
{
    return key + L"." + std::to_wstring(version);
}
std::wstring FullText(const std::wstring& key, uint32_t version)
{
    return L"common w" + key.substr(1) + L"x" + std::to_wstring(version);
}
std::wstring Tags(uint32_t version)
{
    return L"t" + std::to_wstring(version);
}

enum class Kind
{
    Add,
    AddThreeInOneTransaction,
    // A batch, as an importer writes its files: the three adds reach the disk in its one commit.
    AddThreeInOneBatch,
    Write,
    Move,
    Purge,
};

struct Step
{
    Kind kind = Kind::Add;
    std::wstring item;   // the item written, moved or purged; the parent of an add
    std::wstring target; // the new parent of a move
};

bool InBranch(const Model& model, std::wstring key, const std::wstring& root)
{
    while (!key.empty())
    {
        if (key == root)
            return true;
        key = model.at(key).parent;
    }
    return false;
}

// What step k does, from the model before it; always an operation that succeeds.
Step Plan(const Model& model, uint32_t k)
{
    std::mt19937 random(0x5eed0000u + k);
    std::vector<std::wstring> keys;
    for (const auto& entry : model)
        keys.push_back(entry.first);
    auto pick = [&]() { return keys[random() % keys.size()]; };
    Step step;
    const uint32_t dice = random() % 100;
    if (keys.size() < 4 || dice < 40)
    {
        step.kind = Kind::Add;
        step.item = keys.empty() || random() % 4 == 0 ? L"" : pick();
    }
    else if (dice < 50)
    {
        step.kind = dice < 45 ? Kind::AddThreeInOneTransaction : Kind::AddThreeInOneBatch;
        step.item = pick();
    }
    else if (dice < 75)
    {
        step.kind = Kind::Write;
        step.item = pick();
    }
    else if (dice < 90)
    {
        step.kind = Kind::Move;
        step.item = pick();
        step.target = random() % 4 == 0 ? L"" : pick();
        if (InBranch(model, step.target, step.item) || model.at(step.item).parent == step.target)
        {
            step.kind = Kind::Write; // a move that the back end refuses is no step
            step.target.clear();
        }
    }
    else
    {
        step.kind = Kind::Purge;
        step.item = pick();
    }
    return step;
}

void Apply(Model& model, const Step& step, uint32_t k)
{
    switch (step.kind)
    {
    case Kind::Add:
        model[KeyOf(k)] = ModelItem{step.item, k};
        break;
    case Kind::AddThreeInOneTransaction:
    case Kind::AddThreeInOneBatch:
        for (uint32_t i = 0; i < 3; ++i)
            model[KeyOf(k) + L"_" + std::to_wstring(i)] = ModelItem{step.item, k};
        break;
    case Kind::Write:
        model.at(step.item).version = k;
        break;
    case Kind::Move:
        model.at(step.item).parent = step.target;
        break;
    case Kind::Purge:
    {
        std::vector<std::wstring> gone;
        for (const auto& entry : model)
            if (InBranch(model, entry.first, step.item))
                gone.push_back(entry.first);
        for (const std::wstring& key : gone)
            model.erase(key);
        break;
    }
    }
}

Model ModelAfter(uint32_t steps)
{
    Model model;
    for (uint32_t k = 1; k <= steps; ++k)
        Apply(model, Plan(model, k), k);
    return model;
}

// ---- Reading the file back ----

struct StoredItem
{
    uint32_t id = 0;
    uint32_t parentId = 0;
    uint32_t version = 0;
    std::wstring fullText;
    std::wstring tags;
};

// Every item of the file by key; a title that does not follow the script fails the test.
std::map<std::wstring, StoredItem> ReadOutline(CDbBackend& db)
{
    std::map<std::wstring, StoredItem> items;
    std::vector<uint32_t> ids;
    EXPECT_EQ(db.GetAllItems(-1, ids).mResult, RESULT_OK);
    for (uint32_t id : ids)
    {
        Item item;
        EXPECT_EQ(db.ReadItem(id, item, -1).mResult, RESULT_OK);
        const std::wstring& title = item.KeyText_();
        const size_t dot = title.find(L'.');
        EXPECT_NE(dot, std::wstring::npos) << WideToUtf8(title);
        if (dot == std::wstring::npos)
            continue;
        StoredItem& stored = items[title.substr(0, dot)];
        stored.id = id;
        stored.parentId = item.ParentId_();
        stored.version = static_cast<uint32_t>(std::stoul(title.substr(dot + 1)));
        stored.fullText = item.FullText_();
        stored.tags = item.Tags_();
    }
    return items;
}

// Whether the file holds exactly the model: the same keys, parents, versions, texts, and an index
// that finds each item by its own word.
bool Matches(const Model& model, const std::map<std::wstring, StoredItem>& stored, sqlite3* connection,
             std::string& why)
{
    if (model.size() != stored.size())
    {
        why = "the model has " + std::to_string(model.size()) + " items, the file " + std::to_string(stored.size());
        return false;
    }
    std::map<uint32_t, std::wstring> keyOfId;
    for (const auto& entry : stored)
        keyOfId[entry.second.id] = entry.first;
    for (const auto& entry : model)
    {
        const auto found = stored.find(entry.first);
        const std::string key = WideToUtf8(entry.first);
        if (found == stored.end())
        {
            why = key + " is missing";
            return false;
        }
        const StoredItem& item = found->second;
        const std::wstring parentKey = item.parentId == 0 ? L"" : keyOfId[item.parentId];
        if (parentKey != entry.second.parent || item.version != entry.second.version)
        {
            why = key + " has another parent or version";
            return false;
        }
        if (item.fullText != FullText(entry.first, item.version) || item.tags != Tags(item.version))
        {
            why = key + " has texts of another version: " + WideToUtf8(item.fullText);
            return false;
        }
        CSqliteQuery query(connection);
        query.Prepare(L"SELECT ItemId FROM FullTextTbl WHERE FullText MATCH 'w" + entry.first.substr(1) + L"x" +
                      std::to_wstring(item.version) + L"'");
        std::wstring found1;
        if (query.Execute().mResult == RESULT_ROW)
            query.GetRowText(0, found1);
        if (found1 != std::to_wstring(item.id) || query.Execute().mResult != RESULT_DONE)
        {
            why = key + " is not found, or not alone, by the full-text index";
            return false;
        }
    }
    return true;
}

// ---- The writer ----

void Fail(const char* what, const Result& r)
{
    std::fprintf(stderr, "writer: %s failed with %d\n", what, r.mResult);
    _exit(3);
}

// Runs the script from step first on, reporting every step that returned; never returns.
[[noreturn]] void RunWriter(const std::string& path, uint32_t first, int reportFd)
{
    CDbBackend db;
    Result r = db.OpenDatabase(Utf8ToWide(path), L"");
    if (IsError(r))
        Fail("OpenDatabase", r);
    for (const auto& [pragma, expected] : {std::pair<const wchar_t*, const wchar_t*>{L"PRAGMA synchronous", L"2"},
                                           {L"PRAGMA journal_mode", L"delete"}})
    {
        CSqliteQuery query(db.GetConnection());
        query.Prepare(pragma);
        std::wstring value;
        if (query.Execute().mResult == RESULT_ROW)
            query.GetRowText(0, value);
        if (value != expected)
        {
            std::fprintf(stderr, "writer: %ls is %ls\n", pragma, value.c_str());
            _exit(4);
        }
    }
    std::map<std::wstring, uint32_t> idOf;
    for (const auto& entry : ReadOutline(db))
        idOf[entry.first] = entry.second.id;
    Model model = ModelAfter(first - 1);
    auto parentId = [&](const std::wstring& key) { return key.empty() ? 0u : idOf.at(key); };
    auto add = [&](const std::wstring& key, const std::wstring& parent, uint32_t k)
    {
        Item item;
        item.KeyText_() = Title(key, k);
        item.FullText_() = FullText(key, k);
        item.Tags_() = Tags(k);
        item.ParentId_() = parentId(parent);
        const Result added = db.AddItem(item);
        if (IsError(added))
            Fail("AddItem", added);
        idOf[key] = item.ItemId_();
    };
    for (uint32_t k = first;; ++k)
    {
        const Step step = Plan(model, k);
        switch (step.kind)
        {
        case Kind::Add:
            add(KeyOf(k), step.item, k);
            break;
        case Kind::AddThreeInOneTransaction:
            try
            {
                db.GetTransaction().BeginTransaction();
                for (uint32_t i = 0; i < 3; ++i)
                    add(KeyOf(k) + L"_" + std::to_wstring(i), step.item, k);
                db.GetTransaction().Commit();
            }
            catch (const Result& failure)
            {
                Fail("the transaction of three adds", failure);
            }
            break;
        case Kind::AddThreeInOneBatch:
            r = db.BeginBatch();
            if (IsError(r))
                Fail("BeginBatch", r);
            for (uint32_t i = 0; i < 3; ++i)
                add(KeyOf(k) + L"_" + std::to_wstring(i), step.item, k);
            r = db.CommitBatch();
            if (IsError(r))
                Fail("CommitBatch", r);
            break;
        case Kind::Write:
        {
            Item item;
            r = db.ReadItem(idOf.at(step.item), item, -1);
            if (IsError(r))
                Fail("ReadItem", r);
            item.KeyText_() = Title(step.item, k);
            item.FullText_() = FullText(step.item, k);
            item.Tags_() = Tags(k);
            uint32_t revision = 0;
            r = db.WriteItem(item, 0x1 | 0x20 | 0x40, false, revision);
            if (IsError(r))
                Fail("WriteItem", r);
            break;
        }
        case Kind::Move:
            r = db.MoveBranch(idOf.at(step.item), parentId(step.target));
            if (IsError(r))
                Fail("MoveBranch", r);
            break;
        case Kind::Purge:
            r = db.PurgeBranch(idOf.at(step.item));
            if (IsError(r))
                Fail("PurgeBranch", r);
            break;
        }
        Apply(model, step, k);
        if (write(reportFd, &k, sizeof k) != static_cast<ssize_t>(sizeof k))
            _exit(4);
    }
}

// Waits until the writer has reported count more steps (false when it stops reporting for seconds),
// keeping the last number reported.
bool AwaitReports(int fd, uint32_t count, uint32_t& last)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        pollfd ready{fd, POLLIN, 0};
        uint32_t step = 0;
        if (poll(&ready, 1, 20000) != 1 || read(fd, &step, sizeof step) != static_cast<ssize_t>(sizeof step))
            return false;
        last = step;
    }
    return true;
}

// Reads what the writer reported up to its end, keeping the last number.
void DrainReports(int fd, uint32_t& last)
{
    uint32_t step = 0;
    while (read(fd, &step, sizeof step) == static_cast<ssize_t>(sizeof step))
        last = step;
}

TEST(CrashConsistency, EveryReportedStepSurvivesASigkillWholeAndTheFileStaysSound)
{
    constexpr int kKills = 40;
    TempDir dir;
    const std::string path = dir.File("crash \u00e4.kvd");
    std::mt19937 random(20261218);
    uint32_t next = 1; // the first step the next writer runs
    // The file exists before the first kill: this test is about committed data, and a new file killed
    // in its creation is another matter (it is left as an empty database).
    {
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(Utf8ToWide(path), L"").mResult, RESULT_OK);
        ASSERT_EQ(db.CloseDatabase().mResult, RESULT_OK);
    }
    uint32_t reportedTotal = 0;
    for (int kill = 0; kill < kKills; ++kill)
    {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            close(pipeFds[0]);
            RunWriter(path, next, pipeFds[1]);
        }
        close(pipeFds[1]);
        // Counted steps first, so that a slow machine still makes progress, then a random moment
        // within the following steps: inside a statement, a commit, or between two steps.
        uint32_t reported = next - 1;
        const bool reporting = AwaitReports(pipeFds[0], random() % 12, reported);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself (exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
        DrainReports(pipeFds[0], reported);
        close(pipeFds[0]);
        ASSERT_TRUE(reporting) << "the writer stopped reporting steps";
        reportedTotal += reported + 1 - next;

        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(Utf8ToWide(path), L"").mResult, RESULT_OK) << "kill " << kill;
        {
            CSqliteQuery check(db.GetConnection());
            check.Prepare(L"PRAGMA integrity_check");
            ASSERT_EQ(check.Execute().mResult, RESULT_ROW);
            std::wstring verdict;
            check.GetRowText(0, verdict);
            ASSERT_EQ(verdict, L"ok") << "kill " << kill;
        }
        const std::map<std::wstring, StoredItem> stored = ReadOutline(db);
        std::string whyReported;
        std::string whyNext;
        if (Matches(ModelAfter(reported), stored, db.GetConnection(), whyReported))
            next = reported + 1;
        else if (Matches(ModelAfter(reported + 1), stored, db.GetConnection(), whyNext))
            next = reported + 2; // the step in flight had committed
        else
            FAIL() << "kill " << kill << " after step " << reported << ": " << whyReported << "; or " << whyNext;
        ASSERT_EQ(db.CloseDatabase().mResult, RESULT_OK);
    }
    RecordProperty("steps", static_cast<int>(reportedTotal));
}
} // namespace
