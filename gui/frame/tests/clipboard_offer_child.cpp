// Another running program for the clipboard tests, written against the toolkit's GTK directly so that
// nothing of the host answers for it. Two modes:
//
//   offer FORMAT  takes the display's clipboard and offers FORMAT with no bytes at all, as any program can;
//   keeper FORMAT acts as the desktop's clipboard keeper: when a program asks it to store the clipboard, it
//                 takes FORMAT's bytes from the clipboard's owner, writes "stored N" (the byte count), then
//                 takes the clipboard itself and offers those bytes, and writes "owner".
//
// Both write "ready" on the standard output once they are in place, and end when another program takes
// the clipboard from them (exit status 0) or a minute has passed (1); 2 for a wrong start.
#include <cstdio>
#include <cstring>
#include <vector>

extern "C"
{
    struct _GtkClipboard;
    struct _GtkSelectionData;
    struct _GtkWidget;
    struct _GdkAtom;
    struct GtkTargetEntry
    {
        const char* target;
        unsigned flags;
        unsigned info;
    };
    using GetFunc = void (*)(_GtkClipboard* clipboard, _GtkSelectionData* selection, unsigned info,
                             void* data);
    using ClearFunc = void (*)(_GtkClipboard* clipboard, void* data);
    struct _GdkWindow;
    struct _GdkDisplay;
    // GdkEventSelection, as GDK 3 lays it out.
    struct SelectionEvent
    {
        int type;
        _GdkWindow* window;
        signed char sendEvent;
        _GdkAtom* selection;
        _GdkAtom* target;
        _GdkAtom* property;
        unsigned time;
        _GdkWindow* requestor;
    };
    int gtk_init_check(int* argc, char*** argv);
    _GdkAtom* gdk_atom_intern(const char* name, int onlyIfExists);
    _GtkClipboard* gtk_clipboard_get(_GdkAtom* selection);
    int gtk_clipboard_set_with_data(_GtkClipboard* clipboard, const GtkTargetEntry* targets, unsigned count,
                                    GetFunc get, ClearFunc clear, void* data);
    _GtkSelectionData* gtk_clipboard_wait_for_contents(_GtkClipboard* clipboard, _GdkAtom* target);
    _GdkAtom* gtk_selection_data_get_target(const _GtkSelectionData* selection);
    int gtk_selection_data_get_length(const _GtkSelectionData* selection);
    const unsigned char* gtk_selection_data_get_data(const _GtkSelectionData* selection);
    void gtk_selection_data_set(_GtkSelectionData* selection, _GdkAtom* type, int format,
                                const unsigned char* data, int length);
    void gtk_selection_data_free(_GtkSelectionData* selection);
    _GtkWidget* gtk_invisible_new();
    int gtk_selection_owner_set(_GtkWidget* widget, _GdkAtom* selection, unsigned time);
    _GdkDisplay* gdk_display_get_default();
    void gdk_selection_send_notify_for_display(_GdkDisplay* display, _GdkWindow* requestor,
                                               _GdkAtom* selection, _GdkAtom* target, _GdkAtom* property,
                                               unsigned time);
    unsigned long g_signal_connect_data(void* instance, const char* signal, void (*handler)(), void* data,
                                        void* destroy, int flags);
    void gtk_main();
    void gtk_main_quit();
    unsigned g_timeout_add_seconds(unsigned interval, int (*function)(void* data), void* data);
    unsigned g_idle_add(int (*function)(void* data), void* data);
}

namespace
{

int gStatus = 1;
const char* gFormat = nullptr;
std::vector<unsigned char> gStored;

_GtkClipboard* Clipboard()
{
    return gtk_clipboard_get(gdk_atom_intern("CLIPBOARD", 0));
}

void Say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void OfferNothing(_GtkClipboard*, _GtkSelectionData* selection, unsigned, void*)
{
    static const unsigned char kNone[1] = {0};
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, kNone, 0);
}

void OfferStored(_GtkClipboard*, _GtkSelectionData* selection, unsigned, void*)
{
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, gStored.data(),
                           static_cast<int>(gStored.size()));
}

void Taken(_GtkClipboard*, void*)
{
    gStatus = 0;
    gtk_main_quit();
}

int GiveUp(void*)
{
    gtk_main_quit();
    return 0;
}

int TakeTheClipboard(void*)
{
    const GtkTargetEntry target{gFormat, 0, 0};
    if (gtk_clipboard_set_with_data(Clipboard(), &target, 1, &OfferStored, &Taken, nullptr))
        Say("owner");
    return 0;
}

// A request to store the clipboard: the owner is asked for the format while it waits for the answer. GTK
// keeps the store request from its selection handlers, so it is taken as the event.
int OnSelectionRequest(_GtkWidget*, SelectionEvent* event, void*)
{
    if (event->target != gdk_atom_intern("SAVE_TARGETS", 0))
        return 0;
    // Asked while it holds the clipboard itself, it answers from what it stored.
    std::vector<unsigned char> stored;
    if (_GtkSelectionData* content =
            gtk_clipboard_wait_for_contents(Clipboard(), gdk_atom_intern(gFormat, 0)))
    {
        const int length = gtk_selection_data_get_length(content);
        const unsigned char* bytes = gtk_selection_data_get_data(content);
        if (length > 0 && bytes)
            stored.assign(bytes, bytes + length);
        gtk_selection_data_free(content);
    }
    gStored = stored;
    std::printf("stored %zu\n", gStored.size());
    std::fflush(stdout);
    // An empty property names the target, as for an old requestor.
    gdk_selection_send_notify_for_display(gdk_display_get_default(), event->requestor, event->selection,
                                          event->target, event->property ? event->property : event->target,
                                          event->time);
    if (!gStored.empty())
        g_idle_add(&TakeTheClipboard, nullptr);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || !gtk_init_check(&argc, &argv))
        return 2;
    gFormat = argv[2];
    if (std::strcmp(argv[1], "offer") == 0)
    {
        const GtkTargetEntry target{gFormat, 0, 0};
        if (!gtk_clipboard_set_with_data(Clipboard(), &target, 1, &OfferNothing, &Taken, nullptr))
            return 2;
    }
    else if (std::strcmp(argv[1], "keeper") == 0)
    {
        _GtkWidget* keeper = gtk_invisible_new();
        _GdkAtom* manager = gdk_atom_intern("CLIPBOARD_MANAGER", 0);
        if (!gtk_selection_owner_set(keeper, manager, 0))
            return 2;
        g_signal_connect_data(keeper, "selection-request-event",
                              reinterpret_cast<void (*)()>(&OnSelectionRequest), nullptr, nullptr, 0);
    }
    else
    {
        return 2;
    }
    Say("ready");
    g_timeout_add_seconds(60, &GiveUp, nullptr);
    gtk_main();
    return gStatus;
}
