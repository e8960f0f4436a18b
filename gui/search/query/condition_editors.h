// The editor panel below the query tree (CConditionEditorContainer), which shows one editor for the
// condition selected in the tree and replaces it when the selection changes, and the editors of compound,
// text, item-status and branch conditions, with the null editor for no condition. An editor writes each
// change of its controls into the condition at once, through the condition's setter, and then tells its
// listener; there is no apply step. Editors lay their controls out with sizers (the order of creation is
// the tab order) so that they keep apart whatever the toolkit's fonts.
//
// Lifetime: the container and the editors hold conditions they do not own; a condition must outlive its
// editor, so whoever removes a condition shows another one, or none, first.
#pragma once

#include <wx/panel.h>

class wxButton;
class wxCheckBox;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace Korvel
{

class CDbBackend;
class ISearchCondition;
class IConditionChangeListener;
class CCompoundCondition;
class CTextSearchCondition;
class CItemStatusCondition;
class CBranchCondition;

enum ConditionEditorId
{
    ID_STATUS_NORMAL = 10155,
    ID_STATUS_DELETED = 10156,
    ID_STATUS_REVISIONS = 10157,
    ID_FTS_TITLES = 10158,
    ID_FTS_CONTENT = 10159,
    ID_FTS_TAGS = 10160,
    ID_FTS_QUERY = 10161,
    ID_BRANCH_LABEL = 10162,
    ID_BRANCH_CHOOSE = 10163,
    ID_COMPOUND_AND = 10164,
    ID_COMPOUND_OR = 10165,
    ID_BRANCH_DEEP = 10166,
    ID_BRANCH_CHILDREN = 10167,
};

class CConditionEditorContainer : public wxPanel
{
public:
    CConditionEditorContainer(wxWindow* parent, CDbBackend* db, IConditionChangeListener* listener,
                              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                              const wxString& name = "panel");

    // The condition's editor; none shows the null editor. The condition already shown keeps its editor.
    void SetCondition(ISearchCondition* condition);
    wxWindow* CreateConditionEditor(ISearchCondition* condition);
    wxWindow* GetEditor() const { return mEditor; }
    ISearchCondition* GetCondition() const { return mCondition; }

    void OnSize(wxSizeEvent& event);
    void OnFocus(wxFocusEvent& event);

private:
    wxWindow* mEditor = nullptr;
    IConditionChangeListener* mListener;
    ISearchCondition* mCondition = nullptr;
    CDbBackend* mDb;

    wxDECLARE_EVENT_TABLE();
};

class CNullConditionEditor : public wxPanel
{
public:
    explicit CNullConditionEditor(wxWindow* parent);
};

class CCompoundConditionEditor : public wxPanel
{
public:
    CCompoundConditionEditor(wxWindow* parent, CCompoundCondition* condition, IConditionChangeListener* listener);
    void OnRadioBtn(wxCommandEvent& event);

private:
    CCompoundCondition* mCondition;
    IConditionChangeListener* mListener;
    wxRadioButton* mAnd;
    wxRadioButton* mOr;

    wxDECLARE_EVENT_TABLE();
};

class CFtsConditionEditor : public wxPanel
{
public:
    CFtsConditionEditor(wxWindow* parent, CTextSearchCondition* condition, IConditionChangeListener* listener);
    void OnCheckBox(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);
    void OnShowHelp(wxHyperlinkEvent& event);

private:
    CTextSearchCondition* mCondition;
    IConditionChangeListener* mListener;
    wxHyperlinkCtrl* mHelp;
    wxTextCtrl* mQuery;
    wxCheckBox* mContent;
    wxCheckBox* mTags;
    wxCheckBox* mTitles;

    wxDECLARE_EVENT_TABLE();
};

class CItemStatusConditionEditor : public wxPanel
{
public:
    CItemStatusConditionEditor(wxWindow* parent, CItemStatusCondition* condition,
                               IConditionChangeListener* listener);
    void OnCheckBox(wxCommandEvent& event);

private:
    CItemStatusCondition* mCondition;
    IConditionChangeListener* mListener;
    wxCheckBox* mNormal;
    wxCheckBox* mDeleted;
    wxCheckBox* mRevisions;

    wxDECLARE_EVENT_TABLE();
};

class CBranchConditionEditor : public wxPanel
{
public:
    CBranchConditionEditor(wxWindow* parent, CDbBackend* db, CBranchCondition* condition,
                           IConditionChangeListener* listener);
    void OnButton(wxCommandEvent& event);
    void OnRadioButton(wxCommandEvent& event);
    void SetBranchText();

private:
    CBranchCondition* mCondition;
    IConditionChangeListener* mListener;
    CDbBackend* mDb;
    wxStaticText* mLabel;
    wxButton* mChoose;
    wxRadioButton* mDeep;
    wxRadioButton* mChildren;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
