#!/usr/bin/python3
"""The launcher's actions reach the running player: each one, run as a desktop
runs it (GLib's desktop file launcher), calls its method of the MPRIS player
interface on the player's bus name and object path. A stand-in owns that name
and records the calls; run this under dbus-run-session, with the player's
folder on PATH for the launcher's TryExec. Debian's python3 is named because
python3-gi belongs to it.

Usage: launcher_actions_test.py DESKTOP_FILE"""

import sys

from gi.repository import Gio, GLib

BUS_NAME = "org.mpris.MediaPlayer2.Velmo"
OBJECT_PATH = "/org/mpris/MediaPlayer2"
PLAYER_INTERFACE = """
<node>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/> <method name="Previous"/> <method name="Pause"/>
    <method name="PlayPause"/> <method name="Stop"/> <method name="Play"/>
  </interface>
</node>"""
# Launcher action -> the method it must call.
ACTIONS = {"PlayPause": "PlayPause", "Next": "Next", "Previous": "Previous"}
WAIT_SECONDS = 10


def main(desktop_file):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    calls = []

    def on_call(_bus, _sender, _path, interface, method, _args, invocation):
        calls.append(f"{interface}.{method}")
        invocation.return_value(None)

    interface = Gio.DBusNodeInfo.new_for_xml(PLAYER_INTERFACE).interfaces[0]
    bus.register_object(OBJECT_PATH, interface, on_call)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "RequestName", GLib.Variant("(su)", (BUS_NAME, 0)), None,
                  Gio.DBusCallFlags.NONE, -1, None)

    try:
        launcher = Gio.DesktopAppInfo.new_from_filename(desktop_file)
    except TypeError:  # GLib returned no launcher
        launcher = None
    if launcher is None:
        print(f"{desktop_file}: not loadable, or its TryExec is not on PATH")
        return 1
    if sorted(launcher.list_actions()) != sorted(ACTIONS):
        print(f"actions {launcher.list_actions()}, expected {sorted(ACTIONS)}")
        return 1

    failures = 0
    context = GLib.MainContext.default()
    for action, method in ACTIONS.items():
        calls.clear()
        launcher.launch_action(action, None)
        deadline = GLib.get_monotonic_time() + WAIT_SECONDS * 1_000_000
        while not calls and GLib.get_monotonic_time() < deadline:
            context.iteration(False) or GLib.usleep(10_000)
        expected = [f"org.mpris.MediaPlayer2.Player.{method}"]
        print(f"{action}: {calls or 'no call'}")
        if calls != expected:
            print(f"  expected {expected}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
