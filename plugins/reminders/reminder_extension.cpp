/*
 * A repeating timer drives a check cycle: search the database for reminder items, load each one,
 * let the alert rules decide whether it is due, show the due ones in a modal dialog, then write
 * the outcome back and restart the timer. The timer is stopped while that dialog is up and stays
 * stopped after a failure, so the restart at the end is reached only by a cycle that succeeded. A
 * tick that lands in a nested event loop is parked on the application's idle event and runs once
 * that loop has ended.
 */
#include "reminder_extension.h"

#include <set>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include "alert_rules.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "i_init_structs.h"
#include "i_plugin_manager.h"
#include "logger.h"
#include "reminders_dialog.h"

namespace Korvel
{

const wchar_t* const kReminderDataType = L"Reminder|379B2A33-10A0-8FC1-2D9D-43603EB369B1";
const wchar_t* const kReminderExtensionType = L"ReminderTool|379B2A33-10A0-8FC1-2D9D-43603EB369B2";

namespace
{

// A cycle inside another modal loop or a progress yield would write under a running operation and
// put its dialog over it; it waits for the next tick in the main loop instead.
bool InsideNestedLoop()
{
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    if (active && active->IsYielding())
        return true;
    // With a main loop known, having no active loop counts as nested too, because null differs
    // from it.
    if (wxTheApp && wxTheApp->GetMainLoop() && active != wxTheApp->GetMainLoop())
        return true;
    // The loop comparison needs an application with a main loop; the window list finds a modal
    // dialog even without one.
    for (wxWindow* window : wxTopLevelWindows)
    {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal())
            return true;
    }
    return false;
}

} // namespace

// Each interface is asked for only if the one it comes from exists, so any of them may stay null.
// The timer starts regardless: OnTimer returns early without a database, and GetReminderDocument
// reports a missing plugin manager.
CReminderExtension::CReminderExtension(IExtensionInitStruct* init)
{
    KV_ENTRY("Korvel::CReminderExtension::CReminderExtension");
    mApp = init ? init->GetApplication() : nullptr;
    mMainWindow = init ? init->GetMainWindow() : nullptr;
    mDb = mApp ? mApp->GetDbBackend() : nullptr;
    mManager = mApp ? mApp->GetPluginManager() : nullptr;
    mTimer = new CMyTimer<CReminderExtension>(this);
    mTimer->Start(kIntervalMs, wxTIMER_CONTINUOUS);
}

CReminderExtension::~CReminderExtension()
{
    // The idle handler is bound on the application object, not on this one, so a binding left
    // behind could call into the destroyed extension.
    StopWaitingForMainLoop();
    mTimer->Stop();
    delete mTimer;
}

bool CReminderExtension::TimerRunning() const
{
    return mTimer->IsRunning();
}

Result CReminderExtension::ExecExtensionCommand(uint32_t commandId)
{
    KV_ENTRY("Korvel::CReminderExtension::ExecExtensionCommand");
    KV_LOG(LOG_DETAIL) << "cmdId" << commandId;
    if (commandId != 1)
        return Result(ERR_NOT_IMPLEMENTED);
    // Opened by command, the dialog gets an empty alert list and nothing is marked or snoozed
    // afterwards. The timer keeps running meanwhile; a tick that comes during ShowModal is put off
    // by InsideNestedLoop.
    const std::vector<CReminderDocument> none;
    CRemindersDialog dialog(mMainWindow, mDb, &none, _("Reminders"));
    dialog.ShowModal();
    return Result(RESULT_OK);
}

// The returns for a closed database, a nested loop and an empty alert list leave the timer
// running, so the next tick tries again. The returns after a failure leave it stopped.
void CReminderExtension::OnTimer()
{
    KV_ENTRY("Korvel::CReminderExtension::OnTimer");
    if (!mDb || !mDb->IsDatabaseOpened())
    {
        KV_LOG(LOG_DETAIL) << "CReminderExtension::OnTimer: db closed, return\n";
        return;
    }
    if (InsideNestedLoop())
    {
        KV_LOG(LOG_DETAIL) << "CReminderExtension::OnTimer: inside a modal loop, wait\n";
        WaitForMainLoop();
        return;
    }
    // This cycle also serves the one that was waiting; with the handler still bound, the same
    // check would run again at the next idle time.
    StopWaitingForMainLoop();
    std::vector<uint32_t> ids;
    const std::set<uint32_t> wholeDatabase;
    const Result found = mDb->Search(kReminderDataType, ids, DATA_TYPE, 1, wholeDatabase);
    if (IsError(found))
    {
        mTimer->Stop();
        ShowError(found);
        return;
    }
    std::vector<CReminderDocument> alerts;
    // False means that the method that failed has already shown its message, so none is shown
    // here.
    if (!DetermineAlerts(ids, alerts))
    {
        mTimer->Stop();
        return;
    }
    if (alerts.empty())
        return;

    // ShowModal runs its own event loop, in which the timer would go on firing. Restarted at the
    // end, it ticks a full interval after the dialog was dealt with.
    mTimer->Stop();
    FlashWindow();
    wxTimeSpan snooze;
    wxDateTime snoozeStart;
    // The largest 32-bit value, 4294967295, stands for no item to jump to.
    uint32_t jump = static_cast<uint32_t>(-1);
    {
        CRemindersDialog dialog(mMainWindow, mDb, &alerts, _("Reminder alerts"));
        dialog.ShowModal();
        snooze = dialog.GetSnooze();
        snoozeStart = dialog.GetSnoozeStart();
        jump = dialog.GetJumpItemId();
    }
    KV_LOG(LOG_DETAIL) << "Exited dlg; saving snooze\n";
    // A read-only database skips the marking but still allows the jump and the restart of the
    // timer.
    if (!mDb->IsDatabaseReadOnly() && !MarkShownAlerts(alerts, snooze, snoozeStart))
        return;
    if (jump != static_cast<uint32_t>(-1) && mApp && IsError(mApp->JumpToItem(jump)))
    {
        ShowError(Result(_("Failed to jump to reminder. ").ToStdWstring()));
        return;
    }
    mTimer->Start(kIntervalMs, wxTIMER_CONTINUOUS);
}

// All alerts of the list get the same snooze. If one document fails to load or save, the method
// leaves at once and the batch goes out of scope without a commit.
bool CReminderExtension::MarkShownAlerts(std::vector<CReminderDocument>& alerts, const wxTimeSpan& snooze,
                                         const wxDateTime& snoozeStart)
{
    // One commit for the whole list: a crash while it is written leaves every alert unmarked, so that
    // they come again, rather than some of them consumed.
    CDbBatch batch(mDb);
    batch.Begin();
    for (CReminderDocument& doc : alerts)
    {
        // The stored copy may have changed while the dialog was open (an editor's save): its
        // schedule is taken as stored now, and only the alert bookkeeping of this cycle is applied.
        CReminderDocument* fresh = GetReminderDocument(doc.mItemId);
        if (!fresh)
            return false;
        fresh->mLastAlert = doc.mLastAlert;
        // A zero span means no snooze. The cleared start then sends the item back to the normal
        // rule, since DetermineAlerts chooses between the rules by whether mSnoozeStart is valid.
        // For the same reason a snooze without a valid start takes the current time.
        if (snooze.GetValue() != 0)
        {
            fresh->mSnoozeStart = snoozeStart.IsValid() ? snoozeStart : Now();
            fresh->mSnoozeDuration = snooze;
        }
        else
        {
            fresh->mSnoozeStart = wxInvalidDateTime;
            fresh->mSnoozeDuration = wxTimeSpan();
        }
        const bool saved = SaveOrStop(*fresh);
        // Released before the result is tested, so that both outcomes free the document.
        fresh->Delete();
        if (!saved)
            return false;
    }
    if (!batch.IsOpen())
        return true;
    const Result committed = batch.Commit();
    if (!IsError(committed))
        return true;
    mTimer->Stop();
    ShowError(committed);
    return false;
}

void CReminderExtension::WaitForMainLoop()
{
    // Further ticks may be skipped while one is pending. A second binding would run OnIdle twice
    // per idle event, and the single Unbind would leave one of them in place.
    if (mCyclePending || !wxTheApp)
        return;
    mCyclePending = true;
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    // OnIdle refuses to run in the remembered loop. A yield may happen in the main loop itself,
    // and remembering that one would hold the cycle back for good. The pointer is only compared,
    // so the loop may be gone by then.
    mSkippedInLoop = active && !active->IsYielding() ? active : nullptr;
    wxTheApp->Bind(wxEVT_IDLE, &CReminderExtension::OnIdle, this);
}

void CReminderExtension::StopWaitingForMainLoop()
{
    if (!mCyclePending)
        return;
    mCyclePending = false;
    mSkippedInLoop = nullptr;
    if (wxTheApp)
        wxTheApp->Unbind(wxEVT_IDLE, &CReminderExtension::OnIdle, this);
}

void CReminderExtension::OnIdle(wxIdleEvent& event)
{
    // Skipped on each path, so that the other idle handlers still receive the event.
    event.Skip();
    // A modal loop that has been told to end still runs its last idle time: the cycle waits for the
    // loop outside it.
    if (!mCyclePending || InsideNestedLoop() || wxEventLoopBase::GetActive() == mSkippedInLoop)
        return;
    // The skipped cycle runs now that the dialog has closed, and the next one a full interval later.
    StopWaitingForMainLoop();
    // The restart needs a timer that ran both before and after the cycle, so one stopped by a
    // failure stays stopped. If a tick is skipped at 0 s and the dialog closes at 40 s, the next
    // tick comes at 85 s rather than 45 s.
    const bool running = mTimer->IsRunning();
    OnTimer();
    if (running && mTimer->IsRunning())
        mTimer->Start(kIntervalMs, wxTIMER_CONTINUOUS);
}

bool CReminderExtension::SaveOrStop(CReminderDocument& doc)
{
    const Result saved = doc.Save(false);
    if (!IsError(saved))
        return true;
    mTimer->Stop();
    ShowError(saved);
    return false;
}

// Stops at the first failure; OnTimer then drops the alerts gathered so far without showing them.
bool CReminderExtension::DetermineAlerts(const std::vector<uint32_t>& ids,
                                         std::vector<CReminderDocument>& alerts)
{
    const bool readOnly = mDb->IsDatabaseReadOnly();
    for (uint32_t id : ids)
    {
        KV_LOG(LOG_DETAIL) << "Process reminder " << id << "\n";
        CReminderDocument* doc = GetReminderDocument(id);
        if (!doc)
        {
            KV_LOG(LOG_DETAIL) << "abort\n";
            return false;
        }
        if (doc->mEnabled)
        {
            CReminderAlertRules::Outcome out;
            if (readOnly)
                out = CReminderAlertRules::DetermineAlert_ReadOnly(*doc, alerts);
            else if (!doc->mSnoozeStart.IsValid())
                out = CReminderAlertRules::DetermineAlert_Normal(*doc, alerts);
            else
                out = CReminderAlertRules::DetermineAlert_Snooze(*doc, alerts);
            // An alert's bookkeeping is stored only once the dialog has shown it (MarkShownAlerts):
            // stored now, a crash before the dialog would consume an alert never seen.
            if (out.save && !out.alert && !readOnly && !SaveOrStop(*doc))
            {
                doc->Delete();
                return false;
            }
        }
        doc->Delete();
    }
    return true;
}

// The caller owns the returned document and must call Delete on it. Null means that the timer has
// been stopped and the failure passed to ShowError.
CReminderDocument* CReminderExtension::GetReminderDocument(uint32_t itemId)
{
    DocumentInitStruct* init = mManager ? mManager->CreateDocumentInitStruct() : nullptr;
    const char* failure = nullptr;
    CReminderDocument* doc = nullptr;
    if (!init)
        failure = wxTRANSLATE("Could not create document. ");
    else
    {
        // The getters return references and serve as setters here. Both values must be in place
        // before CreateDocument, which is given the struct.
        init->GetApplication() = mApp;
        init->GetItemId() = itemId;
        IDocument* object = mManager->CreateDocument(kReminderDataType, init);
        doc = dynamic_cast<CReminderDocument*>(object);
        // The plain pointer is kept beside the cast one: an object of another class makes the cast
        // null but still has to be deleted.
        if (!object)
            failure = wxTRANSLATE("Could not create document. ");
        else if (!doc)
        {
            object->Delete();
            failure = wxTRANSLATE("Invalid document. ");
        }
        else if (IsError(doc->Load()))
        {
            doc->Delete();
            doc = nullptr;
            failure = wxTRANSLATE("Failed to load document. ");
        }
        init->Delete();
    }
    if (failure)
    {
        mTimer->Stop();
        ShowError(Result(wxGetTranslation(failure).ToStdWstring()));
        return nullptr;
    }
    return doc;
}

// Callers stop the timer first, since the message box lets events run and a tick could start
// another cycle behind it. ERR_NOT_OPEN stays silent, and without a database the message has no
// description.
void CReminderExtension::ShowError(const Result& result)
{
    if (result.mResult == ERR_NOT_OPEN)
        return;
    std::wstring description;
    if (mDb)
    {
        if (IResultInfo* info = mDb->CreateResultInfo())
        {
            description = info->GetDescription(result);
            info->Delete();
        }
    }
    KV_LOG(LOG_UNEXPECTED) << description << ". Stopping timer.\n";
    wxMessageBox(_("Error processing reminders. ") + description + _("\n\nReminder alerts will not operate."),
                 _("Reminders"), wxOK, mMainWindow);
}

void CReminderExtension::FlashWindow()
{
    ++mAttentionRequests;
    if (auto* frame = dynamic_cast<wxTopLevelWindow*>(mMainWindow))
        frame->RequestUserAttention(wxUSER_ATTENTION_INFO);
}

} // namespace Korvel
