#include "primary_selection.h"

#include <memory>

#include <glib.h>

#include <wx/evtloop.h>
#include <wx/utils.h>

#include "logger.h"

// The few calls of the toolkit's GTK that ask for the primary selection's text.
extern "C"
{
    struct _GtkClipboard;
    using TextReceivedFunc = void (*)(_GtkClipboard* clipboard, const char* text, void* data);
    GdkAtom gdk_atom_intern(const char* name, int onlyIfExists);
    _GtkClipboard* gtk_clipboard_get(GdkAtom selection);
    void gtk_clipboard_request_text(_GtkClipboard* clipboard, TextReceivedFunc callback, void* data);
}

namespace Korvel
{

namespace
{

// Shared with the toolkit's callback, which may come after the wait gave up.
struct PrimaryRequest
{
    bool done = false;
    bool hasText = false;
    wxString text;
};

void OnPrimaryText(_GtkClipboard*, const char* text, void* data)
{
    std::unique_ptr<std::shared_ptr<PrimaryRequest>> request(
        static_cast<std::shared_ptr<PrimaryRequest>*>(data));
    (*request)->done = true;
    if (text)
    {
        (*request)->hasText = true;
        (*request)->text = wxString::FromUTF8(text);
    }
}

} // namespace

bool ReadPrimarySelection(wxString& text, int limitMs)
{
    KV_ENTRY("Korvel::ReadPrimarySelection");
    _GtkClipboard* primary = gtk_clipboard_get(gdk_atom_intern("PRIMARY", 0));
    if (!primary)
        return false;
    auto request = std::make_shared<PrimaryRequest>();
    gtk_clipboard_request_text(primary, OnPrimaryText, new std::shared_ptr<PrimaryRequest>(request));
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(limitMs) * 1000;
    wxEventLoopGuarantor loop;
    while (!request->done && g_get_monotonic_time() < deadline)
    {
        wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_CLIPBOARD);
        // The answer comes over the display's connection; the loop only takes what has arrived.
        if (!request->done)
            wxMilliSleep(1);
    }
    if (!request->done)
    {
        KV_LOG(LOG_WARNING) << "The owner of the primary selection did not answer within " << limitMs
                            << " ms";
        return false;
    }
    if (!request->hasText)
        return false;
    text = request->text;
    return true;
}

} // namespace Korvel
