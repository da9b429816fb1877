# Keeps the run's summary as the hosts end, and writes it whatever ends the
# run: the last host, every host failing, a --limit without the controller,
# or a stop (Ctrl+C), which the summary says, with the hosts done so far.
# Loaded without being enabled: it acts only on the playbook's own tasks.

import atexit
import importlib.util
import os
import signal
import time

from ansible.plugins.callback import CallbackBase

DOCUMENTATION = r"""
name: lvrd_summary
type: aggregate
short_description: Writes the summary of a Lumivard install run, also when the run is stopped
description: Fills in the summary the lvrd_summary task started, one line a host of lvrd_install.
"""

_spec = importlib.util.spec_from_file_location(
    "lvrd_summary_action", os.path.join(os.path.dirname(__file__), "..", "action_plugins", "lvrd_summary.py"))
summary_side = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(summary_side)

# Written at most this often while hosts end; always at the end.
EVERY_SECONDS = 2


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = "aggregate"
    CALLBACK_NAME = "lvrd_summary"
    CALLBACK_NEEDS_ENABLED = False

    def __init__(self):
        super().__init__()
        self.run = None
        self.lines = {}
        self.visiting = set()
        self.written = 0.0
        self.ended = False
        self.pid = os.getpid()
        atexit.register(self.stopped)
        # Ansible ends at SIGTERM or SIGHUP without a word; made a stop like
        # Ctrl+C, the summary still says how far the run got.
        for number in (signal.SIGTERM, signal.SIGHUP):
            if signal.getsignal(number) == signal.SIG_DFL:
                signal.signal(number, self.told_to_stop)

    def told_to_stop(self, number, frame):
        if os.getpid() != self.pid:
            # A worker forked from this process dies as it would have.
            signal.signal(number, signal.SIG_DFL)
            os.kill(os.getpid(), number)
            return
        raise KeyboardInterrupt

    def write(self, state, ended=None):
        text, counts = summary_side.summary_text(self.run, list(self.lines.values()), state,
                                                 self.visiting if state != "finished" else (), ended)
        summary_side.write_atomically(self.run["summary"], text)
        self.written = time.monotonic()
        return counts

    def v2_runner_on_start(self, host, task):
        if self.run and task.action.endswith("lvrd_install"):
            self.visiting.add(host.get_name())

    def ended_host(self, result, fallback):
        action = result._task.action
        if action.endswith("lvrd_summary") and result._result.get("lvrd_run") and not self.run:
            self.run = result._result["lvrd_run"]
            return
        if not self.run or not action.endswith("lvrd_install"):
            return
        name = result._host.get_name()
        line = result._result.get("lvrd_line")
        if line is None:
            line = {"host": name, "status": None, "reason": fallback, "cause": None, "transcript": None,
                    "message": result._result.get("msg")}
        self.lines[name] = line
        self.visiting.discard(name)
        if time.monotonic() - self.written >= EVERY_SECONDS:
            self.write("running")

    def v2_runner_on_ok(self, result):
        self.ended_host(result, "not_run")

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self.ended_host(result, "not_run")

    def v2_runner_on_unreachable(self, result):
        self.ended_host(result, "unreachable")

    def v2_runner_on_skipped(self, result):
        self.ended_host(result, "not_run")

    def v2_playbook_on_stats(self, stats):
        if not self.run:
            return
        self.ended = True
        counts = self.write("finished", time.time())
        table = ["%6s  %s" % ("hosts", "cause (or reason)")]
        table += ["%6d  %s" % (count, key)
                  for key, count in sorted(counts.items(), key=lambda item: (-item[1], item[0]))]
        table.append("summary: %s" % self.run["summary"])
        self._display.display("\n".join(table))

    def stopped(self):
        """Ansible stopped before its end (Ctrl+C): the summary says so."""
        if os.getpid() != self.pid or self.ended or not self.run:
            return
        self.ended = True
        self.write("interrupted", time.time())
        self._display.display("summary: %s (interrupted: %d hosts done, %d not)"
                              % (self.run["summary"], len(self.lines), len(self.visiting)), stderr=True)
