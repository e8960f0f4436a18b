// The registry of the keystrokes of every command the user can reach by a key: each command is known
// by its category and command name; its keystroke in force is the user's choice from the settings, else
// the built-in default the first asker gives. The keyboard-shortcuts dialog assigns keys here, takes a
// checkpoint when it opens and returns to it on Cancel, and saves on OK; nothing else writes the
// settings group "/CustomKeys".
//
// Settings layout: "/CustomKeys/<command name>/Ctrl", ".../Shift", ".../Alt" (integers 0 or 1) and
// ".../Key" (text, empty when the keystroke was removed). The category is not part of the path, so two
// commands of different categories with one name share their stored keystroke.
//
// Cache: a command enters it at its first lookup (read from the settings over the default then) or
// assignment, with the label of that first call, and leaves it only when a revert drops it. GUI thread
// only; no toolkit headers, so the rules are tested as logic.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "registry_store.h"

namespace Korvel
{

class CCustomKeys
{
public:
    struct Command
    {
        std::wstring category; // "FILE_MENU", "GLOBAL_HOTKEYS" ...
        std::wstring label;    // the translated label, without keystroke; not part of the identity
        std::wstring id;       // the command name, such as "PASTE"; names its settings group

        // Commands are the same when category and id are (case-sensitive); ordered by category, then id.
        bool operator<(const Command& other) const;
        bool IsSameCommand(const Command& other) const;
    };

    struct Keystroke
    {
        bool ctrl = false;
        bool alt = false;
        bool shift = false;
        // One letter or digit, or a key name ("F5", "Home", "<"); empty: no keystroke.
        std::wstring key;

        Keystroke() = default;
        // The key alone; callers set the flags afterwards.
        explicit Keystroke(const std::wstring& keyName) : key(keyName) {}

        // "Ctrl-", "Alt-", "Shift-" where set, always in this order, then the key: "Ctrl-Alt-Home".
        // Empty without a key, whatever the flags. Two keystrokes are the same exactly when their texts
        // are.
        std::wstring ToString() const;
    };

    // A key other than letters and digits that the keyboard-shortcuts dialog accepts: its toolkit key
    // code, whether it may form a keystroke without Ctrl, Alt or Shift, and its stored name.
    struct KeyName
    {
        int keyCode;
        bool usableAlone;
        const wchar_t* name;
    };
    static const std::vector<KeyName> sKeyNames;

    using KeystrokeMap = std::map<Command, Keystroke>;

    // The registry of the program, created empty on the first call over the application's settings.
    static CCustomKeys* Instance();
    // At the program's exit; the next Instance call would start empty again.
    static void DeleteInstance();

    // Over a settings store of one's own (tests); null: no settings, every lookup gives its default and
    // Save fails.
    explicit CCustomKeys(CRegistryStore* store);

    // A category that already has a title keeps its first one.
    void RegisterCategoryTitle(const std::wstring& category, const std::wstring& title);
    // The keystroke in force: the cached one (the default is then ignored), else the stored one read
    // over the default, which enters the cache. Never fails: a value missing or unreadable in the
    // settings keeps the default's part.
    Keystroke GetKeystroke(Command command, Keystroke defaultKeystroke);
    // Replaces the cached keystroke (or enters the command); nothing is written to the settings.
    void SetKeystroke(Command command, Keystroke keystroke);
    void CreateCheckpoint();
    // Commands that entered the cache after the checkpoint are dropped with it.
    void RevertToCheckpoint();
    // Stores every cached command in one write, so that the group holds exactly the cached commands.
    // False when the settings cannot be written; what was stored before is then left as it was.
    bool Save();
    // The label, and when the keystroke in force has a key, a tab and its text: the menu syntax of an
    // accelerator ("Paste\tCtrl-V").
    std::wstring GetCustomizedMenuTitle(Command command, Keystroke defaultKeystroke);

    const std::map<std::wstring, std::wstring>& GetCategoryTitles() const { return mCategoryTitles; }
    const KeystrokeMap& GetKeystrokes() const { return mKeystrokes; }

    // "/CustomKeys/<id>".
    static std::wstring GenRegistryPath(const Command& command);

private:
    // Adds the command's four values (paths below the group) to what Save writes.
    static void WriteToRegistry(CRegistryStore::CGroupValues& values, const Command& command,
                                const Keystroke& keystroke);
    // True when all four values were present; absent ones leave the keystroke's part as it was.
    bool ReadFromRegistry(CRegistryStore& config, const Command& command, Keystroke& keystroke);

    std::map<std::wstring, std::wstring> mCategoryTitles;
    KeystrokeMap mKeystrokes;
    KeystrokeMap mCheckpoint;
    CRegistryStore* mStore;

    static CCustomKeys* sInstance;
};

} // namespace Korvel
