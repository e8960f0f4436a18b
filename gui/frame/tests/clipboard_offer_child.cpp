// A second running program for the clipboard tests: it takes the display's clipboard and offers the format
// named by its argument with no bytes at all, as any program can, writes "ready" on its standard output and
// answers requests until another program takes the clipboard (exit status 0) or a minute has passed (1).
// Written against the toolkit's GTK directly, so that nothing of the host answers for it.
#include <cstdio>

extern "C"
{
    struct _GtkClipboard;
    struct _GtkSelectionData;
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
    int gtk_init_check(int* argc, char*** argv);
    _GdkAtom* gdk_atom_intern(const char* name, int onlyIfExists);
    _GtkClipboard* gtk_clipboard_get(_GdkAtom* selection);
    int gtk_clipboard_set_with_data(_GtkClipboard* clipboard, const GtkTargetEntry* targets, unsigned count,
                                    GetFunc get, ClearFunc clear, void* data);
    _GdkAtom* gtk_selection_data_get_target(const _GtkSelectionData* selection);
    void gtk_selection_data_set(_GtkSelectionData* selection, _GdkAtom* type, int format,
                                const unsigned char* data, int length);
    void gtk_main();
    void gtk_main_quit();
    unsigned g_timeout_add_seconds(unsigned interval, int (*function)(void* data), void* data);
}

namespace
{

int gStatus = 1;

void OfferNothing(_GtkClipboard*, _GtkSelectionData* selection, unsigned, void*)
{
    static const unsigned char kNone[1] = {0};
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, kNone, 0);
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !gtk_init_check(&argc, &argv))
        return 2;
    const GtkTargetEntry target{argv[1], 0, 0};
    if (!gtk_clipboard_set_with_data(gtk_clipboard_get(gdk_atom_intern("CLIPBOARD", 0)), &target, 1,
                                     &OfferNothing, &Taken, nullptr))
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    g_timeout_add_seconds(60, &GiveUp, nullptr);
    gtk_main();
    return gStatus;
}
