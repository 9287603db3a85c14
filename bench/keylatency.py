#!/usr/bin/python3
"""Time from a key to the repaint in an editor's window, from outside the editor (bench/peers.sh).

    keylatency.py PID PLACE... [--keys N] [--timeout SECONDS]

Finds the biggest visible top-level window of process PID on $DISPLAY, gives it the focus
and clicks into its middle (the text area). For each PLACE, "start" (Ctrl+Home) or "end"
(Ctrl+End), it moves the caret there, waits until the process is idle (less than a tenth
of a CPU used over a second, or the timeout has passed), types 3 warm-up
letters and then N (default 30), each sent with XTEST once the previous one's repaint has
come and 100 ms have passed. One key's time runs from sending it to the window's next
DAMAGE event, that is, to the first drawing into the window after the key. Typing keeps
the caret from blinking (each key starts its blink anew), so that the drawing is the
key's. Prints "PLACE MEDIAN_MS P99_MS" per place, or "PLACE cut" when a key brought no
repaint within the timeout (default 10 s); later places are cut then too.
"""
import argparse
import select
import statistics
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import damage, xtest


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def main_window(d, pid):
    pid_atom = d.intern_atom("_NET_WM_PID")
    best, best_area = None, 0
    for w in d.screen().root.query_tree().children:
        try:
            prop = w.get_full_property(pid_atom, X.AnyPropertyType)
            if not prop or prop.value[0] != pid or w.get_attributes().map_state != X.IsViewable:
                continue
            g = w.get_geometry()
        except Exception:
            continue
        if g.width * g.height > best_area:
            best, best_area = w, g.width * g.height
    return best


class Window:
    def __init__(self, d, pid, window):
        self.d, self.pid, self.w = d, pid, window
        d.damage_query_version()
        self.damage = window.damage_create(damage.DamageReportNonEmpty)
        self.keycode = {name: d.keysym_to_keycode(XK.string_to_keysym(name))
                        for name in ("Control_L", "Home", "End", *"abcdefghijklmnopqrstuvwxyz")}

    def drain(self):
        while self.d.pending_events():
            self.d.next_event()

    def wait_damage(self, deadline):
        """Whether a DAMAGE event on the window came before the deadline (perf_counter)."""
        while True:
            while self.d.pending_events():
                event = self.d.next_event()
                if type(event).__name__ == "DamageNotify" and event.damage == self.damage:
                    return True
            left = deadline - time.perf_counter()
            if left <= 0:
                return False
            select.select([self.d.fileno()], [], [], left)

    def idle(self, timeout):
        """Waits until the process used less than 10 ticks (0.1 s) of CPU in a second."""
        history = [cpu_ticks(self.pid)]
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            time.sleep(0.1)
            self.drain()
            history.append(cpu_ticks(self.pid))
            if len(history) > 10 and history[-1] - history[-11] < 10:
                return

    def press(self, *names):
        for name in names:
            xtest.fake_input(self.d, X.KeyPress, self.keycode[name])
        for name in reversed(names):
            xtest.fake_input(self.d, X.KeyRelease, self.keycode[name])
        self.d.flush()

    def focus_and_click(self):
        self.w.configure(stack_mode=X.Above)
        self.w.set_input_focus(X.RevertToParent, X.CurrentTime)
        g = self.w.get_geometry()
        at = self.d.screen().root.translate_coords(self.w, g.width // 2, g.height // 2)
        xtest.fake_input(self.d, X.MotionNotify, x=at.x, y=at.y)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()

    def keystroke(self, letter, timeout):
        """Milliseconds from the key to the window's next drawing, or None."""
        self.d.damage_subtract(self.damage)  # the next drawing is told again
        self.d.sync()
        self.drain()
        start = time.perf_counter()
        self.press(letter)
        if not self.wait_damage(start + timeout):
            return None
        return (time.perf_counter() - start) * 1000


def main():
    parser = argparse.ArgumentParser(description="Time from a key to the repaint in a window.")
    parser.add_argument("pid", type=int)
    parser.add_argument("places", nargs="+", choices=("start", "end"))
    parser.add_argument("--keys", type=int, default=30)
    parser.add_argument("--timeout", type=float, default=10.0)
    args = parser.parse_args()
    keys, timeout = args.keys, args.timeout
    d = display.Display()
    window = main_window(d, args.pid)
    if window is None:
        sys.exit(f"keylatency: no visible window of process {args.pid}")
    win = Window(d, args.pid, window)
    win.focus_and_click()
    win.idle(timeout)
    cut = False
    typed = 0
    for place in args.places:
        times = []
        if not cut:
            win.press("Control_L", "Home" if place == "start" else "End")
            win.idle(timeout)
            for i in range(3 + keys):
                ms = win.keystroke("abcdefghijklmnopqrstuvwxyz"[typed % 26], timeout)
                typed += 1
                if ms is None:
                    cut = True
                    break
                if i >= 3:
                    times.append(ms)
                time.sleep(0.1)
        if cut:
            print(f"{place} cut", flush=True)
        else:
            p99 = statistics.quantiles(times, n=100, method="inclusive")[98]
            print(f"{place} {statistics.median(times):.2f} {p99:.2f}", flush=True)


if __name__ == "__main__":
    main()
