"""Runs the real phrase-coder executable against a real X server.

Usage: x11_smoke.py PATH-TO-EXECUTABLE  (inside an X session, e.g. xvfb-run)

Checks what only a real window system shows: the top-level window's title,
size, size hints, frame hints and close protocol, that a close request like a
click on the close button ends the process with exit code 0, and the start-up
lines on standard error. There is no window manager under Xvfb, so the close
request is sent to the window directly, as a window manager would send it.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, Xutil, display, error
from Xlib.protocol import event

from checks import check, finish

TITLE = "Velkaro编码器"
WIDTH, HEIGHT = 446, 211
TABLE = "一\tyi\n二\ter\n".encode("utf-8")

# Each wait ends as soon as what it waits for has happened; the limits only
# end a hang, so they leave room for a sanitizer build on a slow machine.
WINDOW_WAIT_S = 300
EXIT_WAIT_S = 300

# _MOTIF_WM_HINTS: flags, functions, decorations (Motif's own bit values).
MWM_HINTS_FUNCTIONS = 1 << 0
MWM_HINTS_DECORATIONS = 1 << 1
MWM_FUNC_MINIMIZE = 1 << 3
MWM_FUNC_MAXIMIZE = 1 << 4
MWM_FUNC_CLOSE = 1 << 5
MWM_DECOR_TITLE = 1 << 3
MWM_DECOR_MINIMIZE = 1 << 5
MWM_DECOR_MAXIMIZE = 1 << 6

# Toolkit messages carry a class name ("QStandardPaths: ...") or a logging
# category ("qt.qpa.xcb: ...") in front; the program's own lines do not.
TOOLKIT_LINE = re.compile(r"^(Q[A-Za-z0-9_]+(::[A-Za-z0-9_]+)*: |qt\.[A-Za-z0-9_.]+: )")
LOAD_CODES_LINE = re.compile(r"^load codes takes\(s\): -?[0-9]+$")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def prop(disp, win, name, type_=X.AnyPropertyType):
    try:
        return win.get_full_property(disp.intern_atom(name), type_)
    except error.XError:
        return None  # the window went away while we looked


def find_window(disp, pid, proc):
    """The viewable top-level window that the process with pid put up."""
    root = disp.screen().root
    pid_atom = disp.intern_atom("_NET_WM_PID")
    deadline = time.monotonic() + WINDOW_WAIT_S
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            return None
        for win in root.query_tree().children:
            try:
                p = win.get_full_property(pid_atom, Xatom.CARDINAL)
                if p is None or list(p.value) != [pid]:
                    continue
                if win.get_attributes().map_state != X.IsViewable:
                    continue
            except error.XError:
                continue
            return win
        time.sleep(0.1)
    return None


def stop(proc):
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def own_lines(stderr_text):
    """Standard error without the toolkit's own messages, split into lines."""
    lines = stderr_text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()  # the final line feed ends the last line, it starts none
    return [l for l in lines if not TOOLKIT_LINE.match(l)]


def run_case(disp, label, exe, workdir, args, table_present):
    print("--- " + label, flush=True)
    runtime = tempfile.mkdtemp(prefix="xdg-", dir=workdir)
    os.chmod(runtime, 0o700)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
    err_path = os.path.join(workdir, "stderr-" + label + ".txt")
    with open(err_path, "wb") as err:
        proc = subprocess.Popen([exe] + args, cwd=workdir, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
    try:
        win = find_window(disp, proc.pid, proc)
        if not check(win is not None, "a viewable top-level window of the process appears"):
            return

        name = prop(disp, win, "_NET_WM_NAME", disp.intern_atom("UTF8_STRING"))
        title = name.value.decode("utf-8", "replace") if name else None
        check(title == TITLE, "_NET_WM_NAME is %r (got %r)" % (TITLE, title))

        geom = win.get_geometry()
        check((geom.width, geom.height) == (WIDTH, HEIGHT),
              "window is %dx%d (got %dx%d)" % (WIDTH, HEIGHT, geom.width, geom.height))

        hints = win.get_wm_normal_hints()
        if check(hints is not None, "WM_NORMAL_HINTS is set"):
            check(hints.flags & Xutil.PMinSize and (hints.min_width, hints.min_height) == (WIDTH, HEIGHT),
                  "minimum size hint is %dx%d (got %dx%d)" % (WIDTH, HEIGHT, hints.min_width, hints.min_height))
            check(hints.flags & Xutil.PMaxSize and (hints.max_width, hints.max_height) == (WIDTH, HEIGHT),
                  "maximum size hint is %dx%d (got %dx%d)" % (WIDTH, HEIGHT, hints.max_width, hints.max_height))

        # A close button alone: the frame offers closing but neither
        # minimizing nor maximizing.
        motif = prop(disp, win, "_MOTIF_WM_HINTS")
        if check(motif is not None and len(motif.value) >= 3, "_MOTIF_WM_HINTS is set"):
            flags, functions, decorations = motif.value[0], motif.value[1], motif.value[2]
            if flags & MWM_HINTS_FUNCTIONS:
                check(functions & MWM_FUNC_CLOSE, "frame functions allow closing")
                check(not functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE),
                      "frame functions allow neither minimize nor maximize (0x%x)" % functions)
            check(flags & MWM_HINTS_DECORATIONS, "frame decorations are given")
            check(decorations & MWM_DECOR_TITLE, "frame has a title bar (0x%x)" % decorations)
            check(not decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE),
                  "frame has no minimize or maximize button (0x%x)" % decorations)

        wm_protocols = disp.intern_atom("WM_PROTOCOLS")
        wm_delete = disp.intern_atom("WM_DELETE_WINDOW")
        protocols = win.get_wm_protocols() or []
        check(wm_delete in protocols, "WM_PROTOCOLS holds WM_DELETE_WINDOW")

        # What a window manager sends when the close button is clicked.
        msg = event.ClientMessage(window=win, client_type=wm_protocols,
                                  data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
        win.send_event(msg, event_mask=0)
        disp.flush()
        try:
            code = proc.wait(timeout=EXIT_WAIT_S)
        except subprocess.TimeoutExpired:
            code = None
        check(code is not None, "process ends by itself after the close request")
        if code is not None:
            check(code == 0, "exit code is 0 (got %d)" % code)
    finally:
        stop(proc)

    with open(err_path, "rb") as f:
        raw = f.read()
    lines = own_lines(raw.decode("utf-8", "replace"))
    if table_present:
        check(len(lines) == 2 and LOAD_CODES_LINE.match(lines[0]) and lines[1] == "",
              "standard error holds the table's timing line, then an empty line (got %r)" % lines)
    else:
        check(lines == [""], "standard error holds only the empty line (got %r)" % lines)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: x11_smoke.py PATH-TO-EXECUTABLE")
    exe = os.path.abspath(sys.argv[1])
    # One connection for all runs: when its last client leaves, the X server
    # resets, and a client connecting during the reset is turned away.
    disp = display.Display()
    with tempfile.TemporaryDirectory(prefix="x11-smoke-") as tmp:
        with_table = os.path.join(tmp, "with-table")
        write(os.path.join(with_table, "单字全码表", "bm.txt"), TABLE)
        run_case(disp, "plain", exe, with_table, [], table_present=True)

        # A non-option argument is left alone: same window, same lines.
        phrases = os.path.join(with_table, "phrases.txt")
        write(phrases, "一二\n二一\n".encode("utf-8"))
        run_case(disp, "with-argument", exe, with_table, [phrases], table_present=True)

        # The timing line stands for a table that opened, so with no table
        # only the constructor's empty line remains.
        without_table = os.path.join(tmp, "without-table")
        os.makedirs(without_table)
        run_case(disp, "no-table", exe, without_table, [], table_present=False)

    finish()


if __name__ == "__main__":
    main()
