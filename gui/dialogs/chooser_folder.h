// The folder that every file and folder chooser starts in, kept in the program's settings: the host and the
// modules hand their settings to the shell's choosers through this.
#pragma once

#include <string>

#include "i_settings.h"
#include "start_folder.h"

namespace Korvel
{

class CChooserFolder : public Shell::IFolderMemory
{
public:
    // Without settings nothing is remembered and the choosers start in the home.
    explicit CChooserFolder(ISettings* settings) : mSettings(settings) {}

    std::wstring ReadFolder() override
    {
        return mSettings ? mSettings->ReadString(Shell::kLastFolderKey, L"") : std::wstring();
    }
    void WriteFolder(const std::wstring& folder) override
    {
        if (mSettings)
            mSettings->WriteString(Shell::kLastFolderKey, folder);
    }

private:
    ISettings* mSettings;
};

// Shell::StartFolder and Shell::RememberFolder with the folder kept in these settings (none: the home, and
// nothing remembered).
inline std::wstring ChooserStartFolder(ISettings* settings)
{
    CChooserFolder folder(settings);
    return Shell::StartFolder(&folder);
}
inline void RememberChosenFolder(ISettings* settings, const std::wstring& chosen, bool chosenIsFolder = false)
{
    CChooserFolder folder(settings);
    Shell::RememberFolder(&folder, chosen, chosenIsFolder);
}

} // namespace Korvel
