# Runs on the controller, in Ansible's own process, once a run is over: one
# line a host of this run (installer exit status, reason, cause, where its
# transcript is, or Ansible's word for a host the installer never ran on) and
# the counts by cause. Hosts not in this run are not looked at.

import json
import os
import tempfile

from ansible.plugins.action import ActionBase


def write_atomically(path, text):
    directory = os.path.dirname(path) or "."
    fd, temporary = tempfile.mkstemp(dir=directory, prefix=".lvrd-")
    with os.fdopen(fd, "w", encoding="utf-8") as stream:
        stream.write(text)
    os.chmod(temporary, 0o644)
    os.replace(temporary, path)


class ActionModule(ActionBase):
    TRANSFERS_FILES = False
    _VALID_ARGS = frozenset(("summary", "check"))

    def run(self, tmp=None, task_vars=None):
        result = super().run(tmp, task_vars)
        args = self._task.args
        hostvars = task_vars["hostvars"]
        # Only this run's hosts carry the install task's result.
        lines = []
        for name in task_vars["groups"]["all"]:
            visit = hostvars[name].get("lvrd_visit")
            if visit is not None:
                lines.append(dict(visit.get("lvrd_line") or {"host": name, "status": None, "reason": "not_run",
                                                              "cause": None, "transcript": None,
                                                              "message": visit.get("msg")}))
        summary = args["summary"]
        try:
            os.makedirs(os.path.dirname(summary) or ".", exist_ok=True)
            counts = {}
            for line in lines:
                key = line["cause"] or line["reason"]
                counts[key] = counts.get(key, 0) + 1
            write_atomically(summary, json.dumps(
                {"check": bool(args.get("check")), "hosts": lines, "counts": counts},
                ensure_ascii=False, indent=1) + "\n")
        except OSError as error:
            return dict(result, failed=True, msg="cannot write the summary: %s" % error)
        table = ["%6s  %s" % ("hosts", "cause (or reason)")]
        table += ["%6d  %s" % (count, key)
                  for key, count in sorted(counts.items(), key=lambda item: (-item[1], item[0]))]
        table.append("summary: %s" % summary)
        return dict(result, changed=False, counts=counts, table=table)
