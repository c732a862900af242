#!/usr/bin/python3
# Two private message buses, one standing in for the session bus and one for the system bus, with
# python3-dbusmock services on them: a screensaver on the session bus, and a login manager on the
# system bus whose Inhibit hands out the write end of a pipe (LockHeld tells whether any copy of it
# is still open). Prints "session ADDRESS", "system ADDRESS", "ready"; ends everything when its
# standard input closes. Method calls are logged to FOLDER/screensaver.log and FOLDER/logind.log.
#
#   dbus_peers.py FOLDER
import os
import subprocess
import sys
import time

import dbus

folder = sys.argv[1]
children = []


def start_bus():
    p = subprocess.Popen(["dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork",
                          "--print-address=1"], stdout=subprocess.PIPE, text=True)
    children.append(p)
    return p.stdout.readline().strip()


def start_mock(address, system, name, path, interface, log):
    env = dict(os.environ)
    env["DBUS_SYSTEM_BUS_ADDRESS" if system else "DBUS_SESSION_BUS_ADDRESS"] = address
    args = [sys.executable, "-m", "dbusmock", "-l", log]
    if system:
        args.append("--system")
    children.append(subprocess.Popen(args + [name, path, interface], env=env, stdout=subprocess.DEVNULL))
    bus = dbus.bus.BusConnection(address)
    for _ in range(500):
        if bus.name_has_owner(name):
            return bus.get_object(name, path)
        time.sleep(0.02)
    raise SystemExit("the mock " + name + " did not come up")


try:
    session = start_bus()
    system = start_bus()
    saver = start_mock(session, False, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                       "org.freedesktop.ScreenSaver", os.path.join(folder, "screensaver.log"))
    mock = "org.freedesktop.DBus.Mock"
    saver.AddMethod("org.freedesktop.ScreenSaver", "Inhibit", "ss", "u", "ret = 4242", dbus_interface=mock)
    saver.AddMethod("org.freedesktop.ScreenSaver", "UnInhibit", "u", "", "", dbus_interface=mock)
    saver.AddMethod("org.freedesktop.ScreenSaver", "Name", "", "s", "ret = 'saver'", dbus_interface=mock)
    login = start_mock(system, True, "org.freedesktop.login1", "/org/freedesktop/login1",
                       "org.freedesktop.login1.Manager", os.path.join(folder, "logind.log"))
    login.AddMethod("org.freedesktop.login1.Manager", "Inhibit", "ssss", "h",
                    "import os, builtins\n"
                    "r, w = os.pipe()\n"
                    "builtins.mirsel_lock = r\n"
                    "ret = dbus.types.UnixFd(w)\n"
                    "os.close(w)\n", dbus_interface=mock)
    login.AddMethod("org.freedesktop.login1.Manager", "LockHeld", "", "b",
                    "import os, select, builtins\n"
                    "r = builtins.mirsel_lock\n"
                    "ret = not (select.select([r], [], [], 0)[0] and os.read(r, 1) == b'')\n", dbus_interface=mock)
    print("session " + session)
    print("system " + system)
    print("ready", flush=True)
    sys.stdin.read()
finally:
    for p in reversed(children):
        p.terminate()
    for p in children:
        p.wait()
