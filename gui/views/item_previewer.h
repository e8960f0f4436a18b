// The lower pane of the revisions and recycle-bin dialogs: shows one item, whatever its status (a
// revision and a deleted item alike), through the renderer of its data type, always read-only, so a
// preview never writes, imports or asks anything. Each preview replaces the renderer; a preview that
// fails leaves the last good one shown. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/window.h>

class wxSizeEvent;

namespace Korvel
{

class IApplication;
class IRenderer;
class IRendererInitStruct;

class CItemPreviewer : public wxWindow
{
public:
    // Makes a renderer of a data type (default: the plug-in manager's).
    using RendererFactory = std::function<IRenderer*(const wxString& typeId, IRendererInitStruct* init)>;

    explicit CItemPreviewer(wxWindow* parent);

    // The host interface the renderers get (the main window); none by default.
    void SetApplication(IApplication* application) { mApplication = application; }
    void SetRendererFactory(RendererFactory factory) { mFactory = std::move(factory); }

    void PreviewItem(uint32_t itemId);
    // The renderer shown now; null before the first successful preview and after Clear.
    IRenderer* GetRenderer() const { return mRenderer; }
    // The item shown now; 0 when none is.
    uint32_t GetPreviewedItem() const { return mRenderer ? mItemId : 0; }
    // Shows nothing (the item shown has left the list it was picked from).
    void Clear();

    void OnSize(wxSizeEvent& event);

private:
    IRenderer* mRenderer = nullptr;
    uint32_t mItemId = 0;
    IApplication* mApplication = nullptr;
    RendererFactory mFactory;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
