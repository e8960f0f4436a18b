/*
 * Blocks in a modal message box, so wxWidgets must already be initialised.
 */
#include "crash_box.h"

#include <wx/msgdlg.h>

namespace Korvel
{

void ShowCrashBox(const std::wstring& text)
{
    wxMessageDialog box(nullptr, text, "Korvel crash", wxOK | wxICON_ERROR);
    box.ShowModal();
}

} // namespace Korvel
