// The view of a file item whose file can be shown inside the program: a notebook with its tabs at the
// bottom, the actions page first ("Actions") and the previewer's window second. The view forwards the
// renderer operations to the actions page, which owns the item's document; the preview is loaded when
// the user first changes the tab (or at once with the preference AutoPreview), from a copy that the
// actions page makes and marks for recovery; a tab change whose copy cannot be made is vetoed. The copy
// goes when the preview is closed: before the file is opened in an outside program, and with the view.
//
// The module's renderer factory (CreateFileRenderer) makes this view for a file that a previewer takes,
// unless the view is read-only; every other file item is shown by the actions page alone.
#pragma once

#include "file_preferences.h"
#include "i_plugin_windows.h"

class wxBookCtrlEvent;
class wxNotebook;

namespace Korvel
{

class CFileRenderer_Actions;
class IFilePreviewer;

class CFileRenderer : public IRenderer
{
public:
    static constexpr int kNotebookId = 10106;

    explicit CFileRenderer(IRendererInitStruct* init);
    ~CFileRenderer() override;

    void Delete() override { Destroy(); }

    // The actions page's Load; then, with AutoPreview, the preview tab is selected (and so loaded).
    Result Load() override;
    // The previewer's changes into the copy first, then the actions page's save (which takes them back).
    Result Save(bool makeRevision) override;
    // The actions page's answer; with AutoEdit (read at each call) also the previewer's.
    bool IsDirty() override;
    // After a save of all items (0) a view with a loaded preview stays open; otherwise the actions page
    // decides.
    bool OnClosing(int why) override;

    // Extension in lower case, without the dot: whether a previewer takes it.
    static bool CanPreview(const wxString& extension);
    // The stored value of a file item preference, else its default; 0 for a number outside 0 to 3.
    static int GetPreference(int pref);
    // Stores the value; a number outside 0 to 3 stores nothing.
    static void SetPreference(int pref, int val);

    // True when the preview shows a copy (made now, or earlier); false when no copy could be made.
    bool LoadPreview();
    // Ends the preview: the previewer's changes into the copy, the copy deleted, the actions page told.
    void ClosePreview();

    CFileRenderer_Actions* mActions = nullptr;
    wxNotebook* mNotebook = nullptr;
    IFilePreviewer* mPreviewer = nullptr;
    bool mPreviewLoaded = false;
    wxString mPreviewFile;

private:
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnSize(wxSizeEvent& event);
};

} // namespace Korvel
