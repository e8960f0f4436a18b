// Grabs on the display of the test run (Xvfb): a grabbed key struck through the server's test extension
// (xdotool) reaches the listener whatever the lock keys, a key another client holds is refused until it
// lets go, and a released grab leaves the key free for others.
#include "x11_hotkeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glib.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Korvel::Hotkeys
{
namespace
{

// Runs xdotool with the arguments and waits for it; true when it ended well.
bool XDoTool(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::string program = "/usr/bin/xdotool";
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class X11HotkeysTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mHotkeys.IsConnected()) << "the GUI tests run on an X display"; }

    // Runs the main loop until count presses arrived; false after the limit.
    bool PumpUntilPresses(size_t count)
    {
        const gint64 limit = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
        while (mPresses.size() < count)
        {
            if (g_get_monotonic_time() > limit)
                return false;
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
        }
        return true;
    }

    std::vector<HotkeyPress> mPresses;
    CX11Hotkeys mHotkeys{[this](const HotkeyPress& press) { mPresses.push_back(press); }};
};

TEST_F(X11HotkeysTest, AGrabbedKeyReachesTheListenerWithAndWithoutNumLock)
{
    ASSERT_EQ(mHotkeys.Grab(1, kCtrl | kAlt, XK_i), GrabResult::Taken);
    EXPECT_TRUE(mHotkeys.IsGrabbed(1));
    // Asking again for what the id holds changes nothing.
    EXPECT_EQ(mHotkeys.Grab(1, kCtrl | kAlt, XK_i), GrabResult::Taken);

    ASSERT_TRUE(XDoTool({"key", "ctrl+alt+i"}));
    ASSERT_TRUE(PumpUntilPresses(1));
    EXPECT_EQ(mPresses[0].keysym, static_cast<unsigned long>(XK_i));
    EXPECT_EQ(mPresses[0].modifiers, kCtrl | kAlt);

    ASSERT_TRUE(XDoTool({"key", "Num_Lock"}));
    ASSERT_TRUE(XDoTool({"key", "ctrl+alt+i"}));
    ASSERT_TRUE(XDoTool({"key", "Num_Lock"}));
    ASSERT_TRUE(PumpUntilPresses(2));
    EXPECT_EQ(mPresses[1].keysym, static_cast<unsigned long>(XK_i));
    EXPECT_EQ(mPresses[1].modifiers, kCtrl | kAlt);
}

TEST_F(X11HotkeysTest, AKeyAnotherClientHoldsIsRefusedUntilItLetsGo)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const KeyCode home = XKeysymToKeycode(other, XK_Home);
    XGrabKey(other, home, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync,
             GrabModeAsync);
    XSync(other, False);

    EXPECT_EQ(mHotkeys.Grab(3, kCtrl | kAlt, XK_Home), GrabResult::HeldByOther);
    EXPECT_FALSE(mHotkeys.IsGrabbed(3));
    // Another key is not affected by the refusal.
    EXPECT_EQ(mHotkeys.Grab(2, kCtrl | kAlt, XK_v), GrabResult::Taken);

    XUngrabKey(other, home, ControlMask | Mod1Mask, DefaultRootWindow(other));
    XSync(other, False);
    EXPECT_EQ(mHotkeys.Grab(3, kCtrl | kAlt, XK_Home), GrabResult::Taken);

    // Released, every variant of it is free for the other client again.
    mHotkeys.Ungrab(3);
    EXPECT_FALSE(mHotkeys.IsGrabbed(3));
    static int errors = 0;
    errors = 0;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return ++errors, 0; });
    for (unsigned lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(other, home, ControlMask | Mod1Mask | lock, DefaultRootWindow(other), False, GrabModeAsync,
                 GrabModeAsync);
    XSync(other, False);
    XSetErrorHandler(previous);
    EXPECT_EQ(errors, 0);
    XCloseDisplay(other);
}

TEST_F(X11HotkeysTest, AnUnknownSymbolIsNoKeyAndUngrabbingNothingIsHarmless)
{
    EXPECT_EQ(mHotkeys.Grab(1, kCtrl, 0x1234567), GrabResult::UnknownKey);
    EXPECT_FALSE(mHotkeys.IsGrabbed(1));
    mHotkeys.Ungrab(1);
    mHotkeys.Ungrab(99);
}

} // namespace
} // namespace Korvel::Hotkeys
