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

// An imported file's title keeps its extension ("notes.txt"): then the title's own ending takes the
// place of the pattern's extension, so that it is neither added again nor changed in case.
void KeepTitleExtension(wxString& pattern, wxString& name)
{
    const int at = pattern.Find("%s");
    if (at == wxNOT_FOUND)
        return;
    const size_t extensionStart = static_cast<size_t>(at) + 2;
    const size_t length = pattern.length() - extensionStart;
    if (length == 0 || name.length() <= length ||
        name.Right(length).Lower() != pattern.Mid(extensionStart).Lower())
        return;
    pattern = pattern.Left(extensionStart) + name.Right(length);
    name = name.Left(name.length() - length);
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

bool ChooseExportPath(const wxString& givenPattern, const wxString& folder, const std::wstring& text,
                      const std::function<bool(const wxString&)>& exists, wxString& path)
{
    wxString pattern = givenPattern;
    wxString name(text);
    KeepTitleExtension(pattern, name);
    path = Join(folder, wxString::Format(pattern, name));
    if (!exists(path))
        return true;
    KV_LOG(LOG_DETAIL) << "File exists: " << path.ToStdWstring();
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
