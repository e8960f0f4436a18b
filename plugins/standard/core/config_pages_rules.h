// The rules of the module's option pages that need no window: the web-page spin controls (key, range,
// default, and what a stored value shows as), the attachment choices of the e-mail page, and the import
// report box of the file-item page.
#pragma once

#include <string>
#include <vector>

namespace Korvel
{

// One spin control of the web-page page and the setting it keeps.
struct ConfigSpinRule
{
    const wchar_t* mName; // below "Plugins/<web-page type>/"
    int mMinimum;
    int mMaximum;
    int mDefault;
    // A stored value outside the range: true shows the default (the reader refuses such a value and
    // uses its default), false shows the nearest end of the range.
    bool mOutsideGivesDefault;
};

// In the page's order: page timeout, connect timeout, receive timeout, thread count. The thread count
// runs to 29 because the downloader accepts 1 to 29; a smaller range would lower a stored value on OK.
const std::vector<ConfigSpinRule>& WebPageSpinRules();
// The rule of a setting name; null for none.
const ConfigSpinRule* FindWebPageSpinRule(const std::wstring& name);
// The value the control shows for a stored value.
int ShownSpinValue(const ConfigSpinRule& rule, long stored);

// The full key of a setting of a type: "Plugins/<type id>/<name>".
std::wstring PluginSettingKey(const wchar_t* typeId, const wchar_t* name);

// The attachment controls of the e-mail page: the radio button "Keep attachments" (else "Discard
// attachments") and the three boxes, each with whether it can be changed.
struct EmailAttachmentChoices
{
    bool mKeep = true;
    bool mStore = false;
    bool mIndex = false;
    bool mChildren = true;
    bool mStoreEnabled = true;
    bool mIndexEnabled = false;
    bool mChildrenEnabled = true;

    bool operator==(const EmailAttachmentChoices& other) const;
};

// What the page shows for the stored values, enabling applied.
EmailAttachmentChoices EmailChoicesFromSettings(long keepInline, long indexKeptInline, long asChildren);
// The controls after a radio button or a box changed: off without "keep", no index without "store",
// and enabled as those allow.
EmailAttachmentChoices ApplyEmailEnabling(EmailAttachmentChoices choices);

// The import report box is ticked when none of the report kinds is turned off.
bool ReportBoxTicked(const std::vector<bool>& turnedOff);
// The report kinds (prompt modes 0 to 4) whose suppression OK clears: all with the box ticked, none
// without (unticking turns nothing off).
std::vector<int> ReportModesToClear(bool ticked);
constexpr int kReportModeCount = 5;

} // namespace Korvel
