/*
 * Turns an item id into an unloaded document by reading the item's data type and asking the
 * plug-in manager for a document of that type. The result pointer is cleared first, so it is null
 * after each failure.
 */
#include "item_documents.h"

#include "auto_delete_ptr.h"
#include "i_db_backend.h"
#include "i_plugin_manager.h"
#include "logger.h"

namespace Korvel
{

Result GetDocument2(IPluginManager* manager, IDbBackend* db, uint32_t itemId, IApplication* application,
                    IDocument*& document)
{
    KV_DETAIL_ENTRY("Korvel::GetDocument2");
    document = nullptr;
    if (!manager || !db)
        return Result(ERR_POINTER);
    CAutoDeletePtr<DocumentInitStruct> init(manager->CreateDocumentInitStruct());
    if (!init)
        return Result(ERR_INTERNAL);
    // These accessors return references, and both must be filled before CreateDocument receives
    // the structure.
    init->GetApplication() = application;
    init->GetItemId() = itemId;
    CAutoDeletePtr<IItem> item(db->CreateItemObject());
    const Result read = db->ReadItem(itemId, *item, ItemRead::kDataType);
    if (IsError(read))
        return read;
    document = manager->CreateDocument(item->DataType_(), init.get());
    return Result(document ? RESULT_OK : ERR_INTERNAL);
}

} // namespace Korvel
