# The controller's half of the lvrd_install module: one task visits a host at
# most twice, once to look and, only where the product is missing, once more
# with the media archive and the answer file read here. The archive is read
# in Ansible's own process: no task of its own, no transfer to hosts that do
# not need it.

import base64
import importlib.util
import os
import shlex
import tempfile

from ansible.errors import AnsibleActionFail, AnsibleConnectionFailure, AnsibleError
from ansible.plugins.action import ActionBase

# The module's reading of the answer file and the drive map, shared.
_spec = importlib.util.spec_from_file_location(
    "lvrd_install_module", os.path.join(os.path.dirname(__file__), "..", "library", "lvrd_install.py"))
host_side = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(host_side)
HOME = "\0home"

HOST_ARGS = ("dir", "drives", "system_dir", "locale_files", "remove_left", "timeout", "run")

FIELDS_OF_END = ("line", "expected", "shown", "caption", "text")


def last_line(text):
    lines = [line for line in (text or "").splitlines() if line.strip()]
    return lines[-1] if lines else None


def outcome(name, visit, check):
    """The summary line of one host from what its visit returned."""
    visit = visit or {}
    line = {"host": name, "status": None, "reason": None, "cause": None,
            "transcript": None, "message": None}
    if visit.get("unreachable"):
        return dict(line, reason="unreachable", message=visit.get("msg"))
    if visit.get("ran"):
        end = visit.get("end") or {}
        line.update(status=visit.get("rc"), reason=end.get("reason") or "no_end_record", cause=end.get("cause"))
        line.update({key: end[key] for key in FIELDS_OF_END if key in end})
        if visit.get("removed"):
            line["removed"] = visit["removed"]
        if visit.get("timed_out"):
            line["message"] = "the installer ran out of time and was stopped"
        elif visit.get("stopped"):
            line["message"] = "the visit was stopped, and the installer with it"
        elif line["status"] != 0:
            line["message"] = last_line(visit.get("stderr"))
        if line["cause"] == "directory_exists" and visit.get("left"):
            line["left"] = visit["left"]
        line["transcript_text"] = visit.get("transcript_text")
        return line
    if visit.get("failed") or visit.get("skipped"):
        return dict(line, reason="not_run", cause=visit.get("not_run_cause"),
                    message=visit.get("msg") or "the installer was not run")
    outlook = visit.get("outlook")
    if outlook == "present":
        return dict(line, reason="present", message="%s is there already; not run" % visit.get("product"))
    if outlook == "busy":
        return dict(line, reason="busy", message="another run holds %s (pid %s)"
                    % (visit.get("transcript"), visit.get("busy_pid")))
    if check and outlook in ("would_install", "would_stop"):
        return dict(line, reason=outlook, cause=visit.get("outlook_cause"), left=visit.get("left"))
    return dict(line, reason="not_run", message=visit.get("msg") or "the installer was not run")


def succeeded(line):
    return line["reason"] in ("installed", "present", "would_install")


def said(line):
    """One sentence on a host that did not end installed."""
    text = line["reason"]
    if line["status"] is not None:
        text = "lvrd_install ended with status %s: %s" % (line["status"], text)
    if line["cause"]:
        text += ", cause " + line["cause"]
    if line["message"]:
        text += " (%s)" % line["message"]
    return text


def read(path, what):
    try:
        with open(path, "rb") as stream:
            return stream.read()
    except OSError as error:
        raise AnsibleActionFail("cannot read the %s %s: %s" % (what, path, error.strerror))


def keep_transcript(directory, host, text):
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, host + ".jsonl")
    fd, temporary = tempfile.mkstemp(dir=directory, prefix=".lvrd-")
    with os.fdopen(fd, "w", encoding="utf-8") as stream:
        stream.write(text)
    os.chmod(temporary, 0o644)
    os.replace(temporary, path)
    return path


class ActionModule(ActionBase):
    TRANSFERS_FILES = False
    _VALID_ARGS = frozenset(HOST_ARGS + ("answers_file", "media_file", "transcripts"))

    def run(self, tmp=None, task_vars=None):
        result = super().run(tmp, task_vars)
        check = bool(self._play_context.check_mode)
        try:
            visit = self.visit(task_vars)
        except AnsibleConnectionFailure as error:
            visit = {"unreachable": True, "msg": str(error)}
        except AnsibleError as error:
            # A transfer that fails (a full home) is this host's end, not the run's.
            visit = {"failed": True, "msg": str(error)}
        line = outcome(task_vars["inventory_hostname"], visit, check)
        text = line.pop("transcript_text", None)
        earlier = visit.get("earlier")
        try:
            if text is not None:
                line["transcript"] = keep_transcript(self._task.args["transcripts"], line["host"], text)
            if earlier:
                line["earlier"] = self.keep_earlier(line["host"], earlier)
        except OSError as error:
            line["message"] = "the transcript could not be kept: %s" % error
        result.update(changed=bool(visit.get("changed")), lvrd_line=line)
        if not check and not succeeded(line):
            result.update(failed=True, msg=said(line))
        return result

    def keep_earlier(self, host, earlier):
        """What a visit cut off left on the host, handed back on this one."""
        end = earlier.get("end") or {}
        kept = {"run": earlier.get("run"), "reason": end.get("reason") or "no_end_record",
                "cause": end.get("cause"), "transcript": None, "left": earlier.get("left")}
        if earlier.get("transcript_text") is not None:
            kept["transcript"] = keep_transcript(
                self._task.args["transcripts"], "%s.%s" % (host, host_side.safe_name(earlier.get("run") or "earlier")),
                earlier["transcript_text"])
        return kept

    def visit(self, task_vars):
        args = self._task.args
        answers = read(args["answers_file"], "answer file").decode("utf-8", errors="replace")
        host_args = {key: args[key] for key in HOST_ARGS if key in args}
        host_args["answers"] = answers
        if self._play_context.check_mode:
            return self._execute_module("lvrd_install", module_args=host_args, task_vars=task_vars)
        # Installed hosts cost one plain command, without Python.
        product = host_side.product_path(answers, args.get("drives") or {}, HOME)
        if product:
            quoted = ('"$HOME"' + shlex.quote(product[len(HOME):]) if product.startswith(HOME)
                      else shlex.quote(product))
            if self._low_level_execute_command("test -f " + quoted)["rc"] == 0:
                return {"outlook": "present", "product": product.replace(HOME, "~", 1)}
        # The module looks again before it installs, and stops where the
        # product is there or another run holds the transcript.
        media = base64.b64encode(read(args["media_file"], "media archive")).decode("ascii")
        return self._execute_module("lvrd_install", module_args=dict(host_args, media=media), task_vars=task_vars)
