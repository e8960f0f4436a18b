// The menu bar of the main window, built once from the command table and the loaded plug-ins, and the
// dispatcher of the generated id blocks.
#include "main_frame.h"

#include <memory>

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "frame_companions.h"
#include "kv_app.h"
#include "logger.h"
#include "main_frame_keys.h"
#include "plugin_manager.h"

namespace Korvel
{

namespace
{

// Width and height in pixels of the pictures in the menus.
constexpr int kMenuPictureSize = 16;

wxString LineLabel(const MenuLine& line)
{
    // The suffix is added after the lookup, so it stays the same in every language and is not part
    // of the translation key.
    wxString label = line.mTranslate ? wxGetTranslation(line.mLabel) : wxString(line.mLabel);
    return label + line.mSuffix;
}

// The data type's icon for its menu entry; invalid when the plug-in gives none.
wxBitmap DataTypePicture(const wxString& typeId)
{
    CPluginManager* manager = CPluginManager::Instance();
    void* value = nullptr;
    if (!manager->GetPluginProperty(typeId, FLAVOR_DATATYPE, 1, &value) || !value)
        return wxBitmap();
    // The image is copied before the plug-in's object is given back through the manager; reading
    // the value after Delete would touch freed memory.
    wxImage image = *static_cast<wxImage*>(value);
    manager->Delete(typeId, value);
    if (!image.IsOk())
        return wxBitmap();
    // A 32 by 32 icon is scaled to 16 by 16, and one already that size is left as it is. The
    // proportions are not kept: 32 by 16 also becomes 16 by 16.
    if (image.GetWidth() != kMenuPictureSize || image.GetHeight() != kMenuPictureSize)
        image.Rescale(kMenuPictureSize, kMenuPictureSize, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
}

} // namespace

// Lines are appended in the order given, and submenus are filled by recursion. Each appended entry
// or submenu then belongs to its parent menu.
void CKvMainFrame::AppendMenuLines(wxMenu* menu, const std::vector<MenuLine>& lines)
{
    for (const MenuLine& line : lines)
    {
        switch (line.mKind)
        {
        case MenuLine::Separator:
            menu->AppendSeparator();
            break;
        case MenuLine::Submenu:
        {
            auto* submenu = new wxMenu;
            AppendMenuLines(submenu, line.mChildren);
            menu->AppendSubMenu(submenu, LineLabel(line), wxEmptyString);
            break;
        }
        case MenuLine::RecentSubmenu:
            // The menu is kept in a member so that UpdateRecentList can reach it. It must exist
            // before that call and is owned by the parent menu once appended.
            if (!mRecentMenu)
                mRecentMenu = new wxMenu;
            UpdateRecentList();
            menu->AppendSubMenu(mRecentMenu, LineLabel(line), wxEmptyString);
            break;
        case MenuLine::Command:
        case MenuLine::Plain:
        {
            const wxString label = LineLabel(line);
            const wxItemKind kind = line.mCommandKind == CommandKind::Check ? wxITEM_CHECK : wxITEM_NORMAL;
            const wxString help = line.mHelp.empty() ? wxString() : wxGetTranslation(line.mHelp);
            wxBitmap picture;
            // Check entries get no picture. In test mode a normal entry gets one only if its line
            // asks for it, which also avoids asking the plug-ins for icons.
            if ((!gTestMode || line.mPictureInTestMode) && kind == wxITEM_NORMAL)
            {
                // For a data type's entry, mCommandName carries the type id with which the plug-in
                // is asked for its icon.
                if (line.mPicture == MenuPicture::Command)
                    picture = CommandPicture(line.mId, kMenuPictureSize);
                else if (line.mPicture == MenuPicture::DataTypeIcon)
                    picture = DataTypePicture(line.mCommandName);
            }
            // A command's entry shows the keystroke in force; a plain entry's label is all it has.
            wxMenuItem* item = nullptr;
            if (line.mKind == MenuLine::Command)
            {
                item = MakeCommandMenuItem(menu, line, label, help, kind, picture);
            }
            else
            {
                item = new wxMenuItem(menu, line.mId, label, help, kind);
                if (picture.IsOk())
                    item->SetBitmap(picture);
            }
            menu->Append(item);
            break;
        }
        }
    }
}

void CKvMainFrame::InitMenus()
{
    KV_ENTRY("Korvel::CKvMainFrame::InitMenus");
    // Missing data types are reported but do not stop the start: the menu bar is still built.
    if (mPlugins.mDataTypes.empty())
    {
        wxMessageDialog box(this,
                            _("Could not find any data type plugins. You will not be able to render items."),
                            _("Error"), wxOK | wxICON_ERROR);
        box.ShowModal();
    }
    // The categories come first because the entries made below name them.
    RegisterMenuKeyCategories();
    const std::vector<MenuSpec> layout = BuildMenuLayout(mPlugins, gTestMode);
    mMenuBar = new wxMenuBar;
    // The order must match that of the layout, since menus are assigned by position. A menu at
    // index 4 or later is appended to the bar without being kept in a member.
    wxMenu** menus[] = {&mFileMenu, &mItemsMenu, &mViewMenu, &mToolsMenu, nullptr};
    for (size_t i = 0; i < layout.size(); ++i)
    {
        auto* menu = new wxMenu;
        AppendMenuLines(menu, layout[i].mLines);
        if (i < 4)
            *menus[i] = menu;
        mMenuBar->Append(menu, wxGetTranslation(layout[i].mTitle));
    }
    mTemplatesStart = static_cast<int>(mPlugins.mDataTypes.size());
    // The bar is attached only after all its menus are in place; the frame owns it from here on.
    SetMenuBar(mMenuBar);
}

wxString CKvMainFrame::MenuStringFromId(int id)
{
    // The search includes submenus. Before the bar exists, every id counts as unknown and gives an
    // empty string.
    wxMenuItem* item = mMenuBar ? mMenuBar->FindItem(id) : nullptr;
    if (!item)
    {
        KV_LOG(LOG_UNEXPECTED) << "Attempting MenuStringFromId from an unknown menu: " << id;
        return wxString();
    }
    // The mnemonic mark and the keystroke are stripped: "&Rename\tF2" gives "Rename".
    return wxMenuItem::GetLabelText(item->GetItemLabel());
}

} // namespace Korvel
