#include "item_drop_target.h"

#include <wx/dataobj.h>

#include "logger.h"
#include "tree_list_ctrl.h"
#include "utf.h"

#include <utility>

namespace Korvel
{

CMainTreeDropTarget::CMainTreeDropTarget(CTreeListCtrl* tree, std::unique_ptr<IItemDropHandler> handler)
    : mTree(tree), mHandler(std::move(handler))
{
    mComposite = new wxDataObjectComposite;
    // In the order they are preferred where the source leaves the choice.
    mUrl = new wxCustomDataObject(wxDataFormat(kMozUrlFormat));
    mFiles = new wxFileDataObject;
    mRtf = new wxCustomDataObject(wxDataFormat(kRtfFormat));
    mText = new wxTextDataObject;
    mComposite->Add(mUrl, true);
    mComposite->Add(mFiles);
    mComposite->Add(mRtf);
    mComposite->Add(mText);
    SetDataObject(mComposite);
}

wxDragResult CMainTreeDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult def)
{
    // Content from outside is always copied in.
    return def == wxDragNone ? wxDragNone : wxDragCopy;
}

wxDragResult CMainTreeDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult def)
{
    KV_ENTRY("Korvel::CMainTreeDropTarget::OnData");
    if (!GetData())
    {
        KV_LOG(LOG_WARNING) << "The dropped data could not be read";
        return wxDragNone;
    }
    return DeliverReceived(x, y) ? wxDragCopy : wxDragNone;
}

ReceivedDrop CMainTreeDropTarget::ReadReceived() const
{
    ReceivedDrop received;
    const wxDataFormat format = mComposite->GetReceivedFormat();
    if (format == mUrl->GetFormat())
    {
        received.mKind = DropKind::WebAddress;
        const auto* bytes = static_cast<const char*>(mUrl->GetData());
        received.mText = WebAddressFromMozUrl(Utf16LeToWide(bytes, mUrl->GetSize() / 2));
    }
    else if (mFiles->IsSupported(format, wxDataObject::Set))
    {
        received.mKind = DropKind::Files;
        for (const wxString& file : mFiles->GetFilenames())
            received.mFiles.push_back(file.ToStdWstring());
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
    return received;
}

bool CMainTreeDropTarget::DeliverReceived(wxCoord x, wxCoord y)
{
    const ReceivedDrop drop = ClassifyDrop(ReadReceived());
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
    return true;
}

} // namespace Korvel
