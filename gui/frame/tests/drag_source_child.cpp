// Another running program for the drop tests, written against the toolkit's GTK directly so that nothing
// of the host answers for it: a small window at a given place from which a press and a move drag a link.
//
//   drag_source_child X Y ADDRESS TARGET...
//
// The window (160 x 80 at X, Y) offers the address in each of the targets, in that order, as programs
// offer a dragged link: "text/x-moz-url" as UTF-16 "address\ntitle", "_NETSCAPE_URL" as UTF-8
// "address\ntitle", "text/uri-list" as "address\r\n", any other target as the address alone in UTF-8.
// It writes "ready" on the standard output once it is shown, "sent TARGET" for each target it handed
// over, and ends when the drag has ended (exit status 0) or a minute has passed (1); 2 for a wrong start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C"
{
    struct _GtkWidget;
    struct _GdkDragContext;
    struct _GtkSelectionData;
    struct _GdkAtom;
    struct GtkTargetEntry
    {
        const char* target;
        unsigned flags;
        unsigned info;
    };
    int gtk_init_check(int* argc, char*** argv);
    _GtkWidget* gtk_window_new(int type);
    void gtk_window_move(_GtkWidget* window, int x, int y);
    void gtk_window_set_default_size(_GtkWidget* window, int width, int height);
    void gtk_window_set_title(_GtkWidget* window, const char* title);
    void gtk_widget_show_all(_GtkWidget* widget);
    void gtk_drag_source_set(_GtkWidget* widget, int buttons, const GtkTargetEntry* targets, int count,
                             int actions);
    _GdkAtom* gtk_selection_data_get_target(const _GtkSelectionData* selection);
    void gtk_selection_data_set(_GtkSelectionData* selection, _GdkAtom* type, int format,
                                const unsigned char* data, int length);
    char* gdk_atom_name(_GdkAtom* atom);
    void g_free(void* memory);
    unsigned long g_signal_connect_data(void* instance, const char* signal, void (*handler)(), void* data,
                                        void* destroy, int flags);
    void gtk_main();
    void gtk_main_quit();
    unsigned g_timeout_add_seconds(unsigned interval, int (*function)(void* data), void* data);
    unsigned g_timeout_add(unsigned interval, int (*function)(void* data), void* data);
}

namespace
{

constexpr int kButton1Mask = 1 << 8;
constexpr int kActionCopy = 1 << 1;

int gStatus = 1;
std::string gAddress;

void Say(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

std::string BytesFor(const std::string& target)
{
    if (target == "text/x-moz-url")
    {
        const std::string text = gAddress + "\nA linked page";
        std::string utf16;
        for (char c : text)
        {
            utf16 += c;
            utf16 += '\0';
        }
        return utf16;
    }
    if (target == "_NETSCAPE_URL")
        return gAddress + "\nA linked page";
    if (target == "text/uri-list")
        return gAddress + "\r\n";
    return gAddress;
}

void OnDataGet(_GtkWidget*, _GdkDragContext*, _GtkSelectionData* selection, unsigned, unsigned, void*)
{
    _GdkAtom* target = gtk_selection_data_get_target(selection);
    char* name = gdk_atom_name(target);
    const std::string wanted = name ? name : "";
    g_free(name);
    const std::string bytes = BytesFor(wanted);
    gtk_selection_data_set(selection, target, 8,
                           reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    Say("sent " + wanted);
}

void OnDragEnd(_GtkWidget*, _GdkDragContext*, void*)
{
    gStatus = 0;
    gtk_main_quit();
}

int Ready(void*)
{
    Say("ready");
    return 0;
}

int GiveUp(void*)
{
    gtk_main_quit();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || !gtk_init_check(&argc, &argv))
        return 2;
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    gAddress = argv[3];
    std::vector<GtkTargetEntry> targets;
    for (int i = 4; i < argc; ++i)
        targets.push_back(GtkTargetEntry{argv[i], 0, static_cast<unsigned>(i)});
    _GtkWidget* window = gtk_window_new(0);
    gtk_window_set_title(window, "drag source");
    gtk_window_set_default_size(window, 160, 80);
    gtk_window_move(window, x, y);
    gtk_drag_source_set(window, kButton1Mask, targets.data(), static_cast<int>(targets.size()), kActionCopy);
    g_signal_connect_data(window, "drag-data-get", reinterpret_cast<void (*)()>(&OnDataGet), nullptr, nullptr,
                          0);
    g_signal_connect_data(window, "drag-end", reinterpret_cast<void (*)()>(&OnDragEnd), nullptr, nullptr, 0);
    gtk_widget_show_all(window);
    // Once the window system has had the window.
    g_timeout_add(300, &Ready, nullptr);
    g_timeout_add_seconds(60, &GiveUp, nullptr);
    gtk_main();
    return gStatus;
}
