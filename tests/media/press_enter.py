#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal and presses Enter until it ends, as a
user taking every default would; exits with the command's status.

Usage: press_enter.py SECONDS OUTPUT_FILE COMMAND...
What the command drew goes to OUTPUT_FILE; past SECONDS it is killed and the
status is 124."""
import os
import pty
import select
import signal
import sys
import time


def main():
    limit = float(sys.argv[1])
    output = open(sys.argv[2], "wb")
    pid, terminal = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[3], sys.argv[3:])
    deadline = time.monotonic() + limit
    next_press = time.monotonic() + 1.0
    while True:
        now = time.monotonic()
        if now > deadline:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            return 124
        ready, _, _ = select.select([terminal], [], [], 0.2)
        if ready:
            try:
                drawn = os.read(terminal, 65536)
            except OSError:
                drawn = b""
            output.write(drawn)
            output.flush()
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status) if status else 0
        if now >= next_press:
            try:
                os.write(terminal, b"\r")
            except OSError:
                pass
            next_press = now + 0.7


if __name__ == "__main__":
    status = main()
    sys.exit(status if status >= 0 else 128 - status)
