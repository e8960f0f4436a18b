// The object factory of the back end: the objects that the host and the modules obtain from storix
// and release through their own Delete, so that storix's heap allocates and frees them.
#include "clipboard_object.h"
#include "db_backend.h"
#include "incremental_blob.h"
#include "result_info.h"
#include "logger.h"

namespace Korvel
{

IDbBackend* CDbBackend::CreateDbObject() const
{
    KV_DBENTRY("Korvel::CDbBackend::CreateDbObject");
    return new CDbBackend();
}

IItem* CDbBackend::CreateItemObject() const
{
    // Made for every item a module reads or writes and touches no file: a debug line, like the record's release.
    KV_DETAIL_ENTRY("Korvel::CDbBackend::CreateItemObject");
    return new Item();
}

IClipboardObject* CDbBackend::CreateClipboardObject() const
{
    KV_DBENTRY("Korvel::CDbBackend::CreateClipboardObject");
    return new CClipboardObject();
}

IIcon* CDbBackend::CreateIconObject() const
{
    KV_DETAIL_ENTRY("Korvel::CDbBackend::CreateIconObject");
    return new Icon();
}

IIncrementalBlob* CDbBackend::CreateIncrementalBlob() const
{
    KV_DBENTRY("Korvel::CDbBackend::CreateIncrementalBlob");
    return new CIncrementalBlob();
}

IResultInfo* CDbBackend::CreateResultInfo() const
{
    KV_DBENTRY("Korvel::CDbBackend::CreateResultInfo");
    return new CResultInfo();
}

} // namespace Korvel
