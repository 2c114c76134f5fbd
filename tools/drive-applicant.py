#!/usr/bin/env python3
"""Takes one applicant through zorvapp over a command (ssh -tt ...) on an
80x25 pseudo-terminal, as a person at a terminal would: waits for the role
menu, chooses courier, types the answers and then either lets the form end
(finish, and a key for the door's closing line) or drops the connection in
the middle of the form (hangup). Answers
the program's cursor position questions as a terminal does.

    tools/drive-applicant.py finish|hangup command [args...]

Exit status: 0 when the run went as asked (finish: the command ended with
status 0), 1 otherwise.
"""
import fcntl
import os
import pty
import re
import select
import signal
import struct
import sys
import termios
import time

MENU_SECONDS = 60
FORM_SECONDS = 30
END_SECONDS = 60

# The courier's answers; the closing holds a typed cent sign (code page
# 437's 0x9B, the C1 CSI to an 8-bit terminal) and a Ctrl+A.
FINISHED = ("kryo\rqz\r3035550187\rref one\rref two\rkryo@zorv\r\r\r"
            "see you \u00a2 \x01 soon\rline a\rline b\r\r\r\r\r")
# A Ctrl+A in the handle and a cent sign in the abbreviation, up to the
# second reference, then the connection goes.
BROKEN = "v\x01ex\r\u00a2b\r2125550100\rref three\r"


class Terminal:
    def __init__(self, argv):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvp(argv[0], argv)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.seen = b""
        self.questions = 0
        self.closed = False

    def pump(self, seconds):
        """Reads (and answers) for up to `seconds`; False once the other end is gone."""
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            self.closed = True
            return False
        self.seen += data
        for _ in re.findall(rb"\x1b\[6n", data):
            os.write(self.fd, b"\x1b[1;%dR" % (1 + self.questions % 2))
            self.questions += 1
        return True

    def wait_for(self, pattern, seconds):
        start = len(self.seen)
        deadline = time.time() + seconds
        while time.time() < deadline:
            if not self.pump(0.2):
                return False
            if pattern in self.seen[max(0, start - len(pattern)):]:
                return True
        return False

    def settle(self, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline and self.pump(0.1):
            pass

    def send(self, text):
        os.write(self.fd, text.encode("utf-8"))


def main():
    mode, argv = sys.argv[1], sys.argv[2:]
    t = Terminal(argv)
    if not t.wait_for(b"(quit", MENU_SECONDS):
        print("drive-applicant: no menu; the end of what came:", t.seen[-400:])
        os.kill(t.pid, signal.SIGKILL)
        return 1
    t.settle(1.5)  # the fade back
    t.send("\x1b[B\x1b[B\r")  # down twice to courier, Enter
    if not t.wait_for(b"courier", FORM_SECONDS):
        print("drive-applicant: no courier form")
        os.kill(t.pid, signal.SIGKILL)
        return 1
    t.settle(1.0)
    if mode == "hangup":
        t.send(BROKEN)
        t.settle(3.0)
        # The client goes away: sshd hangs up the door's terminal.
        os.kill(t.pid, signal.SIGKILL)
        os.waitpid(t.pid, 0)
        print("drive-applicant: connection dropped in the form")
        return 0
    t.send(FINISHED)
    # The door holds its closing line until a key is pressed.
    if t.wait_for(b"reached the group", END_SECONDS):
        t.settle(0.5)
        t.send("\r")
    deadline = time.time() + END_SECONDS
    while time.time() < deadline and t.pump(0.2):
        pass
    if not t.closed:
        print("drive-applicant: the run did not end")
        os.kill(t.pid, signal.SIGKILL)
        return 1
    _, status = os.waitpid(t.pid, 0)
    code = os.waitstatus_to_exitcode(status)
    print("drive-applicant: finished, exit status %d" % code)
    return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
