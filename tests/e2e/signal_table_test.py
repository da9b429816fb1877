"""How a signal sent to the installer ends the run, in every host, at a
dialog and while the batch runs: a hang-up is 129 host_lost, SIGTERM and
SIGINT 128 + n interrupted, and the transcript always ends with that end
record. During the batch the signal reaches the batch first, and its run
line comes before the end. A terminal that closes is a hang-up too.

Usage: signal_table_test.py INSTALLER STALL_MKDIR_SHIM SOURCE_DIR HOST...
(the hosts this build has). The answers host never waits at a dialog: it is
held in its mkdir instead, and takes the signal at the dialog that comes
next. Hosts that cannot run here (no Xvfb, xdotool or xprop for the window,
no pyte for the terminals) are left out and named; the test then skips (77)
if all else passed."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

installer, stall_shim, source_dir = (os.path.abspath(a) for a in sys.argv[1:4])
built_hosts = sys.argv[4:]
sys.path.insert(0, os.path.join(source_dir, "tests", "tty"))
sys.path.insert(0, os.path.join(source_dir, "tests", "support"))
sys.dont_write_bytecode = True  # nothing written into the sources
import xvfb  # noqa: E402
try:
    import pty_terminal
except ImportError as missing:  # pyte, the terminal emulator it draws with
    pty_terminal = None
    terminal_missing = str(missing)

# The batch: takes the signal as a batch that cleans up would, says it has
# started, and waits; 7 tells its run line from one the installer made up.
BATCH = """#!/bin/sh
trap 'exit 7' TERM HUP INT
: > started
i=0; while [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done
exit 0
"""

# What each host is answered with on the way to the batch: the welcome
# dialog, the directory prompt (kept as it is) and the notice before it.
TO_THE_BATCH = [102, 105, 132]


def end_record(signal_number):
    reason = "host_lost" if signal_number == signal.SIGHUP else "interrupted"
    return {"event": "end", "status": 128 + signal_number, "reason": reason}


class Sandbox:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="lvrd-signal-")
        os.mkdir(self.path("drive"))
        with open(self.path("copy_lvrd"), "w") as batch:
            batch.write(BATCH)
        os.chmod(self.path("copy_lvrd"), 0o755)

    def path(self, name):
        return os.path.join(self.root, name)

    def transcript(self):
        try:
            with open(self.path("transcript.jsonl"), encoding="utf-8") as lines:
                return [json.loads(line) for line in lines if line.endswith("\n")]
        except FileNotFoundError:
            return []

    def opened(self, idd):
        return any(r.get("event") == "open" and r.get("idd") == idd for r in self.transcript())

    def environment(self, host):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.root,
            "LC_ALL": "ja_JP.UTF-8",
            "LVRD_UI": host,
            "LVRD_DRIVE_C": self.path("drive"),
            "LVRD_TRANSCRIPT": self.path("transcript.jsonl"),
        }
        for sanitizer in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if sanitizer in os.environ:
                env[sanitizer] = os.environ[sanitizer]
        suppressions = os.path.join(source_dir, "tests", host, "lsan_suppressions.txt")
        if os.path.exists(suppressions):
            env["LSAN_OPTIONS"] = "suppressions=%s:print_suppressions=0" % suppressions
        return env

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def wait_until(ready, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if ready():
            return True
        time.sleep(0.02)
    return ready()


class Plain:
    """The answers host: no terminal, an answer file read at start."""

    def __init__(self, box, moment):
        self.box = box
        env = box.environment("answers")
        with open(box.path("answers.txt"), "w") as answers:
            answers.write("102 ok\n105 ok\n132 ok\n106 ok\n")
        env["LVRD_ANSWERS"] = box.path("answers.txt")
        if moment == "dialog":
            # Held in its mkdir, between the directory prompt and the next
            # dialog: the signal is taken when that dialog comes.
            env["LD_PRELOAD"] = stall_shim
            env["LVRD_STALL_MARK"] = box.path("in-mkdir")
        self.process = subprocess.Popen([installer], cwd=box.root, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.pid = self.process.pid

    def at_dialog(self):
        return wait_until(lambda: os.path.exists(self.box.path("in-mkdir")))

    def to_batch(self):
        return True

    def finish(self):
        try:
            _, error = self.process.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, error = self.process.communicate()
            return None, "hung; " + error.decode(errors="replace")
        return self.process.returncode, error.decode(errors="replace")


class Terminal:
    """The console and tty hosts, on a pseudo-terminal of the test's own."""

    def __init__(self, box, host):
        self.box = box
        env = box.environment(host)
        env["TERM"] = "dumb" if host == "console" else "xterm"
        self.enter = "\n" if host == "console" else "\r"
        # The console asks for the directory's text, then for its button.
        self.presses = {105: 2} if host == "console" else {}
        self.terminal = pty_terminal.Terminal([installer], env, box.root)
        self.pid = self.terminal.pid

    def settled(self, idd):
        # The dialog opened and the host has drawn it and waits for a key.
        if not wait_until(lambda: (self.terminal.pump(0), self.box.opened(idd))[1]):
            return False
        self.terminal.quiet(0.1)
        return True

    def at_dialog(self):
        return self.settled(102)

    def to_batch(self):
        for idd in TO_THE_BATCH:
            for _ in range(self.presses.get(idd, 1)):
                if not self.settled(idd):
                    return False
                self.terminal.send(self.enter)
        return True

    def hang_up(self):
        # As a terminal window closed: the kernel sends the hang-up, and the
        # terminal reads and writes no more.
        self.terminal.close()

    def finish(self):
        status = self.terminal.wait_exit(20)
        said = self.terminal.raw.decode(errors="replace")
        if status is None:
            self.terminal.kill()
            return None, "hung; " + said
        self.terminal.close()
        return status, said


class Window:
    """The gui host on the test's own X server, answered with keys."""

    def __init__(self, box, display):
        self.box = box
        self.display = display
        env = box.environment("gui")
        env.update({"DISPLAY": display, "DBUS_SESSION_BUS_ADDRESS": "", "XMODIFIERS": ""})
        self.process = subprocess.Popen([installer], cwd=box.root, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.pid = self.process.pid
        self.seen = set()

    def tool(self, *argv):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.display, "LC_ALL": "C.UTF-8"}
        done = subprocess.run(argv, env=env, capture_output=True, text=True)
        return done.stdout.strip() if done.returncode == 0 else ""

    def focused_dialog(self):
        # A window of this run that has the keyboard and was not answered yet.
        window = self.tool("xdotool", "getwindowfocus")
        if window in ("", "0", "1") or window in self.seen:
            return None
        if self.tool("xprop", "-id", window, "_NET_WM_PID").endswith("= %d" % self.pid):
            return window
        return None

    def settled(self, idd):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            window = self.focused_dialog() if self.box.opened(idd) else None
            if window:
                self.seen.add(window)
                return True
            time.sleep(0.02)
        return False

    def at_dialog(self):
        return self.settled(102)

    def to_batch(self):
        for idd in TO_THE_BATCH:
            if not self.settled(idd):
                return False
            self.tool("xdotool", "key", "Return")
        return True

    finish = Plain.finish


class XServer:
    """Xvfb on a display it picks itself."""

    def __init__(self):
        self.process, self.display = xvfb.start()

    def stop(self):
        self.process.terminate()
        self.process.wait()


def run_case(host, moment, ending, display):
    signal_number = signal.SIGHUP if ending == "closed" else ending
    box = Sandbox()
    try:
        if host == "answers":
            run = Plain(box, moment)
        elif host == "gui":
            run = Window(box, display)
        else:
            run = Terminal(box, host)
        if moment == "dialog":
            reached = run.at_dialog()
        else:
            reached = run.to_batch() and wait_until(lambda: os.path.exists(box.path("started")))
        if not reached:
            os.kill(run.pid, signal.SIGKILL)
            status, said = run.finish()
            return ["the %s was not reached: %s" % (moment, said[-600:])]
        if ending == "closed":
            run.hang_up()
        else:
            os.kill(run.pid, signal_number)
        status, said = run.finish()
        faults = []
        expected = end_record(signal_number)
        if status != expected["status"]:
            faults.append("exit status %s, not %d: %s" % (status, expected["status"], said[-600:]))
        records = box.transcript()
        if not records or records[0].get("host") != host:
            faults.append("the run was not the %s host's: %s" % (host, records[:1]))
        if not records or records[-1] != expected:
            faults.append("the transcript ends with %s, not %s" % (records[-1:] or "nothing", expected))
        runs = [r for r in records if r.get("event") == "run"]
        if moment == "batch":
            if len(records) < 2 or records[-2].get("event") != "run" or records[-2].get("status") != 7:
                faults.append("no run line with the batch's own status before the end: %s" % records[-2:])
        elif runs:
            faults.append("a batch ran: %s" % runs)
        return faults
    finally:
        box.remove()


def main():
    hosts = [h for h in ("answers", "console", "tty", "gui") if h in built_hosts]
    left_out = ["%s (not built)" % h for h in ("answers", "console", "tty", "gui") if h not in built_hosts]
    server = None
    if pty_terminal is None:
        for host in ("console", "tty"):
            if host in hosts:
                hosts.remove(host)
                left_out.append("%s (%s)" % (host, terminal_missing))
    if "gui" in hosts:
        missing = [tool for tool in ("Xvfb", "xdotool", "xprop") if not shutil.which(tool)]
        if not missing:
            server = XServer()
        if missing or not server.display:
            hosts.remove("gui")
            left_out.append("gui (%s)" % ("missing " + ", ".join(missing) if missing else "Xvfb did not start"))
    failed = 0
    try:
        for host in hosts:
            for moment in ("dialog", "batch"):
                endings = [signal.SIGHUP, signal.SIGTERM, signal.SIGINT]
                if host in ("console", "tty"):
                    endings.append("closed")
                for ending in endings:
                    how = "its terminal closed" if ending == "closed" else signal.Signals(ending).name
                    name = "%s at %s, %s" % (host, "a dialog" if moment == "dialog" else "the batch", how)
                    start = time.monotonic()
                    faults = run_case(host, moment, ending, server.display if server else None)
                    print("%s %s (%.1f s)" % ("FAIL" if faults else "ok  ", name, time.monotonic() - start),
                          flush=True)
                    for fault in faults:
                        print("     " + fault, flush=True)
                    failed += bool(faults)
    finally:
        if server:
            server.stop()
    if failed:
        print("%d case(s) failed" % failed)
        return 1
    if left_out:
        print("SKIP: not run here: " + ", ".join(left_out))
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())
