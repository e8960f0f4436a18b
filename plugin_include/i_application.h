// What the host shows a plug-in object of itself. Every init record carries it; through it a module
// reaches the database back end, the settings store and the plug-in manager, never by linking them.
// It outlives every plug-in object.
#pragma once

#include <cstdint>
#include <string>

#include "results.h"

namespace Korvel
{

class IDbBackend;
class ISettings;
class IPluginManager;

class IApplication
{
public:
    virtual ~IApplication() = default;
    // The host's one back-end object.
    virtual IDbBackend* GetDbBackend() = 0;
    virtual ISettings* GetSettings() = 0;
    virtual IPluginManager* GetPluginManager() = 0;
    // Selects the item in the main tree, loading and expanding its parents: 0 selects the root; 1032
    // for an item that does not exist; the back end's Result when the read fails; 1040 for an item in
    // the recycle bin or a revision.
    virtual Result JumpToItem(uint32_t itemId) = 0;
    // Shows the modal item picker and writes the chosen id (0 when cancelled); always Result 0.
    virtual Result ShowItemSelector(uint32_t* itemId) = 0;
    // Says in the main window's status bar how an operation ended that has nothing else to report (an
    // import or export that went through); a host without a status bar ignores it.
    virtual void ShowStatusText(const std::wstring& text) { (void)text; }
};

} // namespace Korvel
