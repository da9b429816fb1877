# The summary runs on the controller only (action_plugins/lvrd_summary.py);
# this file gives Ansible and its linter the task's documentation.

DOCUMENTATION = r"""
module: lvrd_summary
short_description: Write one summary of a Lumivard install run and count its hosts by cause
options:
  hosts: {description: "[name, visit result] of each host of the run", type: list, required: true}
  summary: {description: the summary file to write, type: path, required: true}
  check: {description: the run was a --check, type: bool, default: false}
"""
