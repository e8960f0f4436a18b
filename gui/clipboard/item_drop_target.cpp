/*
 * Turns a drag from another program into one call of the drop handler. OnDragOver moves the
 * highlight, OnDrop narrows the composite to one format, and OnData fetches the bytes, lifts the
 * narrowing and calls DeliverReceived. That reads the content with ReadReceived, has ClassifyDrop
 * settle its kind and picks the handler method. The composite and its data objects are shared by
 * these steps, so a new format has to be added in the constructor, in KindOfFormat and in
 * ReadReceived alike.
 */
#include "item_drop_target.h"

#include <wx/dataobj.h>

#include "logger.h"
#include "tree_list_ctrl.h"
#include "utf.h"

#include <optional>
#include <utility>
#include <vector>

#ifdef __WXGTK__
// The few calls of the toolkit's GDK that list what a drag source offers.
extern "C"
{
    // This mirrors GLib's own list node. OnDrop walks nodes that the toolkit allocated, so the
    // order and types of the members must stay as they are.
    struct _GList
    {
        void* data;
        _GList* next;
        _GList* prev;
    };
    _GList* gdk_drag_context_list_targets(GdkDragContext* context);
    char* gdk_atom_name(GdkAtom atom);
    void g_free(void* memory);
}
#endif

namespace Korvel
{

// The list of dropped files, which keeps the list as it came: a link dragged as "text/uri-list" names a
// web address, which the toolkit's file list leaves out.
class CUriListDataObject : public wxFileDataObject
{
public:
    using wxFileDataObject::SetData;
    // Keeps the raw bytes before the base class parses them into file names. This override would
    // hide the base's overload that takes a format, hence the using declaration above.
    bool SetData(size_t length, const void* bytes) override
    {
        mList.assign(static_cast<const char*>(bytes), length);
        return wxFileDataObject::SetData(length, bytes);
    }
    const std::string& GetList() const { return mList; }

private:
    std::string mList;
};

void CChosenFormatComposite::Choose(const wxDataFormat& format)
{
    mChosen = true;
    mFormat = format;
}

wxDataFormat CChosenFormatComposite::GetPreferredFormat(Direction dir) const
{
    return mChosen ? mFormat : wxDataObjectComposite::GetPreferredFormat(dir);
}

size_t CChosenFormatComposite::GetFormatCount(Direction dir) const
{
    // The count must agree with GetAllFormats, because callers size their array by it before
    // having it filled.
    return mChosen ? 1 : wxDataObjectComposite::GetFormatCount(dir);
}

void CChosenFormatComposite::GetAllFormats(wxDataFormat* formats, Direction dir) const
{
    if (mChosen)
        formats[0] = mFormat;
    else
        wxDataObjectComposite::GetAllFormats(formats, dir);
}

CMainTreeDropTarget::CMainTreeDropTarget(CTreeListCtrl* tree, std::unique_ptr<IItemDropHandler> handler)
    : mTree(tree), mHandler(std::move(handler))
{
    // The composite owns the objects added to it, and the drop target owns the composite once
    // SetDataObject has it. The members are plain pointers into that ownership and must not be
    // deleted here.
    mComposite = new CChosenFormatComposite;
    // One data object per kind of drop; OnDrop decides which of them the source is asked for.
    mUrl = new wxCustomDataObject(wxDataFormat(kMozUrlFormat));
    mNetscapeUrl = new wxCustomDataObject(wxDataFormat(kNetscapeUrlFormat));
    mFiles = new CUriListDataObject;
    mRtf = new wxCustomDataObject(wxDataFormat(kRtfFormat));
    mText = new wxTextDataObject;
    mUtf8Text = new wxCustomDataObject(wxDataFormat(kUtf8PlainTextFormat));
    mComposite->Add(mUrl, true);
    mComposite->Add(mNetscapeUrl);
    mComposite->Add(mFiles);
    mComposite->Add(mRtf);
    mComposite->Add(mText);
    mComposite->Add(mUtf8Text);
    SetDataObject(mComposite);
}

wxDragResult CMainTreeDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult def)
{
    if (mTree)
    {
        const wxTreeItemId node = mTree->HitTest(wxPoint(x, y));
        if (node != mTree->GetDragItem())
            mTree->SetDragItem(node);
    }
    // Content from outside is always copied in.
    return def == wxDragNone ? wxDragNone : wxDragCopy;
}

DropKind CMainTreeDropTarget::KindOfFormat(const wxDataFormat& format) const
{
    if (format == mUrl->GetFormat() || format == mNetscapeUrl->GetFormat())
        return DropKind::WebAddress;
    // The toolkit's own file and text objects may accept more than one format, so they are asked
    // through IsSupported; a custom object has exactly one to compare with.
    if (mFiles->IsSupported(format, wxDataObject::Set))
        return DropKind::Files;
    if (format == mRtf->GetFormat())
        return DropKind::RichText;
    if (mText->IsSupported(format, wxDataObject::Set) || format == mUtf8Text->GetFormat())
        return DropKind::Text;
    return DropKind::None;
}

bool CMainTreeDropTarget::OnDrop(wxCoord, wxCoord)
{
    // A choice can be left over from an earlier drop whose data was never fetched; it must not
    // limit this one.
    mComposite->ChooseAny();
#ifdef __WXGTK__
    if (!m_dragContext)
        return true;
    std::vector<wxDataFormat> formats;
    std::vector<DropKind> kinds;
    for (_GList* target = gdk_drag_context_list_targets(m_dragContext); target; target = target->next)
    {
        char* name = gdk_atom_name(static_cast<GdkAtom>(target->data));
        if (!name)
            continue;
        // The name is a fresh copy that belongs to this code. The format takes its text first,
        // then g_free releases it.
        formats.emplace_back(wxString::FromUTF8(name));
        g_free(name);
        kinds.push_back(KindOfFormat(formats.back()));
    }
    // Both lists grow together, and a target without a name enters neither, so an index into kinds
    // is valid in formats. If a source lists plain text before text/x-moz-url, kinds is Text,
    // WebAddress and the second format is chosen.
    if (const std::optional<size_t> chosen = ChooseOfferedFormat(kinds))
        mComposite->Choose(formats[*chosen]);
#endif
    return true;
}

void CMainTreeDropTarget::OnLeave()
{
    if (mTree)
        mTree->SetDragItem();
}

wxDragResult CMainTreeDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult def)
{
    KV_ENTRY("Korvel::CMainTreeDropTarget::OnData");
    // The highlight goes before the read, so it is cleared whether or not the data arrives.
    OnLeave();
    const bool received = GetData();
    // The narrowing is needed only for the fetch. It is lifted on failure too, so that the next
    // drag is matched against all formats again.
    mComposite->ChooseAny();
    if (!received)
    {
        KV_LOG(LOG_WARNING) << "The dropped data could not be read";
        return wxDragNone;
    }
    return DeliverReceived(x, y) ? wxDragCopy : wxDragNone;
}

ReceivedDrop CMainTreeDropTarget::ReadReceived() const
{
    ReceivedDrop received;
    // Only the object of the received format holds this drop's data; the others may still hold
    // bytes of an earlier one.
    const wxDataFormat format = mComposite->GetReceivedFormat();
    if (format == mUrl->GetFormat())
    {
        received.mKind = DropKind::WebAddress;
        const auto* bytes = static_cast<const char*>(mUrl->GetData());
        // GetSize counts bytes and a UTF-16 unit takes two, so 42 bytes are 21 units.
        received.mText = WebAddressFromMozUrl(Utf16LeToWide(bytes, mUrl->GetSize() / 2));
    }
    else if (format == mNetscapeUrl->GetFormat())
    {
        received.mKind = DropKind::WebAddress;
        const auto* bytes = static_cast<const char*>(mNetscapeUrl->GetData());
        // A std::string must not be built from a null pointer and a length, so missing data is
        // read as empty text.
        received.mText = WebAddressFromMozUrl(Utf8ToWide(bytes ? std::string(bytes, mNetscapeUrl->GetSize()) : ""));
    }
    else if (mFiles->IsSupported(format, wxDataObject::Set))
    {
        received.mKind = DropKind::Files;
        for (const wxString& file : mFiles->GetFilenames())
            received.mFiles.push_back(file.ToStdWstring());
        // ClassifyDrop uses this address only when the list named no file.
        received.mText = FirstWebAddressInUriList(mFiles->GetList());
    }
    else if (format == mRtf->GetFormat())
    {
        received.mKind = DropKind::RichText;
        received.mRtf.assign(static_cast<const char*>(mRtf->GetData()), mRtf->GetSize());
        // The RTF ends at its first NUL, where a source adds one.
        received.mRtf = received.mRtf.substr(0, received.mRtf.find('\0'));
    }
    else if (mText->IsSupported(format, wxDataObject::Set))
    {
        received.mKind = DropKind::Text;
        received.mText = mText->GetText().ToStdWstring();
    }
    else if (format == mUtf8Text->GetFormat())
    {
        received.mKind = DropKind::Text;
        const auto* bytes = static_cast<const char*>(mUtf8Text->GetData());
        received.mText = Utf8ToWide(bytes ? std::string(bytes, mUtf8Text->GetSize()) : std::string());
        // A source may end the text with a NUL.
        received.mText = received.mText.substr(0, received.mText.find(L'\0'));
    }
    return received;
}

bool CMainTreeDropTarget::DeliverReceived(wxCoord x, wxCoord y)
{
    ReceivedDrop drop = ClassifyDrop(ReadReceived());
    // This test has to follow ClassifyDrop, which can turn a file list or a text into a web
    // address. The address is already in mText, so changing the kind is enough.
    if (drop.mKind == DropKind::WebAddress && !mWebPagesImportable)
    {
        KV_LOG(LOG_DETAIL) << "No web-page items: the address goes in as its text";
        drop.mKind = DropKind::Text;
    }
    if (drop.mKind == DropKind::None || !mHandler)
        return false;
    wxTreeItemId target;
    if (mTree)
        target = mTree->HitTest(wxPoint(x, y));
    switch (drop.mKind)
    {
    case DropKind::Files:
    {
        wxArrayString files;
        for (const std::wstring& file : drop.mFiles)
            files.push_back(file);
        mHandler->OnTreePane_FileDrop(files, target);
        break;
    }
    case DropKind::WebAddress:
        mHandler->OnTreePane_UrlDrop(drop.mText, target);
        break;
    case DropKind::RichText:
        mHandler->OnTreePane_RtfDrop(drop.mRtf, target);
        break;
    case DropKind::Text:
        mHandler->OnTreePane_TextDrop(drop.mText, target);
        break;
    case DropKind::None:
        break;
    }
    // True means that a handler was called. The handler methods return nothing, so a failure
    // inside one does not show in the drag result.
    return true;
}

} // namespace Korvel
