// One balloon delivered for real: a session bus and a notification service of the test's own are started
// before the toolkit first speaks to the desktop's notifications, and the service records what it was
// sent. Skipped, saying why, where no session bus can be started.
#include "tray_baloon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "capture_test_env.h"
#include "gui_pump.h"
#include "temp_dir.h"

// The process's shared connection to the session bus, which the toolkit's notifications use.
extern "C"
{
    void* g_bus_get_sync(int busType, void* cancellable, void** error);
    void g_dbus_connection_set_exit_on_close(void* connection, int exitOnClose);
    void g_object_unref(void* object);
}

namespace Korvel
{
namespace
{

constexpr int kSessionBus = 2;

using Testing::ChildProgram;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TrayBaloonDesktopTest, ANoticeReachesTheDesktopsNotificationServiceAndGoesAgain)
{
    Testing::TempDir dir;
    ChildProgram bus;
    if (access("/usr/bin/dbus-daemon", X_OK) != 0 || access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "no dbus-daemon or python3 to start a notification service with";
    const std::string address = "unix:path=" + dir.File("bus");
    ASSERT_TRUE(bus.Start("/usr/bin/dbus-daemon", {"--session", "--nofork", "--nopidfile",
                                                   "--address=" + address, "--print-address=1"}));
    if (!bus.WaitForText(address, 10000))
        GTEST_SKIP() << "the session bus did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

    const std::string record = dir.File("notices.json");
    ChildProgram service;
    ASSERT_TRUE(service.Start("/usr/bin/python3", {KORVEL_NOTIFICATION_DAEMON, record},
                              {{"DBUS_SESSION_BUS_ADDRESS", address}}));
    ASSERT_TRUE(service.WaitForLine("ready")) << "the notification service did not start";

    CTrayBaloon::Instance()->Show("Calvanet Max: notes.kvd", "Information captured to new item.", nullptr,
                                  BALOON_INFORMATION);
    ASSERT_TRUE(Testing::PumpUntil([&] { return ReadFile(record).find("summary") != std::string::npos; },
                                   std::chrono::milliseconds(10000)));
    const std::string sent = ReadFile(record);
    EXPECT_NE(sent.find("\"summary\": \"Calvanet Max: notes.kvd\""), std::string::npos) << sent;
    EXPECT_NE(sent.find("\"body\": \"Information captured to new item.\""), std::string::npos) << sent;
    EXPECT_NE(sent.find("\"timeout\": 10000"), std::string::npos) << sent;

    // Its time over, the balloon is taken away again.
    CTrayBaloon::Instance()->Notify();
    EXPECT_TRUE(Testing::PumpUntil([&] { return ReadFile(record).find("closed") != std::string::npos; },
                                   std::chrono::milliseconds(10000)));
    // The bus goes with the test; a program whose session bus goes away ends itself unless told otherwise.
    if (void* connection = g_bus_get_sync(kSessionBus, nullptr, nullptr))
    {
        g_dbus_connection_set_exit_on_close(connection, 0);
        g_object_unref(connection);
    }
    service.Stop();
    bus.Stop();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
} // namespace Korvel
