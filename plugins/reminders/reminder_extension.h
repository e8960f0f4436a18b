// The extension object of the reminders module: every 45 s it finds the reminders of the open database,
// decides which are due, asks for the main window's attention, shows the alerts, stores what changed
// and jumps to the reminder the user picked. A failure stops the checks for the object's life.
#pragma once

#include <cstdint>
#include <vector>

#include "i_plugin_object.h"
#include "my_timer.h"
#include "reminder_document.h"

class wxIdleEvent;
class wxWindow;

namespace Korvel
{

class IApplication;
class IDbBackend;
class IExtensionInitStruct;
class IPluginManager;

extern const wchar_t* const kReminderDataType;
extern const wchar_t* const kReminderExtensionType;

class CReminderExtension : public IExtension
{
public:
    explicit CReminderExtension(IExtensionInitStruct* init);
    ~CReminderExtension() override;

    void Delete() override { delete this; }
    Result ExecExtensionCommand(uint32_t commandId) override;

    // One check cycle.
    void OnTimer();

    bool TimerRunning() const;
    // A cycle that came while a modal loop ran, waiting to run once the main loop is back.
    bool CyclePending() const { return mCyclePending; }
    int AttentionRequests() const { return mAttentionRequests; }
    static constexpr int kIntervalMs = 45000;

private:
    CReminderDocument* GetReminderDocument(uint32_t itemId);
    bool DetermineAlerts(const std::vector<uint32_t>& ids, std::vector<CReminderDocument>& alerts);
    bool SaveOrStop(CReminderDocument& doc);
    void ShowError(const Result& result);
    void FlashWindow();
    // Stores what the alerts shown in the dialog changed, in one batch; false after a reported failure.
    bool MarkShownAlerts(std::vector<CReminderDocument>& alerts, const wxTimeSpan& snooze,
                         const wxDateTime& snoozeStart);
    void WaitForMainLoop();
    void StopWaitingForMainLoop();
    void OnIdle(wxIdleEvent& event);

    CMyTimer<CReminderExtension>* mTimer = nullptr;
    IDbBackend* mDb = nullptr;
    wxWindow* mMainWindow = nullptr;
    IPluginManager* mManager = nullptr;
    IApplication* mApp = nullptr;
    int mAttentionRequests = 0;
    bool mCyclePending = false;
    // The nested loop the pending cycle came in, which must have ended before it runs; null when the
    // cycle came during a yield of the main loop.
    void* mSkippedInLoop = nullptr;
};

} // namespace Korvel
