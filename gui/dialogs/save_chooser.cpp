#include "save_chooser.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "start_folder_rules.h"

namespace Korvel
{

std::wstring ChooseSavePath(wxFileDialog& chooser, const std::wstring& extension)
{
    for (;;)
    {
        if (chooser.ShowModal() != wxID_OK)
            return std::wstring();
        const std::wstring typed = chooser.GetPath().ToStdWstring();
        const std::wstring path = Shell::SavedFileName(typed, extension);
        // The chooser asked about the name it was given; one it did not see is asked about here, under the
        // chooser's own caption (its message).
        if (path == typed || !wxFileName::FileExists(path))
            return path;
        const wxString name = wxFileName(path).GetFullName();
        const int answer = wxMessageBox(
            wxString::Format(_("A file named \"%s\" already exists. Do you want to replace it?"), name),
            chooser.GetMessage(), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, chooser.GetParent());
        if (answer == wxYES)
            return path;
        // Shown again in the folder chosen, with the name as it would be written.
        chooser.SetDirectory(wxFileName(path).GetPath());
        chooser.SetFilename(name);
    }
}

} // namespace Korvel
