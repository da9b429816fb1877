# The summary's start runs on the controller only (action_plugins/lvrd_summary.py,
# filled in by callback_plugins/lvrd_summary.py); this file gives Ansible and
# its linter the task's documentation.

DOCUMENTATION = r"""
module: lvrd_summary
short_description: Name a Lumivard install run and start its summary in place of the last run's
options:
  summary: {description: the summary file to write, type: path, required: true}
  check: {description: the run is a --check, type: bool, default: false}
"""
