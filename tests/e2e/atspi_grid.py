#!/usr/bin/python3
"""A screen reader's view of Quillbook's log grid, through the AT-SPI bus (libatspi).

  atspi_grid.py cells PID            the table under the program's main window: its size,
                                     column headers, every cell's text and the current cell
  atspi_grid.py follow PID KEY=ROW:COL...
                                     presses each key (xdotool), waits until a focus event
                                     names the cell it leads to and prints that cell, as a
                                     reader announces it
  atspi_grid.py column PID COL FIRST END
                                     once the table holds END rows, asks for the cell of
                                     each row from FIRST up to END in column COL and then
                                     for its text, one question after another, as a
                                     reader's table commands do, and prints each
  atspi_grid.py rows PID             the table's rows, one line each: Date|Log|Memo
  atspi_grid.py note PID             the note shown at the window's foot (the alert a
                                     reader hears), nothing when none is shown

Cells are asked for through the table interface, never by listing the table's children:
a table that manages its descendants may hold millions of them. Texts are printed as
row:col=text, rows counted from the first entry; the caller compares them with what it
wrote into the log. Exits 1 with a reason when something is missing.
"""

import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

MAIN_WINDOW = "Quillbook v1.11"
TIMEOUT = 30
HEADER_ROLES = (Atspi.Role.COLUMN_HEADER, Atspi.Role.TABLE_COLUMN_HEADER)
NOTE_ROLES = (Atspi.Role.ALERT, Atspi.Role.NOTIFICATION)


def fail(why):
    print(f"atspi_grid: {why}", file=sys.stderr)
    sys.exit(1)


def application(pid):
    """The program's application object on the bus; it registers shortly after start."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                # Every question goes to the program: nothing read stays cached here.
                app.set_cache_mask(Atspi.Cache.NONE)
                return app
        time.sleep(0.2)
    fail(f"no application with process {pid} on the accessibility bus")


def find(node, wanted, depth=0):
    """The first descendant for which wanted(node) holds; a table's cells are not listed."""
    if wanted(node):
        return node
    if depth > 20 or node.get_state_set().contains(Atspi.StateType.MANAGES_DESCENDANTS):
        return None
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            found = find(child, wanted, depth + 1)
            if found is not None:
                return found
    return None


def under_main_window(pid, wanted, what):
    """The first node under the program's main window for which wanted(node) holds."""
    app = application(pid)
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        window = find(app, lambda n: n.get_role() == Atspi.Role.FRAME
                      and n.get_name() == MAIN_WINDOW)
        if window is not None:
            found = find(window, wanted)
            if found is not None:
                return found
        time.sleep(0.2)
    fail(f"no {what} under the window \"{MAIN_WINDOW}\"")


def grid_table(pid):
    return under_main_window(pid, lambda n: n.get_role() == Atspi.Role.TABLE, "table")


def cell_text(cell):
    """A cell's text as a reader takes it; its name and its text interface must agree."""
    name = cell.get_name()
    text = Atspi.Text.get_text(cell, 0, Atspi.Text.get_character_count(cell))
    if name != text:
        fail(f"a cell's name {name!r} differs from its text {text!r}")
    return name


def position(cell):
    table = cell.get_parent()
    index = cell.get_index_in_parent()
    return Atspi.Table.get_row_at_index(table, index), Atspi.Table.get_column_at_index(table, index)


def show(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n")


def cells(pid):
    table = grid_table(pid)
    rows = Atspi.Table.get_n_rows(table)
    cols = Atspi.Table.get_n_columns(table)
    print(f"table {rows}x{cols}")
    headers = []
    for col in range(cols):
        header = Atspi.Table.get_column_header(table, col)
        if header is None or header.get_role() not in HEADER_ROLES:
            fail(f"column {col} has no column header: "
                 f"{header.get_role_name() if header is not None else None}")
        headers.append(header.get_name())
    print("headers " + "|".join(headers))
    current = []
    for row in range(rows):
        for col in range(cols):
            cell = Atspi.Table.get_accessible_at(table, row, col)
            if cell is None or cell.get_role() != Atspi.Role.TABLE_CELL:
                fail(f"no cell at {row}:{col}")
            print(f"{row}:{col}={show(cell_text(cell))}")
            states = cell.get_state_set()
            if states.contains(Atspi.StateType.FOCUSED):
                if not states.contains(Atspi.StateType.SELECTED):
                    fail(f"the focused cell {row}:{col} is not selected")
                current.append(f"{row}:{col}={show(cell_text(cell))}")
    if len(current) != 1:
        fail(f"{len(current)} focused cells, not one: {current}")
    print("current " + current[0])


def column(pid, col, first, end):
    table = grid_table(pid)
    # A long log is read off the window's thread: its rows come when it is done.
    deadline = time.monotonic() + TIMEOUT
    while Atspi.Table.get_n_rows(table) < end:
        if time.monotonic() > deadline:
            fail(f"the table holds {Atspi.Table.get_n_rows(table)} rows, not {end}")
        time.sleep(0.2)
    for row in range(first, end):
        # A cell let go between the two questions answers with an error or nothing:
        # printed in its place, so that every such cell shows.
        try:
            cell = Atspi.Table.get_accessible_at(table, row, col)
            text = show(cell_text(cell)) if cell is not None else "<no cell>"
        except GLib.Error as error:
            text = f"<{error.message}>"
        print(f"{row}:{col}={text}")


def rows(pid):
    table = grid_table(pid)
    cols = Atspi.Table.get_n_columns(table)
    for row in range(Atspi.Table.get_n_rows(table)):
        texts = []
        for col in range(cols):
            cell = Atspi.Table.get_accessible_at(table, row, col)
            if cell is None:
                fail(f"no cell at {row}:{col}")
            texts.append(show(cell_text(cell)))
        print("|".join(texts))


def note(pid):
    bar = under_main_window(pid, lambda n: n.get_role() in NOTE_ROLES, "note bar")
    # The bar stays in the window when put away: only a shown note is read.
    if bar.get_state_set().contains(Atspi.StateType.SHOWING):
        print(bar.get_name())


def follow(pid, steps):
    grid_table(pid)
    focused = []

    def on_focus(event):
        if event.detail1 == 1 and event.source.get_role() == Atspi.Role.TABLE_CELL:
            focused.append(event.source)

    listener = Atspi.EventListener.new(on_focus)
    listener.register("object:state-changed:focused")
    loop = GLib.MainLoop()
    for step in steps:
        key, _, expected = step.rpartition("=")
        if not key:
            fail(f"a step is KEY=ROW:COL, not {step!r}")
        focused.clear()
        subprocess.run(["xdotool", "key", key], check=True)
        # Events of the key before may still come: the key has landed once the latest
        # focus event names the cell it leads to.
        deadline = time.monotonic() + TIMEOUT
        seen = 0
        landed = None
        while landed is None and time.monotonic() < deadline:
            GLib.timeout_add(50, loop.quit)
            loop.run()
            if len(focused) > seen:
                seen = len(focused)
                row, col = position(focused[-1])
                if f"{row}:{col}" == expected:
                    landed = focused[-1]
        if landed is None:
            last = "no focus event" if not focused else "%d:%d" % position(focused[-1])
            fail(f"the focus did not reach {expected} after {key}, {TIMEOUT}s: {last}")
        print(f"{key} -> {expected}={show(cell_text(landed))}")
    listener.deregister("object:state-changed:focused")


def main():
    commands = ("cells", "follow", "column", "rows", "note")
    if len(sys.argv) < 3 or sys.argv[1] not in commands or (
            sys.argv[1] == "column" and len(sys.argv) != 6):
        fail("usage: atspi_grid.py cells PID | follow PID KEY=ROW:COL... "
             "| column PID COL FIRST END | rows PID | note PID")
    Atspi.init()
    pid = int(sys.argv[2])
    if sys.argv[1] == "cells":
        cells(pid)
    elif sys.argv[1] == "follow":
        follow(pid, sys.argv[3:])
    elif sys.argv[1] == "rows":
        rows(pid)
    elif sys.argv[1] == "note":
        note(pid)
    else:
        column(pid, *(int(arg) for arg in sys.argv[3:]))


if __name__ == "__main__":
    main()
