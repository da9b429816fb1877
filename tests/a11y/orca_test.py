#!/usr/bin/env python3
"""What a blind user hears: a whole install walked by keys with Orca itself.

Orca runs headless on the test's own desktop (a11y_test.Desktop): its own
session bus with dconf, speech-dispatcher speaking to ALSA's null device,
and Orca in a PID namespace of its own (it refuses to start, or with
--replace kills, any other process named orca of the same user). Its debug
log, written to a pseudo-terminal so that it is line-buffered, holds every
utterance (SPEECH OUTPUT) and every key event it was given.

  orca_test.py MEDIA_DIR [TEST_NAME...]
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import tty
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y_test  # noqa: E402
from a11y_test import Desktop, Installer, wait_for  # noqa: E402

# An utterance may span lines.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\[?\{'established'", re.S)
# Orca needs a moment per step; a step that is not heard in this time is not
# heard at all (Orca speaks within a second once it is told, more on a busy
# machine).
HEARD_TIMEOUT = 30

WELCOME = "Ｌｕｍｉｖａｒｄバージョン１.０のインストールを行います。"
DIRECTORY_EXISTS = "指定したディレクトリは存在します。新しいディレクトリ名を指定して下さい。"
STARTING_BATCH = "バッチファイル copy_lvrd を起動します。"
NEED_JAPANESE = "Ｌｕｍｉｖａｒｄは日本語環境が必要です。日本語ＯＳですか？"
CHECK_JAPANESE = "日本語環境を確認してください。"
BATCH_FAILED = "インストールバッチコマンドでエラーが発生しました。"


class OrcaDesktop(Desktop):
    """The desktop with Orca listening and speech going nowhere."""

    def __init__(self):
        super().__init__()
        try:
            self._start_orca()
        except BaseException:
            self.stop()
            raise

    def _start_orca(self):
        for folder in ("data", "cache", "state", "speechd"):
            os.makedirs(os.path.join(self.scratch, folder))
        self.env.update(GSETTINGS_BACKEND="dconf", XDG_DATA_HOME=os.path.join(self.scratch, "data"),
                        XDG_CACHE_HOME=os.path.join(self.scratch, "cache"),
                        XDG_STATE_HOME=os.path.join(self.scratch, "state"), LC_ALL="C.UTF-8")
        for schema, key in (("org.gnome.desktop.a11y.applications", "screen-reader-enabled"),
                            ("org.gnome.desktop.interface", "toolkit-accessibility")):
            subprocess.run(["gsettings", "set", schema, key, "true"], env=self.env, check=True)
        self.set_status(True, True)
        # The default output asks a sound server that is not there, and hangs.
        config = os.path.join(self.scratch, "speechd")
        for part in ("modules", "clients"):
            shutil.copytree("/etc/speech-dispatcher/" + part, os.path.join(config, part))
        with open("/etc/speech-dispatcher/speechd.conf") as original:
            text = original.read()
        with open(os.path.join(config, "speechd.conf"), "w") as copy:
            copy.write(text + '\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
        self.processes.append(subprocess.Popen(["speech-dispatcher", "-s", "-t", "0", "-C", config], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.lines = []
        self.lock = threading.Lock()
        master, slave = os.openpty()
        tty.setraw(slave)
        self.log_terminal = (master, slave)
        threading.Thread(target=self._read_log, args=(master,), daemon=True).start()
        orca = subprocess.Popen(["unshare", "--pid", "--fork", "--mount-proc", "--kill-child",
                                 "orca", "--debug-file=" + os.ttyname(slave)],
                                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(orca)
        wait_for(lambda: any("Screen reader on" in line for line in self.heard(0)), 60, "Orca to start")

    def _read_log(self, master):
        pending = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            *done, pending = pending.split(b"\n")
            with self.lock:
                self.lines.extend(line.decode("utf-8", "replace").rstrip("\r") for line in done)

    def mark(self):
        with self.lock:
            return len(self.lines)

    def log(self, since=0):
        with self.lock:
            return self.lines[since:]

    def heard(self, since):
        return SPEECH.findall("\n".join(self.log(since)))

    def key_events(self, since):
        return [line for line in self.log(since) if line.startswith("KEYBOARD_EVENT:")]

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "60"] + list(keys), env=self.env, check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "120", text], env=self.env, check=True)

    def stop(self):
        super().stop()
        # Orca's whole log, to read after a failure.
        if os.environ.get("LVRD_ORCA_LOG"):
            with open(os.environ["LVRD_ORCA_LOG"], "w") as copy:
                copy.write("\n".join(self.log()))
        for fd in getattr(self, "log_terminal", ()):
            os.close(fd)


def batch_processes(installer):
    """The installer's batch and what it started, found by the drive in their environment."""
    found = []
    wanted = b"\0LVRD_DRIVE_C=" + installer.drive.encode() + b"\0"
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) == installer.process.pid:
            continue
        try:
            with open("/proc/%s/environ" % pid, "rb") as environ:
                if wanted in b"\0" + environ.read() + b"\0":
                    with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                        found.append(cmdline.read().replace(b"\0", b" ").decode(errors="replace"))
        except OSError:
            pass
    return found


def joined(utterances):
    return "\n".join(utterances)


def write_out(program, heard):
    """What was heard of each of `program`'s dialogs, for the log beside the test's name."""
    for name, said in heard.items():
        sys.stderr.write("%s %s: %s\n" % (program, name, said))


class OrcaWalk(unittest.TestCase):
    """One desktop for the class: Orca takes seconds to start."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = OrcaDesktop()
        cls.addClassCleanup(cls.desktop.stop)

    def hear(self, since, *texts, timeout=HEARD_TIMEOUT):
        """Waits until every one of `texts` has been spoken since `since`."""
        def all_heard():
            said = joined(self.desktop.heard(since))
            return all(text in said for text in texts)
        try:
            wait_for(all_heard, timeout, "speech")
        except AssertionError:
            self.fail("not heard: %s\nheard: %s" % ([t for t in texts if t not in joined(self.desktop.heard(since))],
                                                    self.desktop.heard(since)))
        return self.desktop.heard(since)

    def opened(self, installer, idd, count=1):
        """The transcript record of the `count`-th opening of dialog `idd`."""
        def find():
            if not os.path.exists(os.path.join(installer.root, "transcript.jsonl")):
                return None
            records = [r for r in installer.transcript() if r.get("event") == "open" and r.get("idd") == idd]
            return records[count - 1] if len(records) >= count else None
        return wait_for(find, 30, "dialog %d in the transcript" % idd)


class InstallerWalk(OrcaWalk):
    def start(self, **env):
        installer = Installer(self.desktop, dict(env))
        self.addCleanup(installer.stop)
        return installer

    def test_keys_go_to_the_reader_first(self):
        installer = self.start(LC_ALL="ja_JP.UTF-8")
        self.opened(installer, 102)
        wait_for(lambda: any("lvrd_install_a11y.so" in path for path in installer.mapped_libraries()), 20,
                 "the accessibility module")
        time.sleep(1)
        # Orca's own "where am I": Orca takes it, the welcome stays.
        keys = self.desktop.mark()
        self.desktop.key("KP_Enter")
        wait_for(lambda: any("event_string=(KP_Enter)" in line for line in self.desktop.log(keys)), HEARD_TIMEOUT,
                 "Orca to be given KP_Enter")
        time.sleep(1.5)
        self.assertEqual([r["idd"] for r in installer.transcript() if r.get("event") == "open"], [102])
        # A key Orca does not take goes on to the dialog, and is echoed.
        keys = self.desktop.mark()
        self.desktop.key("Tab")
        self.hear(keys, "ｷｬﾝｾﾙ")
        self.assertTrue(any("event_string=(Tab)" in line for line in self.desktop.log(keys)))
        self.desktop.key("shift+Tab", "Return")
        self.opened(installer, 105)

    def test_whole_install_heard(self):
        """Each dialog's title and message when it opens, in Japanese, written out beside the test's name."""
        since = self.desktop.mark()
        installer = self.start(LC_ALL="ja_JP.UTF-8")
        existing = os.path.join(installer.drive, "Lumivard")
        os.mkdir(existing)
        heard = {}
        # The welcome, shown before the reader was asked, is heard at start.
        self.opened(installer, 102)
        heard["welcome"] = self.hear(since, "インストール dialog " + WELCOME, "了解 push button")
        since = self.step(installer, "Return", 105)
        heard["prompt"] = self.hear(since, "インストール dialog", "Ｌｕｍｉｖａｒｄをインストールする")
        since = self.step(installer, "Return", 131)
        heard["caution"] = self.hear(since, "注意！ dialog " + DIRECTORY_EXISTS)
        # The user makes room while the caution is up; the prompt comes back.
        os.rmdir(existing)
        since = self.step(installer, "Return", 105, 2)
        heard["prompt again"] = self.hear(since, "インストール dialog", "Ｌｕｍｉｖａｒｄをインストールする")
        since = self.step(installer, "Return", 132)
        heard["information"] = self.hear(since, "インフォメーション dialog " + STARTING_BATCH, "OK push button")
        since = self.step(installer, "Return", 106)
        heard["finish"] = self.hear(since, "インストール dialog " + a11y_test.FINISH_TEXT, "了解 push button")
        # The finish text is there again for Orca's review: the line above
        # the button in flat review.
        since = self.desktop.mark()
        self.desktop.key("KP_Up")
        self.hear(since, "了解")
        self.desktop.key("KP_Home")
        heard["finish, flat review"] = self.hear(since, a11y_test.FINISH_TEXT)
        self.desktop.key("Return")
        self.assertEqual(installer.process.wait(30), 0)
        write_out("installer", heard)

    def test_language_caution_and_abort_heard(self):
        since = self.desktop.mark()
        installer = self.start(LC_ALL="C.UTF-8")
        self.opened(installer, 102)
        self.hear(since, "インストール dialog " + WELCOME)
        since = self.step(installer, "Return", 131)
        heard = {"language caution": self.hear(since, "注意！ dialog " + NEED_JAPANESE)}
        since = self.step(installer, "Escape", 130)
        heard["abort notice"] = self.hear(since, "インストール中止 dialog インストールを中止します。", CHECK_JAPANESE,
                                          "了解 push button")
        self.desktop.key("Return")
        self.assertEqual(installer.process.wait(30), 1)
        write_out("installer", heard)

    def test_path_box_heard(self):
        since = self.desktop.mark()
        installer = self.start(LC_ALL="ja_JP.UTF-8")
        self.opened(installer, 102)
        self.hear(since, "了解 push button")
        since = self.step(installer, "Return", 105)
        self.hear(since, "了解 push button")
        # Into the box: its prompt names it, then its role and its text.
        since = self.desktop.mark()
        self.desktop.key("shift+Tab")
        self.hear(since, "（新しいディレクトリ名を指定して下さい。） entry C:\\Lumivard selected")
        self.desktop.key("End")
        # Typed characters, BackSpace and the caret moving are each echoed,
        # and the box reports only what changed.
        for keys, heard, event in [(["x"], "x", "object:text-changed:insert for [entry | ] in [application | lvrd_install] (11, 1, x)"),
                                   (["BackSpace"], "x", "object:text-changed:delete for [entry | ] in [application | lvrd_install] (11, 1, x)"),
                                   (["Left"], "d", "object:text-caret-moved for [entry | ] in [application | lvrd_install] (10, 0, 0)"),
                                   (["Home"], "C", "object:text-caret-moved for [entry | ] in [application | lvrd_install] (0, 0, 0)")]:
            with self.subTest(keys=keys):
                since = self.desktop.mark()
                self.desktop.key(*keys)
                wait_for(lambda: any(event in line for line in self.desktop.log(since)), HEARD_TIMEOUT, event)
                said = self.hear(since, heard)
                self.assertNotIn("C:\\Lumivard", joined(said))
                self.assertFalse(any("text-changed" in line and "Lumivard" in line for line in self.desktop.log(since)))

    def test_system_menu_heard(self):
        since = self.desktop.mark()
        installer = self.start(LC_ALL="ja_JP.UTF-8")
        self.opened(installer, 102)
        self.hear(since, "了解 push button")
        # Each item as the keys reach it, 閉じる among them, before Return
        # picks one; Esc gives the focus back to the button.
        for keys, heard in [(["alt+space"], "システム menu"), (["Down"], "移動(M)"), (["Down"], "最小化(N)"),
                            (["Down"], "閉じる(C)"), (["Down"], "バージョン情報(lvrd_install) (A)..."),
                            (["Escape"], "了解 push button")]:
            with self.subTest(keys=keys):
                since = self.desktop.mark()
                self.desktop.key(*keys)
                self.hear(since, heard)
        self.assertEqual([r["idd"] for r in installer.transcript() if r.get("event") == "open"], [102])

    def to_console(self, batch):
        """Walks by Return to the console of a batch that first runs `batch`; returns the installer and the log's
        mark from the key that started it."""
        media = a11y_test.media_with_slow_batch(self.desktop.scratch, batch)
        since = self.desktop.mark()
        installer = Installer(self.desktop, {"LC_ALL": "ja_JP.UTF-8"}, media=media)
        self.addCleanup(installer.stop)
        self.opened(installer, 102)
        self.hear(since, "了解 push button")
        for idd in (105, 132):
            since = self.step(installer, "Return", idd)
            self.hear(since, "push button")
        since = self.desktop.mark()
        self.desktop.key("Return")
        return installer, since

    def test_console_heard(self):
        # The batch's console comes up as a window whose terminal speaks the
        # output as it comes.
        installer, since = self.to_console(["echo コピーを始めます", "sleep 1", "echo copying files", "sleep 1"])
        self.hear(since, "copy_lvrd C:\\Lumivard", "frame", "コピーを始めます", "copying files")
        self.opened(installer, 106)
        self.hear(since, "インストール dialog " + a11y_test.FINISH_TEXT)
        self.desktop.key("Return")
        self.assertEqual(installer.process.wait(30), 0)

    def test_console_closed_by_escape_heard(self):
        # Esc in the console ends the batch; what the user hears then is the
        # abort notice with the batch's error, in the same utterance.
        installer, since = self.to_console(["echo コピーを始めます", "sleep 300"])
        self.hear(since, "copy_lvrd C:\\Lumivard", "frame", "コピーを始めます")
        self.assertIn("sleep 300", joined(batch_processes(installer)))
        since = self.step(installer, "Escape", 130)
        said = self.hear(since, "インストール中止 dialog インストールを中止します。", BATCH_FAILED, "了解 push button")
        sys.stderr.write("Esc in the console: %s\n" % said)
        self.assertIn(BATCH_FAILED, next(u for u in said if "インストール中止 dialog" in u))
        # The batch was ended by the key, not left running behind the notice.
        self.assertEqual([r["status"] for r in installer.transcript() if r.get("event") == "run"],
                         [128 + signal.SIGHUP])
        wait_for(lambda: not batch_processes(installer), 5, "the batch to be gone")
        self.desktop.key("Return")
        self.assertEqual(installer.process.wait(30), 1)

    def step(self, installer, key, idd, count=1):
        """Presses `key`; returns the log's mark once dialog `idd` opened."""
        since = self.desktop.mark()
        self.desktop.key(key)
        self.opened(installer, idd, count)
        return since


PROMPT = ("     Ｌｕｍｉｖａｒｄをインストールする\n      ディレクトリを指定してください。\n"
          "（新しいディレクトリ名を指定して下さい。）")
# The installer's dialogs as GTK's own (zenity), with the same texts and
# buttons: what Orca says of them is where GTK stands.
ZENITY_WALK = [
    ("welcome", ["--question", "--title=インストール", "--text=" + WELCOME, "--ok-label=了解", "--cancel-label=ｷｬﾝｾﾙ"]),
    ("prompt", ["--entry", "--title=インストール", "--text=" + PROMPT, "--entry-text=C:\\Lumivard",
                "--ok-label=了解", "--cancel-label=ｷｬﾝｾﾙ"]),
    ("caution", ["--question", "--title=注意！", "--text=" + DIRECTORY_EXISTS, "--ok-label=続行",
                 "--cancel-label=中止"]),
    ("information", ["--info", "--title=インフォメーション", "--text=" + STARTING_BATCH, "--ok-label=OK"]),
    ("finish", ["--info", "--title=インストール", "--text=" + a11y_test.FINISH_TEXT, "--ok-label=了解"]),
    ("language caution", ["--question", "--title=注意！", "--text=" + NEED_JAPANESE, "--ok-label=続行",
                          "--cancel-label=中止"]),
    ("abort notice", ["--error", "--title=インストール中止", "--text=インストールを中止します。\n" + CHECK_JAPANESE,
                      "--ok-label=了解"]),
]


class ZenityWalk(OrcaWalk):
    def focus_window_of(self, pid):
        """No window manager here gives a new window the keyboard: the test does, once it is mapped."""
        def focused():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", ""],
                                   env=self.desktop.env, capture_output=True, text=True).stdout.split()
            if not found:
                return False
            # Away and back: a window that took the keyboard before its
            # bridge was up is announced only on a new focus-in.
            root = re.search(r"Window id: (0x[0-9a-f]+)", subprocess.run(
                ["xwininfo", "-root"], env=self.desktop.env, capture_output=True, text=True).stdout)
            if root:
                subprocess.run(["xdotool", "windowfocus", str(int(root.group(1), 16))], env=self.desktop.env,
                               capture_output=True)
            subprocess.run(["xdotool", "windowfocus", found[0]], env=self.desktop.env, capture_output=True)
            now = subprocess.run(["xdotool", "getwindowfocus"], env=self.desktop.env, capture_output=True, text=True)
            return now.stdout.strip() in found
        wait_for(focused, HEARD_TIMEOUT, "the zenity window to take the keyboard")

    def test_gtk_dialogs_heard(self):
        """Each zenity dialog's announcement, written out beside the test's name."""
        heard = {}
        for name, arguments in ZENITY_WALK:
            since = self.desktop.mark()
            dialog = subprocess.Popen(["zenity"] + arguments, env=self.desktop.env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(lambda d=dialog: d.poll() is None and (d.kill(), d.wait()))
            title = arguments[1].split("=", 1)[1]
            # Focused once Orca knows the program: GTK announces the window
            # when it gets the keyboard, and Orca drops what comes before.
            try:
                wait_for(lambda: any("children-changed:add for [desktop frame" in line and "[application | zenity]" in
                                     line for line in self.desktop.log(since)), HEARD_TIMEOUT, "zenity on the bus")
            except AssertionError:
                self.skipTest("Orca saw no zenity %s dialog: %s" % (name, self.desktop.heard(since)))
            # Where Orca did not yet know the program when GTK announced it
            # (it drops what comes before), the keyboard is given again.
            for _ in range(4):
                try:
                    self.focus_window_of(dialog.pid)
                    wait_for(lambda: title + " dialog" in joined(self.desktop.heard(since)), 8, "speech")
                    break
                except AssertionError:
                    pass
            else:
                # Seen now and then on a busy machine: Orca does not take up a
                # zenity window at all. That says nothing of ours (the walks
                # above hold it), and GTK's side is then not measured this run.
                self.skipTest("Orca took up no zenity %s dialog: %s" % (name, self.desktop.heard(since)))
            # Then the focused control, and whatever follows it at once.
            try:
                wait_for(lambda: len(self.desktop.heard(since)) >= 2, HEARD_TIMEOUT, "the focused control")
            except AssertionError:
                self.skipTest("Orca did not go on to zenity's %s button: %s" % (name, self.desktop.heard(since)))
            time.sleep(1)
            heard[name] = self.desktop.heard(since)
            self.desktop.key("Return")
            dialog.wait(HEARD_TIMEOUT)
            # GTK names the dialog and its focused button when it opens.
            self.assertIn(title, joined(heard[name]))
        write_out("zenity", heard)

def missing():
    lacking = a11y_test.missing()
    if lacking:
        return lacking
    for tool in ("orca", "speech-dispatcher", "gsettings", "unshare", "zenity", "xwininfo"):
        if not shutil.which(tool):
            return tool
    if os.geteuid() != 0:
        return "root (Orca runs in a PID namespace of its own)"
    return None


if __name__ == "__main__":
    a11y_test.MEDIA = os.path.abspath(sys.argv[1])
    lacking = missing()
    if lacking:
        print("skipped: %s is not available" % lacking)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
