#!/usr/bin/env python3
"""The playbook module's reading of answer files, drive maps, locale files and
transcripts, as the installer reads them."""

import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

source = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
module_source = importlib.util.spec_from_file_location(
    "lvrd_install_module", os.path.join(source, "deploy", "ansible", "library", "lvrd_install.py"))
module = importlib.util.module_from_spec(module_source)
module_source.loader.exec_module(module)


class Paths(unittest.TestCase):
    def test_product_path_from_the_answer_file(self):
        home = "/home/u"
        cases = [
            ("105 ok=C:\\Lumivard\n", {}, "/home/u/Lumivard/lumivard"),
            # Windows drops trailing blanks and dots of each part.
            ("105 ok=C:\\Lumivard \n", {}, "/home/u/Lumivard/lumivard"),
            ("105 ok=C:\\Apps. \\Lumivard..\r\n", {}, "/home/u/Apps/Lumivard/lumivard"),
            ("105 ok=c:/a/../../..\\b\n", {}, "/home/u/b/lumivard"),
            ("105 ok=C:\u00a5Apps\u00a5Lumivard\n", {}, "/home/u/Apps/Lumivard/lumivard"),
            ("105 ok=D:\\Lumivard\n", {"D": "/srv/apps:fixed"}, "/srv/apps/Lumivard/lumivard"),
            ("105 ok=D:\\Lumivard\n", {"D": "~/apps"}, "/home/u/apps/Lumivard/lumivard"),
            ("105 ok=C:\\Lumivard\n", {"C": "/mnt/c:weird"}, "/mnt/c:weird/Lumivard/lumivard"),
            ("105 ok=Q:\\Lumivard\n", {}, None),
            ("105 ok=C:\\Lumivard\n", {"C": ""}, None),
            ("105 ok=C:\\a|b\n", {}, None),
            ("105 ok=Lumivard\n", {}, None),
            # The last answer to the prompt is the one installed to; none: the default.
            ("105 ok=C:\\Long\n132 ok\n105 ok=C:\\Short\n", {}, "/home/u/Short/lumivard"),
            ("102 ok\n# 105 ok=C:\\Other\n", {}, "/home/u/Lumivard/lumivard"),
        ]
        for answers, drives, want in cases:
            with self.subTest(answers=answers, drives=drives):
                self.assertEqual(module.product_path(answers, drives, home), want)


class Locale(unittest.TestCase):
    def test_the_first_file_that_exists_and_its_last_lang(self):
        with tempfile.TemporaryDirectory() as directory:
            def file(name, text):
                path = os.path.join(directory, name)
                with open(path, "w", encoding="utf-8") as stream:
                    stream.write(text)
                return path
            missing = os.path.join(directory, "missing")
            debian = file("locale", '# set by the installer\nLANG=en_US.UTF-8\nLANG="ja_JP.UTF-8"\n')
            rhel = file("locale.conf", "LANG='ja_JP.eucJP'\nLC_MESSAGES=C\n")
            empty = file("empty", "LC_ALL=ja_JP.UTF-8\n")
            cases = [
                ([missing, debian, rhel], ("ja_JP.UTF-8", debian)),
                ([missing, rhel, debian], ("ja_JP.eucJP", rhel)),
                ([empty, debian], (None, empty)),
                ([missing], (None, None)),
            ]
            for files, want in cases:
                with self.subTest(files=files):
                    self.assertEqual(module.configured_locale(files), want)
        for locale, japanese in [("ja_JP.UTF-8", True), ("ja", True), ("ja_JP.eucJP@x", True),
                                 ("jam_JM", False), ("en_US.UTF-8", False), ("C", False), (None, False)]:
            with self.subTest(locale=locale):
                self.assertEqual(module.is_japanese(locale), japanese)


class LeftDirectory(unittest.TestCase):
    def test_only_a_run_that_got_past_making_the_directory_made_it(self):
        def records(*lines):
            return [json.loads(line) for line in lines]
        start = '{"event":"start","version":"1.0","host":"answers","pid":1}'
        cases = [
            (records(start, '{"event":"run","command":"copy_lvrd C:\\\\Lumivard    Z:\\\\x","status":1}',
                     '{"event":"end","status":65,"reason":"answers_mismatch","cause":"batch_failed"}'), True),
            (records(start, '{"event":"end","status":65,"reason":"answers_mismatch","cause":"zelenv_not_written"}'),
             True),
            (records(start, '{"event":"end","status":65,"reason":"answers_mismatch","cause":"directory_exists"}'),
             False),
            (records(start, '{"event":"end","status":65,"reason":"answers_mismatch","cause":"disk_space"}'), False),
            (records(start, '{"event":"end","status":143,"reason":"interrupted"}'), False),
            (records(start), False),
        ]
        for lines, want in cases:
            with self.subTest(lines=lines):
                self.assertEqual(module.made_directory(lines), want)


class Stopping(unittest.TestCase):
    """The installer's session ends whole: a batch child that ignores SIGTERM
    is killed, the installer still gets its SIGTERM first."""

    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        self.said = os.path.join(self.directory.name, "said")
        module.GRACE_SECONDS = 0.5

    def installer(self):
        # Stands for the installer: passes SIGTERM on as it does, says it got
        # it, and waits for a batch child that ignores it.
        script = ("trap 'kill -TERM $batch; echo term >>\"$SAID\"' TERM; "
                  "sh -c \"trap '' TERM; exec sleep 60\" & batch=$!; echo $batch >\"$SAID.batch\"; "
                  "while kill -0 $batch 2>/dev/null; do wait $batch; done; echo ended >>\"$SAID\"")
        child = subprocess.Popen(["sh", "-c", script], env=dict(os.environ, SAID=self.said),
                                 start_new_session=True, stdout=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(self.said + ".batch"):
                break
            time.sleep(0.05)
        return child

    def assert_session_ended(self, child):
        self.assertEqual(module.session_members(child.pid), [])
        with open(self.said, encoding="ascii") as stream:
            self.assertEqual(stream.read().split(), ["term", "ended"])

    def test_the_time_running_out(self):
        child = self.installer()
        started = time.monotonic()
        self.assertEqual(module.watch(child, 0.3), "timeout")
        self.assertLess(time.monotonic() - started, 5)
        self.assert_session_ended(child)

    def test_the_controller_going_away(self):
        child = self.installer()
        # This process's standard output stands for the ssh channel; its
        # reader goes as sshd's does when the controller is gone.
        reader, writer = os.pipe()
        saved = os.dup(1)
        os.dup2(writer, 1)
        os.close(writer)
        os.close(reader)
        try:
            stopped = module.watch(child, 60)
        finally:
            os.dup2(saved, 1)
            os.close(saved)
        self.assertEqual(stopped, "hangup")
        self.assert_session_ended(child)


class Leftovers(unittest.TestCase):
    def test_media_of_a_visit_killed_outright_goes_and_a_live_visits_stays(self):
        with tempfile.TemporaryDirectory() as top:
            saved, tempfile.tempdir = tempfile.tempdir, top
            try:
                live = module.make_work()
                pid = os.fork()
                if pid == 0:
                    # A visit killed outright: its lock goes with it.
                    module.make_work()
                    os._exit(0)
                os.waitpid(pid, 0)
                os.mkdir(os.path.join(top, "lvrd-media-unlocked"))
                self.assertEqual(len(os.listdir(top)), 3)
                module.sweep_work()
                self.assertEqual(sorted(os.listdir(top)), sorted([os.path.basename(live), "lvrd-media-unlocked"]))
            finally:
                tempfile.tempdir = saved


if __name__ == "__main__":
    unittest.main()
