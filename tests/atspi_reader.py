#!/usr/bin/python3
"""Reads a running program's window as a screen reader does, over AT-SPI.

usage: atspi_reader.py PID STEP...
  type NAME TEXT   puts TEXT into the editable control named NAME
  press NAME       does the first action ("Press") of the control named NAME
  rows N           waits until the window shows at least N list items
  wait NAME        waits until a control named NAME shows (a window opened)
  dump             writes "role<TAB>name<TAB>description" for every control

Exits 1 with one line on stderr when the program or a control is not found.
"""
import sys
import time

import pyatspi


def wait_for(find, what, seconds=10.0):
    deadline = time.monotonic() + seconds
    while True:
        found = find()
        if found is not None:
            return found
        if time.monotonic() > deadline:
            sys.exit(f"atspi_reader: no {what}")
        time.sleep(0.05)


def application(pid):
    def find():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None
    return wait_for(find, f"program with pid {pid} on the accessibility bus")


def every_control(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from every_control(child)


def named(app, name, interface):
    """The control named `name` that has `interface` (a label may share its
    entry's name)."""
    def find():
        for control in every_control(app):
            if control.name != name:
                continue
            try:
                return interface(control)
            except NotImplementedError:
                continue
        return None
    return wait_for(find, f"control named {name!r}")


def main(argv):
    app = application(int(argv[1]))
    steps = argv[2:]
    while steps:
        step = steps.pop(0)
        if step == "type":
            name, text = steps.pop(0), steps.pop(0)
            named(app, name, lambda c: c.queryEditableText()).setTextContents(text)
        elif step == "press":
            named(app, steps.pop(0), lambda c: c.queryAction()).doAction(0)
        elif step == "rows":
            wanted = int(steps.pop(0))
            wait_for(lambda: True if sum(c.getRole() == pyatspi.ROLE_LIST_ITEM
                                         for c in every_control(app)) >= wanted else None,
                     f"{wanted} rows")
        elif step == "wait":
            named(app, steps.pop(0), lambda c: c)
        elif step == "dump":
            for control in every_control(app):
                print(f"{control.getRoleName()}\t{control.name}\t{control.description}")
        else:
            sys.exit(f"atspi_reader: unknown step {step!r}")


if __name__ == "__main__":
    main(sys.argv)
