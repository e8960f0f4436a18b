// The rules of the query editor, without a window: the sentence each condition shows in the query tree,
// which columns the tree's Add menu offers, what a new condition of each menu entry is, and the
// never-empty rules of the text and status editors' check boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storix/db_backend.h"

namespace Korvel
{

class ISearchCondition;

// The translation of a message id (the host passes its catalog; tests pass the identity).
using Translate = std::function<std::wstring(const std::wstring&)>;

// How a row is drawn besides its text.
enum class RowColour
{
    Default,
    Text,    // window text, green raised
    Status,  // window text, blue raised
    Branch,  // window text, all three raised
    Error,   // pure red
};

struct RowLook
{
    std::wstring text;
    RowColour colour = RowColour::Default;
    bool bold = false;
    bool known = true; // false for a condition class or operator the tree cannot show
};

// What a branch row needs from the database: the title of the item, or the failure's description.
struct BranchTitle
{
    bool ok = false;
    std::wstring title;
    std::wstring error;
};
using BranchTitleSource = std::function<BranchTitle(uint32_t itemId)>;
// The locale's date text of a day (seconds since 1970).
using DateText = std::function<std::wstring(int64_t date)>;

RowLook QueryRowLook(const ISearchCondition& condition, const Translate& tr, const BranchTitleSource& branch,
                     const DateText& date);

// The words joined as "a, or b, or c", "or" translated.
std::wstring JoinParts(const std::vector<std::wstring>& words, const Translate& tr);

// A colour component raised by 80, at most 255.
unsigned char RaisedComponent(unsigned char component);

// Menu ids of the Add menu.
enum QueryMenuId : int
{
    MENU_CANCEL = 100,
    MENU_COMPOUND = 101,
    MENU_TEXT = 102,
    MENU_STATUS = 103,
    MENU_BRANCH = 104,
    MENU_ICON = 105,
    MENU_DATA_TYPE = 106,
    MENU_FIRST_ATTRIBUTE = 200,
};

// One attribute entry of the Add menu: its id (200 + position in the list) and column.
struct OfferedAttribute
{
    int id;
    std::wstring column;
};
// The columns the Add menu offers: not the item's own bookkeeping columns, not the full-text tables,
// no blob and no column of unknown type.
std::vector<OfferedAttribute> OfferedAttributes(const std::vector<CDbBackend::AttrInfo>& info);

// The condition an Add entry makes, or null (Cancel, an unknown id, a blob or unknown column, an id
// outside the list). text: the typed query for MENU_TEXT (empty adds nothing); today: the day a new
// date condition carries (a local midnight).
std::unique_ptr<ISearchCondition> NewConditionFor(int menuId, const std::wstring& text,
                                                  const std::vector<CDbBackend::AttrInfo>& info, int64_t today);

// The text editor's search mode from its boxes; with none checked the content box is checked again
// (content set true, rang set true) and the mode is 1.
uint32_t TextModeFromBoxes(bool titles, bool& content, bool tags, bool& rang);
// The status editor's mask from its boxes; with none checked the normal box is checked again.
int32_t StatusFromBoxes(bool& normal, bool deleted, bool revisions, bool& rang);

// The first letter upper case, the others lower case.
std::wstring Capitalised(const std::wstring& word);

} // namespace Korvel
