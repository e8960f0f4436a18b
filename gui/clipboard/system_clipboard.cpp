#include "system_clipboard.h"

#include <vector>

#include <wx/clipbrd.h>
#include <wx/evtloop.h>

#ifdef __WXGTK__
// The few calls of the toolkit's GTK that read one format of the clipboard.
extern "C"
{
    struct _GtkClipboard;
    using ReceivedFunc = void (*)(_GtkClipboard* clipboard, GtkSelectionData* selection, void* data);
    GdkAtom gdk_atom_intern(const char* name, int onlyIfExists);
    _GtkClipboard* gtk_clipboard_get(GdkAtom selection);
    void gtk_clipboard_request_contents(_GtkClipboard* clipboard, GdkAtom target, ReceivedFunc callback,
                                        void* data);
    int gtk_selection_data_get_length(const GtkSelectionData* selection);
    const unsigned char* gtk_selection_data_get_data(const GtkSelectionData* selection);
}
#endif

namespace Korvel
{

namespace
{

IClipboardAccess* gOverride = nullptr;

#ifdef __WXGTK__
// One request for the clipboard's content in one format. The toolkit's own read asserts (and so ends the
// program) when the owner sends no bytes, which any program can do; this one takes that for nothing.
struct ContentRequest
{
    bool done = false;
    std::vector<unsigned char> bytes;
};

void OnContentReceived(_GtkClipboard*, GtkSelectionData* selection, void* data)
{
    auto* request = static_cast<ContentRequest*>(data);
    const int length = selection ? gtk_selection_data_get_length(selection) : -1;
    const unsigned char* bytes = selection ? gtk_selection_data_get_data(selection) : nullptr;
    if (length > 0 && bytes)
        request->bytes.assign(bytes, bytes + length);
    request->done = true;
}

// The bytes of the format on the clipboard; none when it is not offered, the owner refused or sent none.
std::vector<unsigned char> ReadContent(const wxDataFormat& format)
{
    ContentRequest request;
    gtk_clipboard_request_contents(gtk_clipboard_get(gdk_atom_intern("CLIPBOARD", 0)), format.GetFormatId(),
                                   &OnContentReceived, &request);
    // The answer comes through the clipboard's events only, as the toolkit's own read waits for it; the
    // toolkit ends a request that gets no answer.
    wxEventLoopGuarantor loop;
    while (!request.done)
        wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_CLIPBOARD);
    return request.bytes;
}
#endif

} // namespace

bool CSystemClipboard::Open()
{
    return wxTheClipboard->Open();
}

void CSystemClipboard::Close()
{
    wxTheClipboard->Close();
}

bool CSystemClipboard::IsSupported(const wxDataFormat& format)
{
    return wxTheClipboard->IsSupported(format);
}

bool CSystemClipboard::GetData(wxDataObject& data)
{
#ifdef __WXGTK__
    const size_t count = data.GetFormatCount(wxDataObject::Set);
    std::vector<wxDataFormat> formats(count);
    data.GetAllFormats(formats.data(), wxDataObject::Set);
    for (const wxDataFormat& format : formats)
    {
        const std::vector<unsigned char> bytes = ReadContent(format);
        if (!bytes.empty())
            return data.SetData(format, bytes.size(), bytes.data());
    }
    return false;
#else
    return wxTheClipboard->GetData(data);
#endif
}

bool CSystemClipboard::SetData(wxDataObject* data)
{
    return wxTheClipboard->SetData(data);
}

void CSystemClipboard::Clear()
{
    wxTheClipboard->Clear();
}

bool CSystemClipboard::Flush()
{
    return wxTheClipboard->Flush();
}

IClipboardAccess& GetClipboardAccess()
{
    static CSystemClipboard system;
    return gOverride ? *gOverride : system;
}

CClipboardAccessOverride::CClipboardAccessOverride(IClipboardAccess& access) : mPrevious(gOverride)
{
    gOverride = &access;
}

CClipboardAccessOverride::~CClipboardAccessOverride()
{
    gOverride = mPrevious;
}

CClipboardSession::CClipboardSession() : mAccess(GetClipboardAccess()), mOpen(mAccess.Open()) {}

CClipboardSession::~CClipboardSession()
{
    if (mOpen)
        mAccess.Close();
}

} // namespace Korvel
