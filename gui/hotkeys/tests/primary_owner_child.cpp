// Another program for the capture tests: it selects a text as any program does when the user marks it,
// so that it owns the display's primary selection, written against GTK directly so that nothing of the host
// answers for it. "primary_owner_child TEXT" writes "ready" on its standard output once it owns the
// selection, and ends when it is told to or after a minute (1); 2 for a wrong
// start. The test ends it once it has served.
#include <cstdio>

extern "C"
{
    struct _GtkClipboard;
    struct _GdkAtom;
    int gtk_init_check(int* argc, char*** argv);
    _GdkAtom* gdk_atom_intern(const char* name, int onlyIfExists);
    _GtkClipboard* gtk_clipboard_get(_GdkAtom* selection);
    void gtk_clipboard_set_text(_GtkClipboard* clipboard, const char* text, int length);
    struct _GdkDisplay;
    _GdkDisplay* gdk_display_get_default();
    void gdk_display_flush(_GdkDisplay* display);
    void gtk_main();
    void gtk_main_quit();
    unsigned g_timeout_add(unsigned interval, int (*function)(void* data), void* data);
}

namespace
{

int gStatus = 0;

int OnTimeout(void*)
{
    gStatus = 1;
    gtk_main_quit();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !gtk_init_check(&argc, &argv))
        return 2;
    _GtkClipboard* primary = gtk_clipboard_get(gdk_atom_intern("PRIMARY", 0));
    gtk_clipboard_set_text(primary, argv[1], -1);
    // The server knows the new owner before anyone is told to ask it.
    gdk_display_flush(gdk_display_get_default());
    std::printf("ready\n");
    std::fflush(stdout);
    g_timeout_add(60000, OnTimeout, nullptr);
    gtk_main();
    return gStatus;
}
