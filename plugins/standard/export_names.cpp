/*
 * Builds the name an item is exported under and looks for a path that is still free.
 * ExportNameText marks the title by status, shortens it and replaces forbidden characters;
 * ChooseExportPath puts such a text into the caller's pattern and tries numbered variants until
 * the exists callback says no. Nothing is created here.
 */
#include "export_names.h"

#include <wx/filename.h>

#include "logger.h"

namespace Korvel
{

namespace
{

const std::wstring kForbidden = L"<>:\"\\/|?*";
constexpr size_t kNameLength = 35;
constexpr int kLastCounter = 100;

wxString Join(const wxString& folder, const wxString& name)
{
    return wxFileName(folder, name).GetFullPath();
}

} // namespace

void ForbiddenToUnderscores(std::wstring& text)
{
    for (wchar_t& c : text)
    {
        if (kForbidden.find(c) != std::wstring::npos)
            c = L'_';
    }
}

std::wstring ExportNameText(const std::wstring& title, int32_t status, uint32_t itemId)
{
    std::wstring text = title;
    // The mark goes in before the cut and uses up part of the 35 characters: status 4 with id 12
    // gives "[rev12]_", leaving 27 for the title.
    if (status == 4)
        text = L"[rev" + std::to_wstring(itemId) + L"]_" + text;
    else if (status == 2)
        text = L"[del" + std::to_wstring(itemId) + L"]_" + text;
    // wchar_t holds whole code points here, so the cut never splits a character.
    if (text.size() > kNameLength)
        text.resize(kNameLength);
    ForbiddenToUnderscores(text);
    return text;
}

bool ChooseExportPath(const wxString& pattern, const wxString& folder, const std::wstring& text,
                      const std::function<bool(const wxString&)>& exists, wxString& path)
{
    const wxString name(text);
    path = Join(folder, wxString::Format(pattern, name));
    if (!exists(path))
        return true;
    KV_LOG(LOG_DETAIL) << "File exists: " << path.ToStdWstring();
    // For pattern "%s.txt" and text "a" the tries are a.txt, 2_a.txt and so on to 100_a.txt; on
    // failure path still holds the last one.
    for (int counter = 2; counter <= kLastCounter; ++counter)
    {
        path = Join(folder, wxString::Format("%d_" + pattern, counter, name));
        if (!exists(path))
            return true;
        KV_LOG(LOG_DETAIL) << "File exists: " << path.ToStdWstring();
    }
    KV_LOG(LOG_UNEXPECTED) << "Infinite loop protection";
    return false;
}

} // namespace Korvel
