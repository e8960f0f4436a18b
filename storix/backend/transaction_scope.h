// One public operation's share of the back end's re-entrant transaction.
#pragma once

#include "db_backend.h"

namespace Korvel
{

// Begins on construction (a failed begin throws, and there is then nothing to undo), commits when
// told and rolls back in its destructor when the commit did not happen, on every path out of the
// operation. Outermost: no caller's operation was open around it (a batch is none), so the operation's
// events are its own to publish; inside a branch copy or a paste the enclosing operation publishes.
class CTransactionScope
{
public:
    explicit CTransactionScope(CDbBackend::CReentrableTransaction& transaction) : mTransaction(transaction)
    {
        mTransaction.BeginTransaction();
        mOutermost = mTransaction.GetDepth() == mTransaction.GetOutermostDepth();
    }
    ~CTransactionScope()
    {
        if (mCommitted)
            return;
        // The rollback itself never throws; a failing rollback listener must not leave the
        // destructor either, while the operation's own failure is on its way out.
        try
        {
            mTransaction.Rollback();
        }
        catch (...)
        {
        }
    }
    CTransactionScope(const CTransactionScope&) = delete;
    CTransactionScope& operator=(const CTransactionScope&) = delete;

    // A failed commit throws and leaves the scope to roll back.
    void Commit()
    {
        mTransaction.Commit();
        mCommitted = true;
    }
    bool IsOutermost() const { return mOutermost; }

private:
    CDbBackend::CReentrableTransaction& mTransaction;
    bool mOutermost = false;
    bool mCommitted = false;
};

} // namespace Korvel
