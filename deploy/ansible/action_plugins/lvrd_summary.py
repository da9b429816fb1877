# Runs on the controller, in Ansible's own process, before any host is
# visited: names the run, and puts in place of the last run's summary one
# that says this run has started. The callback plugin of the same name fills
# it in as the hosts end and says at the end whether the run finished or was
# stopped, so a summary is always this run's.

import json
import os
import secrets
import tempfile
import time

from ansible.plugins.action import ActionBase


def write_atomically(path, text):
    directory = os.path.dirname(path) or "."
    os.makedirs(directory, exist_ok=True)
    fd, temporary = tempfile.mkstemp(dir=directory, prefix=".lvrd-")
    with os.fdopen(fd, "w", encoding="utf-8") as stream:
        stream.write(text)
    os.chmod(temporary, 0o644)
    os.replace(temporary, path)


def stamp(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


def summary_text(run, lines, state, unfinished=(), ended=None):
    """The summary file: the run, its state, one line a host and the counts."""
    counts = {}
    for line in lines:
        # A directory an earlier run of ours left is told apart from the admins' own.
        left = line.get("cause") == "directory_exists" and line.get("left")
        key = "left_directory" if left else line.get("cause") or line.get("reason")
        counts[key] = counts.get(key, 0) + 1
    hosts = sorted(lines, key=lambda line: line["host"])
    data = {"run": run["run"], "started": stamp(run["started"]), "ended": stamp(ended) if ended else None,
            "state": state, "check": run["check"], "hosts": hosts, "counts": counts}
    if unfinished:
        data["unfinished"] = sorted(unfinished)
    return json.dumps(data, ensure_ascii=False, indent=1) + "\n", counts


class ActionModule(ActionBase):
    TRANSFERS_FILES = False
    _VALID_ARGS = frozenset(("summary", "check"))

    def run(self, tmp=None, task_vars=None):
        result = super().run(tmp, task_vars)
        started = time.time()
        run = {"run": time.strftime("%Y%m%dT%H%M%SZ", time.gmtime(started)) + "-" + secrets.token_hex(3),
               "started": started, "check": bool(self._task.args.get("check")),
               "summary": os.path.abspath(self._task.args["summary"])}
        try:
            write_atomically(run["summary"], summary_text(run, [], "running")[0])
        except OSError as error:
            return dict(result, failed=True, msg="cannot write the summary: %s" % error)
        return dict(result, changed=False, lvrd_run=run, **run)
