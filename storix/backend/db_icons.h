// The Icons table: each image stored once, found again by the hash of its bytes; items refer to an
// icon by its id (0: no icon). Removing an icon from the items that use it is the facade's part.
// Every failure is raised as a Result.
#pragma once

#include <cstdint>
#include <vector>

#include "db_backend.h"
#include "records.h"
#include "sqlite_engine.h"
#include "storix_api.h"

namespace Korvel
{

class STORIX_API CDbIcons
{
public:
    // The largest image stored, in bytes.
    static constexpr int32_t MAX_ICON_SIZE = 10240;

    CDbIcons(sqlite3* connection, const CDbBackend& backend);

    void CreateTables();
    // True when the file has the table (older files may lack it).
    bool HasTable();
    // Stores a new image or finds the stored one with the same hash; sets the icon's id. ERR_OBJECT_ID (1043)
    // for an icon whose id is set, ERR_ICON_TOO_LARGE (1053) for an image over MAX_ICON_SIZE, ERR_POINTER
    // (1039) for an image without bytes. Equal hashes count as equal images, as the unique hash column
    // requires. A file without the table gets it here; the reads below answer for such a file as for an
    // empty table.
    void AddIcon(IIcon& icon);
    // ERR_NOT_FOUND (1032) when the id is not stored.
    void RemoveIcon(uint32_t iconId);
    void GetIcon(uint32_t iconId, IIcon& icon);
    // Appends every stored icon in the engine's order.
    void GetAllIcons(std::vector<Icon>& icons);

private:
    sqlite3* mConnection;
    const CDbBackend& mBackend;
};

} // namespace Korvel
