// What the main window's menu bar and toolbar hold, as data: the menus in order with their entries,
// separators and submenus, and the toolbar's tools and separators, made from the fixed command table and
// the loaded plug-ins. The window turns them into toolkit menus and tools; tests read them without one.
#pragma once

#include <string>
#include <vector>

#include "command_table.h"

namespace Korvel
{

// One plug-in as the generated entries see it.
struct PluginEntry
{
    std::wstring mTypeId;
    std::wstring mDisplayName;
    // Whether the plug-in hands out its icon (data types: the type's icon; importers and exporters: the
    // 24-pixel one): the menu entry gets a picture and the toolbar a tool only then.
    bool mHasIcon = false;
};

// The plug-ins and tool commands the generated blocks are made from, each list in the plug-in manager's
// order (type-id order for the plug-ins).
struct PluginLists
{
    std::vector<PluginEntry> mDataTypes;
    std::vector<PluginEntry> mImporters;
    std::vector<PluginEntry> mExporters;
    // The titles of the extension commands of kind 0 (menu and toolbar), in the manager's order.
    std::vector<std::wstring> mToolTitles;
};

enum class MenuPicture
{
    None,
    // The command's own picture, found by its id.
    Command,
    // The data type's icon, asked of the plug-in by mCommandName (its type id).
    DataTypeIcon,
};

struct MenuLine
{
    enum Kind
    {
        // An entry bound to a command: category and command name set, keystroke customisable.
        Command,
        // A plain entry without a command.
        Plain,
        Separator,
        Submenu,
        // The recent-databases submenu, filled by the open path's recent list.
        RecentSubmenu,
    };
    Kind mKind = Plain;
    int mId = -1;
    // The label: mLabel translated when mTranslate is set, then mSuffix as it stands.
    std::wstring mLabel;
    bool mTranslate = true;
    std::wstring mSuffix;
    std::wstring mHelp; // translated when not empty
    CommandKind mCommandKind = CommandKind::Plain;
    std::wstring mCategory;
    std::wstring mCommandName;
    DefaultKey mKey;
    MenuPicture mPicture = MenuPicture::None;
    // A picture set in test mode too (the Help entry).
    bool mPictureInTestMode = false;
    std::vector<MenuLine> mChildren; // Submenu only
};

struct MenuSpec
{
    std::wstring mTitle; // translated
    std::vector<MenuLine> mLines;
};

// The five menus File, Items, View, Tools and Help in this order. The Items menu starts with one new-item
// entry per data type; test mode ends the Tools menu with "Crash!".
std::vector<MenuSpec> BuildMenuLayout(const PluginLists& plugins, bool testMode);

// One place of the main toolbar: a tool, a separator, or the search box.
struct ToolLine
{
    enum Kind
    {
        Tool,
        Separator,
        SearchBox,
    };
    Kind mKind = Tool;
    int mId = -1;
    std::wstring mCommandName;
    // The tooltip: translated when mTranslate is set, then mSuffix as it stands (plug-in tools: the
    // display name alone, or "New " and the name of a data type).
    std::wstring mTooltip;
    bool mTranslate = true;
    std::wstring mSuffix;
    CommandKind mCommandKind = CommandKind::Plain;
    bool mShownByDefault = true;
    // The customisation dialog shows the menu entry's label of the id, except where this is set: the
    // tooltip is its text (the recent-list tool, which has no menu entry, and the plug-in tools).
    bool mTooltipIsDialogText = false;
    // A plug-in tool: its picture is the plug-in's icon (by type id and flavour) rather than the command's.
    int mPluginFlavor = -1;
};

// The tools in their places with the plug-in groups between; a plug-in without icon gets no tool but
// keeps its id.
std::vector<ToolLine> BuildToolbarLayout(const PluginLists& plugins);

} // namespace Korvel
