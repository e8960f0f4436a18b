// The editor container and the editors of compound, text, item-status and branch conditions.
#include "condition_editors.h"

#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "attr_condition_editors.h"
#include "host_assert.h"
#include "host_conditions.h"
#include "logger.h"
#include "query_notifications.h"
#include "query_rules.h"
#include "storix/db_backend.h"
#include "storix/records.h"
#include "storix/result_info.h"
#include "storix/search_conditions.h"
#include "tree_pane.h"

namespace Korvel
{

namespace
{

// Puts the condition chosen in the query tree into controls and writes the user's changes straight
// back into it. The container picks an editor class by the condition's runtime type and makes the
// editor its own child. An editor with controls first builds them and then loads them from the
// condition; its handlers go the other way, reading the controls, calling a setter and notifying
// the listener. The notification comes last because the listener may redraw from the condition and
// has to find the new value there. Conditions and listeners are held as plain pointers and are not
// released here.
constexpr long kEditorStyle = wxTAB_TRAVERSAL | wxBORDER_NONE;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CConditionEditorContainer, wxPanel)
    EVT_SIZE(CConditionEditorContainer::OnSize)
    EVT_SET_FOCUS(CConditionEditorContainer::OnFocus)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CCompoundConditionEditor, wxPanel)
    EVT_RADIOBUTTON(wxID_ANY, CCompoundConditionEditor::OnRadioBtn)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CFtsConditionEditor, wxPanel)
    EVT_CHECKBOX(wxID_ANY, CFtsConditionEditor::OnCheckBox)
    EVT_TEXT(wxID_ANY, CFtsConditionEditor::OnText)
    EVT_HYPERLINK(wxID_ANY, CFtsConditionEditor::OnShowHelp)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CItemStatusConditionEditor, wxPanel)
    EVT_CHECKBOX(wxID_ANY, CItemStatusConditionEditor::OnCheckBox)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CBranchConditionEditor, wxPanel)
    EVT_BUTTON(wxID_ANY, CBranchConditionEditor::OnButton)
    EVT_RADIOBUTTON(wxID_ANY, CBranchConditionEditor::OnRadioButton)
wxEND_EVENT_TABLE()
// clang-format on

// --- container ---

CConditionEditorContainer::CConditionEditorContainer(wxWindow* parent, CDbBackend* db,
                                                     IConditionChangeListener* listener, const wxPoint& pos,
                                                     const wxSize& size, const wxString& name)
    : wxPanel(parent, wxID_ANY, pos, size, wxBORDER_STATIC | wxTAB_TRAVERSAL, name), mListener(listener),
      mDb(db)
{
    KV_ENTRY("Korvel::CConditionEditorContainer::CConditionEditorContainer");
    // Starts with the null editor, so that from here on mEditor points to a live window. The
    // listener and the database are already stored by the initializers, as later editors are
    // handed both.
    SetCondition(nullptr);
}

// Replaces the editor by building the new one before the old one is deleted and recording the
// condition last. Passing null never takes the early return, so it builds a fresh null editor each
// time.
void CConditionEditorContainer::SetCondition(ISearchCondition* condition)
{
    KV_ENTRY_ARGS("Korvel::CConditionEditorContainer::SetCondition",
                  L"condition=" + std::to_wstring(reinterpret_cast<uintptr_t>(condition)));
    // An editor's handler may be running when this is called: it notifies the listener, and a
    // refresh of the tree may report the same selection again. Returning here keeps that editor
    // from being deleted inside its own handler, and keeps the focus and the caret where the user
    // is typing.
    if (condition && condition == mCondition && mEditor)
        return;
    wxWindow* old = mEditor;
    mEditor = CreateConditionEditor(condition);
    // The container has no sizer, so the editor is placed by hand at the client origin here and
    // resized by OnSize afterwards.
    mEditor->Move(0, 0);
    mEditor->SetSize(GetClientSize());
    // Deleted only now that mEditor points to the new window, so an event that reaches the
    // container during the deletion is passed to a live editor and not to the one going away.
    delete old;
    mCondition = condition;
}

// Tries the condition types one after another and returns the editor of the first that matches.
// The editor is created as a child of the container, so the last one is destroyed with it, while
// SetCondition deletes those it replaces. A new condition type needs its own test here; if it
// derives from a type already listed, its test has to stand before that of the base.
wxWindow* CConditionEditorContainer::CreateConditionEditor(ISearchCondition* condition)
{
    if (!condition)
        return new CNullConditionEditor(this);
    if (auto* c = dynamic_cast<CCompoundCondition*>(condition))
        return new CCompoundConditionEditor(this, c, mListener);
    if (auto* c = dynamic_cast<CTextSearchCondition*>(condition))
        return new CFtsConditionEditor(this, c, mListener);
    if (auto* c = dynamic_cast<CItemStatusCondition*>(condition))
        return new CItemStatusConditionEditor(this, c, mListener);
    if (auto* c = dynamic_cast<CBranchCondition*>(condition))
        return new CBranchConditionEditor(this, mDb, c, mListener);
    if (auto* c = dynamic_cast<CIconCondition*>(condition))
        return new CIconConditionEditor(this, mDb, c, mListener);
    if (auto* c = dynamic_cast<CDataTypeCondition*>(condition))
        return new CDataTypeConditionEditor(this, c, mListener);
    if (auto* c = dynamic_cast<CDateCondition*>(condition))
        return new CDateConditionEditor(this, c, mListener);
    // This editor gets no listener because it never changes its condition.
    if (auto* c = dynamic_cast<CAttrConditionLong*>(condition))
        return new CAttrConditionEditor_Long(this, c);
    if (auto* c = dynamic_cast<CAttrConditionString*>(condition))
        return new CAttrConditionEditor_String(this, c, mListener);
    KV_CHECK(false, "Unknown search condition type");
    // If execution goes on after the failed check, the caller still gets a window: SetCondition
    // uses the result without testing it for null.
    return new CNullConditionEditor(this);
}

// Keeps the editor filling the container, as no sizer does it. The test covers a size event that
// comes before the constructor has set the first editor.
void CConditionEditorContainer::OnSize(wxSizeEvent& event)
{
    // The client size: the static border is the container's own.
    if (mEditor)
        mEditor->SetSize(GetClientSize());
    // Lets the panel's default size handling run as well.
    event.Skip();
}

// Passes the focus on to the editor, which as a wxPanel gives it to a child that accepts it, so
// the keyboard lands in a control and not on the bare container.
void CConditionEditorContainer::OnFocus(wxFocusEvent&)
{
    if (mEditor)
        mEditor->SetFocus();
}

// --- null ---

CNullConditionEditor::CNullConditionEditor(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kEditorStyle)
{
    auto* text =
        new wxStaticText(this, wxID_ANY,
                         _("Click on a search condition to edit it. Click on a 'delete' icon to remove a "
                           "search condition. Click on an item with a '+' to add a new condition to the "
                           "condition group."));
    // A static text does not break lines by itself as its parent narrows; the width is fixed once,
    // at 430 pixels, and resizing the container does not wrap the text again.
    text->Wrap(430);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(text, 0, wxALL, 10);
    SetSizer(box);
}

// --- compound ---

CCompoundConditionEditor::CCompoundConditionEditor(wxWindow* parent, CCompoundCondition* condition,
                                                   IConditionChangeListener* listener)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kEditorStyle), mCondition(condition),
      mListener(listener)
{
    // wxRB_GROUP starts the group and the next button joins it, so checking one clears the other.
    // The order of creation therefore matters for more than the tab order.
    mAnd = new wxRadioButton(this, ID_COMPOUND_AND, _("All of the conditions ('AND')"), wxDefaultPosition,
                             wxDefaultSize, wxRB_GROUP);
    mOr = new wxRadioButton(this, ID_COMPOUND_OR, _("Any of the conditions ('OR')"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(mAnd, 0);
    column->Add(mOr, 0, wxTOP, 5);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(column, 0, wxLEFT | wxTOP, 10);
    SetSizer(box);
    // The listener is already installed here, but SetValue on a wxRadioButton sends no event, so
    // loading the state does not call OnRadioBtn.
    if (mCondition->GetOperator() == CCompoundCondition::AND)
        mAnd->SetValue(true);
    else if (mCondition->GetOperator() == CCompoundCondition::OR)
        mOr->SetValue(true);
    else
    {
        KV_CHECK(false, "Unknown compound Condition operator");
        mAnd->SetValue(false);
        mOr->SetValue(false);
    }
}

// Serves both buttons. Reading mAnd alone is enough since the two exclude each other: a click on
// mOr clears mAnd, and the operator becomes OR.
void CCompoundConditionEditor::OnRadioBtn(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CCompoundConditionEditor::OnRadioBtn");
    mCondition->SetOperator(mAnd->GetValue() ? CCompoundCondition::AND : CCompoundCondition::OR);
    mListener->OnConditionChanged(mCondition);
}

// --- full text ---

CFtsConditionEditor::CFtsConditionEditor(wxWindow* parent, CTextSearchCondition* condition,
                                         IConditionChangeListener* listener)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kEditorStyle), mCondition(condition),
      mListener(listener)
{
    auto* caption = new wxStaticText(this, wxID_ANY, _("Search query: "));
    mQuery = new wxTextCtrl(this, ID_FTS_QUERY, wxString(), wxDefaultPosition, wxSize(200, -1));
    mTitles = new wxCheckBox(this, ID_FTS_TITLES, _("Search titles"));
    mContent = new wxCheckBox(this, ID_FTS_CONTENT, _("Search content"));
    mTags = new wxCheckBox(this, ID_FTS_TAGS, _("Search tags"));
    mHelp = new wxHyperlinkCtrl(this, wxID_ANY, _("Show help on search queries"), wxString());

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(caption, 0, wxBOTTOM, 4);
    left->Add(mQuery, 0, wxBOTTOM, 4);
    left->Add(mHelp, 0);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(mTitles, 0, wxBOTTOM, 4);
    right->Add(mContent, 0, wxBOTTOM, 4);
    right->Add(mTags, 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 0, wxRIGHT, 29);
    row->Add(right, 0);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(row, 0, wxLEFT | wxTOP, 10);
    SetSizer(box);

    // Setting the box reports nothing: the handler is reached only by user changes from here on.
    mQuery->ChangeValue(mCondition->GetQueryText());
    // The mode is a set of bits: 1 for content, 2 for tags, 8 for titles. A mode of 9, for
    // example, ticks titles and content and leaves tags clear. SetValue on a check box sends no
    // event, so OnCheckBox does not run while the boxes are only partly set.
    const uint32_t modes = mCondition->GetSearchMode();
    mTitles->SetValue((modes & 8) != 0);
    mContent->SetValue((modes & 1) != 0);
    mTags->SetValue((modes & 2) != 0);
}

// Computes the whole mode anew from the three boxes, whichever of them was clicked.
// TextModeFromBoxes reports through rang that the user has to be alerted; the handler then rings
// the bell and ticks the content box.
void CFtsConditionEditor::OnCheckBox(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CFtsConditionEditor::OnCheckBox");
    bool content = mContent->GetValue();
    bool rang = false;
    const uint32_t modes = TextModeFromBoxes(mTitles->GetValue(), content, mTags->GetValue(), rang);
    if (rang)
    {
        wxBell();
        // Changes the control only and raises no further event; the mode to store was computed
        // above.
        mContent->SetValue(true);
    }
    mCondition->SetSearchMode(modes);
    mListener->OnConditionChanged(mCondition);
}

// Runs on each change of the text, not on leaving the box. An empty box is neither stored nor
// reported, so the condition keeps its last non-empty query: deleting "ab" letter by letter stores
// "a" and then leaves it there.
void CFtsConditionEditor::OnText(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CFtsConditionEditor::OnText");
    const wxString text = mQuery->GetValue();
    if (text.empty())
        return;
    mCondition->SetQueryText(text.ToStdWstring());
    mListener->OnConditionChanged(mCondition);
}

// Handles the link itself. As the event is not skipped, wxHyperlinkCtrl does not go on to open a
// browser.
void CFtsConditionEditor::OnShowHelp(wxHyperlinkEvent&)
{
    KV_USRENTRY("Korvel::CFtsConditionEditor::OnShowHelp");
    const wxString text =
        _("Search queries can contain keywords, parentheses, asterrisks, and logical operators.") + "\n\n" +
        _("The simplest query contains only keywords. It will find all items that contain all the supplied "
          "keywords.") +
        "\n\n" +
        _("Logical operators 'AND' and 'OR' are allowed. They must be in all caps. Operator 'AND' is "
          "optional "
          "and implied, i.e. the query 'keyword1 keyword2' is the same as 'keyword1 AND keyword2'.") +
        "\n\n" +
        _("An asterisk at the end of a word will find morphological forms of the word: 'morph*' will match "
          "'morph', 'morphing' and 'morphology'. Asterisks are only permitted at the end of words.") +
        "\n\n" + _("Examples:") + "\n" + "personal database\n" +
        "personal AND (database* OR (information manager*))";
    wxMessageDialog box(this, text, _("Show help on search queries"), wxOK);
    box.ShowModal();
}

// --- item status ---

CItemStatusConditionEditor::CItemStatusConditionEditor(wxWindow* parent, CItemStatusCondition* condition,
                                                       IConditionChangeListener* listener)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kEditorStyle), mCondition(condition),
      mListener(listener)
{
    mNormal = new wxCheckBox(this, ID_STATUS_NORMAL, _("Search normal items"));
    mDeleted = new wxCheckBox(this, ID_STATUS_DELETED, _("Search deleted items"));
    mRevisions = new wxCheckBox(this, ID_STATUS_REVISIONS, _("Search revisions"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(mNormal, 0);
    column->Add(mDeleted, 0, wxTOP, 4);
    column->Add(mRevisions, 0, wxTOP, 4);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(column, 0, wxLEFT | wxTOP, 10);
    SetSizer(box);
    // The status is a set of bits as well: 1 for normal items, 2 for deleted ones, 4 for
    // revisions. A status of 5 ticks normal and revisions. These values have to agree with what
    // StatusFromBoxes returns, since OnCheckBox stores that result unchanged.
    const int32_t status = mCondition->GetStatus();
    mNormal->SetValue((status & 1) != 0);
    mDeleted->SetValue((status & 2) != 0);
    mRevisions->SetValue((status & 4) != 0);
}

// Works like the check box handler of the full-text editor, with the normal box as the one ticked
// when rang is set.
void CItemStatusConditionEditor::OnCheckBox(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CItemStatusConditionEditor::OnCheckBox");
    bool normal = mNormal->GetValue();
    bool rang = false;
    const int32_t status = StatusFromBoxes(normal, mDeleted->GetValue(), mRevisions->GetValue(), rang);
    if (rang)
    {
        wxBell();
        mNormal->SetValue(true);
    }
    mCondition->SetStatus(status);
    mListener->OnConditionChanged(mCondition);
}

// --- branch ---

CBranchConditionEditor::CBranchConditionEditor(wxWindow* parent, CDbBackend* db, CBranchCondition* condition,
                                               IConditionChangeListener* listener)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kEditorStyle), mCondition(condition),
      mListener(listener), mDb(db)
{
    mLabel = new wxStaticText(this, ID_BRANCH_LABEL, wxString());
    mChoose = new wxButton(this, ID_BRANCH_CHOOSE, _("Choose a different branch") + "...");
    // Starts a radio group of its own with the next button, so exactly these two exclude each
    // other.
    mChildren = new wxRadioButton(this, ID_BRANCH_CHILDREN, _("Only immediate children"), wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP);
    mDeep = new wxRadioButton(this, ID_BRANCH_DEEP, _("All descendants"));
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(mLabel, 0, wxBOTTOM, 5);
    left->Add(mChoose, 0);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(mChildren, 0, wxBOTTOM, 4);
    right->Add(mDeep, 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 0, wxRIGHT, 19);
    row->Add(right, 0);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(row, 0, wxTOP, 15);
    auto* indent = new wxBoxSizer(wxHORIZONTAL);
    indent->Add(box, 0, wxLEFT, 20);
    SetSizer(indent);
    // Comes after SetSizer because it ends in Layout, which needs the sizer to place the label and
    // the button.
    SetBranchText();
}

// Brings label, button caption and radio buttons in line with the condition, both at construction
// and after another branch is chosen. Item id 0 means that no branch is chosen yet. A failed read
// changes only the label, which then shows the error; the condition keeps its item.
void CBranchConditionEditor::SetBranchText()
{
    KV_ENTRY("Korvel::CBranchConditionEditor::SetBranchText");
    wxString label;
    if (mCondition->GetItem() != 0)
    {
        Item item;
        // Without a database the read is replaced by ERR_NOT_OPEN, so this case takes the same
        // path as a failed read.
        const Result r =
            mDb ? mDb->ReadItem(mCondition->GetItem(), item, ItemRead::kProperties) : Result(ERR_NOT_OPEN);
        if (IsError(r))
            label = _("Error") + ": " + CResultInfo().GetDescription(r);
        else
            label = _("Search branch: ") + "'" + item.KeyText_() + "'";
        mChoose->SetLabel(_("Choose a different branch") + "...");
    }
    else
    {
        label = _("Please select a branch.");
        mChoose->SetLabel(_("Choose branch") + "...");
    }
    mLabel->SetLabel(label);
    KV_LOG(LOG_DETAIL) << L"Hint: " << label.ToStdWstring();
    if (mCondition->IsDeep())
        mDeep->SetValue(true);
    else
        mChildren->SetValue(true);
    // The new label and caption may be wider or narrower than the old ones; without a new layout
    // the controls would keep their former places and sizes.
    Layout();
}

void CBranchConditionEditor::OnButton(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CBranchConditionEditor::OnButton");
    // The busy cursor covers only the construction of the dialog. It has to be gone before
    // ShowModal, or it would stay on while the user chooses.
    auto busy = std::make_unique<wxBusyCursor>();
    CTreePaneDialog dialog(this, mDb, _("Select an item"), _("Search branch: "));
    busy.reset();
    dialog.ShowModal();
    // The outcome is judged by the item id and not by the result of ShowModal: 0 counts as
    // cancelled and leaves the condition untouched and the listener uncalled.
    const uint32_t chosen = dialog.GetItemId();
    if (chosen == 0)
    {
        KV_LOG(LOG_DETAIL) << "cancel";
        return;
    }
    mCondition->SetItem(chosen);
    // Reads the item back from the condition, so it has to follow SetItem.
    SetBranchText();
    mListener->OnConditionChanged(mCondition);
}

// Serves both buttons: choosing the immediate children clears mDeep, so false is stored.
void CBranchConditionEditor::OnRadioButton(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CBranchConditionEditor::OnRadioButton");
    mCondition->SetDeep(mDeep->GetValue());
    mListener->OnConditionChanged(mCondition);
}

} // namespace Korvel
