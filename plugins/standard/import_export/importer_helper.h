// The importer's helper: items are added under the import's parent item or inside its branch only, and
// documents are handed out only for the items this helper added, so an import never touches anything
// else of the database.
#pragma once

#include "helper_base.h"

namespace Korvel
{

class IImporterInitStruct;

class CImporterHelper : public CHelperBase
{
public:
    explicit CImporterHelper(IImporterInitStruct* init);

    // Adds the item (its parent id set) and records its new id: 1052 for a parent outside the import's
    // branch; the back end's failure unchanged.
    Result AddItem(IItem& item);
    // The back end's result; the icon gets its id.
    Result AddIcon(IIcon& icon);
    // The unloaded document of an item this helper added: 1052 for any other id.
    Result GetDocument(uint32_t itemId, IDocument*& document);
    // Removes the item with its branch for good: 1052 outside the import's branch.
    Result PurgeBranch(uint32_t itemId);

    // A batch (i_db_backend.h): the adds and the documents' writes until CommitBatch reach the disk in
    // one commit. A commit that fails lost the batch, so the ids added in it are forgotten. An open
    // batch is rolled back with the helper. 1039 without a back end.
    Result BeginBatch();
    Result CommitBatch();
    bool IsBatchOpen() const { return mBatch.IsOpen(); }

    uint32_t GetParentItemId() const { return mItemId; }
    const std::set<uint32_t>& GetAddedIds() const { return mAddedIds; }
    IApplication* GetApplication() const { return mApplication; }
    IPluginManager* GetPluginManager() const { return mManager; }

private:
    uint32_t mItemId;
    std::set<uint32_t> mAddedIds;
    std::vector<uint32_t> mBatchIds;
    CDbBatch mBatch;
    IApplication* mApplication;
    IPluginManager* mManager;
};

} // namespace Korvel
