/*
 * Answers keystroke lookups from a map in memory that is filled command by command from the
 * settings store. Assignments, the checkpoint and the revert change only memory; Save turns the
 * whole map into one replacement of the settings group. Commands therefore have to be looked up or
 * assigned before Save, since the group afterwards holds nothing but what the map held. The store
 * is used through a pointer and is not deleted here.
 */
#include "custom_keys.h"

#include "command_table.h"
#include "logger.h"
#include "registry_store.h"

namespace Korvel
{

namespace
{

constexpr const wchar_t* kGroup = L"/CustomKeys";

} // namespace

// The toolkit's key codes of these keys are fixed numbers, so the table needs no toolkit header.
const std::vector<CCustomKeys::KeyName> CCustomKeys::sKeyNames = {
    {340, true, L"F1"},       {341, true, L"F2"},      {342, true, L"F3"},    {343, true, L"F4"},
    {344, true, L"F5"},       {345, true, L"F6"},      {346, true, L"F7"},    {347, true, L"F8"},
    {348, true, L"F9"},       {349, true, L"F10"},     {350, true, L"F11"},   {351, true, L"F12"},
    {32, false, L"Space"},    {44, false, L"<"},       {46, false, L">"},     {127, false, L"Del"},
    {312, false, L"End"},     {313, false, L"Home"},   {314, false, L"Left"}, {315, false, L"Up"},
    {316, false, L"Right"},   {317, false, L"Down"},   {366, false, L"PgUp"}, {367, false, L"PgDn"},
    {8, false, L"Backspace"}, {322, false, L"Insert"},
};

CCustomKeys* CCustomKeys::sInstance = nullptr;

// Orders the keystroke maps, so it must agree with IsSameCommand: the label is left out of both,
// and a lookup with another translation finds the same entry.
bool CCustomKeys::Command::operator<(const Command& other) const
{
    if (category != other.category)
        return category < other.category;
    return id < other.id;
}

bool CCustomKeys::Command::IsSameCommand(const Command& other) const
{
    return category == other.category && id == other.id;
}

std::wstring CCustomKeys::Keystroke::ToString() const
{
    // Flags without a key are no keystroke (a stored group may hold an empty key over a default's flags).
    return KeystrokeText(ctrl, alt, shift, key);
}

CCustomKeys* CCustomKeys::Instance()
{
    if (!sInstance)
        sInstance = new CCustomKeys(CRegistryStore::Application());
    return sInstance;
}

// Assignments not saved by then are lost, and pointers obtained from Instance earlier must not be
// used again.
void CCustomKeys::DeleteInstance()
{
    delete sInstance;
    sInstance = nullptr;
}

CCustomKeys::CCustomKeys(CRegistryStore* store) : mStore(store) {}

void CCustomKeys::RegisterCategoryTitle(const std::wstring& category, const std::wstring& title)
{
    mCategoryTitles.emplace(category, title);
}

CCustomKeys::Keystroke CCustomKeys::GetKeystroke(Command command, Keystroke defaultKeystroke)
{
    const auto found = mKeystrokes.find(command);
    if (found != mKeystrokes.end())
        return found->second;
    // Starting from the default lets a partly stored keystroke replace only its own parts: with
    // Ctrl-V as default and only the key "B" stored, the result is Ctrl-B. The read's result is
    // not needed for that.
    Keystroke keystroke = defaultKeystroke;
    if (mStore)
        ReadFromRegistry(*mStore, command, keystroke);
    // Defaults are cached too, so the next Save writes them out like the user's own choices.
    mKeystrokes.emplace(command, keystroke);
    return keystroke;
}

void CCustomKeys::SetKeystroke(Command command, Keystroke keystroke)
{
    const auto found = mKeystrokes.find(command);
    if (found != mKeystrokes.end())
        found->second = keystroke;
    else
        mKeystrokes.emplace(command, keystroke);
}

void CCustomKeys::CreateCheckpoint()
{
    mCheckpoint = mKeystrokes;
}

void CCustomKeys::RevertToCheckpoint()
{
    // The checkpoint is copied, not moved, so it can be returned to again. Without one the map
    // becomes empty, and later lookups read the settings anew.
    mKeystrokes = mCheckpoint;
}

bool CCustomKeys::Save()
{
    KV_ENTRY("Korvel::CCustomKeys::Save");
    if (!mStore)
    {
        KV_LOG(LOG_WARNING) << "No settings store";
        return false;
    }
    CRegistryStore::CGroupValues values;
    for (const auto& [command, keystroke] : mKeystrokes)
        WriteToRegistry(values, command, keystroke);
    // One write: a save that cannot finish leaves every assignment stored before in place.
    if (!mStore->ReplaceGroup(kGroup, values))
    {
        KV_LOG(LOG_WARNING) << "Could not store the keystrokes";
        return false;
    }
    return true;
}

std::wstring CCustomKeys::GetCustomizedMenuTitle(Command command, Keystroke defaultKeystroke)
{
    // Asking for a title is a lookup like any other, so it also enters the command in the cache.
    const Keystroke keystroke = GetKeystroke(command, defaultKeystroke);
    if (keystroke.key.empty())
        return command.label;
    return command.label + L"\t" + keystroke.ToString();
}

std::wstring CCustomKeys::GenRegistryPath(const Command& command)
{
    return std::wstring(kGroup) + L"/" + command.id;
}

void CCustomKeys::WriteToRegistry(CRegistryStore::CGroupValues& values, const Command& command,
                                  const Keystroke& keystroke)
{
    // Relative to the group, such as "PASTE/Ctrl", because ReplaceGroup is given the group's name;
    // reading uses the full path "/CustomKeys/PASTE/Ctrl". The value names must stay the same in
    // both.
    const std::wstring path = command.id + L"/";
    values.AddInteger(path + L"Ctrl", keystroke.ctrl ? 1 : 0);
    values.AddInteger(path + L"Shift", keystroke.shift ? 1 : 0);
    values.AddInteger(path + L"Alt", keystroke.alt ? 1 : 0);
    // An empty key is written as well: left out, a removed keystroke would come back as the
    // default at the next start.
    values.AddText(path + L"Key", keystroke.key);
}

bool CCustomKeys::ReadFromRegistry(CRegistryStore& config, const Command& command, Keystroke& keystroke)
{
    const std::wstring path = GenRegistryPath(command) + L"/";
    bool all = true;
    const auto readFlag = [&](const wchar_t* name, bool& flag)
    {
        int32_t value = 0;
        if (config.ReadInteger(path + name, value) == REG_FOUND)
            flag = value != 0;
        else
            all = false;
    };
    readFlag(L"Ctrl", keystroke.ctrl);
    readFlag(L"Shift", keystroke.shift);
    readFlag(L"Alt", keystroke.alt);
    // Read into a local, so the default's key is replaced only when a stored one was found.
    std::wstring key;
    if (config.ReadText(path + L"Key", key) == REG_FOUND)
        keystroke.key = key;
    else
        all = false;
    KV_LOG(LOG_DETAIL) << "Read: " << keystroke.ToString();
    return all;
}

} // namespace Korvel
