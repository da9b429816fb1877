"""A terminal of the test's own for the tty host: a pseudo-terminal whose raw
bytes are kept, fed to a terminal emulator (pyte) that draws what a user
would see and answers cursor position reports, as a terminal with narrow or
double-width line characters would, or not at all."""
import codecs
import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time
import unicodedata

import pyte
import pyte.screens

_narrow_width = pyte.screens.wcwidth


def _double_width_ambiguous(char):
    # As xterm -cjk_width: East Asian Ambiguous characters take two cells.
    if len(char) == 1 and unicodedata.east_asian_width(char) == "A":
        return 2
    return _narrow_width(char)


class _Screen(pyte.Screen):
    def __init__(self, columns, lines, answer):
        super().__init__(columns, lines)
        self.answer = answer
        self.last_drawn = ""

    def write_process_input(self, data):
        self.answer(data)

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_drawn = data[-1]

    def repeat_character(self, count=1, *args, **kwargs):
        # REP, which curses uses for runs when the description has it.
        if self.last_drawn:
            super().draw(self.last_drawn * max(count, 1))


class _Stream(pyte.Stream):
    csi = dict(pyte.Stream.csi, b="repeat_character")


class Terminal:
    """The installer on a COLUMNS x LINES pseudo-terminal.

    reports: "narrow" answers cursor reports as drawn, "wide" draws and
    answers as a terminal whose ambiguous-width characters take two cells,
    None never answers."""

    def __init__(self, argv, env, cwd, columns=100, lines=30, encoding="utf-8", reports="narrow"):
        pyte.screens.wcwidth = _double_width_ambiguous if reports == "wide" else _narrow_width
        self.reports = reports
        self.raw = b""
        self.screen = _Screen(columns, lines, self._answer)
        self.stream = _Stream(self.screen)
        # A UTF-8 terminal too takes ESC ( 0 line drawing; pyte would not.
        self.stream.use_utf8 = False
        self.decoder = codecs.getincrementaldecoder(encoding)("replace")
        self.status = None
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)

    def _answer(self, data):
        if self.reports is not None and self.fd is not None:
            os.write(self.fd, data.encode())

    def pump(self, seconds=0.0):
        """Reads what the installer wrote, for up to `seconds`."""
        deadline = time.monotonic() + seconds
        while self.fd is not None:
            left = max(0.0, deadline - time.monotonic())
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                return
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                self.close()
                return
            self.raw += chunk
            self.stream.feed(self.decoder.decode(chunk))

    def send(self, data):
        if isinstance(data, str):
            data = data.encode()
        while data and self.fd is not None:
            # The terminal's input queue is small: read its output meanwhile.
            _, writable, _ = select.select([], [self.fd], [], 0.05)
            if writable:
                data = data[os.write(self.fd, data[:4096]):]
            else:
                self.pump(0)

    def text(self):
        return "\n".join(self.line(y) for y in range(self.screen.lines))

    def line(self, row):
        return self.row(row % self.screen.lines)[0]

    def wait_for(self, text, seconds=5.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if text in self.text():
                return True
            if self.fd is None:
                break
            self.pump(0.02)
        return text in self.text()

    def wait_raw(self, data, seconds=5.0):
        deadline = time.monotonic() + seconds
        while data not in self.raw and self.fd is not None and time.monotonic() < deadline:
            self.pump(0.02)
        return data in self.raw

    def quiet(self, seconds=0.3):
        """Reads until the installer has written nothing for `seconds`."""
        while self.fd is not None:
            before = len(self.raw)
            self.pump(seconds)
            if len(self.raw) == before:
                return

    def wait_exit(self, seconds=5.0):
        """The exit status, -N for a signal N, or None while it runs."""
        deadline = time.monotonic() + seconds
        while self.status is None and time.monotonic() < deadline:
            if self.fd is not None:
                self.pump(0.02)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
            elif self.fd is None:
                time.sleep(0.02)
        return self.status

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def kill(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        self.close()

    def row(self, row):
        """Screen row `row` as text, and the column of each of its characters
        (a wide character's second cell holds nothing of its own)."""
        line = self.screen.buffer[row]
        columns = [x for x in range(self.screen.columns) if line[x].data != ""]
        return "".join(line[x].data for x in columns), columns

    def cells(self, row, text):
        """The pyte characters of the first `text` on screen row `row`."""
        line, columns = self.row(row)
        at = line.index(text)
        return [self.screen.buffer[row][columns[at + i]] for i in range(len(text))]

    def column(self, row, text, last=False):
        """The screen column of (the first or last) `text` on row `row`."""
        line, columns = self.row(row)
        return columns[line.rindex(text) if last else line.index(text)]

    def find_row(self, text):
        for row in range(self.screen.lines):
            if text in self.line(row):
                return row
        return -1
