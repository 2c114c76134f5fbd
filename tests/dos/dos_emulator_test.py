#!/usr/bin/env python3
"""The DOS build of the program (ZORVAPP.COM) run in DOSBox, an emulator we
did not write, under Xvfb, driven through the emulator's window with
xdotool:

- with no mouse driver loaded, the title, captured by the emulator itself
  (Ctrl+F5), is the picture the headless machine draws of it without one,
  and the courier example typed in writes the same QZ-ZORV.APP bytes as the
  Linux program given the same keys (the headless machine's run);
- with DOSBox's own driver, the captured title is the headless one with
  the mouse cursor where the driver's reset put it, and with the cursor
  over the highlighted item (which the menu keeps drawing, under a cursor
  that a real driver draws into text memory);
- a click on "coder" through the emulator's mouse driver chooses that role,
  and Ctrl+C then leaves by the normal way out, with the answers so far on
  disk, status 130 and DOS back at its prompt (a finished run: status 0),
  as the terminal leaves the shell: the cursor shown in its normal shape,
  the prompt on a clean line below the picture, which moves up a row;
- a name DOS refuses for the file is said in DOS's terms;
- neither run sets off the emulator's "Illegal read/write" (DOSBox 0.74's
  INT 15h AH=86h with CX above 0 runs on into a block copy over memory).

usage: dos_emulator_test.py <ZORVAPP.COM> <zorvapp-headless>
Exits 77 (skipped) with the reason when the emulator cannot run here."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import read_png  # noqa: E402
from screen_text import cursor_shown, screen_rows  # noqa: E402

SKIP = 77

# The keys the window machine's test types for the courier example: the
# menu by keys, the handle with Tab, then every answer and Enter.
COURIER_ANSWERS = ["qz", "3035550187", "ref one", "ref two", "kryo@zorv", "", "", "see you",
                   "line a", "line b", "", "", "", ""]

# DOSBox takes a key at a time from its window; slower than a person types
# is slow enough for it even on a busy machine.
KEY_DELAY_MS = "120"

# DOSBox always has its own mouse driver. This .COM takes it away as a PC
# without one is: INT 33h set to 0000:0000 (INT 21h AH=25h), as DOS leaves
# it when no driver was loaded.
NO_MOUSE_DRIVER = bytes([
    0xB8, 0x33, 0x25,  # mov ax, 2533h
    0x31, 0xD2,        # xor dx, dx
    0x8E, 0xDA,        # mov ds, dx
    0xCD, 0x21,        # int 21h
    0xCD, 0x20,        # int 20h
])

failures = []


passes = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    (passes if ok else failures).append(what)
    return ok


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(SKIP)


def wait_for(predicate, seconds, step=0.2):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


class Xvfb:
    """An X server of the test's own, on the first free display."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-noreset", "-nolisten",
             "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.process.kill()
            skip("Xvfb did not start")
        self.display = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait()


class Dosbox:
    """One DOSBox whose C: is a fresh directory holding the program; its
    autoexec runs the program and DOSBox ends when the program does, or
    with `stay`, goes on at the prompt as DOS does for a user."""

    def __init__(self, x, com, mouse_driver=True, stay=False):
        self.x = x
        self.dir = tempfile.mkdtemp(prefix="zorv-dos-")
        self.drive = os.path.join(self.dir, "c")
        self.captures = os.path.join(self.dir, "capture")
        os.mkdir(self.drive)
        os.mkdir(self.captures)
        shutil.copy(com, os.path.join(self.drive, "ZORVAPP.COM"))
        with open(os.path.join(self.drive, "NOMOUSE.COM"), "wb") as f:
            f.write(NO_MOUSE_DRIVER)
        conf = os.path.join(self.dir, "dosbox.conf")
        with open(conf, "w") as f:
            # vgaonly: text mode in 9-dot cells, 720x400, as a VGA card
            # shows it. The mouse is not locked, so the window's pointer
            # position is the driver's. Keys by their symbols, which
            # xdotool's are. A fixed speed of about a 386's (DOSBox's
            # cycles) rather than all the host gives: the program must keep
            # up on the slowest PC it is for, and the other tests keep
            # their share of the machine.
            f.write(f"""[sdl]
fullscreen=false
output=surface
autolock=false
usescancodes=false
[dosbox]
machine=vgaonly
captures={self.captures}
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cputype=386
cycles=fixed 8000
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c {self.drive}
c:
{"" if mouse_driver else "NOMOUSE.COM"}
ZORVAPP.COM
@IF ERRORLEVEL 130 ECHO broken off >> STATUS.TXT
@IF NOT ERRORLEVEL 1 ECHO ended >> STATUS.TXT
{"" if stay else "exit"}
""")
        # The pointer off the window, so the driver's cursor stays where its
        # reset put it until the test moves it.
        self.xdotool("mousemove", "1000", "700")
        env = dict(os.environ, DISPLAY=x.display, SDL_VIDEODRIVER="x11", HOME=self.dir,
                   SDL_AUDIODRIVER="dummy")
        self.log = open(os.path.join(self.dir, "dosbox.log"), "w")
        self.process = subprocess.Popen(["dosbox", "-conf", conf], env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.window = wait_for(self._find_window, 20)
        if not self.window:
            self.log.flush()
            with open(self.log.name) as f:
                print(f.read())
            self.close()
            skip("DOSBox did not open its window")

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.x.display),
                       check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _find_window(self):
        out = subprocess.run(["xdotool", "search", "--name", "DOSBox"],
                             env=dict(os.environ, DISPLAY=self.x.display),
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None

    def focus(self):
        self.xdotool("windowfocus", self.window)
        self.xdotool("mousemove", "--window", self.window, "700", "390")

    def keys(self, *names):
        self.xdotool("key", "--delay", KEY_DELAY_MS, *names)

    def type(self, text):
        self.xdotool("type", "--delay", KEY_DELAY_MS, text)

    def capture(self):
        """The emulator's own capture of its screen (Ctrl+F5), or None."""
        before = set(os.listdir(self.captures))
        self.xdotool("key", "--window", self.window, "ctrl+F5")
        fresh = wait_for(lambda: set(os.listdir(self.captures)) - before, 10)
        if not fresh:
            return None
        path = os.path.join(self.captures, sorted(fresh)[0])
        # Written by the time its size stops changing.
        wait_for(lambda: os.path.getsize(path) > 0, 5)
        time.sleep(0.3)
        return path

    def screen(self):
        """The emulator's capture of its screen as 25 rows of text, or
        None."""
        shot = self.capture()
        return screen_rows(read_png(shot)) if shot else None

    def wait_for_screen(self, predicate, seconds):
        """Captures until one shows what `predicate` looks for in the rows:
        those rows, or None."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            rows = self.screen()
            if rows and predicate(rows):
                return rows
            time.sleep(0.3)
        return None

    def illegal_accesses(self):
        """The lines of the emulator's log that say it refused a read or a
        write of memory."""
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return [line.strip() for line in f if "Illegal read" in line or "Illegal write" in line]

    def file(self, name):
        try:
            with open(os.path.join(self.drive, name), "rb") as f:
                return f.read()
        except OSError:
            return None

    def wait_for_file(self, name, contents, seconds):
        return wait_for(lambda: self.file(name) == contents, seconds)

    def status(self):
        """How the program ended, as the autoexec's ERRORLEVEL tests wrote
        it: "ended" for 0, "broken off" for 130."""
        text = self.file("STATUS.TXT")
        return text.decode("ascii", "replace").strip() if text is not None else None

    def ended(self, seconds):
        try:
            self.process.wait(seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def headless_run(headless, script, mouse):
    """The Linux program on the headless machine, in a directory of its own:
    that directory and the run's exit status."""
    work = tempfile.mkdtemp(prefix="zorv-linux-")
    path = os.path.join(work, "script")
    with open(path, "w") as f:
        f.write(script)
    env = dict(os.environ, ZORVAPP_SCRIPT=path, ZORVAPP_MOUSE=mouse)
    status = subprocess.run([headless], cwd=work, env=env, stdout=subprocess.DEVNULL).returncode
    return work, status


def linux_courier_file(headless):
    script = "wait 3000\next 80\next 80\nenter\ntext kryo\nkey 9\ntext x\nenter\n"
    for answer in COURIER_ANSWERS:
        if answer:
            script += f"text {answer}\n"
        script += "enter\n"
    script += "wait 3000\n"
    work, _ = headless_run(headless, script, "none")
    with open(os.path.join(work, "qz-ZORV.APP"), "rb") as f:
        contents = f.read()
    shutil.rmtree(work, ignore_errors=True)
    return contents


def headless_title(headless, out, mouse, pointer=""):
    work, _ = headless_run(headless, f"wait 2500\n{pointer}picture {out}\nbreak\n", mouse)
    shutil.rmtree(work, ignore_errors=True)
    return read_png(out)


def same_picture(a, b):
    """Whether two pictures are equal, compared in 16-bit colour (5-6-5):
    DOSBox's capture comes from its 16-bit surface (170 is 173 there, 85 is
    82 in red and blue)."""
    if a[0] != b[0] or a[1] != b[1]:
        return False, f"{a[0]}x{a[1]} against {b[0]}x{b[1]}"

    def rgb565(p):
        return (p[0] >> 3, p[1] >> 2, p[2] >> 3)

    differing = 0
    for row_a, row_b in zip(a[2], b[2]):
        for p, q in zip(row_a, row_b):
            if rgb565(p) != rgb565(q):
                differing += 1
    return differing == 0, f"{differing} pixels differ"


def title_shown(dos, title):
    """Captures until one shows the title (until then they show the fade):
    whether one did, and how the last one compared."""
    verdict = (False, "no capture")
    end = time.monotonic() + 30
    while time.monotonic() < end:
        shot = dos.capture()
        if shot:
            verdict = same_picture(read_png(shot), title)
            if verdict[0]:
                break
        time.sleep(0.5)
    return verdict


def courier_run(x, com, expected, title):
    """The courier example typed with no mouse driver: whether the file
    came out as expected, whether the run ended with status 0, the file,
    and how the title compared (no mouse cursor on it)."""
    dos = Dosbox(x, com, mouse_driver=False)
    try:
        # The menu takes keys once the title has faded in.
        verdict = title_shown(dos, title)
        dos.focus()
        dos.keys("Down", "Down", "Return")
        form = dos.wait_for_screen(lambda rows: "(courier application):" in rows[8], 20)
        dos.type("kryo")
        dos.keys("Tab")
        dos.type("x")
        dos.keys("Return")
        for answer in COURIER_ANSWERS:
            if answer:
                dos.type(answer)
            dos.keys("Return")
        written = dos.wait_for_file("QZ-ZORV.APP", expected, 30)
        ended = dos.ended(30) and dos.status() == "ended"
        clean = dos.illegal_accesses()
        return written and form is not None, ended, dos.file("QZ-ZORV.APP"), verdict, clean
    finally:
        dos.close()


CODER_SO_FAR = b"zorv application: kryo (coder)\r\nphone number: "
# The file's name with an abbreviation DOS does not allow in a name, and what
# the form says of it.
REFUSED_ABBREVIATION = "<a"
REFUSED_NOTE = "cannot create <a-ZORV.APP: not a name DOS allows"
PROMPT = "C:\\>"


def without_spinner(rows):
    """The rows with the field editor's spinner, which turns while the field
    waits, read as one character whatever its step."""
    return [row.translate(str.maketrans("|%-\\", "****")) for row in rows]


def rows_moved_up(before, after):
    """How many rows the picture `before` moved up to leave the prompt alone
    on the last row of `after`, blank rows between; None when the prompt
    stands anywhere else or the picture is not whole. DOS starts its prompt
    with a line feed, and each line the batch runs after the program adds
    one."""
    if before is None or after is None or after[-1].rstrip() != PROMPT:
        return None
    before, after = without_spinner(before), without_spinner(after)
    for moved in range(1, len(before)):
        kept = len(before) - moved
        if after[:kept] == before[moved:] and all(not r.strip() for r in after[kept:-1]):
            return moved
    return None


def steady_screen(dos, seconds=20):
    """The screen once two captures in a row read the same (the spinner
    aside): the program waits for a key."""
    last = None
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        rows = dos.screen()
        if rows is not None and last is not None and without_spinner(rows) == without_spinner(last):
            return rows
        last = rows
    return None


class MouseRun:
    """What the run with the emulator's mouse showed: the captures of the
    title and of the cursor over the highlighted item, the note for a name
    DOS refuses, the file, the status, the screen before and after Ctrl+C,
    whether the cursor showed after, and the emulator's illegal accesses."""
    verdict = hover_verdict = (False, "not reached")
    refused = False
    file = None
    status = False
    before = after = None
    cursor = False
    illegal = ()


def leave_with_ctrl_c(dos, run):
    """Ctrl+C in the phone field, once the abbreviation is taken: DOS makes
    the file when the program creates it (and keeps what it writes in its
    buffers until the program ends and closes it)."""
    wait_for(lambda: dos.file("QZ-ZORV.APP") is not None, 20)
    run.before = steady_screen(dos)
    dos.keys("ctrl+c")
    run.status = wait_for(lambda: dos.status() == "broken off", 20)
    # DOS at its prompt, and the cursor there, blinking: shown in some of the
    # captures.
    run.after = dos.wait_for_screen(lambda rows: rows[-1].rstrip() == PROMPT, 20)
    column = len(PROMPT) + 1
    def cursor_there():
        shot = dos.capture()
        return shot is not None and cursor_shown(read_png(shot), column, 25)

    run.cursor = wait_for(cursor_there, 10, 0.1)
    run.file = dos.file("QZ-ZORV.APP")


def mouse_run(x, com, title, hovering, over_coder):
    """The title captured, the pointer over the highlighted item and
    captured, "coder" clicked, the handle typed, an abbreviation DOS refuses
    for a name and then one it takes, Ctrl+C: a MouseRun."""
    dos = Dosbox(x, com, stay=True)
    run = MouseRun()
    try:
        run.verdict = title_shown(dos, title)
        # Over "artist": the window's pixel (540, 120) is the driver's
        # (540, 60), the cell the headless picture's cursor is on.
        dos.xdotool("mousemove", "--window", dos.window, "540", "120")
        run.hover_verdict = title_shown(dos, hovering)
        # "coder", the second item: its row's middle, in the window's
        # 720x400 (9x16 cells). Clicked once the driver has the pointer
        # there: its cursor shows on the item.
        dos.xdotool("mousemove", "--window", dos.window, str(9 * 60), str(16 * 8 + 8))
        title_shown(dos, over_coder)
        dos.xdotool("click", "1")
        dos.wait_for_screen(lambda rows: "(coder application):" in rows[8], 20)
        dos.focus()
        dos.type("kryo")
        dos.keys("Return")
        dos.type(REFUSED_ABBREVIATION)
        dos.keys("Return")
        run.refused = dos.wait_for_screen(lambda rows: any(REFUSED_NOTE in r for r in rows),
                                          20) is not None
        dos.type("qz")
        dos.keys("Return")
        leave_with_ctrl_c(dos, run)
        run.illegal = dos.illegal_accesses()
        return run
    finally:
        dos.close()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    com, headless = sys.argv[1], sys.argv[2]
    for tool in ("dosbox", "Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed (make test installs it as root)")
    if not os.path.exists(com):
        skip(f"{com} is not built (make dos)")
    x = Xvfb()
    try:
        expected = linux_courier_file(headless)

        pictures = tempfile.mkdtemp(prefix="zorv-titles-")
        title_none = headless_title(headless, os.path.join(pictures, "none.png"), "none")
        title = headless_title(headless, os.path.join(pictures, "ps2.png"), "ps2")
        hovering = headless_title(headless, os.path.join(pictures, "hover.png"), "ps2",
                                  "mouse 540 60\nwait 100\n")
        over_coder = headless_title(headless, os.path.join(pictures, "coder.png"), "ps2",
                                    "mouse 540 68\nwait 100\n")
        shutil.rmtree(pictures, ignore_errors=True)

        # The whole courier example. Keys typed into an emulator's window
        # can be lost when the machine is very busy: one more run then.
        written, ended, got, verdict, illegal = courier_run(x, com, expected, title_none)
        if not written:
            print("the first run's file differed; running once more", flush=True)
            written, ended, got, verdict, illegal = courier_run(x, com, expected, title_none)
        check(verdict[0], "with no mouse driver the title is the headless title without one "
                          f"(no cursor: {verdict[1]})")
        check(written, "the courier example, typed with no mouse driver loaded, writes the "
                       "Linux program's QZ-ZORV.APP bytes")
        if not written:
            print(f"  Linux: {expected!r}\n  DOS:   {got!r}")
        check(ended, "the program ends with status 0, and DOSBox with it")

        run = mouse_run(x, com, title, hovering, over_coder)
        if run.file != CODER_SO_FAR:
            print("the click's run chose no coder; running once more", flush=True)
            run = mouse_run(x, com, title, hovering, over_coder)
        check(run.verdict[0], f"the emulator's capture of the title is the headless title "
                              f"({run.verdict[1]})")
        check(run.hover_verdict[0], "the mouse cursor shows over the highlighted item, which the "
                                    f"menu draws again and again ({run.hover_verdict[1]})")
        check(run.refused, f"an abbreviation DOS refuses in a name says \"{REFUSED_NOTE}\"")
        check(run.file == CODER_SO_FAR, "a click on coder through the emulator's mouse chooses "
                                        "that role, and the answers given are on disk after Ctrl+C")
        if run.file != CODER_SO_FAR:
            print(f"  expected {CODER_SO_FAR!r}\n  got      {run.file!r}")
        check(run.status, "Ctrl+C ends the program with status 130 and DOS goes on")
        moved_up = rows_moved_up(run.before, run.after)
        check(moved_up is not None, "after Ctrl+C the picture, whole, moves up and DOS's prompt "
                                    f"stands alone on a clean line below it (by {moved_up} rows)")
        if not moved_up:
            for name, rows in (("before", run.before), ("after", run.after)):
                print(f"  {name}:", *(repr(r) for r in rows or []), sep="\n    ")
        check(run.cursor, "after Ctrl+C the cursor shows after the prompt, in its normal shape")
        for name, lines in (("courier", illegal), ("mouse", run.illegal)):
            check(not lines, f"the {name} run's emulator log has no illegal read or write "
                             f"({len(lines)} lines)")
            for line in lines[:3]:
                print(f"  {line}")
    finally:
        x.close()
    print(f"{len(passes)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
