/*
 * Builds the menu bar and the main toolbar as plain lists of records, without touching the
 * toolkit. Small helpers each make one kind of record, one function per menu strings them together
 * in display order, and the two public builders join the results. Both builders number plug-in
 * entries by their position in the same lists, starting from the same first ids, so a menu entry
 * and a tool for one plug-in share an id. That holds only while both are given lists in the same
 * order. No state is kept between calls.
 */
#include "menu_layout.h"

namespace Korvel
{

namespace
{

MenuLine Separator()
{
    MenuLine line;
    line.mKind = MenuLine::Separator;
    return line;
}

// Fills the line from the fixed command table, so label, help, key and picture are maintained
// there. An id the table does not know still gives a line of the command kind with that id, but
// with an empty label and the default values.
MenuLine Command(int id)
{
    const CommandEntry* entry = FindCommand(id);
    MenuLine line;
    line.mKind = MenuLine::Command;
    line.mId = id;
    if (!entry)
        return line;
    line.mLabel = entry->mLabel;
    // The dots go into the suffix because the suffix is not translated, which keeps the label
    // equal to the text looked up for translation.
    if (entry->mEllipsis)
        line.mSuffix = L"...";
    line.mHelp = entry->mHelp;
    line.mCommandKind = entry->mKind;
    line.mCategory = entry->mCategory;
    line.mCommandName = entry->mName;
    line.mKey = entry->mKey;
    line.mPicture = entry->mHasPicture ? MenuPicture::Command : MenuPicture::None;
    return line;
}

// For entries outside the command table. Pass translate as false for names that come from plug-ins
// or extensions, since they are shown as they stand.
MenuLine Plain(int id, const std::wstring& label, bool translate, const std::wstring& suffix = std::wstring())
{
    MenuLine line;
    line.mKind = MenuLine::Plain;
    line.mId = id;
    line.mLabel = label;
    line.mTranslate = translate;
    line.mSuffix = suffix;
    return line;
}

// An id of 0 stands for a separator, so 0 cannot be used as a command id here. For example,
// {ID_TAGS, 0, ID_ICONS} appends a command, a separator and a command.
void AddCommands(std::vector<MenuLine>& lines, std::initializer_list<int> ids)
{
    for (int id : ids)
        lines.push_back(id == 0 ? Separator() : Command(id));
}

std::vector<MenuLine> FileMenu()
{
    std::vector<MenuLine> lines;
    AddCommands(lines, {ID_NEW_DATABASE, ID_OPEN_DATABASE, ID_SAVE_DATABASE, ID_CLOSE_DATABASE, 0, ID_TAGS,
                        ID_ICONS, ID_RECYCLE_BIN, 0, ID_SEARCH_ADVANCED, ID_SEARCH_COMPLEX, 0,
                        ID_COMPACT_DATABASE, ID_CLOSE_CLEAN, ID_REINDEX, ID_PASSWORD_PROTECT, 0});
    // Only the place and title of the submenu are set here. Its children stay empty, because the
    // list changes while the program runs.
    MenuLine recent;
    recent.mKind = MenuLine::RecentSubmenu;
    recent.mLabel = L"Recent databases";
    lines.push_back(recent);
    lines.push_back(Separator());
    lines.push_back(Command(ID_QUIT));
    return lines;
}

std::vector<MenuLine> ItemsMenu(const PluginLists& plugins)
{
    std::vector<MenuLine> lines;
    // Each data type takes the next id whether or not it has an icon, so the third type gets
    // FIRST_NEW_ITEM_ID + 2. AddPluginTools works out the same number from the list index.
    // Skipping a type here without doing so there would make a tool and its menu entry stand for
    // different types.
    int id = FIRST_NEW_ITEM_ID;
    for (const PluginEntry& type : plugins.mDataTypes)
    {
        MenuLine line;
        line.mKind = MenuLine::Command;
        line.mId = id++;
        // Only "New: " is translated. The type's display name follows as the suffix, unchanged.
        line.mLabel = L"New: ";
        line.mSuffix = type.mDisplayName;
        line.mHelp = L"Insert a new item as a child of the selected item.";
        line.mCategory = L"NEW_ITEM";
        // The type id names the command within the NEW_ITEM category, and the picture is looked up
        // by it too, so it must be the id and not the display name.
        line.mCommandName = type.mTypeId;
        line.mPicture = type.mHasIcon ? MenuPicture::DataTypeIcon : MenuPicture::None;
        lines.push_back(line);
    }
    AddCommands(lines, {0, ID_DELETE_ITEM, ID_DELETE_ITEM_PERM, 0, ID_SHIFT_UP, ID_SHIFT_DOWN, 0, ID_CUT,
                        ID_COPY, ID_PASTE, ID_PASTE_REFERENCE, 0, ID_RENAME, ID_LABEL_FORMATTING,
                        ID_ICONS_ITEM, 0, ID_ADD_REMOVE_TAGS, 0, ID_IS_TEMPLATE});
    return lines;
}

std::vector<MenuLine> ViewMenu()
{
    std::vector<MenuLine> lines;
    AddCommands(lines, {ID_ITEM_BACK, ID_ITEM_FORWARD, 0, ID_SHOW_TOOLBAR, ID_SHOW_TREE_PANE, ID_SHOW_TAGS,
                        ID_SHOW_SEARCH_RESULTS, 0});
    // A submenu has no command of its own: its id stays at the default -1, and its entries go into
    // mChildren instead of the menu's own lines.
    MenuLine focus;
    focus.mKind = MenuLine::Submenu;
    focus.mLabel = L"Set keyboard focus";
    AddCommands(focus.mChildren,
                {ID_FOCUS_TREE_PANE, ID_FIND_BY_NAME, ID_FOCUS_ITEM_VIEW, ID_FOCUS_SEARCH_BOX});
    lines.push_back(focus);
    AddCommands(lines, {0, ID_EXPAND_ALL, 0, ID_SORT_ALPHA, ID_SORT_DATEMOD, ID_SORT_MANUAL, 0,
                        ID_JUMP_TO_REF_SOURCE});
    return lines;
}

std::vector<MenuLine> ToolsMenu(const PluginLists& plugins, bool testMode)
{
    std::vector<MenuLine> lines;
    AddCommands(lines, {ID_UNDELETE, ID_SHOW_ITEM_REVISIONS, 0, ID_SEARCH_HERE, 0});
    // The counter restarts at each block's first id, so importers, exporters and tool commands are
    // numbered independently of one another.
    int id = FIRST_IMPORT_ID;
    for (const PluginEntry& importer : plugins.mImporters)
        lines.push_back(Plain(id++, importer.mDisplayName, false, L"..."));
    if (!plugins.mExporters.empty())
    {
        lines.push_back(Separator());
        id = FIRST_EXPORT_ID;
        for (const PluginEntry& exporter : plugins.mExporters)
            lines.push_back(Plain(id++, exporter.mDisplayName, false, L"..."));
    }
    AddCommands(lines, {0, ID_MONITORED_FOLDER_TOGGLE, ID_SETTINGS, 0, ID_CUSTOM_KEYS, ID_CUSTOM_TOOLBAR,
                        ID_CUSTOM_COLUMNS});
    // ToolCommandOfId turns these ids back into extension commands by counting in the registry's
    // order, so the titles must arrive in that order without gaps.
    id = FIRST_TOOL_COMMAND_ID;
    for (size_t n = 0; n < plugins.mToolTitles.size(); ++n)
    {
        // The separator comes with the first title, so an empty list leaves none behind.
        if (n == 0)
            lines.push_back(Separator());
        lines.push_back(Plain(id++, plugins.mToolTitles[n], false));
    }
    AddCommands(lines, {0, ID_CHECK_FOR_UPDATES, ID_SEND_ERROR_REPORT});
    if (testMode)
        lines.push_back(Plain(ID_CRASH, L"Crash!", false));
    return lines;
}

std::vector<MenuLine> HelpMenu()
{
    std::vector<MenuLine> lines;
    // The tab in the label divides the text from the shortcut, as toolkit menus expect. The key is
    // part of the label here because a plain entry has no mKey setting.
    MenuLine help = Plain(ID_HELP, L"Help\tF1", true);
    help.mPicture = MenuPicture::Command;
    help.mPictureInTestMode = true;
    lines.push_back(help);
    lines.push_back(Separator());
    lines.push_back(Plain(ID_WEBSITE, L"Go to website", true));
    lines.push_back(Plain(ID_CONTACT, L"Contact the developer", true));
    lines.push_back(Separator());
    lines.push_back(Plain(ID_ABOUT, L"About", true));
    return lines;
}

ToolLine FixedTool(int id, const wchar_t* name, const wchar_t* tooltip, bool shown,
                   CommandKind kind = CommandKind::Plain)
{
    ToolLine tool;
    tool.mId = id;
    tool.mCommandName = name;
    tool.mTooltip = tooltip;
    tool.mShownByDefault = shown;
    tool.mCommandKind = kind;
    return tool;
}

ToolLine ToolSeparator()
{
    ToolLine tool;
    tool.mKind = ToolLine::Separator;
    return tool;
}

// Adds one tool per plug-in that has an icon. The flavour is 0 for data types, 1 for importers and
// 2 for exporters, while the default of -1 marks a tool that belongs to no plug-in.
void AddPluginTools(std::vector<ToolLine>& tools, const std::vector<PluginEntry>& plugins, int firstId,
                    int flavor)
{
    for (size_t i = 0; i < plugins.size(); ++i)
    {
        if (!plugins[i].mHasIcon)
            continue;
        ToolLine tool;
        // The id comes from the index in the full list, not from the number of tools added. With
        // three plug-ins of which the second has no icon, the tools get firstId and firstId + 2,
        // matching the menu.
        tool.mId = firstId + static_cast<int>(i);
        tool.mCommandName = plugins[i].mTypeId;
        // Data types read as "New " plus the name. Importers and exporters leave the tooltip text
        // empty and show the name alone, so there is nothing to translate.
        if (flavor == 0)
            tool.mTooltip = L"New ";
        else
            tool.mTranslate = false;
        tool.mSuffix = plugins[i].mDisplayName;
        tool.mShownByDefault = false;
        tool.mTooltipIsDialogText = true;
        tool.mPluginFlavor = flavor;
        tools.push_back(tool);
    }
    // An empty list adds nothing at all, since the tools before it already end with a separator.
    if (!plugins.empty())
        tools.push_back(ToolSeparator());
}

} // namespace

std::vector<MenuSpec> BuildMenuLayout(const PluginLists& plugins, bool testMode)
{
    return {
        {L"File", FileMenu()}, {L"Items", ItemsMenu(plugins)},
        {L"View", ViewMenu()}, {L"Tools", ToolsMenu(plugins, testMode)},
        {L"Help", HelpMenu()},
    };
}

// The plug-in groups sit in the middle of the bar, so the fixed tools are written as two lists
// with the groups appended between them.
std::vector<ToolLine> BuildToolbarLayout(const PluginLists& plugins)
{
    std::vector<ToolLine> tools = {
        FixedTool(ID_NEW_DATABASE, L"NEW_DATABASE", L"Create a new database.", true),
        FixedTool(ID_OPEN_DATABASE, L"OPEN_DATABASE", L"Open a database", true),
        FixedTool(ID_OPEN_DATABASE_RECENT, L"OPEN_DATABASE_RECENT", L"Open a recent database.", true),
        FixedTool(
            ID_SAVE_DATABASE, L"SAVE_DATABASE",
            L"Save the existing database. You will be able to save or discard changes of individual items.",
            true),
        FixedTool(ID_CLOSE_DATABASE, L"CLOSE_DATABASE",
                  L"Close the opened database. You will be prompted to save changes.", true),
        ToolSeparator(),
        FixedTool(ID_ITEM_BACK, L"ITEM_BACK", L"One item back", true),
        FixedTool(ID_ITEM_FORWARD, L"ITEM_FORWARD", L"One item forward", true),
        ToolSeparator(),
        FixedTool(ID_TAGS, L"TAGS", L"View database tags", true),
        FixedTool(ID_RECYCLE_BIN, L"RECYCLE_BIN", L"Show all deleted items", false),
        FixedTool(ID_ICONS, L"ICONS", L"Manage database icons", true),
        ToolSeparator(),
    };
    // Index 2 is the recent-databases tool in the list above. Inserting or moving a tool before it
    // means changing this index, or the mark lands on another tool.
    tools[2].mTooltipIsDialogText = true;
    AddPluginTools(tools, plugins.mDataTypes, FIRST_NEW_ITEM_ID, 0);
    AddPluginTools(tools, plugins.mImporters, FIRST_IMPORT_ID, 1);
    AddPluginTools(tools, plugins.mExporters, FIRST_EXPORT_ID, 2);
    // Tools of this kind show an on or off state, such as the three sort modes and the template
    // mark, instead of only starting an action.
    const CommandKind check = CommandKind::Check;
    const std::vector<ToolLine> rest = {
        FixedTool(ID_CUT, L"CUT",
                  L"Move the item to the clipboard. You can paste it in this or another database.", true),
        FixedTool(ID_COPY, L"COPY",
                  L"Copy the item to the clipboard. You can paste it in this or another database.", true),
        FixedTool(ID_PASTE, L"PASTE", L"Insert the item contained in the clipboard.", true),
        FixedTool(ID_DELETE_ITEM, L"DELETE_ITEM",
                  L"Move the item to the Recycle Bin. You can undelete it later.", true),
        FixedTool(ID_DELETE_ITEM_PERM, L"DELETE_ITEM_PERM",
                  L"Irreversibly delete the item. You cannot undelete it.", true),
        ToolSeparator(),
        FixedTool(ID_LABEL_FORMATTING, L"LABEL_FORMATTING", L"Change the appearance of the tree item title.",
                  true),
        FixedTool(
            ID_UNDELETE, L"UNDELETE",
            L"Undelete items that were children of this item before deletion. This command will be disabled "
            L"when there are no deleted items in this branch.",
            true),
        FixedTool(ID_SHOW_ITEM_REVISIONS, L"SHOW_ITEM_REVISIONS",
                  L"Review the editing history of this item, if any.", true),
        FixedTool(ID_IS_TEMPLATE, L"IS_TEMPLATE", L"Mark this item as a template.", false, check),
        ToolSeparator(),
        FixedTool(ID_EXPAND_ALL, L"EXPAND_ALL", L"Expand the branch and all its sub-branches.", true),
        FixedTool(ID_SORT_ALPHA, L"SORT_ALPHA", L"Sorts the children of the selected item alphabetically.",
                  false, check),
        FixedTool(ID_SORT_DATEMOD, L"SORT_DATEMOD",
                  L"Sorts the children of the selected item by modification date.", false, check),
        FixedTool(ID_SORT_MANUAL, L"SORT_MANUAL",
                  L"Allows you to sort the branch manually using MoveUp/MoveDown operations.", false, check),
        ToolSeparator(),
        FixedTool(ID_SEARCH_ADVANCED, L"SEARCH_ADVANCED", L"Advanced search", true),
    };
    tools.insert(tools.end(), rest.begin(), rest.end());
    // The search box is no button, so it is built by hand: it has an id and a tooltip but an empty
    // command name, and it is shown by default.
    ToolLine box;
    box.mKind = ToolLine::SearchBox;
    box.mId = ID_SEARCH_BOX;
    box.mTooltip = L"Quick search. Type a search query and press Enter.";
    tools.push_back(box);
    tools.push_back(ToolSeparator());
    tools.push_back(FixedTool(ID_MONITORED_FOLDER_TOGGLE, L"MONITORED_FOLDER_TOGGLE",
                              L"Enable monitored folder", false, check));
    tools.push_back(FixedTool(ID_SETTINGS, L"SETTINGS", L"Program settings", true));
    tools.push_back(ToolSeparator());
    tools.push_back(FixedTool(ID_HELP, L"HELP", L"Calvanet user manual", true));
    return tools;
}

} // namespace Korvel
