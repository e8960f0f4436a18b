// The plug-in objects that are windows: the view of one item (IRenderer) and a page of the settings
// dialog (IConfigPage). Both become children of host windows and are destroyed with them, unless a
// renderer is deleted first through its IPluginObject part.
#pragma once

#include <wx/arrstr.h>
#include <wx/window.h>

#include "i_init_structs.h"
#include "i_plugin_object.h"

namespace Korvel
{

// A window with IPluginObject as second base: the window's virtual operations come first in its table,
// then those below.
class IRenderer : public wxWindow, public IPluginObject
{
public:
    // Creates the window from the record; keep copies of what else is needed (application, item id,
    // read-only), never the record.
    explicit IRenderer(IRendererInitStruct* init)
        : wxWindow(init->GetParent(), init->GetId(), init->GetPos(), init->GetSize(), init->GetStyle(),
                   wxPanelNameStr)
    {
    }

    // Shows the item named by the init record.
    virtual Result Load() = 0;
    virtual Result Save(bool makeRevision) = 0;
    // True while there are unsaved edits.
    virtual bool IsDirty() = 0;
    // Asked before the host destroys the view; false refuses. Reasons: 0 after a save, 1 the close-clean
    // command, 2 the database is closing.
    virtual bool OnClosing(int reason) { return true; }
    virtual void HighlightSearch(const wxArrayString& words) {}
    // Pastes the system clipboard into the shown item.
    virtual Result PasteClipboard() { return Result(ERR_NOT_IMPLEMENTED); }
};

// Reasons handed to IRenderer::OnClosing.
enum RendererClosingReason
{
    CLOSING_AFTER_SAVE = 0,
    CLOSING_CLOSE_CLEAN = 1,
    CLOSING_DATABASE = 2,
};

class IConfigPage : public wxWindow
{
public:
    explicit IConfigPage(IConfigPageInitStruct* init)
        : wxWindow(init->GetParent(), init->GetId(), wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr)
    {
    }
    ~IConfigPage() override = default;

    // The page's title in the settings tree.
    virtual wxString GetTitle() = 0;
    // Stores the page's settings; false keeps the settings dialog open.
    virtual bool OnOk() = 0;
};

} // namespace Korvel
