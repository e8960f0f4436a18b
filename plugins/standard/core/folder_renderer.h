// The view of a folder item: a picture, an explanation and the editable short description. The host
// constructs it, then loads it; a read-only view disables the description.
#pragma once

#include <wx/textctrl.h>

#include "folder_document.h"
#include "i_plugin_windows.h"

namespace Korvel
{

// A read-only rich text control used as a label: no border, the button face's colour, the whole text
// bold at 10 points; SetLabel applies the style again.
class CStyledStaticText : public wxTextCtrl
{
public:
    CStyledStaticText(wxWindow* parent, const wxString& label, const wxPoint& pos, const wxSize& size);
    void SetLabel(const wxString& label) override;

    bool mBold = true;

private:
    void ApplyStyle();
};

class CFolderRenderer : public IRenderer
{
public:
    static constexpr int kDescriptionId = 10020;
    static constexpr size_t kDescriptionLimit = 512;

    explicit CFolderRenderer(IRendererInitStruct* init);

    // IPluginObject: the renderer goes with its window.
    void Delete() override { Destroy(); }
    // The document's Load, then the description shown unmodified; on failure the field keeps its text.
    Result Load() override;
    // The field's text into the document, then the document's Save.
    Result Save(bool makeRevision) override;
    bool IsDirty() override;

    CFolderDocument mDocument;
    wxTextCtrl* mDescription = nullptr;

private:
    // The toolkit enforces a length limit only on single-line fields here: an edit that makes the text
    // longer than the limit is undone.
    void OnDescriptionText(wxCommandEvent& event);
    // As Load set it, for IsDirty; the last text within the limit.
    wxString mLoadedText;
    wxString mAcceptedText;
};

} // namespace Korvel
