/*
 * Keeps the visited ids in a vector with an index to the current one, so a step back or forward
 * changes only the index while a new visit changes both. Back and Forward move the index before
 * the caller shows the item, and OnGotoItem relies on that order to recognise the visit that
 * follows.
 */
#include "item_history.h"

#include "logger.h"

namespace Korvel
{

CItemHistory::CItemHistory(IDbBackend* db) : mDb(db)
{
    KV_ENTRY("Korvel::CItemHistory::CItemHistory");
    if (mDb)
        mDb->AddSubscriber(this);
    Clear();
}

CItemHistory::~CItemHistory()
{
    KV_ENTRY("Korvel::CItemHistory::~CItemHistory");
    if (mDb)
        mDb->RemoveSubscriber(this);
}

void CItemHistory::Clear()
{
    mEntries.clear();
    // An empty list has index 0, which equals its size, so the range tests in the other methods
    // fail until the first visit.
    mCurrent = mEntries.size();
}

void CItemHistory::OnGotoItem(uint32_t iid)
{
    KV_ENTRY("Korvel::CItemHistory::OnGotoItem");
    if (mCurrent < mEntries.size())
    {
        // Back and Forward show their entry through RenderItem, which comes here with the same id.
        if (mEntries[mCurrent] == iid)
        {
            KV_LOG(LOG_DETAIL) << "OnGotoItem skip";
            return;
        }
        if (mCurrent + 1 < mEntries.size())
        {
            KV_LOG(LOG_DETAIL) << "Erase history from " << static_cast<unsigned long>(mCurrent + 1) << " to "
                               << static_cast<unsigned long>(mEntries.size());
            // With entries 5, 8, 9 and the index at 0, a visit to 7 erases 8 and 9 here and leaves
            // 5, 7 with the index at 1.
            mEntries.erase(mEntries.begin() + static_cast<long>(mCurrent) + 1, mEntries.end());
        }
    }
    mEntries.push_back(iid);
    mCurrent = mEntries.size() - 1;
}

bool CItemHistory::IsBackAvailable() const
{
    return !mEntries.empty() && mCurrent != 0 && mCurrent < mEntries.size();
}

bool CItemHistory::IsForwardAvailable() const
{
    return !mEntries.empty() && mCurrent + 1 < mEntries.size();
}

uint32_t CItemHistory::Back()
{
    KV_ENTRY("Korvel::CItemHistory::Back");
    if (!IsBackAvailable())
    {
        KV_LOG(LOG_DETAIL) << "Already at beginning of history";
        return 0;
    }
    --mCurrent;
    KV_LOG(LOG_DETAIL) << "History now at " << static_cast<unsigned long>(mCurrent);
    return mEntries[mCurrent];
}

uint32_t CItemHistory::Forward()
{
    KV_ENTRY("Korvel::CItemHistory::Forward");
    if (!IsForwardAvailable())
    {
        KV_LOG(LOG_DETAIL) << "Already at end of history";
        return 0;
    }
    ++mCurrent;
    KV_LOG(LOG_DETAIL) << "History now at " << static_cast<unsigned long>(mCurrent);
    return mEntries[mCurrent];
}

void CItemHistory::DbEvent_OnOpenDatabase(const std::wstring&)
{
    Clear();
}

} // namespace Korvel
