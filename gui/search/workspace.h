// The workspace: the part of the window layout that belongs to one database (the open search pages with
// their conditions and auto-refresh switches, the items of the view tabs and the selected one, the tags
// pane and its tag, the docking layout), kept in the database as the scalar "Workspace".
//
// Stored form: a wide-text archive in the layout of the Windows program, tokens separated by one blank
// (a line break before each object id), numbers decimal:
//
//   22 serialization::archive 9     the signature as a counted string and the library version
//   0 0                             Workspace: tracking 0, version 0
//   0 0                             the list of searches: tracking 0, version 0
//   n 0                             n searches, element version 0
//   per search:                     [0 0] the class header of SearchInfo before the first one only,
//                                   the condition as a polymorphic pointer (-1 when null; otherwise its
//                                   class id, at its first occurrence the export key as a counted string
//                                   with tracking 1 and version 0, then a line break, the object id and
//                                   the condition's fields), then the auto-refresh switch 0 or 1
//   m 0 id...                       the items of the tabs: count, element version 0, the ids
//   id                              the item of the selected tab, 0 when none
//   0 or 1                          the tags pane is shown
//   length text                     the selected tag: its length in UTF-16 units, a blank, the characters
//   length text                     the docking layout, likewise
//
// A workspace without searches, tabs 12 and 40 (40 selected), tags shown on "work" is
//   22 serialization::archive 9 0 0 0 0 0 0 2 0 12 40 40 1 4 work <length> <layout>
//
// The text comes from the database file, which may come from anyone: it is read through the back end's
// checked archive, every count is bounded by the text that is left, and any failure gives back nothing
// (the conditions read up to then are deleted).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "results.h"

namespace Korvel
{

class ISearchCondition;

struct Workspace
{
    struct SearchInfo
    {
        // Saving: borrowed from the page. Restoring: owned by whoever takes it from the record (see
        // LoadWorkspaceText).
        ISearchCondition* mCondition = nullptr;
        bool mAutoRefresh = false;
    };

    std::vector<SearchInfo> mSearches;
    std::vector<uint32_t> mOpenItems;
    uint32_t mCurrentItem = 0;
    bool mShowTags = false;
    std::wstring mSelectedTag;
    std::wstring mPerspective;
};

// The archive text of the record. On failure (a condition that cannot be archived) the text is left as
// it was; the failure's text names boost's error ("archive_exception: " and its code, or
// "std::exception: " and its text), which is also logged at level 5.
Result SaveWorkspaceText(const Workspace& workspace, std::wstring& text);

// Reads a text written by SaveWorkspaceText or by the Windows program (archive library version 9 at
// most). On success the record is replaced and its conditions belong to the caller
// (DeleteWorkspaceConditions frees those nobody took); on any failure the record is left as it was,
// nothing read survives, and the failure is logged at level 5 as saving does.
Result LoadWorkspaceText(const std::wstring& text, Workspace& workspace);

// Deletes the conditions of a restored record and clears their pointers.
void DeleteWorkspaceConditions(Workspace& workspace);

} // namespace Korvel
