"""qtractor 0.9.31 driven as a musician drives it, for the tests of the CLAP build's generic form and editor there.

A Session runs on servers of its own: an X server (with openbox), a JACK server with the dummy driver, and qtractor
in a fresh home with an empty ALSA sequencer preloaded (emptyseq.c), for machines without one. The session holds one
audio track with the plug-in. Windows are read with XGetImage and driven with xdotool.
"""
import ctypes
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN = (1920, 1200)
# Where the windows are put, side by side and overlapping nowhere: XGetImage reads what the screen shows, and a
# window on top of the form would be read as the form. qtractor's dialogs open over its main window, on the left.
MAIN_AT = (0, 0)
FORM_AT = (1100, 0)
EDITOR_AT = (1100, 420)
PARKED = (1900, 1180)  # the pointer, away from every window: a slider under it would be drawn hovered
# Within qtractor's windows as they open in this session (a fresh home, this screen, openbox's theme).
TRACK_ROW = (12, 139)        # the track's name in the main window's track list
PLUGINS_TAB = (98, 21)       # in the track's dialog
PLUGIN_ITEM = (60, 50)       # the plug-in in that tab's list
PROPERTIES_ITEM = (60, 262)  # "Properties..." in the plug-in's menu
EDIT_BUTTON = (-104, 15)     # "Edit" in the form, from its top right
TIME_KNOB = (383, 245)       # in the editor
# In the form: the tab page that holds every parameter (the preset box above it shows the keyboard focus), and the
# Time row, the first.
PARAMETERS = (4, 58, -4, -34)
TIME_ROW = {"CLAP": (4, 60, -4, 84), "LV2": (4, 158, -4, 202)}  # the LV2 form lists the host's two ports first


class Failure(Exception):
    pass


# --- pictures ------------------------------------------------------------------------------------------------------

class Picture:
    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def box(self, box):
        """x0, y0, x1, y1 in this picture, for a box whose negative numbers count from the right or the bottom."""
        return tuple(v if v >= 0 else v + (self.width if i % 2 == 0 else self.height) for i, v in enumerate(box))

    def crop(self, box):
        x0, y0, x1, y1 = self.box(box)
        return Picture(x1 - x0, y1 - y0, [r[3 * x0:3 * x1] for r in self.rows[y0:y1]])

    def __eq__(self, other):
        return (self.width, self.height, self.rows) == (other.width, other.height, other.rows)

    def difference(self, other):
        """The box around every pixel that differs from the other picture's, of the same size."""
        ys = [y for y in range(self.height) if self.rows[y] != other.rows[y]]
        xs = [x for y in ys for x in range(self.width)
              if self.rows[y][3 * x:3 * x + 3] != other.rows[y][3 * x:3 * x + 3]]
        return min(xs), min(ys), max(xs) + 1, max(ys) + 1

    def save(self, path):
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        data = zlib.compress(b"".join(b"\0" + r for r in self.rows))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """A window's pixels, read with XGetImage (xwd fails on this display once the editor's GL window is up)."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        # A window that closes under us is an error to report, not a reason for Xlib to end the process.
        self.errors = []
        handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.handler = handler(lambda d, e: self.errors.append(e) or 0)
        self.x.XSetErrorHandler(self.handler)
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure(f"cannot open the display {display}")

    def capture(self, window):
        self.errors.clear()
        image = self.x.XGetImage(self.display, window.id, 0, 0, window.w, window.h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image or self.errors:
            raise Failure(f"the window '{window.name}' could not be read")
        im = image.contents
        if im.bits_per_pixel != 32 or im.byte_order != 0:
            raise Failure(f"a pixel format this test does not read ({im.bits_per_pixel} bits, order {im.byte_order})")
        raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        rows = []
        for y in range(im.height):
            line = raw[y * im.bytes_per_line:y * im.bytes_per_line + 4 * im.width]
            rgb = bytearray(3 * im.width)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(bytes(rgb))
        picture = Picture(im.width, im.height, rows)
        self.x.XFree(im.data)
        self.x.XFree(image)
        return picture


# --- windows and input ---------------------------------------------------------------------------------------------

class Window:
    def __init__(self, wid, name, x, y, w, h):
        self.id, self.name, self.x, self.y, self.w, self.h = wid, name, x, y, w, h


def run(*command, timeout=10, check=False):
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        if check:
            raise Failure(f"{' '.join(command)} did not finish within {timeout} s")
        return ""
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(command)} failed: {result.stderr.strip()}")
    return result.stdout


def windows():
    """qtractor's windows that are on the screen: its main window, dialogs, menus, the form and the editor."""
    found = []
    for wid in run("xdotool", "search", "--onlyvisible", "--class", "qtractor").split():
        info = run("xwininfo", "-id", wid).splitlines()
        fields = dict(line.strip().split(": ", 1) for line in info if line.startswith("  ") and ": " in line)
        if fields.get("Map State") != "IsViewable" or "Width" not in fields:
            continue  # closed meanwhile
        title = next((line for line in info if "Window id:" in line), "")
        name = title.split('"', 1)[1].rsplit('"', 1)[0] if '"' in title else ""
        found.append(Window(int(wid), name, int(fields["Absolute upper-left X"]),
                            int(fields["Absolute upper-left Y"]), int(fields["Width"]), int(fields["Height"])))
    return found


def wait(what, probe, timeout=10.0):
    end = time.monotonic() + timeout
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > end:
            raise Failure(f"{what}: not within {timeout:.0f} s")
        time.sleep(0.1)


def window(test):
    return next((w for w in windows() if test(w)), None)


def gone(win):
    return all(w.id != win.id for w in windows())


def click(x, y, button=1, repeat=1):
    run("xdotool", "mousemove", "--sync", str(x), str(y), check=True)
    time.sleep(0.1)
    run("xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button), check=True)


def park():
    run("xdotool", "mousemove", "--sync", *map(str, PARKED), check=True)


def press(win, keys):
    run("xdotool", "windowactivate", "--sync", str(win.id), timeout=5)
    run("xdotool", "key", keys, check=True)


def place(win, at):
    """Moves a window to `at` and waits until it is there (openbox keeps it below its title bar)."""
    run("xdotool", "windowmove", str(win.id), *map(str, at), check=True)
    return wait(f"'{win.name}' moved to {at}", lambda: window(
        lambda w: w.id == win.id and abs(w.x - at[0]) <= 2 and at[1] <= w.y <= at[1] + 30))


# --- the session ---------------------------------------------------------------------------------------------------

class Session:
    def __init__(self, plugin, output, kind="CLAP", title="TWNDL"):
        """`plugin`: the CLAP build's file, or the LV2 build's URI (found on LV2_PATH); `kind`: "CLAP" or "LV2";
        `title`: what the titles of the plug-in's windows begin with (another plug-in's, for a comparison)."""
        self.plugin, self.output, self.kind, self.title = plugin, output, kind, title
        self.work = tempfile.mkdtemp(prefix="twndl-qtractor-")
        self.processes = []
        self.env = dict(os.environ)
        self.env.pop("LD_PRELOAD", None)
        # One JACK server name for every run: JACK frees a dead server's registration only for a new server of the
        # same name, so the registration a killed run leaves behind is taken back by the next run.
        self.env.update(HOME=os.path.join(self.work, "home"), XDG_RUNTIME_DIR=os.path.join(self.work, "run"),
                        JACK_DEFAULT_SERVER="twndl-qtractor-form", JACK_NO_AUDIO_RESERVATION="1",
                        # No client starts a server of its own while ours is on its way up.
                        JACK_NO_START_SERVER="1")
        os.makedirs(self.env["HOME"])
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.editor = None

    def start(self, name, command, **options):
        log = open(os.path.join(self.work, f"{name}.log"), "w")
        process = subprocess.Popen(command, env=options.pop("env", self.env), stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, **options)
        self.processes.append(process)
        return process

    def up(self):
        # The X server picks a display number no other server holds.
        read, write = os.pipe()
        self.start("xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                            "-nolisten", "tcp"], pass_fds=(write,))
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            if not select.select([read], [], [], 10)[0]:
                raise Failure("the X server did not start")
            number += os.read(read, 16) or b"\n"
        os.close(read)
        display = f":{number.decode().strip()}"
        os.environ["DISPLAY"] = self.env["DISPLAY"] = display
        self.screen = Screen(display)

        self.start("openbox", ["openbox"])
        wait("openbox", lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
        self.start("jackd", ["jackd", "-r", "-n", self.env["JACK_DEFAULT_SERVER"], "-d", "dummy", "-r", "48000",
                             "-p", "512"])
        try:
            wait("the JACK server",
                 lambda: subprocess.run(["jack_lsp"], env=self.env, capture_output=True).returncode == 0)
        except Failure:
            with open(os.path.join(self.work, "jackd.log")) as f:
                said = f.read()
            if "Too many servers" in said:
                raise Failure("the JACK server did not start: the names of servers that were killed fill JACK's "
                              "registry in /dev/shm (with no JACK server running, /dev/shm/jack* can go)")
            raise Failure(f"the JACK server did not start: {said.strip()}")

        shim = os.path.join(self.work, "libemptyseq.so")
        run("cc", "-shared", "-fPIC", "-O2", "-o", shim, os.path.join(HERE, "emptyseq.c"), check=True, timeout=60)
        folder = os.path.join(self.work, "session")
        os.makedirs(folder)
        with open(os.path.join(HERE, "session.qtr")) as f:
            text = f.read().replace("@SESSION_DIR@", folder).replace("@PLUGIN@", self.plugin).replace("@KIND@", self.kind)
        path = os.path.join(folder, "form.qtr")
        with open(path, "w") as f:
            f.write(text)
        # qtractor writes its auto-save files into the folder it runs in.
        self.qtractor = self.start("qtractor", ["qtractor", path], cwd=folder, env=dict(self.env, LD_PRELOAD=shim))
        main = wait("qtractor's main window with the session",
                    lambda: window(lambda w: "form.qtr" in w.name), timeout=30)
        self.main = place(main, MAIN_AT)

    def down(self):
        for name in os.listdir(self.work):
            if name.endswith(".log"):
                shutil.copy(os.path.join(self.work, name), self.output)
        # One after the other, qtractor first: a JACK server killed outright leaves its name registered in
        # /dev/shm, and JACK's registry holds no more than eight.
        for process in reversed(self.processes):
            process.send_signal(signal.SIGKILL if process is getattr(self, "qtractor", None) else signal.SIGTERM)
            try:
                process.wait(15)
            except subprocess.TimeoutExpired:
                print(f"{process.args[0]} was still running 15 s after SIGTERM, and was killed")
                process.kill()
                process.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def plugin_window(self, test=lambda w: True):
        return window(lambda w: w.name.startswith(self.title + " - ") and test(w))

    def open_form(self):
        """The form as "Properties..." in the menu of the track dialog's plug-in list opens it."""
        row = (self.main.x + TRACK_ROW[0], self.main.y + TRACK_ROW[1])
        click(*row, repeat=2)
        dialog = wait("the track's dialog", lambda: window(lambda w: w.name.startswith("Track ")))
        menu = None
        for _ in range(3):  # the tab switches a moment after its click
            click(dialog.x + PLUGINS_TAB[0], dialog.y + PLUGINS_TAB[1])
            time.sleep(0.3)
            click(dialog.x + PLUGIN_ITEM[0], dialog.y + PLUGIN_ITEM[1], button=3)
            try:
                menu = wait("the plug-in's menu", lambda: window(lambda w: w.name == "Qtractor" and w.h > 200), 3)
                break
            except Failure:
                run("xdotool", "key", "Escape")
        if menu is None:
            raise Failure("the plug-in's menu did not open in the track's dialog")
        editor = self.editor.id if self.editor else None
        click(menu.x + PROPERTIES_ITEM[0], menu.y + PROPERTIES_ITEM[1])
        form = wait("the plug-in's form", lambda: self.plugin_window(lambda w: w.id != editor))
        press(dialog, "Escape")
        wait("the track's dialog closed", lambda: gone(dialog))
        form = place(form, FORM_AT)
        park()
        return form

    def close(self, win):
        press(win, "alt+F4")
        wait(f"'{win.name}' closed", lambda: gone(win))

    def open_editor(self, form):
        click(form.x + form.w + EDIT_BUTTON[0], form.y + EDIT_BUTTON[1])
        editor = wait("the plug-in's editor", lambda: self.plugin_window(lambda w: w.id != form.id))
        # Below the form, which is taller for the LV2 build (it lists the host's two ports too).
        self.editor = place(editor, (EDITOR_AT[0], max(EDITOR_AT[1], form.y + form.h + 40)))
        park()

    def knob(self):
        return self.editor.x + TIME_KNOB[0], self.editor.y + TIME_KNOB[1]

    def steady(self, form, settled=lambda picture: True, timeout=6.0, quiet=0.6):
        """The form once it shows what `settled` waits for and has not changed for `quiet` seconds (qtractor
        updates it from its idle loop), or as it is after `timeout` seconds."""
        end = time.monotonic() + timeout
        last, since = self.screen.capture(form), time.monotonic()
        while True:
            time.sleep(0.1)
            now = self.screen.capture(form)
            if now != last:
                last, since = now, time.monotonic()
            if (settled(now) and time.monotonic() - since >= quiet) or time.monotonic() > end:
                return now


# --- a test's run ---------------------------------------------------------------------------------------------------

def runtest(steps, passed):
    """Runs `steps(session, keep, problems)` in a session of its own, for the command line
    `SCRIPT PATH/TO/TWNDL.clap OUTPUT_FOLDER` or `SCRIPT LV2-URI OUTPUT_FOLDER LV2`: `keep(picture, name)` saves a screenshot in the output folder, and
    `problems` gathers what failed. A step that cannot go on raises Failure, and every window is kept then. The
    servers go down whatever happens. Returns the exit status."""
    kind = sys.argv[3] if len(sys.argv) > 3 else "CLAP"
    plugin = os.path.abspath(sys.argv[1]) if kind == "CLAP" else sys.argv[1]
    output = os.path.abspath(sys.argv[2])
    os.makedirs(output, exist_ok=True)
    for old in os.listdir(output):
        if old.endswith(".png"):
            os.remove(os.path.join(output, old))
    # ctest ends a test that runs out of time with a signal: the servers go down all the same.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda n, frame: sys.exit(f"stopped by signal {n}"))
    problems = []

    def keep(picture, name):
        picture.save(os.path.join(output, f"{name}.png"))
        return picture

    session = Session(plugin, output, kind)
    try:
        session.up()
        steps(session, keep, problems)
    except Failure as failure:
        problems.append(str(failure))
        for w in windows() if hasattr(session, "screen") else []:
            try:
                keep(session.screen.capture(w), f"window-{w.id:x}")
            except Failure:
                pass
    finally:
        session.down()

    for problem in problems:
        print(f"FAIL: {problem}")
    print(f"screenshots: {output}")
    if problems:
        return 1
    print(passed)
    return 0
