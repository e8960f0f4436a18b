/*
 * Holds the settings pages' decisions as functions on plain values, with no window or settings
 * store involved. The pages pass in stored numbers or control states and apply what comes back.
 */
#include "config_pages_rules.h"

#include <algorithm>

namespace Korvel
{

// The table is built on the first call and lives until the program ends, so pointers from
// FindWebPageSpinRule stay valid.
const std::vector<ConfigSpinRule>& WebPageSpinRules()
{
    static const std::vector<ConfigSpinRule> rules = {
        {L"DownloadTimeoutHTML", 2, 60, 15, false},
        {L"ConnectTimeout", 1, 15, 4, false},
        {L"ReceiveTimeout", 1, 15, 4, false},
        {L"DownloadThreads", 1, 29, 12, true},
    };
    return rules;
}

const ConfigSpinRule* FindWebPageSpinRule(const std::wstring& name)
{
    for (const ConfigSpinRule& rule : WebPageSpinRules())
    {
        if (name == rule.mName)
            return &rule;
    }
    return nullptr;
}

// An outside value goes to the nearest bound, or to the default if the rule says so: 40 gives 15
// for ConnectTimeout but 12 for DownloadThreads.
int ShownSpinValue(const ConfigSpinRule& rule, long stored)
{
    if (stored >= rule.mMinimum && stored <= rule.mMaximum)
        return static_cast<int>(stored);
    if (rule.mOutsideGivesDefault)
        return rule.mDefault;
    return stored < rule.mMinimum ? rule.mMinimum : rule.mMaximum;
}

std::wstring PluginSettingKey(const wchar_t* typeId, const wchar_t* name)
{
    return std::wstring(L"Plugins/") + typeId + L"/" + name;
}

bool EmailAttachmentChoices::operator==(const EmailAttachmentChoices& other) const
{
    return mKeep == other.mKeep && mStore == other.mStore && mIndex == other.mIndex &&
           mChildren == other.mChildren && mStoreEnabled == other.mStoreEnabled &&
           mIndexEnabled == other.mIndexEnabled && mChildrenEnabled == other.mChildrenEnabled;
}

EmailAttachmentChoices EmailChoicesFromSettings(long keepInline, long indexKeptInline, long asChildren)
{
    EmailAttachmentChoices choices;
    choices.mStore = keepInline != 0;
    choices.mIndex = indexKeptInline != 0;
    choices.mChildren = asChildren != 0;
    // Keep is derived: it holds if attachments go anywhere at all.
    choices.mKeep = choices.mStore || choices.mChildren;
    return ApplyEmailEnabling(choices);
}

// The order matters: mStore must be settled before mIndex is tested, so that Discard clears the
// index choice too.
EmailAttachmentChoices ApplyEmailEnabling(EmailAttachmentChoices choices)
{
    if (!choices.mKeep)
    {
        choices.mStore = false;
        choices.mChildren = false;
    }
    if (!choices.mStore)
        choices.mIndex = false;
    choices.mStoreEnabled = choices.mKeep;
    choices.mChildrenEnabled = choices.mKeep;
    choices.mIndexEnabled = choices.mStore;
    return choices;
}

bool ReportBoxTicked(const std::vector<bool>& turnedOff)
{
    // An empty list counts as ticked, since no mode is turned off.
    return std::none_of(turnedOff.begin(), turnedOff.end(), [](bool off) { return off; });
}

std::vector<int> ReportModesToClear(bool ticked)
{
    std::vector<int> modes;
    if (ticked)
    {
        for (int mode = 0; mode < kReportModeCount; ++mode)
            modes.push_back(mode);
    }
    return modes;
}

} // namespace Korvel
