// The icons dialog.
#include "icons_dlg.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "error_boxes.h"
#include "icons_dlg_rules.h"
#include "logger.h"
#include "storix/db_backend.h"
#include "storix/records.h"

namespace Korvel
{

namespace
{

// The dialog's own picture: a yellow face.
wxIcon FacePicture()
{
    wxBitmap bmp(kIconSide, kIconSide);
    {
        // The inner block ends the DC before the bitmap is used again: a bitmap still selected
        // into a memory DC must not be given a mask or copied into an icon.
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(wxColour(120, 90, 0)));
        dc.SetBrush(wxBrush(wxColour(255, 220, 40)));
        dc.DrawCircle(8, 8, 7);
        dc.SetBrush(wxBrush(wxColour(60, 40, 0)));
        dc.DrawRectangle(5, 5, 2, 2);
        dc.DrawRectangle(9, 5, 2, 2);
        dc.DrawArc(11, 10, 5, 10, 8, 8);
    }
    // White is the transparent colour here, which is why the background was cleared to white and
    // no part of the face is drawn in it.
    bmp.SetMask(new wxMask(bmp, *wxWHITE));
    wxIcon icon;
    icon.CopyFromBitmap(bmp);
    return icon;
}

// What an icon that does not decode shows: a grey frame with a cross.
wxImage PlaceholderPicture()
{
    wxImage image(kIconSide, kIconSide);
    image.SetRGB(wxRect(0, 0, kIconSide, kIconSide), 255, 255, 255);
    for (int i = 1; i < kIconSide - 1; ++i)
    {
        image.SetRGB(i, 1, 128, 128, 128);
        image.SetRGB(i, kIconSide - 2, 128, 128, 128);
        image.SetRGB(1, i, 128, 128, 128);
        image.SetRGB(kIconSide - 2, i, 128, 128, 128);
        // Keeps the cross clear of the frame: with a side of 16, i runs from 4 to 11 on both
        // diagonals, while the frame lies on rows and columns 1 and 14.
        if (i > 3 && i < kIconSide - 4)
        {
            image.SetRGB(i, i, 200, 0, 0);
            image.SetRGB(kIconSide - 1 - i, i, 200, 0, 0);
        }
    }
    // The mask also makes HasMask true, so PopulateIcons adds this picture with its own
    // transparency.
    image.SetMaskColour(255, 255, 255);
    return image;
}

// Tries the image handlers registered with wxImage, so a format without a handler fails just like
// damaged bytes. Null or empty data is refused before a stream is made over it.
bool DecodePicture(const unsigned char* data, size_t size, wxImage& image)
{
    if (!data || size == 0)
        return false;
    wxMemoryInputStream in(data, size);
    wxLogNull quiet; // a picture that does not decode is the caller's to report
    return image.LoadFile(in, wxBITMAP_TYPE_ANY) && image.IsOk();
}

} // namespace

// The result has the image list's size whatever the bytes hold. ImportIcon refuses other sizes,
// but an icon already in the database may have one, and it is scaled here for display without
// touching the stored bytes.
wxImage IconListPicture(const unsigned char* data, size_t size)
{
    wxImage image;
    if (!DecodePicture(data, size, image))
        return PlaceholderPicture();
    if (image.GetWidth() != kIconSide || image.GetHeight() != kIconSide)
        image.Rescale(kIconSide, kIconSide, wxIMAGE_QUALITY_HIGH);
    return image;
}

// Selecting and deselecting both lead to UpdateUI, as either can change which buttons apply. The
// Close button needs no entry: it carries wxID_CANCEL, which wxDialog handles itself.
wxBEGIN_EVENT_TABLE(CIconsDlg, wxDialog)
    EVT_BUTTON(CIconsDlg::ID_ADD, CIconsDlg::OnAddBtn)
    EVT_BUTTON(CIconsDlg::ID_APPLY, CIconsDlg::OnApplyBtn)
    EVT_BUTTON(CIconsDlg::ID_REMOVE, CIconsDlg::OnRemoveBtn)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, CIconsDlg::OnSelectionChanged)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, CIconsDlg::OnSelectionChanged)
    EVT_LIST_ITEM_ACTIVATED(wxID_ANY, CIconsDlg::OnIconActivated)
wxEND_EVENT_TABLE()

CIconsDlg::CIconsDlg(wxWindow* parent, CDbBackend* db, const std::vector<uint32_t>& itemIds,
                     const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX,
               wxDialogNameStr),
      mItemIds(itemIds), mDb(db)
{
    KV_ENTRY("Korvel::CIconsDlg::CIconsDlg");
    SetIcon(FacePicture());
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxString explanation =
        _("This dialog allows you to view, add, and remove icons that are stored in the database. ");
    if (!mItemIds.empty())
        explanation +=
            "\n" + _("You can also choose the desired icon for the selected items using the Apply button.");
    column->Add(new wxStaticText(this, wxID_ANY, explanation), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    mIconList = new wxListCtrl(this, ID_ICON_LIST, wxDefaultPosition, wxDefaultSize, wxLC_LIST);
    column->Add(mIconList, 1, wxEXPAND | wxALL, 10);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // A blank label that takes the room to the left pushes the buttons to the right.
    row->Add(new wxStaticText(this, wxID_ANY, " "), 1);
    mApplyButton = new wxButton(this, ID_APPLY, _("Apply"));
    mAddButton = new wxButton(this, ID_ADD, _("Add..."));
    mRemoveButton = new wxButton(this, ID_REMOVE, _("Remove"));
    row->Add(mApplyButton, 0, wxRIGHT, 10);
    row->Add(mAddButton, 0, wxRIGHT, 2);
    row->Add(mRemoveButton, 0, wxRIGHT, 10);
    row->Add(new wxButton(this, wxID_CANCEL, _("Close")), 0, wxRIGHT, 10);
    column->Add(row, 0, wxEXPAND);
    column->AddSpacer(5);
    column->SetMinSize(wxSize(550, 250));
    SetSizer(column);
    column->SetSizeHints(this);

    // The button is hidden rather than left out, so UpdateUI can use its pointer without a check.
    if (mItemIds.empty())
        mApplyButton->Hide();
    mImageList = new wxImageList(kIconSide, kIconSide, true, 1);
    // AssignImageList passes ownership to the list control, which deletes the image list;
    // mImageList only refers to it and must not be deleted here. It has to be in place before
    // PopulateIcons adds pictures.
    mIconList->AssignImageList(mImageList, wxIMAGE_LIST_SMALL);
    Layout();
    PopulateIcons();
    UpdateUI();
}

wxString CIconsDlg::IconsFolder()
{
    // The empty file name makes wxFileName treat the whole working directory as a folder, and the
    // flag adds the closing separator: "/home/u" gives "/home/u/16x16_free_icons". The working
    // directory is read at each call.
    return wxFileName(wxGetCwd(), "").GetPath(wxPATH_GET_SEPARATOR) + "16x16_free_icons";
}

// Rebuilds pictures and entries together from the database. The old selection is lost and the
// buttons are not updated, so a caller follows this with UpdateUI.
void CIconsDlg::PopulateIcons()
{
    KV_ENTRY("Korvel::CIconsDlg::PopulateIcons");
    // Both are emptied before the read, so after a failed read the list is empty rather than
    // showing old icons.
    mIconList->DeleteAllItems();
    mImageList->RemoveAll();
    std::vector<Icon> icons;
    const Result r = mDb->GetAllIcons(icons);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    // One picture per icon, in the list's order, so that entry i shows picture i.
    for (const Icon& icon : icons)
    {
        const CBlob& bytes = icon.GetImage();
        const wxImage image = IconListPicture(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
        const wxBitmap bmp(image);
        // A picture with a mask or alpha channel keeps its own transparency; for an opaque one,
        // white is taken as the transparent colour.
        if (image.HasMask() || image.HasAlpha())
            mImageList->Add(bmp);
        else
            mImageList->Add(bmp, *wxWHITE);
    }
    // The label is more than display text: GetSelectedIcons turns it back into the icon id, so its
    // form must stay one that IconIdFromLabel accepts.
    for (size_t i = 0; i < icons.size(); ++i)
        mIconList->InsertItem(static_cast<long>(i), IconLabel(icons[i].GetIconId()), static_cast<int>(i));

    // With several items there is no single icon to preselect, as they may differ; with none there
    // is nothing to look up.
    if (mItemIds.size() != 1)
        return;
    Item item;
    const Result rr = mDb->ReadItem(mItemIds[0], item, ItemRead::kProperties);
    if (IsError(rr))
    {
        ShowError2(this, rr);
        return;
    }
    // The search compares whole labels, so id 1 does not find the entry "12". An icon id of 0
    // selects nothing, and neither does an id that is no longer in the list.
    const long entry = mIconList->FindItem(-1, IconLabel(item.IconId_()));
    if (item.IconId_() != 0 && entry != wxNOT_FOUND)
    {
        mIconList->SetItemState(entry, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        mIconList->EnsureVisible(entry);
    }
}

// The refusal arrives as an int holding an IconRefusal value, because the header does not know
// that type. Callers pass a real refusal; NONE would give an empty message.
void CIconsDlg::ShowRefusal(const wxString& path, int refusal)
{
    const auto why = static_cast<IconRefusal>(refusal);
    const wxString name = wxFileName(path).GetFullName();
    KV_LOG(LOG_FAILURE) << name.ToStdWstring() << L" " << IconRefusalLogText(why).c_str();
    // The text is translated with its %s still in place, since that form is the lookup key; the
    // file name, without its folder, goes in afterwards.
    const wxString text = wxString::Format(wxGetTranslation(IconRefusalMessage(why)), name);
    wxMessageBox(text, _("Error"), wxOK | wxICON_ERROR, this);
}

// Checks run from cheap to costly: the file first, then decoding, then the picture's size. The
// database is reached only when all have passed, so a refused file stores nothing.
bool CIconsDlg::ImportIcon(const wxString& path)
{
    KV_ENTRY_ARGS("Korvel::CIconsDlg::ImportIcon", path.ToStdWstring());
    const IconFileBytes file = ReadIconFile(std::string(path.fn_str()));
    if (file.mRefusal != IconRefusal::NONE)
    {
        ShowRefusal(path, static_cast<int>(file.mRefusal));
        return false;
    }
    wxImage image;
    const bool decoded = DecodePicture(file.mBytes.data(), file.mBytes.size(), image);
    // An image that failed to decode is not asked for its size; the zeros are unused, because
    // CheckIconPicture looks at the decoded flag first.
    const IconRefusal picture =
        CheckIconPicture(decoded, decoded ? image.GetWidth() : 0, decoded ? image.GetHeight() : 0);
    if (picture != IconRefusal::NONE)
    {
        ShowRefusal(path, static_cast<int>(picture));
        return false;
    }
    // The icon keeps the file's bytes as they are.
    Icon icon;
    icon.GetImage().SetData(file.mBytes.data(), static_cast<int32_t>(file.mBytes.size()));
    const Result r = mDb->AddIcon(icon);
    if (IsError(r))
    {
        ShowError2(this, r);
        return false;
    }
    return true;
}

void CIconsDlg::GetSelectedIcons(std::vector<uint32_t>& iconIds) const
{
    long i = -1;
    // Starting at -1 searches from the first entry, and each call continues after the entry found
    // last, until -1 signals the end. Ids are appended, so the caller passes an empty vector if it
    // wants just the selection.
    while ((i = mIconList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1)
    {
        if (const std::optional<uint32_t> id = IconIdFromLabel(mIconList->GetItemText(i).ToStdWstring()))
            iconIds.push_back(*id);
    }
}

void CIconsDlg::UpdateUI()
{
    const int selected = mIconList->GetSelectedItemCount();
    mApplyButton->Enable(IconApplyEnabled(selected, mItemIds.size()));
    mRemoveButton->Enable(IconRemoveEnabled(selected));
}

void CIconsDlg::OnSelectionChanged(wxListEvent&)
{
    UpdateUI();
}

void CIconsDlg::OnIconActivated(wxListEvent&)
{
    // Activating an entry takes the same path as the button, though without its enabled check;
    // when the dialog has no items, the loop there writes nothing.
    wxCommandEvent none;
    OnApplyBtn(none);
}

void CIconsDlg::OnApplyBtn(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CIconsDlg::OnApplyBtn");
    std::vector<uint32_t> selected;
    GetSelectedIcons(selected);
    if (selected.empty())
        return;
    for (const uint32_t itemId : mItemIds)
    {
        Item item;
        // Just the item's id and icon id are filled in, which is why the write names
        // ItemWrite::kIconId.
        item.ItemId_() = itemId;
        item.IconId_() = selected.front();
        uint32_t revision = 0;
        const Result r = mDb->WriteItem(item, ItemWrite::kIconId, true, revision);
        if (IsError(r))
        {
            // Stops at the first failure; items handled before it are not set back here.
            ShowError2(this, r);
            return;
        }
    }
}

void CIconsDlg::OnAddBtn(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CIconsDlg::OnAddBtn");
    wxFileDialog chooser(this, _("Add icon(s)"), IconsFolder(), wxString(),
                         "16x16 " + _("Image file") +
                             "|*.bmp;*.png;*.jpg;*.gif;*.pcx;*.pnm;*.tif;*.tga;*.iff;*.xpm;*.ico;*.cur",
                         wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    wxArrayString paths;
    chooser.GetPaths(paths);
    if (paths.empty())
        return;
    for (const wxString& path : paths)
    {
        if (ImportIcon(path))
            continue;
        if (wxMessageBox(
                _("An error occurred with one of the icons. Do you want to continue with the others?"),
                _("Add icons"), wxYES_NO | wxICON_QUESTION, this) == wxNO)
        {
            KV_LOG(LOG_DETAIL) << "User aborted icon import";
            break;
        }
    }
    // Runs after an abort as well, because files imported before it are already stored and must
    // appear.
    PopulateIcons();
    UpdateUI();
}

void CIconsDlg::OnRemoveBtn(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CIconsDlg::OnRemoveBtn");
    std::vector<uint32_t> selected;
    // The ids are collected before anything is removed, so the loop does not depend on the list's
    // state.
    GetSelectedIcons(selected);
    for (const uint32_t iconId : selected)
    {
        const Result r = mDb->RemoveIcon(iconId);
        if (IsError(r))
        {
            ShowError2(this, r);
            break;
        }
    }
    // The list is read again even after a failure, since icons earlier in the selection may
    // already be gone.
    PopulateIcons();
    UpdateUI();
}

} // namespace Korvel
