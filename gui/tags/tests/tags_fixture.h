// A window and a real temporary database with tagged items, for the tests of the tag windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/listctrl.h>

#include "storix/records.h"
#include "tree_fixture.h"

namespace Korvel::Testing
{

class TagsDbTest : public TreeDbTest
{
protected:
    uint32_t AddTagged(uint32_t parent, const std::wstring& title, const std::wstring& tags)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = title;
        item.Tags_() = tags;
        EXPECT_EQ(mDb.AddItem(item).mResult, RESULT_OK);
        return item.ItemId_();
    }
    std::wstring TagsOf(uint32_t id) { return Read(id, 0x10).Tags_(); }
    void WriteTags(uint32_t id, const std::wstring& tags)
    {
        Item item;
        item.ItemId_() = id;
        item.Tags_() = tags;
        uint32_t revision = 0;
        ASSERT_EQ(mDb.WriteItem(item, 0x40, true, revision).mResult, RESULT_OK);
    }
};

// The labels of a list control's entries, in order.
inline std::vector<std::wstring> Labels(const wxListCtrl* list)
{
    std::vector<std::wstring> labels;
    for (long i = 0; i < list->GetItemCount(); ++i)
        labels.push_back(list->GetItemText(i).ToStdWstring());
    return labels;
}

// Selects the entries with these labels (and only them), as a user would: the list sends its events.
inline void SelectLabels(wxListCtrl* list, const std::vector<std::wstring>& labels)
{
    for (long i = 0; i < list->GetItemCount(); ++i)
    {
        const bool wanted =
            std::find(labels.begin(), labels.end(), list->GetItemText(i).ToStdWstring()) != labels.end();
        list->SetItemState(i, wanted ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
}

// The writes the back end published: item id, tags text as written, write mask. (The back end keeps
// tags in its own form and reads them back as "a, b": what the host wrote shows only here.)
class WriteRecorder : public ISubscriber
{
public:
    struct Write
    {
        uint32_t mItemId;
        std::wstring mTags;
        int mMask;
    };
    explicit WriteRecorder(CDbBackend& db) : mDb(db) { mDb.AddSubscriber(this); }
    ~WriteRecorder() { mDb.RemoveSubscriber(this); }
    void DbEvent_OnWriteItem(const Item& item, int mask) override
    {
        mWrites.push_back({item.ItemId_(), item.Tags_(), mask});
    }
    // The tags texts written, in order.
    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        for (const Write& w : mWrites)
            texts.push_back(w.mTags);
        return texts;
    }
    std::vector<Write> mWrites;

private:
    CDbBackend& mDb;
};

// Fails every write to the database after the first n that the subscriber hears.
class FailWritesAfter : public ISubscriber
{
public:
    FailWritesAfter(CDbBackend& db, int n) : mDb(db), mLeft(n) { mDb.AddSubscriber(this); }
    ~FailWritesAfter()
    {
        mDb.RemoveSubscriber(this);
        CSimErrors::Instance().SetSimulateErrorOff(CSimErrors::WRITE_ITEM);
    }
    void DbEvent_OnWriteItem(const Item&, int) override
    {
        if (--mLeft == 0)
            CSimErrors::Instance().SetSimulateErrorOn(CSimErrors::WRITE_ITEM);
    }

private:
    CDbBackend& mDb;
    int mLeft;
};

} // namespace Korvel::Testing
