#!/usr/bin/python3
# Runs on the controller once a run is over: one line a host of this run
# (installer exit status, reason, cause, where its transcript is, or Ansible's
# word for a host the installer never ran on), the transcripts written beside
# it, and the counts by cause. Hosts not in this run are not looked at.

import json
import os
import tempfile

from ansible.module_utils.basic import AnsibleModule

FIELDS_OF_END = ("line", "expected", "shown", "caption", "text")


def last_line(text):
    lines = [line for line in (text or "").splitlines() if line.strip()]
    return lines[-1] if lines else None


def outcome(host, check):
    """The summary line of one host from what its visits returned."""
    name, look, run = host["name"], host.get("look") or {}, host.get("run") or {}
    line = {"host": name, "status": None, "reason": None, "cause": None,
            "transcript": None, "message": None}
    if look.get("unreachable") or run.get("unreachable"):
        return dict(line, reason="unreachable", message=(run if run.get("unreachable") else look).get("msg"))
    if run.get("ran"):
        end = run.get("end") or {}
        line.update(status=run.get("rc"), reason=end.get("reason") or "no_end_record", cause=end.get("cause"))
        line.update({key: end[key] for key in FIELDS_OF_END if key in end})
        if run.get("removed"):
            line["removed"] = run["removed"]
        if run.get("timed_out"):
            line["message"] = "the installer ran out of time and was stopped"
        elif line["status"] != 0:
            line["message"] = last_line(run.get("stderr"))
        line["transcript_text"] = run.get("transcript_text")
        return line
    if run.get("failed"):
        return dict(line, reason="not_run", message=run.get("msg"))
    if look.get("failed"):
        return dict(line, reason="not_run", message=look.get("msg"))
    outlook = look.get("outlook")
    if outlook == "present":
        return dict(line, reason="present", message="%s is there already; not run" % look.get("product"))
    if outlook == "busy":
        return dict(line, reason="busy", message="another run holds %s (pid %s)"
                    % (look.get("transcript"), look.get("busy_pid")))
    if check and outlook in ("would_install", "would_stop"):
        return dict(line, reason=outlook, cause=look.get("outlook_cause"), left=look.get("left"))
    return dict(line, reason="not_run", message=run.get("msg") or "the installer was not run")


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


def write_atomically(path, text):
    directory = os.path.dirname(path) or "."
    fd, temporary = tempfile.mkstemp(dir=directory, prefix=".lvrd-")
    with os.fdopen(fd, "w", encoding="utf-8") as stream:
        stream.write(text)
    os.chmod(temporary, 0o644)
    os.replace(temporary, path)


def main():
    module = AnsibleModule(
        argument_spec={
            "hosts": {"type": "list", "elements": "dict", "required": True},
            "summary": {"type": "path", "required": True},
            "transcripts": {"type": "path", "required": True},
            "check": {"type": "bool", "default": False},
        },
        supports_check_mode=True,
    )
    params = module.params
    check = params["check"]
    lines = [outcome(host, check) for host in params["hosts"]]
    try:
        os.makedirs(os.path.dirname(params["summary"]) or ".", exist_ok=True)
        for line in lines:
            text = line.pop("transcript_text", None)
            if text is None:
                continue
            os.makedirs(params["transcripts"], exist_ok=True)
            path = os.path.join(params["transcripts"], line["host"] + ".jsonl")
            write_atomically(path, text)
            line["transcript"] = path
        counts = {}
        for line in lines:
            key = line["cause"] or line["reason"]
            counts[key] = counts.get(key, 0) + 1
        write_atomically(params["summary"], json.dumps(
            {"check": check, "hosts": lines, "counts": counts}, ensure_ascii=False, indent=1) + "\n")
    except OSError as error:
        module.fail_json(msg="cannot write the summary: %s" % error)
    table = ["%6s  %s" % ("hosts", "cause (or reason)")]
    table += ["%6d  %s" % (count, key) for key, count in sorted(counts.items(), key=lambda item: (-item[1], item[0]))]
    table.append("summary: %s" % params["summary"])
    module.exit_json(changed=False, counts=counts, table=table,
                     failed_hosts={line["host"]: said(line) for line in lines if not succeeded(line)})


if __name__ == "__main__":
    main()
