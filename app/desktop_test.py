#!/usr/bin/env python3
"""The catalogue at a real desktop: scenarios a person runs, end to end.

Starts an X server (Xvfb, on a free display) with a window manager
(openbox), runs SARNOVAX on the xcb platform over a scratch data folder and
a scratch configuration folder, drives it with real key and mouse events
(xdotool: XTEST, through the X server and the window manager) and checks
what the driver stored with the zvl tool. Waits are for windows by name, for
the screen to settle and for stored results, each bounded; nothing sleeps a
fixed time to let the program catch up. On a failure the screen is kept as
a PNG in the output folder and the failure names it. Every process started
here is ended here.

    desktop_test.py --app SARNOVAX --zvl zvl --out DIR
"""
import argparse
import csv
import hashlib
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

TIMEOUT = 30.0  # seconds for any one wait; generous for a loaded machine


class Failure(Exception):
    pass


class Desktop:
    """An X server with openbox, and the input and window queries on it."""

    def __init__(self, scratch):
        self.processes = []
        try:
            self._start(scratch)
        except BaseException:
            self.close()  # a desktop that did not come up leaves no server behind
            raise

    def _start(self, scratch):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self.processes.append(self.xvfb)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + TIMEOUT
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise Failure("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                        XDG_RUNTIME_DIR=scratch, QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm_log = os.path.join(scratch, "openbox.log")
        with open(self.wm_log, "w") as log:
            wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                  start_new_session=True)
        self.processes.append(wm)
        self.wait(lambda: self._wm_running() or wm.poll() is not None, "openbox did not start", timeout=90)
        if wm.poll() is not None:
            with open(self.wm_log) as log:
                raise Failure(f"openbox ended with status {wm.returncode}: {log.read().strip()}")

    def _wm_running(self):
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                             capture_output=True, text=True)
        return "window id" in out.stdout

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait()

    def _run(self, args, check=True):
        out = subprocess.run(args, env=self.env, capture_output=True, text=True)
        if out.returncode != 0:
            if check:
                raise Failure(f"{' '.join(args)} failed: {out.stderr.strip()}")
            return None
        return out.stdout

    @staticmethod
    def wait(done, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            value = done()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure(what)
            time.sleep(0.05)

    # Windows -----------------------------------------------------------
    def windows(self, name):
        out = self._run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], check=False)
        return [int(w) for w in out.split()] if out else []

    def active_name(self):
        out = self._run(["xdotool", "getactivewindow", "getwindowname"], check=False)
        return out.strip() if out else ""

    def wait_window(self, name, count=1):
        """The newest of count windows of that name, once it is the active one."""
        self.wait(lambda: len(self.windows(name)) >= count, f'no window "{name}" opened')
        self.wait(lambda: self.active_name() == name,
                  f'window "{name}" is not the active window (active: "{self.active_name()}")')
        window = max(self.windows(name))
        self.settle(window)
        return window

    def wait_gone(self, name, count=0):
        self.wait(lambda: len(self.windows(name)) <= count, f'window "{name}" did not close')

    def geometry(self, window):
        out = self._run(["xwininfo", "-id", str(window)])
        facts = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            facts[key] = value.strip()
        return (int(facts["Absolute upper-left X"]), int(facts["Absolute upper-left Y"]),
                int(facts["Width"]), int(facts["Height"]))

    def settle(self, window):
        """Waits until the window's picture stops changing: the program has
        drawn what it did in answer to the last input."""
        last, same = None, 0
        deadline = time.monotonic() + TIMEOUT
        while same < 2:
            picture = subprocess.run(["xwd", "-silent", "-id", str(window)], env=self.env,
                                     capture_output=True).stdout
            digest = hashlib.sha1(picture).hexdigest()
            same = same + 1 if digest == last else 0
            last = digest
            if time.monotonic() > deadline:
                raise Failure("the window never stopped changing")
            time.sleep(0.08)

    # Input ---------------------------------------------------------------
    def key(self, *keys):
        self._run(["xdotool", "key", "--clearmodifiers", *keys])

    def type(self, text):
        self._run(["xdotool", "type", "--delay", "20", text])

    def click(self, window, x, y, repeat=1):
        self._run(["xdotool", "mousemove", "--window", str(window), str(x), str(y),
                   "click", "--repeat", str(repeat), "--delay", "120", "1"])

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, capture_output=True)


class Catalogue:
    """SARNOVAX over a scratch data folder, and what its tables hold."""

    def __init__(self, desktop, app, zvl, data):
        self.desktop, self.zvl, self.data = desktop, zvl, data
        self.log = open(os.path.join(data, "..", "sarnovax.log"), "w")
        self.process = subprocess.Popen([app, "--data", data], cwd=data, env=desktop.env,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        desktop.processes.append(self.process)
        desktop.wait(lambda: any(desktop.windows("Sarnovax.*")), "the catalogue's frame did not open")
        self.frame = desktop.windows("Sarnovax.*")[0]
        desktop.wait(lambda: desktop.active_name().startswith("Sarnovax"), "the frame is not active")
        desktop.settle(self.frame)

    def records(self, data_file):
        path = os.path.join(self.data, data_file)
        if not os.path.exists(path):
            return []
        out = subprocess.run([self.zvl, "export", path, "--json"], capture_output=True, text=True)
        if out.returncode != 0:
            return []
        return [json.loads(line) for line in out.stdout.splitlines() if line.strip()]

    def wait_record(self, data_file, what, **fields):
        def found():
            for r in self.records(data_file):
                if all(str(r.get(k, "")).strip() == str(v) for k, v in fields.items()):
                    return r
            return None
        return self.desktop.wait(found, f"{what}: no record {fields} in {data_file}; "
                                        f"it holds {self.records(data_file)}")

    def running(self):
        return self.process.poll() is None


# Scenarios ---------------------------------------------------------------
# Each starts and ends with the frame active and nothing but the frame's
# own children open.

def new_occasions(d, c):
    d.key("alt+f")
    d.key("o")
    d.settle(c.frame)
    for name in ("Easter", "Christmas", "Harvest", "Pentecost"):
        d.key("alt+i")
        d.wait_window("Adding a Occassion Record")
        d.type(name)
        d.key("Return")
        d.wait_gone("Adding a Occassion Record")
        c.wait_record("occ.dat", "a typed occasion and Enter", **{"OCC:OCCASSION": name})
        d.settle(c.frame)


def blank_occasion_refused(d, c):
    before = len(c.records("occ.dat"))
    d.key("alt+i")
    d.wait_window("Adding a Occassion Record")
    d.key("Return")
    d.wait_window("Required Field")
    d.key("Return")
    d.wait_gone("Required Field")
    d.wait_window("Adding a Occassion Record")
    d.key("Escape")
    d.wait_gone("Adding a Occassion Record")
    if len(c.records("occ.dat")) != before:
        raise Failure(f"a blank occasion was stored: {c.records('occ.dat')}")


def open_sermon_list(d, c):
    d.key("alt+s")
    d.key("Return")
    d.settle(c.frame)


def start_sermon(d, title):
    d.key("alt+i")
    d.wait_window("Record Will Be Added")
    d.key("alt+t")
    d.type(title)


def lookup_rows(d, window, row):
    """Where the row-th row (1-based) of a lookup's list is, in the window."""
    return 40, 57 + 15 * (row - 1)


def occasion_every_way(d, c):
    # Typed prefix, Tab: the list opens by itself at "Ch"; Enter chooses.
    start_sermon(d, "Born in Bethlehem")
    d.key("alt+o")
    d.type("Ch")
    d.key("Tab")
    d.wait_window("Browse Occasions")
    d.key("Return")
    d.wait_gone("Browse Occasions")
    d.wait_window("Record Will Be Added")
    d.key("Return")
    c.wait_record("sermon.dat", "auto-opened list, Enter",
                  **{"SER:TITLE": "Born in Bethlehem", "SER:OCCASION": "Christmas"})
    d.wait_gone("Record Will Be Added")

    # Click a row, then Select.
    start_sermon(d, "The Empty Tomb")
    d.key("alt+o")
    d.type("Ch")
    d.key("Tab")
    lookup = d.wait_window("Browse Occasions")
    d.click(lookup, *lookup_rows(d, lookup, 2))  # Easter
    d.settle(lookup)
    d.key("alt+l")
    d.wait_gone("Browse Occasions")
    d.wait_window("Record Will Be Added")
    d.key("Return")
    c.wait_record("sermon.dat", "auto-opened list, click and Select",
                  **{"SER:TITLE": "The Empty Tomb", "SER:OCCASION": "Easter"})
    d.wait_gone("Record Will Be Added")

    # Double-click a row; then the focus is back in Occasion: Shift+Tab
    # reaches the date before it.
    start_sermon(d, "Sowing and Reaping")
    d.key("alt+o")
    d.type("Ch")
    d.key("Tab")
    lookup = d.wait_window("Browse Occasions")
    d.click(lookup, *lookup_rows(d, lookup, 3), repeat=2)  # Harvest
    d.wait_gone("Browse Occasions")
    d.wait_window("Record Will Be Added")
    d.key("shift+Tab", "ctrl+a")
    d.type("10/04/2026")
    d.key("Return")
    r = c.wait_record("sermon.dat", "auto-opened list, double-click",
                      **{"SER:TITLE": "Sowing and Reaping", "SER:OCCASION": "Harvest"})
    if r["SER:DATE"] != day_number(2026, 10, 4):
        raise Failure(f"the date typed after the lookup went elsewhere: stored {r}")
    d.wait_gone("Record Will Be Added")

    # The "..." button (Tab from Occasion, Space): the list opens even for
    # an empty entry; End and Enter choose the last row.
    start_sermon(d, "Tongues of Fire")
    d.key("alt+o", "Tab", "space")
    d.wait_window("Browse Occasions")
    d.key("End")
    d.key("Return")
    d.wait_gone("Browse Occasions")
    d.wait_window("Record Will Be Added")
    d.key("Return")
    c.wait_record("sermon.dat", 'the "..." button',
                  **{"SER:TITLE": "Tongues of Fire", "SER:OCCASION": "Pentecost"})
    d.wait_gone("Record Will Be Added")


def lookup_over_its_form(d, c):
    start_sermon(d, "Above the form")
    d.key("alt+o")
    d.type("Ha")
    d.key("Tab")
    lookup = d.wait_window("Browse Occasions")
    form = d.windows("Record Will Be Added")[0]
    lx, ly, lw, lh = d.geometry(lookup)
    fx, fy, fw, fh = d.geometry(form)
    if lx > fx + fw or ly > fy + fh:
        raise Failure(f"the lookup at {lx},{ly} does not lie over its form at {fx},{fy} {fw}x{fh}")
    d.key("Escape")
    d.wait_gone("Browse Occasions")
    d.wait_window("Record Will Be Added")
    d.key("Escape")
    d.wait_gone("Record Will Be Added")
    if any(r["SER:TITLE"] == "Above the form" for r in c.records("sermon.dat")):
        raise Failure("a form left with Escape stored its record")


def impossible_date_refused(d, c):
    for typed in ("13/45/2023", "02/30/2024"):
        start_sermon(d, "No such day")
        d.key("alt+d", "ctrl+a")
        d.type(typed)
        d.key("Return")
        d.wait_window("Invalid Date")
        d.key("Return")
        d.wait_gone("Invalid Date")
        d.wait_window("Record Will Be Added")
        d.key("Escape")
        d.wait_gone("Record Will Be Added")
        if any(r["SER:TITLE"] == "No such day" for r in c.records("sermon.dat")):
            raise Failure(f'the sermon was stored with the date "{typed}"')


def escape_in_other_windows(d, c):
    """The help window, from the Help menu: Escape puts it away and the
    frame has the focus again. (The About window and the tester's form lie
    inside the frame, where the offscreen tests see them.)"""
    for entry in ("c",):
        d.key("alt+h")
        d.settle(c.frame)
        d.key(entry)
        name = d.wait(lambda: (lambda n: n if n and not n.startswith("Sarnovax") else None)(d.active_name()),
                      f'Help, "{entry}": no window opened')
        d.settle(d.windows(name)[-1])
        d.key("Escape")
        d.wait_gone(name)
        d.wait(lambda: d.active_name().startswith("Sarnovax"),
               f'after "{name}" closed the frame did not get the focus back')


def day_number(year, month, day):
    import datetime
    return (datetime.date(year, month, day) - datetime.date(1800, 12, 28)).days


SCENARIOS = [new_occasions, blank_occasion_refused, open_sermon_list, occasion_every_way,
             lookup_over_its_form, impossible_date_refused, escape_in_other_windows]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--zvl", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    args.app, args.zvl = os.path.abspath(args.app), os.path.abspath(args.zvl)
    for tool in ("Xvfb", "openbox", "xdotool", "xwd", "xwininfo", "xprop", "import"):
        if shutil.which(tool) is None:
            print(f"{tool} is missing: bash scripts/deps.sh installs it", file=sys.stderr)
            return 1
    os.makedirs(args.out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="sarnovax-desktop-")
    data = os.path.join(scratch, "data")
    os.makedirs(data)
    desktop = None
    failed = []
    try:
        desktop = Desktop(scratch)
        catalogue = Catalogue(desktop, args.app, args.zvl, data)
        for scenario in SCENARIOS:
            started = time.monotonic()
            try:
                scenario(desktop, catalogue)
                print(f"ok    {scenario.__name__} ({time.monotonic() - started:.1f} s)")
            except Exception as e:  # noqa: BLE001 - every failure is reported with its screen
                shot = os.path.join(args.out, f"desktop-{scenario.__name__}.png")
                desktop.screenshot(shot)
                detail = str(e) if isinstance(e, Failure) else traceback.format_exc()
                print(f"FAIL  {scenario.__name__}: {detail}\n      screen kept in {shot}")
                failed.append(scenario.__name__)
                break  # later scenarios start from where this one left the program
            if not catalogue.running():
                failed.append(scenario.__name__)
                print(f"FAIL  {scenario.__name__}: the catalogue ended")
                break
    except Failure as e:
        print(f"FAIL  setting up the desktop: {e}")
        failed.append("setup")
    finally:
        if desktop is not None:
            desktop.close()
        if failed:
            print(f"the catalogue's output: {os.path.join(scratch, 'sarnovax.log')}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
