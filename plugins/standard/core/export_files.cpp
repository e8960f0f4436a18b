// The parts of export naming that read the item through the back end.
#include "export_names.h"

#include <wx/filename.h>

#include "auto_delete_ptr.h"
#include "i_db_backend.h"
#include "logger.h"
#include "text_mode_file.h"

namespace Korvel
{

namespace
{

constexpr int32_t kReadTitleAndStatus = ItemRead::kProperties | ItemRead::kStatus;

} // namespace

Result GenerateExportFilename(const wxString& pattern, IDbBackend* db, const wxString& folder,
                              uint32_t itemId, wxString& filename)
{
    // Run for every file an export writes: the caller's entry line and the back end's read stand for it.
    KV_DETAIL_ENTRY("Korvel::GenerateExportFilename");
    if (!db)
        return Result(ERR_POINTER);
    CAutoDeletePtr<IItem> item(db->CreateItemObject());
    const Result read = db->ReadItem(itemId, *item, kReadTitleAndStatus);
    if (IsError(read))
        return read;
    const std::wstring text = ExportNameText(item->KeyText_(), static_cast<int32_t>(item->Status_()), itemId);
    if (!ChooseExportPath(
            pattern, folder, text, [](const wxString& path) { return wxFileName::Exists(path); }, filename))
        return Result(ERR_FILE_WRITE);
    return Result(RESULT_OK);
}

Result OpenFileForExport(const wxString& pattern, CTextModeFile& file, IDbBackend* db, const wxString& folder,
                         uint32_t itemId)
{
    KV_ENTRY_ARGS("Korvel::OpenFileForExport",
                  L"folder.c_str()=" + folder.ToStdWstring() + L", iid=" + std::to_wstring(itemId));
    wxString path;
    const Result named = GenerateExportFilename(pattern, db, folder, itemId, path);
    if (IsError(named))
        return named;
    if (!file.Open(path))
    {
        KV_LOG(LOG_DETAIL) << "Attempt to open '" << path.ToStdWstring() << "' failed";
        return Result(ERR_FILE_WRITE);
    }
    return Result(RESULT_OK);
}

} // namespace Korvel
