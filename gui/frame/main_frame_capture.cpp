// The main window's side of the global hot keys and the capture: the dispatcher made first in the
// constructor, the end that hears the other running copies, and the capture itself. A capture takes the
// text selected in the program in front from the X primary selection (nothing is sent to that program),
// puts it on the clipboard and lets the renderer of a new item or of the current tab paste it, which then
// saves at once, so that a captured text is stored even if the program ends before the user looks at it;
// the outcome is told in a tray balloon, never in a box.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/treebase.h>

#include "global_hotkey_dispatcher.h"
#include "i_plugin_windows.h"
#include "instance_channel.h"
#include "kv_app.h"
#include "logger.h"
#include "main_frame.h"
#include "main_tree.h"
#include "plugin_manager.h"
#include "primary_selection.h"
#include "product_name.h"
#include "settings.h"
#include "system_clipboard.h"
#include "tray_baloon.h"

namespace Korvel
{

namespace
{

// How long the owner of the primary selection may take to answer; it normally answers at once.
constexpr int kSelectionLimitMs = 2000;

// Puts the selected text of the program in front on the clipboard; false when nothing is selected. Without
// a selection the clipboard keeps what it held, as a program with nothing selected copies nothing.
bool CopyPrimaryToClipboard()
{
    wxString text;
    if (!ReadPrimarySelection(text, kSelectionLimitMs) || text.empty())
    {
        KV_LOG(LOG_DETAIL) << "No text selected";
        return false;
    }
    CClipboardSession clipboard;
    if (!clipboard.IsOpen() || !clipboard.Access().SetData(new wxTextDataObject(text)))
        KV_LOG(LOG_WARNING) << "The selected text could not be put on the clipboard";
    return true;
}

// Whether the clipboard offers anything a view could take: a text with characters, rich text or a
// picture.
bool ClipboardHoldsContent()
{
    CClipboardSession clipboard;
    if (!clipboard.IsOpen())
        return false;
    IClipboardAccess& access = clipboard.Access();
    for (const char* format : {"text/rtf", "text/richtext", "application/rtf", "image/png"})
        if (access.IsSupported(wxDataFormat(format)))
            return true;
    if (access.IsSupported(wxDF_BITMAP))
        return true;
    wxTextDataObject text;
    return (access.IsSupported(wxDF_UNICODETEXT) || access.IsSupported(wxDF_TEXT)) && access.GetData(text) &&
           !text.GetText().empty();
}

// The text and the selection are copied to the clipboard first; false, and nothing to paste, when no text
// is selected and the clipboard holds nothing either.
bool TakeSomethingToCapture()
{
    if (CopyPrimaryToClipboard())
        return true;
    return ClipboardHoldsContent();
}

} // namespace

void CKvMainFrame::CreateHotkeys()
{
    mHotkeyDispatcher = new CGlobalHotkeyDispatcher(this);
    Bind(wxEVT_KV_HOTKEY,
         [this](wxKeyEvent& event)
         {
             if (mHotkeyDispatcher && !mDestroying)
                 mHotkeyDispatcher->OnGlobalHotkey(event);
         });
    mInstanceChannel = new CInstanceChannel(
        [this](const Instances::InstanceMessage& message)
        {
            // The message comes from the loop's own reading of the socket: acted upon from the queue.
            CallAfter(
                [this, message]
                {
                    if (message.action == Instances::ACTION_RAISE)
                        BringUp();
                    else
                        HandleGlobalCommand(message.focusWindow, message.action);
                });
        });
}

void CKvMainFrame::ReleaseHotkeys()
{
    CTrayBaloon::Instance()->Hide();
    delete mInstanceChannel;
    mInstanceChannel = nullptr;
    delete mHotkeyDispatcher;
    mHotkeyDispatcher = nullptr;
}

void CKvMainFrame::BringUp()
{
    KV_ENTRY("Korvel::CKvMainFrame::BringUp");
    if (mDestroying)
        return;
    if (IsIconized())
        Iconize(false);
    Show();
    Raise();
}

void CKvMainFrame::HandleGlobalCommand(unsigned long focusWindow, int action)
{
    KV_ENTRY("Korvel::CKvMainFrame::HandleGlobalCommand");
    KV_LOG(LOG_ENTRY) << "wParam: " << focusWindow << ", lParam: " << action;
    if (mDestroying)
        return;
    // The database may have closed since the sender read the list of open ones.
    if (!gDb.IsDatabaseOpened())
    {
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: gDb.IsDatabaseOpened()";
        return;
    }
    // The wait for the selection lets clipboard events through, and with them another copy's message.
    if (mCapturing)
    {
        KV_LOG(LOG_WARNING) << "A capture is already running";
        return;
    }
    struct Running
    {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(mCapturing);
    const wxString title =
        wxString::Format("%s: %s", kProductName, wxFileName(wxString(gDb.GetDbPath())).GetFullName());
    const auto balloon = [this, &title](const wxString& text, int kind)
    { CTrayBaloon::Instance()->Show(title, text, this, kind); };
    const auto nothing = [&balloon]
    {
        KV_LOG(LOG_DETAIL) << "Nothing to capture";
        balloon(_("Nothing to capture: no text is selected."), BALOON_WARNING);
    };

    if (action == Instances::ACTION_CAPTURE_CURRENT)
    {
        if (!GetCurrentRenderer())
        {
            balloon(_("Capturing to current item failed: there is no current item. Please select an item and "
                      "try again."),
                    BALOON_ERROR);
            return;
        }
        const bool something = TakeSomethingToCapture();
        // Read again after the wait: only clipboard events ran, but the tab is the one to trust.
        IRenderer* renderer = GetCurrentRenderer();
        if (!renderer || !gDb.IsDatabaseOpened())
            return;
        if (!something)
        {
            nothing();
            return;
        }
        const Result pasted = renderer->PasteClipboard();
        if (!IsError(pasted))
        {
            // Stored at once: until the item is saved the text would live only in its view.
            if (IsError(renderer->Save(false)))
                balloon(_("Capturing to current item failed. The item could not be saved."), BALOON_ERROR);
            else
                balloon(_("Information captured to current item."), BALOON_INFORMATION);
        }
        else if (pasted.mResult == ERR_NOT_IMPLEMENTED)
            balloon(_("Capturing to current item failed. This item does not support capturing."),
                    BALOON_ERROR);
        else if (pasted.mResult == ERR_DATA_TYPE)
            balloon(
                _("Capturing to current item failed. The clipboard does not contain anything that the item "
                  "can recognize."),
                BALOON_ERROR);
        UpdateUI();
        return;
    }
    if (action != Instances::ACTION_CAPTURE_NEW)
        return;

    const bool something = TakeSomethingToCapture();
    if (!gDb.IsDatabaseOpened())
        return;
    if (!something)
    {
        nothing();
        return;
    }
    const wxString typeId = CPluginManager::Instance()->GetDataTypeByClipboard();
    if (typeId.empty())
    {
        balloon(_("Capturing to new item failed. The clipboard contents are not recognized."), BALOON_ERROR);
        return;
    }
    CMainTree* tree = GetMainTree();
    uint32_t parent = Item::ROOT;
    if (tree)
    {
        wxArrayTreeItemIds selections;
        if (tree->GetSelections(selections) == 1)
            parent = tree->GetNodeItemId(selections[0]);
    }
    Item item;
    item.KeyText_() = wxString::Format(_("Captured at %s"), wxNow()).ToStdWstring();
    item.DataType_() = typeId.ToStdWstring();
    item.Author_() = ReadSettingString(L"AuthorName");
    item.ParentId_() = parent;
    if (IsError(gDb.AddItem(item)))
    {
        balloon(_("Capturing to new item failed. Could not add item."), BALOON_ERROR);
        return;
    }
    const auto select = [tree](uint32_t id)
    {
        if (!tree)
            return;
        if (id != Item::ROOT)
            tree->KvEnsureVisible(id);
        const wxTreeItemId node = id == Item::ROOT ? tree->GetRootItem() : tree->GetNode(id);
        if (node.IsOk())
            tree->SelectItem(node, wxTreeItemId(), true, false);
    };
    // Showing the new item in the current tab makes its renderer.
    select(item.ItemId_());
    IRenderer* renderer = GetCurrentRenderer();
    if (!renderer)
    {
        // A data type without a view, or a view that could not be made: nothing received the text.
        balloon(_("Capturing to new item failed due to an internal error"), BALOON_ERROR);
    }
    else
    {
        const Result pasted = renderer->PasteClipboard();
        if (!IsError(pasted))
        {
            // The new item is saved with its text before its view goes.
            if (IsError(renderer->Save(false)))
                balloon(_("Capturing to new item failed. The item could not be saved."), BALOON_ERROR);
            else
                balloon(_("Information captured to new item."), BALOON_INFORMATION);
        }
        else if (pasted.mResult == ERR_NOT_IMPLEMENTED || pasted.mResult == ERR_DATA_TYPE)
            balloon(_("Capturing to new item failed due to an internal error"), BALOON_ERROR);
    }
    select(parent);
    UpdateUI();
}

} // namespace Korvel
