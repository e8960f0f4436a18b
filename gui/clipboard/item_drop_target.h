// What other programs drop on the main tree: files, a web address, rich text or text. The drop target
// takes one of them, lets ClassifyDrop (clipboard_rules.h) decide which handler it goes to, and hands it
// with the tree node under the drop point (a null node when the point is on no item) to the handler. A
// web address comes as "text/x-moz-url", "_NETSCAPE_URL", a "text/uri-list" of a link or a text that is
// just the address; it goes in as its text while no web-page item can be made.
#pragma once

#include <memory>
#include <string>

#include <wx/arrstr.h>
#include <wx/dnd.h>
#include <wx/treebase.h>

#include "clipboard_rules.h"

class wxCustomDataObject;
class wxFileDataObject;
class wxTextDataObject;

namespace Korvel
{

class CTreeListCtrl;

class IItemDropHandler
{
public:
    virtual ~IItemDropHandler() = default;
    virtual void OnTreePane_FileDrop(const wxArrayString& files, const wxTreeItemId& target) = 0;
    virtual void OnTreePane_UrlDrop(const wxString& address, const wxTreeItemId& target) = 0;
    virtual void OnTreePane_RtfDrop(const std::string& rtf, const wxTreeItemId& target) = 0;
    virtual void OnTreePane_TextDrop(const wxString& text, const wxTreeItemId& target) = 0;
};

// The data object of the drop target: while a format has been chosen it offers only that one, so that
// the toolkit fetches the chosen format and not the first the source happens to list.
class CChosenFormatComposite : public wxDataObjectComposite
{
public:
    void Choose(const wxDataFormat& format);
    void ChooseAny() { mChosen = false; }
    wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
    size_t GetFormatCount(Direction dir = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;

private:
    bool mChosen = false;
    wxDataFormat mFormat;
};

class CMainTreeDropTarget : public wxDropTarget
{
public:
    // The offered form of a dragged link: UTF-16 "address\ntitle".
    static constexpr const char* kMozUrlFormat = "text/x-moz-url";
    // The older form of a dragged link: UTF-8 "address\ntitle".
    static constexpr const char* kNetscapeUrlFormat = "_NETSCAPE_URL";
    // Text as many programs offer it besides (or instead of) the toolkit's own text target.
    static constexpr const char* kUtf8PlainTextFormat = "text/plain;charset=utf-8";
    static constexpr const char* kRtfFormat = "text/rtf";

    // The target owns the handler.
    CMainTreeDropTarget(CTreeListCtrl* tree, std::unique_ptr<IItemDropHandler> handler);

    // Highlights the row under the point (the tree's own coordinates) while something is dragged over it.
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    void OnLeave() override;
    // Chooses, among the formats the source offers, the one of the most wanted kind.
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;

    // Hands what the data object received to its handler, as a drop at the point in the tree's own
    // coordinates; false when it held nothing usable.
    bool DeliverReceived(wxCoord x, wxCoord y);
    // What the data object holds, read as the format it received.
    ReceivedDrop ReadReceived() const;
    // Whether a dropped web address can be fetched into a web-page item (by default it can); when not,
    // the address goes to the text handler.
    void SetWebPagesImportable(bool importable) { mWebPagesImportable = importable; }

    wxDataObjectComposite* GetComposite() const { return mComposite; }
    // The kind of drop a format offered by a source would make; None for one nothing here reads.
    DropKind KindOfFormat(const wxDataFormat& format) const;

private:
    CTreeListCtrl* mTree;
    std::unique_ptr<IItemDropHandler> mHandler;
    CChosenFormatComposite* mComposite;
    wxCustomDataObject* mUrl;
    wxCustomDataObject* mNetscapeUrl;
    class CUriListDataObject* mFiles;
    wxCustomDataObject* mRtf;
    wxTextDataObject* mText;
    wxCustomDataObject* mUtf8Text;
    bool mWebPagesImportable = true;
};

} // namespace Korvel
