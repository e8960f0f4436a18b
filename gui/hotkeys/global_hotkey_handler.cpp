/*
 * Turns a hot key into a message to one running copy. A command stores its action in mAction and
 * calls ChooseProgramInstance, which either reaches ActUponInstance directly or opens a dialog
 * that calls it later with the user's choice. mTargetsDlg is shared with the dialog, which sets it
 * to null when it closes, so a non-null value means that a list is open.
 */
#include "global_hotkey_handler.h"

#include <vector>

#include <wx/intl.h>

#include "capture_targets_dlg.h"
#include "instance_channel.h"
#include "logger.h"
#include "product_name.h"
#include "settings_helper.h"
#include "tray_baloon.h"

namespace Korvel
{

CGlobalHotkeyHandler::~CGlobalHotkeyHandler()
{
    if (mTargetsDlg)
    {
        // The dialog is cut loose first, so that its destructor does not write back into this
        // object. It is deleted directly because Destroy() could leave it alive after the handler
        // is gone.
        mTargetsDlg->ForgetHandler();
        delete mTargetsDlg;
        mTargetsDlg = nullptr;
    }
}

void CGlobalHotkeyHandler::OnPasteNew()
{
    KV_ENTRY("USR: Korvel::CGlobalHotkeyHandler::OnPasteNew");
    mAction = Instances::ACTION_CAPTURE_NEW;
    mFocusWindow = 0;
    ChooseProgramInstance();
}

void CGlobalHotkeyHandler::OnPasteCurrent()
{
    KV_ENTRY("USR: Korvel::CGlobalHotkeyHandler::OnPasteCurrent");
    mAction = Instances::ACTION_CAPTURE_CURRENT;
    mFocusWindow = 0;
    ChooseProgramInstance();
}

void CGlobalHotkeyHandler::OnBringUp()
{
    KV_ENTRY("USR: Korvel::CGlobalHotkeyHandler::OnBringUp");
    // mFocusWindow is left as it is, since ActUponInstance sends 0 for this action.
    mAction = Instances::ACTION_RAISE;
    ChooseProgramInstance();
}

void CGlobalHotkeyHandler::ChooseProgramInstance()
{
    KV_ENTRY("Korvel::CGlobalHotkeyHandler::ChooseProgramInstance");
    std::vector<OpenDatabaseEntry> entries;
    CSettingsHelper::Instance()->EnumOpenedDatabases(entries);
    const bool bringUp = mAction == Instances::ACTION_RAISE;
    if (entries.empty())
    {
        KV_LOG(LOG_DETAIL) << "No opened databases";
        const wxString failed =
            bringUp ? _("Could not bring up") + wxString(" Calvanet.") : wxString(_("Could not capture."));
        CTrayBaloon::Instance()->Show(kProductName,
                                      failed + " " + _("There are no opened databases on this computer."),
                                      mMainWindow, BALOON_ERROR);
        return;
    }
    if (entries.size() == 1)
    {
        KV_LOG(LOG_DETAIL) << "One opened database";
        // With one database there is nothing to ask, so the action runs before this call returns.
        ActUponInstance(entries[0].mHandle);
        return;
    }
    const wxString title = bringUp ? _("Bring up") + wxString(" Calvanet") : wxString(_("Capture where?"));
    const wxString hint = bringUp ? _("Please choose which window you would like to bring up.")
                                  : _("Please select which one you would like to paste the content into.");
    const wxString label = bringUp ? _("Bring up") : _("Capture");
    KV_LOG(LOG_DETAIL) << "Many opened databases: " << hint.ToStdWstring() << ", " << title.ToStdWstring();
    if (mTargetsDlg)
        return;
    auto* dialog = new CCaptureTargetsDlg(title, this, &mTargetsDlg, hint, label);
    // The last database may have closed since the list was read: the dialog has closed itself then.
    if (dialog->IsBeingDeleted())
        return;
    // The dialog itself only clears this field, so it is set here. Show() returns at once, and the
    // choice arrives later through ActUponInstance.
    mTargetsDlg = dialog;
    mTargetsDlg->Show();
}

void CGlobalHotkeyHandler::ActUponInstance(unsigned long instanceId)
{
    KV_ENTRY("Korvel::CGlobalHotkeyHandler::ActUponInstance");
    KV_LOG(LOG_DETAIL) << "Copy " << instanceId << ", action " << mAction;
    switch (mAction)
    {
    case Instances::ACTION_CAPTURE_NEW:
    case Instances::ACTION_CAPTURE_CURRENT:
        // A failed capture is shown to the user, while a failed bring-up is just logged.
        if (!SendToInstance(instanceId, mAction, mFocusWindow))
            CTrayBaloon::Instance()->Show(kProductName, _("Capturing failed due to an internal error."),
                                          mMainWindow, BALOON_ERROR);
        break;
    case Instances::ACTION_RAISE:
        // The target raises its own window: only the program that owns a window may bring it to the front.
        if (!SendToInstance(instanceId, mAction, 0))
            KV_LOG(LOG_WARNING) << "Copy " << instanceId << " could not be reached";
        break;
    // Action 0, the value before the first hot key, sends nothing.
    default:
        break;
    }
}

} // namespace Korvel
