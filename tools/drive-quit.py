#!/usr/bin/env python3
"""Runs a command on an 80x25 pseudo-terminal, as a user at a terminal would:
waits for zorvapp's menu, chooses quit (Page Down is also the capital Q, then
Enter) and waits for the end. Answers the program's cursor position questions
as a terminal does. Exit status: the command's, or 1 on a time-out.

    tools/drive-quit.py command [args...]
"""
import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios
import time

BUILD_AND_MENU_SECONDS = 900  # a first build on a slow machine included
QUIT_SECONDS = 60


def main():
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[1], sys.argv[1:])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen = b""
    deadline = time.time() + BUILD_AND_MENU_SECONDS
    quit_sent = False
    questions = 0
    while True:
        if time.time() > deadline:
            print("drive-quit: timed out (menu %s)" % ("answered" if quit_sent else "not seen"))
            os.kill(pid, 9)
            return 1
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                break
            if not data:
                break
            sys.stdout.buffer.write(data)
            seen += data
            # A cursor position question: a UTF-8 terminal at 1;1 that moved
            # one column for the probe character.
            for _ in re.findall(rb"\x1b\[6n", data):
                os.write(fd, b"\x1b[1;%dR" % (1 + questions % 2))
                questions += 1
            if not quit_sent and b"(quit" in seen:
                time.sleep(1.5)  # the fade back
                os.write(fd, b"Q")
                time.sleep(0.3)
                os.write(fd, b"\r")
                quit_sent = True
                deadline = time.time() + QUIT_SECONDS
    _, status = os.waitpid(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    print("\ndrive-quit: exit status %d, quit %s" % (code, "chosen" if quit_sent else "never chosen"))
    return code if quit_sent else 1


if __name__ == "__main__":
    sys.exit(main())
