// The folder that every file and folder chooser starts in, kept in the program's settings for the shell's
// choosers: the host and the modules hand this to Shell::StartFolder and Shell::RememberFolder.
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

} // namespace Korvel
