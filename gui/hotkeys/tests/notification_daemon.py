#!/usr/bin/python3
# A desktop notification service for one test: it owns org.freedesktop.Notifications on the session bus it
# is started on, writes every notice it is sent as a line of JSON to the file named by its argument, writes
# "ready" on its standard output once it owns the name, and ends after a minute.
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Service(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, PATH)
        self.record = record
        self.next_id = 1

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("test-notifications", "test", "1", "1.2")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        number = self.next_id
        self.next_id += 1
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(json.dumps({"summary": str(summary), "body": str(body), "icon": str(icon),
                                  "timeout": int(timeout)}) + "\n")
        return number

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, number):
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(json.dumps({"closed": int(number)}) + "\n")


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    Service(bus, sys.argv[1])
    print("ready", flush=True)
    loop = GLib.MainLoop()
    GLib.timeout_add_seconds(60, loop.quit)
    loop.run()
    del name


main()
