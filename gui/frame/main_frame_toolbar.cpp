// The main toolbar: its fixed tools, the plug-in groups and the quick-search box, rebuilt from scratch
// after every customisation while the toolbar window, its pane and the search box stay.
#include "main_frame.h"

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

#include "frame_companions.h"
#include "logger.h"
#include "plugin_manager.h"

namespace Korvel
{

namespace
{

constexpr int kToolPictureSize = 24;

// A plug-in's icon as a tool picture; invalid when it gives none.
wxBitmap PluginToolPicture(const wxString& typeId, int flavor)
{
    CPluginManager* manager = CPluginManager::Instance();
    // The index under which the icon is asked for depends on the flavor: 1 for data types, 0 for
    // the others.
    const int property = flavor == FLAVOR_DATATYPE ? 1 : 0;
    void* value = nullptr;
    if (!manager->GetPluginProperty(typeId, flavor, property, &value) || !value)
        return wxBitmap();
    // Copied before the next line gives the plug-in's object back. That release goes through the
    // manager and precedes the IsOk check, so an invalid image is freed too.
    wxImage image = *static_cast<wxImage*>(value);
    manager->Delete(typeId, value);
    if (!image.IsOk())
        return wxBitmap();
    // Both sides are forced to 24, so proportions aren't kept: a 32 by 16 icon comes out as 24 by
    // 24.
    if (image.GetWidth() != kToolPictureSize || image.GetHeight() != kToolPictureSize)
        image.Rescale(kToolPictureSize, kToolPictureSize, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
}

} // namespace

// Can be called repeatedly: the first call creates the toolbar and later ones only refill it.
// Freeze and Thaw enclose the rebuild so the half-filled bar isn't painted.
void CKvMainFrame::InitToolbar()
{
    KV_ENTRY("Korvel::CKvMainFrame::InitToolbar");
    if (!mToolbar)
        mToolbar = new CCustomizableToolbar(this, this, "Main toolbar");
    mToolbar->Freeze();
    mToolbar->ClearTools();

    for (const ToolLine& line : BuildToolbarLayout(mPlugins))
    {
        switch (line.mKind)
        {
        case ToolLine::Separator:
            mToolbar->AddSeparator();
            break;
        case ToolLine::SearchBox:
            // Made once and added again on each rebuild, so text being typed survives a
            // customisation.
            if (!mSearchBox)
            {
                mSearchBox = new wxTextCtrl(mToolbar, ID_SEARCH_BOX, wxEmptyString, wxDefaultPosition,
                                            wxSize(140, 22), wxTE_PROCESS_ENTER);
                mSearchBox->SetFont(wxFont(11, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
                mSearchBox->SetToolTip(wxGetTranslation(line.mTooltip));
            }
            mToolbar->AddControl(mSearchBox, wxEmptyString);
            break;
        case ToolLine::Tool:
        {
            // The suffix is appended after translation, so it isn't part of the text looked up in
            // the catalogue.
            const wxString tooltip =
                (line.mTranslate ? wxGetTranslation(line.mTooltip) : wxString(line.mTooltip)) + line.mSuffix;
            const wxItemKind kind = line.mCommandKind == CommandKind::Check ? wxITEM_CHECK : wxITEM_NORMAL;
            // A negative flavor marks a built-in command; from 0 up, the picture comes from the
            // plug-in named by mCommandName.
            if (line.mPluginFlavor >= 0)
            {
                const wxBitmap picture = PluginToolPicture(line.mCommandName, line.mPluginFlavor);
                mToolbar->AddTool(line.mId, line.mCommandName, tooltip, line.mShownByDefault, picture, kind,
                                  tooltip, tooltip);
                break;
            }
            const wxString dialogText = line.mTooltipIsDialogText ? tooltip : MenuStringFromId(line.mId);
            mToolbar->AddTool(line.mId, line.mCommandName, dialogText, line.mShownByDefault,
                              CommandPicture(line.mId, kToolPictureSize), kind, wxEmptyString, tooltip);
            break;
        }
        }
    }
    // wxAUI toolbars need this after their tools change, or the new ones have no computed size or
    // position.
    mToolbar->Realize();
    mToolbar->Thaw();
    // The tools are new objects, so their enabled and checked states have to be set again.
    UpdateUI();
}

void CKvMainFrame::ReloadToolbar(CCustomizableToolbar*)
{
    InitToolbar();
    // The rebuilt bar may differ in size, so the panes around it are laid out again.
    mAuiManager.Update();
}

} // namespace Korvel
