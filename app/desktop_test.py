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
import configparser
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
        self.ini = os.path.join(desktop.env["XDG_CONFIG_HOME"], "sarnovax", "SARNOVAX.INI")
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

    def import_records(self, data_file, header, rows):
        text = ",".join(header) + "\n" + "".join(",".join(row) + "\n" for row in rows)
        out = subprocess.run([self.zvl, "import", os.path.join(self.data, data_file)], input=text,
                             capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure(f"zvl import into {data_file} failed: {out.stdout.strip()} {out.stderr.strip()}")

    def ini_stamp(self):
        try:
            return os.stat(self.ini).st_mtime_ns, open(self.ini, encoding="latin-1").read()
        except OSError:
            return None

    def placements(self, *sections):
        """Each section's saved window place (x, y, width, height), in
        dialog units, as the windows wrote it when they closed."""
        parser = configparser.ConfigParser(strict=False, interpolation=None)
        parser.read(self.ini, encoding="latin-1")
        return [tuple(int(parser.get(s, k)) for k in ("XPosit", "YPosit", "Width", "Height")) for s in sections]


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


def typed_date_replaces_today(d, c):
    """Tab from the title into the empty Date field: it fills with today's
    date, selected, so the date typed next replaces it."""
    start_sermon(d, "A dated sermon")
    form = d.windows("Record Will Be Added")[0]
    d.key("Tab")
    d.settle(form)  # today's date is shown
    d.type("02/03/2024")
    d.key("alt+o")
    d.type("Easter")
    d.key("Return")
    r = c.wait_record("sermon.dat", "a date typed into the empty Date field", **{"SER:TITLE": "A dated sermon"})
    if r["SER:DATE"] != day_number(2024, 2, 3):
        raise Failure(f"typed 02/03/2024 into the empty Date field, stored {r}")
    d.wait_gone("Record Will Be Added")


def activate_child(d, c, number):
    """The frame's child window listed as number in the Window menu."""
    d.key("alt+w")
    d.key(str(number))
    d.settle(c.frame)


def close_child(d, c, number, section):
    """Closes the frame's child window listed as number in the Window menu
    (Ctrl+F4) and waits until it has saved its place in its section (taken
    out of the settings first, so that a place saved unchanged is seen)."""
    parser = configparser.ConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    parser.read(c.ini, encoding="latin-1")
    parser.remove_section(section)
    with open(c.ini, "w", encoding="latin-1") as out:
        parser.write(out, space_around_delimiters=False)
    activate_child(d, c, number)
    d.key("ctrl+F4")
    d.wait(lambda: (lambda p: p.read(c.ini, encoding="latin-1") and p.has_option(section, "Height"))(
        configparser.ConfigParser(strict=False, interpolation=None)),
        f"child window {number} did not close and save its place in [{section}]")
    d.settle(c.frame)


LONG_RESOURCE = "The Cost of Discipleship and Other Writings"  # 43 of 50; the child keeps 40


def resource_by_typed_prefix(d, c):
    """Resources are listed as entered; a typed prefix opens the list, the
    user chooses, and the full title is stored with the sermon's resource.
    A title longer than the child's field is matched by its stored prefix:
    OK does not open the list again."""
    d.key("alt+f")
    d.key("e")
    d.key("r")
    d.settle(c.frame)
    for title in ("Mere Christianity", "Knowing God", LONG_RESOURCE):
        d.key("alt+i")
        d.wait_window("Adding a MiscBook Record")
        d.key("alt+t")
        d.type(title)
        d.key("Return")
        d.wait_gone("Adding a MiscBook Record")
        c.wait_record("miscbook.dat", "a resource typed and Enter", **{"MIS:MISCBOOK": title})
        d.settle(c.frame)
    close_child(d, c, 3, "BrowseMiscBooks")
    activate_child(d, c, 2)  # the sermon list

    start_sermon(d, "Knowing him")
    d.key("alt+o")
    d.type("Easter")
    form = d.windows("Record Will Be Added")[0]
    d.key("alt+t", "shift+Tab", "Right", "Right")  # the tab bar, then "Other Resources"
    d.settle(form)
    for prefix, row, stored in (("Kn", 2, "Knowing God"), ("The C", 3, LONG_RESOURCE[:40])):
        d.key("alt+i")
        d.wait_window("Record Will Be Added", count=2)
        d.key("alt+r")
        d.type(prefix)
        d.key("Tab")
        lookup = d.wait_window("Browse Other Resources")
        d.key("Home", *["Down"] * (row - 1))
        d.settle(lookup)
        d.key("Return")
        d.wait_gone("Browse Other Resources")
        d.wait_window("Record Will Be Added", count=2)
        d.key("Return")
        c.wait_record("usedbook.dat", f'resource chosen after typing "{prefix}"',
                      **{"USE:TITLE": "Knowing him", "USE:BOOK": stored})
        d.wait_gone("Record Will Be Added", count=1)
        d.wait_window("Record Will Be Added")
    d.key("Return")  # on the resources list: the form's OK
    c.wait_record("sermon.dat", "the sermon with its resources", **{"SER:TITLE": "Knowing him"})
    d.wait_gone("Record Will Be Added")


def cascade_and_tile_sizes(d, c):
    """Window > Cascade keeps each window's size and steps them down and to
    the right; Window > Tile puts them side by side, equal, filling the
    frame's height. Sizes are read from what each window saved on closing."""

    def places_after(menu_key):
        """Occasions and sermon list opened, arranged by the Window menu's
        entry (none: as they open), closed; their saved places."""
        if menu_key:
            d.key("alt+f")
            d.key("o")
            d.settle(c.frame)
            open_sermon_list(d, c)
            d.key("alt+w")
            d.key(menu_key)
            d.settle(c.frame)
        close_child(d, c, 2, "Browsesermon")
        close_child(d, c, 1, "BrowseOccassions")
        return c.placements("BrowseOccassions", "Browsesermon")

    declared = places_after(None)  # open since the first scenarios, never resized
    (ox, oy, ow, oh), (sx, sy, sw, sh) = cascaded = places_after("c")
    if (ow, oh, sw, sh) != (declared[0][2], declared[0][3], declared[1][2], declared[1][3]):
        raise Failure(f"Cascade changed the sizes: {declared} became {cascaded}")
    if not (sx - ox > 0 and sy - oy > 0 and abs((sx - ox) - (sy - oy)) <= 3):  # one step each way
        raise Failure(f"Cascade did not step the second window down and right: {cascaded}")

    (ox, oy, ow, oh), (sx, sy, sw, sh) = tiled = places_after("i")
    side_by_side = abs(ow - sw) <= 2 and abs(oh - sh) <= 2 and oy == sy == 0 and \
        sorted((ox, sx))[0] == 0 and abs(max(ox, sx) - (sw if sx == 0 else ow)) <= 8
    if not side_by_side or oh <= declared[0][3] or oh <= declared[1][3]:
        raise Failure(f"Tile did not put the windows side by side at the frame's height: {tiled}, "
                      f"declared {declared}")


def resized_browse_shows_more_rows(d, c):
    """The sermon list made larger (Window > Tile with it alone) shows more
    rows: Page Down moves by what is shown, so the sermon it lands on, then
    deleted, tells how many rows the page had before and after."""
    titles = [f"0 Row {i:02d}" for i in range(1, 61)]  # before every other title
    c.import_records("sermon.dat", ["SER:TITLE"], [[t] for t in titles])
    open_sermon_list(d, c)

    def rows_on_a_page():
        before = {r["SER:TITLE"] for r in c.records("sermon.dat")}
        d.key("Home")
        d.settle(c.frame)
        d.key("Next")
        d.settle(c.frame)
        d.key("Delete")
        d.wait_window("Confirm Delete")
        d.key("shift+Tab", "space")  # Cancel is the default: OK is before it
        d.wait_gone("Confirm Delete")
        gone = d.wait(lambda: before - {r["SER:TITLE"] for r in c.records("sermon.dat")},
                      "Delete on the page's first row deleted nothing")
        d.settle(c.frame)
        (title,) = gone
        return title

    first = rows_on_a_page()
    shown = titles.index(first)  # the page began with the row after it
    titles.remove(first)
    d.key("alt+w")
    d.key("i")
    d.settle(c.frame)
    second = rows_on_a_page()
    grown = titles.index(second)
    if grown <= shown:
        raise Failure(f"the tiled sermon list shows {grown} rows, as many as or fewer than the {shown} before")


def day_number(year, month, day):
    import datetime
    return (datetime.date(year, month, day) - datetime.date(1800, 12, 28)).days


SCENARIOS = [new_occasions, blank_occasion_refused, open_sermon_list, occasion_every_way,
             lookup_over_its_form, impossible_date_refused, escape_in_other_windows, typed_date_replaces_today,
             resource_by_typed_prefix, cascade_and_tile_sizes, resized_browse_shows_more_rows]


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
