// The importer's and the folder exporter's only way to the database. The base makes the back end's
// objects and the user text of a result; the importer helper adds items only under the import's parent
// item or inside its branch, and hands out documents only of the items it added; the exporter helper
// reads only the selected branch roots and what lies inside their branches. Any other id is refused
// with 1052 ("Invalid item id.") before the back end is asked.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "auto_delete_ptr.h"
#include "i_db_backend.h"
#include "results.h"

namespace Korvel
{

class IApplication;
class IDocument;
class IPluginManager;

class CHelperBase
{
public:
    explicit CHelperBase(IDbBackend* db) : mDb(db) {}

    // Each holder gets a new, empty object of the back end; it stays empty without a back end.
    void CreateItemObject(CAutoDeletePtr<IItem>& holder) const;
    void CreateIconObject(CAutoDeletePtr<IIcon>& holder) const;
    void CreateResultInfo(CAutoDeletePtr<IResultInfo>& holder) const;
    // The user text of the result, as the back end words it ("Unsupported data type." for 1070).
    std::wstring GetDescription(const Result& result) const;

    IDbBackend* GetDb() const { return mDb; }

protected:
    // True when ancestor is the id itself or among its ancestors.
    bool LiesInBranchOf(uint32_t itemId, uint32_t ancestor) const;

    IDbBackend* mDb;
};

} // namespace Korvel
