#!/usr/bin/env python3
"""The installer's window as a screen reader sees it, on the AT-SPI bus.

Each test starts its own Xvfb, session bus and accessibility bus launcher
(on a display and in a directory of its own), runs the installer from the
media directory and stops exactly what it started.

  a11y_test.py MEDIA_DIR [TEST_NAME...]
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.dont_write_bytecode = True  # nothing written into the sources
import xvfb as xvfb_server  # noqa: E402

MEDIA = None
GLib = None  # with pyatspi, by the tests that use the bus
FINISH_TEXT = "Ｌｕｍｉｖａｒｄバージョン１.０のインストールが終了しました。"
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# A flood of presses through the bus. Each press that is refused or waits
# must leave nothing behind: what one press kept (a dialog each, a queued
# call each) showed as megabytes here.
FLOOD_PRESSES = 10000
FLOOD_GROWTH_KIB = 2048
FLOOD_SECONDS = 60


def wait_for(predicate, timeout, what, pump=None):
    """what: a text, or a call that says what was seen when time ran out."""
    deadline = time.monotonic() + timeout
    vanished = None
    while time.monotonic() < deadline:
        if pump:
            pump()
        try:
            value = predicate()
        except Exception as error:
            # A window closing while we look at it is gone from the bus
            # between listing and asking: look again.
            if GLib is None or not isinstance(error, GLib.GError):
                raise
            vanished = error
            value = None
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError("timed out waiting for " + (what() if callable(what) else what) +
                         ("" if vanished is None else " (last: %s)" % vanished))


class Desktop:
    """Xvfb, a session bus and (optionally) the accessibility bus launcher."""

    def __init__(self, launcher=True, abstract_socket=False):
        self.processes = []
        self.scratch = tempfile.mkdtemp(prefix="lvrd_a11y_")
        xvfb, self.display = xvfb_server.start("-noreset")
        self.processes.append(xvfb)
        if not self.display:
            self.stop()
            raise RuntimeError("Xvfb did not start")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                ("--address=unix:abstract=" if abstract_socket else "--address=unix:dir=") +
                                self.scratch],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(bus)
        self.bus_address = bus.stdout.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus_address,
                        XDG_RUNTIME_DIR=self.scratch, HOME=self.scratch, XDG_CONFIG_HOME=self.scratch,
                        GSETTINGS_BACKEND="memory")
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        self.env.pop("NO_AT_BRIDGE", None)
        if launcher:
            self.processes.append(subprocess.Popen([LAUNCHER, "--launch-immediately"], env=self.env,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for(lambda: self.bus_call("GetAddress").returncode == 0, 10, "the accessibility bus")

    def bus_call(self, *args):
        if args[0] == "GetAddress":
            command = ["/org/a11y/bus", "org.a11y.Bus.GetAddress"]
        else:
            command = ["/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                       "string:" + args[0], "variant:boolean:" + args[1]]
        return subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply"] + command,
                              env=self.env, capture_output=True, text=True)

    def set_status(self, is_enabled, screen_reader):
        for name, on in (("IsEnabled", is_enabled), ("ScreenReaderEnabled", screen_reader)):
            result = self.bus_call(name, "true" if on else "false")
            assert result.returncode == 0, result.stderr

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            if process.stdout:
                process.stdout.close()
        # The launcher's own bus daemon and the registry leave with the
        # session bus; the scratch directory holds their sockets.
        shutil.rmtree(self.scratch, ignore_errors=True)


def media_with_slow_batch(scratch, lines):
    """A copy of the media whose batch runs `lines` (sh) before the real one."""
    # One copy per batch: two tests on one desktop may want different ones.
    media = os.path.join(scratch, "slow_media_%08x" % (zlib.crc32("\n".join(lines).encode()) & 0xffffffff))
    if not os.path.isdir(media):
        shutil.copytree(MEDIA, media, ignore=shutil.ignore_patterns("CMakeFiles"))
        os.rename(os.path.join(media, "copy_lvrd"), os.path.join(media, "copy_lvrd.real"))
        with open(os.path.join(media, "copy_lvrd"), "w", encoding="utf-8") as batch:
            batch.write("#!/bin/sh\n" + "\n".join(lines) + '\nexec "$(dirname "$0")/copy_lvrd.real" "$@"\n')
        os.chmod(os.path.join(media, "copy_lvrd"), 0o755)
    return media


class Installer:
    def __init__(self, desktop, extra_env=None, media=None):
        self.root = tempfile.mkdtemp(prefix="lvrd_a11y_run_", dir=desktop.scratch)
        self.drive = os.path.join(self.root, "drive")
        os.mkdir(self.drive)
        env = dict(desktop.env, LVRD_UI="gui", LVRD_DRIVE_C=self.drive, LC_ALL="ja_JP.UTF-8",
                   LVRD_TRANSCRIPT=os.path.join(self.root, "transcript.jsonl"))
        env.update(extra_env or {})
        self.stderr = open(os.path.join(self.root, "stderr"), "w")
        media = media or MEDIA
        self.process = subprocess.Popen([os.path.join(media, "lvrd_install")], cwd=media, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr)

    def transcript(self):
        with open(os.path.join(self.root, "transcript.jsonl"), encoding="utf-8") as lines:
            return [json.loads(line) for line in lines if line.strip()]

    def mapped_libraries(self):
        with open("/proc/%d/maps" % self.process.pid) as maps:
            return {line.split()[-1] for line in maps if "/" in line}

    def resident_kib(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(5)
        self.stderr.close()


class ReaderTest(unittest.TestCase):
    """A whole install through AT-SPI alone: no key, no click."""

    # One desktop for the class: pyatspi keeps its first connection to the
    # accessibility bus for the life of the process.
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        cls.addClassCleanup(cls.desktop.stop)
        cls.desktop.set_status(False, True)
        os.environ["DISPLAY"] = cls.desktop.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.desktop.bus_address
        global pyatspi, GLib
        import pyatspi
        from gi.repository import GLib

    def setUp(self):
        self.events = []
        self.listener = lambda event: self.events.append(event)
        pyatspi.Registry.registerEventListener(self.listener, "object:state-changed:focused", "window:activate")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, self.listener,
                        "object:state-changed:focused", "window:activate")
        self.installer = Installer(self.desktop)
        self.addCleanup(self.installer.stop)

    def pump(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def application(self):
        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == "lvrd_install" and \
                        child.get_process_id() == self.installer.process.pid:
                    return child
            return None
        return wait_for(find, 20, "the installer on the accessibility bus", self.pump)

    def active_dialog(self, caption):
        app = self.application()

        def find():
            for i in range(app.childCount):
                dialog = app.getChildAtIndex(i)
                if dialog is not None and dialog.getState().contains(pyatspi.STATE_ACTIVE) \
                        and dialog.name == caption:
                    return dialog
            return None
        return wait_for(find, 20, lambda: "the active dialog %s among %s" % (caption, [
            (d.name, d.getState().contains(pyatspi.STATE_ACTIVE)) for d in app]), self.pump)

    def start_batch(self):
        """Accepts the directory prompt and the notice that the batch starts."""
        prompt = wait_for(lambda: next((d for d in self.application() if d.getState().contains(pyatspi.STATE_ACTIVE)
                                        and any(c.getRoleName() == "entry" for c in d)), None),
                          20, "the directory prompt", self.pump)
        self.press(prompt, "了解")
        self.press(self.active_dialog("インフォメーション"), "OK")

    @staticmethod
    def view(dialog):
        """What a reader reads of a dialog: (role, name or text, states) of each control."""
        seen = []
        for i in range(dialog.childCount):
            child = dialog.getChildAtIndex(i)
            role = child.getRoleName()
            if role in ("entry", "text"):
                text = child.queryText()
                seen.append((role, text.getText(0, text.characterCount)))
            elif role == "menu":
                seen.append((role, [item.name for item in child]))
            else:
                seen.append((role, child.name))
        return seen

    def child(self, dialog, role, name=None):
        for candidate in dialog:
            if candidate.getRoleName() == role and (name is None or candidate.name == name):
                return candidate
        self.fail("no %s %r in %s: %s" % (role, name, dialog.name, self.view(dialog)))

    def press(self, dialog, name):
        button = self.child(dialog, "push button", name)
        action = button.queryAction()
        self.assertEqual(action.getName(0), "press")
        self.assertTrue(action.doAction(0))

    def focused_names(self):
        self.pump()
        return [event.source.name for event in self.events
                if event.type == "object:state-changed:focused" and event.detail1 == 1]

    def test_whole_install_through_the_bus(self):
        welcome = self.active_dialog("インストール")
        self.assertEqual(self.view(welcome), [
            ("push button", "了解"),
            ("push button", "ｷｬﾝｾﾙ"),
            ("label", "Ｌｕｍｉｖａｒｄバージョン１.０のインストールを行います。"),
            ("menu", ["元のサイズに戻す(R)", "移動(M)", "最小化(N)", "閉じる(C)", "バージョン情報(lvrd_install) (A)..."]),
        ])
        self.assertEqual(welcome.getRoleName(), "dialog")
        ok = self.child(welcome, "push button", "了解")
        cancel = self.child(welcome, "push button", "ｷｬﾝｾﾙ")
        self.assertTrue(ok.getState().contains(pyatspi.STATE_IS_DEFAULT))
        self.assertFalse(cancel.getState().contains(pyatspi.STATE_IS_DEFAULT))
        self.assertTrue(ok.getState().contains(pyatspi.STATE_FOCUSED))
        self.assertTrue(ok.getState().contains(pyatspi.STATE_ENABLED))

        # Tab moves the focus; the reader is told which button has it, and
        # the default state follows the focused button.
        self.events.clear()
        subprocess.run(["xdotool", "key", "Tab"], env=self.desktop.env, check=True)
        wait_for(lambda: "ｷｬﾝｾﾙ" in self.focused_names(), 10, "a focus event naming the cancel button")
        self.assertTrue(cancel.getState().contains(pyatspi.STATE_FOCUSED))
        self.assertFalse(ok.getState().contains(pyatspi.STATE_FOCUSED))
        self.assertTrue(cancel.getState().contains(pyatspi.STATE_IS_DEFAULT))
        self.events.clear()
        subprocess.run(["xdotool", "key", "shift+Tab"], env=self.desktop.env, check=True)
        wait_for(lambda: "了解" in self.focused_names(), 10, "a focus event naming the OK button")

        # The About box, from the system menu.
        menu = self.child(welcome, "menu")
        restore = self.child(menu, "menu item", "元のサイズに戻す(R)")
        self.assertFalse(restore.getState().contains(pyatspi.STATE_ENABLED))
        about_item = self.child(menu, "menu item", "バージョン情報(lvrd_install) (A)...")
        self.assertTrue(about_item.queryAction().doAction(0))
        about = self.active_dialog("バージョン情報(installer)")
        self.assertEqual([(role, name) for role, name in self.view(about) if role == "label"],
                         [("label", "Lumivard installer Ver1.0"), ("label", "(C) 2026 Lumivard project")])
        self.assertFalse(welcome.getState().contains(pyatspi.STATE_ACTIVE))
        self.press(about, self.child(about, "push button").name)
        self.active_dialog("インストール")

        # The directory prompt: the path read, then set through editable text.
        self.press(welcome, "了解")
        prompt = wait_for(lambda: next((d for d in self.application() if d.name == "インストール"
                                        and d.getState().contains(pyatspi.STATE_ACTIVE)
                                        and any(c.getRoleName() == "entry" for c in d)), None),
                          20, "the directory prompt", self.pump)
        self.assertEqual(self.view(prompt)[:-1], [
            ("push button", "了解"),
            ("push button", "ｷｬﾝｾﾙ"),
            ("label", "     Ｌｕｍｉｖａｒｄをインストールする\n      ディレクトリを指定してください。\n"
                      "（新しいディレクトリ名を指定して下さい。）"),
            ("entry", "C:\\Lumivard"),
        ])
        self.assertEqual(self.view(prompt)[-1][0], "menu")
        entry = self.child(prompt, "entry")
        self.assertTrue(entry.getState().contains(pyatspi.STATE_EDITABLE))
        text = entry.queryText()
        self.assertEqual(text.getText(0, -1), "C:\\Lumivard")
        target = "C:\\Lumivard読み上げ"
        self.assertTrue(entry.queryEditableText().setTextContents(target))
        wait_for(lambda: text.getText(0, -1) == target, 10, "the new path in the edit box", self.pump)
        self.assertEqual(text.characterCount, len(target))
        # Caret and selection, in characters of the path as shown.
        self.assertTrue(text.setSelection(0, 3, 6))
        self.assertEqual(text.getSelection(0), (3, 6))
        self.assertEqual(text.caretOffset, 6)
        self.assertTrue(text.setCaretOffset(4))
        self.assertEqual(text.caretOffset, 4)
        self.assertEqual(text.getNSelections(), 0)
        self.events.clear()
        self.press(prompt, "了解")

        info = self.active_dialog("インフォメーション")
        self.assertEqual(self.view(info)[:-1], [("push button", "OK"), ("text", "バッチファイル copy_lvrd を起動します。")])
        # The new dialog is announced: its window, then its focused button.
        wait_for(lambda: "OK" in self.focused_names(), 10, "a focus event naming the information's button")
        kinds = [(event.type, event.source.name) for event in self.events
                 if event.type == "window:activate" or
                 (event.type == "object:state-changed:focused" and event.detail1 == 1)]
        self.assertIn(("window:activate", "インフォメーション"), kinds)
        self.assertLess(kinds.index(("window:activate", "インフォメーション")),
                        kinds.index(("object:state-changed:focused", "OK")))
        self.press(info, "OK")

        # The finish dialog shares its caption with the welcome under it: the
        # active one of the two, once the transcript says it opened.
        wait_for(lambda: any(r.get("event") == "open" and r.get("idd") == 106 for r in self.installer.transcript()),
                 60, "the finish dialog in the transcript")
        finish = self.active_dialog("インストール")
        self.assertNotEqual(finish, welcome)
        self.assertEqual(self.view(finish)[:-1], [("push button", "了解"), ("label", FINISH_TEXT)])
        self.press(finish, self.child(finish, "push button").name)

        self.assertEqual(self.installer.process.wait(30), 0)
        records = self.installer.transcript()
        self.assertEqual(records[-1]["reason"], "installed")
        self.assertIn({"event": "open", "idd": 105, "caption": "インストール", "text": "C:\\Lumivard"}, records)
        self.assertTrue(os.path.isdir(os.path.join(self.installer.drive, "Lumivard読み上げ")))


    def test_only_the_top_dialog_acts(self):
        welcome = self.active_dialog("インストール")
        about_item = self.child(self.child(welcome, "menu"), "menu item", "バージョン情報(lvrd_install) (A)...")
        # Repeated picks, as fast as the bus carries them: one About box.
        for _ in range(300):
            about_item.queryAction().doAction(0)
        about = self.active_dialog("バージョン情報(installer)")
        time.sleep(1)
        self.pump()
        opened = [r["idd"] for r in self.installer.transcript() if r.get("event") == "open"]
        self.assertEqual(opened, [102, 100])
        # Under the About box the welcome's controls are disabled and refuse.
        ok = self.child(welcome, "push button", "了解")
        self.assertFalse(ok.getState().contains(pyatspi.STATE_ENABLED))
        self.assertFalse(about_item.getState().contains(pyatspi.STATE_ENABLED))
        # atk-bridge answers an action before it runs it: what shows the
        # refusal is that nothing happens.
        ok.queryAction().doAction(0)
        about_item.queryAction().doAction(0)
        time.sleep(1)
        self.assertEqual([r["idd"] for r in self.installer.transcript() if r.get("event") == "open"], [102, 100])
        self.press(about, self.child(about, "push button").name)
        self.active_dialog("インストール")
        wait_for(lambda: ok.getState().contains(pyatspi.STATE_ENABLED), 10, "the welcome's button enabled again",
                 self.pump)
        self.assertEqual([r["idd"] for r in self.installer.transcript() if r.get("event") == "open"], [102, 100])

    def test_flood_of_presses_is_bounded(self):
        # Presses as fast as the bus carries them, of the About item and then
        # of the welcome's button: memory stays level once the first dialog
        # is up, and the run goes on to its end record. Under AddressSanitizer
        # what is freed is held back from reuse, which would read as growth.
        self.installer.stop()
        self.installer = Installer(self.desktop, {"ASAN_OPTIONS": ":".join(
            filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=0"]))})
        self.addCleanup(self.installer.stop)
        welcome = self.active_dialog("インストール")
        about_item = self.child(self.child(welcome, "menu"), "menu item", "バージョン情報(lvrd_install) (A)...")
        self.flood("the About item", about_item, [102, 100])
        about = self.active_dialog("バージョン情報(installer)")
        self.press(about, self.child(about, "push button").name)
        self.active_dialog("インストール")
        self.flood("the welcome's button", self.child(welcome, "push button", "了解"), [102, 100, 105])
        self.start_batch()
        wait_for(lambda: any(r.get("event") == "open" and r.get("idd") == 106 for r in self.installer.transcript()),
                 60, "the finish dialog in the transcript")
        finish = self.active_dialog("インストール")
        self.press(finish, self.child(finish, "push button").name)
        self.assertEqual(self.installer.process.wait(30), 0)
        self.assertEqual(self.installer.transcript()[-1], {"event": "end", "status": 0, "reason": "installed"})

    def flood(self, name, control, opened):
        """Presses `control` through its action FLOOD_PRESSES times; the dialogs opened are then `opened`."""
        action = control.queryAction()
        sizes = []
        started = time.monotonic()
        for done in range(1, FLOOD_PRESSES + 1):
            action.doAction(0)
            if done in (FLOOD_PRESSES // 10, FLOOD_PRESSES):
                # What the window has yet to take off the bus is taken first.
                self.pump()
                time.sleep(0.5)
                self.assertIsNone(self.installer.process.poll(), "the installer ended after %d presses" % done)
                sizes.append(self.installer.resident_kib())
            elif done % 100 == 0 and time.monotonic() - started > FLOOD_SECONDS:
                self.fail("%s: %d presses in %d s, resident %d KiB after %s" % (
                    name, done, FLOOD_SECONDS, self.installer.resident_kib(), sizes))
        took = time.monotonic() - started
        sys.stderr.write("%d presses of %s in %.1f s: resident %s KiB after %d and after all\n" % (
            FLOOD_PRESSES, name, took, sizes, FLOOD_PRESSES // 10))
        self.assertLess(sizes[1] - sizes[0], FLOOD_GROWTH_KIB, "%s: resident KiB %s" % (name, sizes))
        self.assertEqual([r["idd"] for r in self.installer.transcript() if r.get("event") == "open"], opened)

    def test_answers_while_the_batch_runs(self):
        # A batch that takes its time: the window must still answer the
        # reader at once while it runs.
        media = media_with_slow_batch(self.desktop.scratch, ["echo copying", "sleep 4"])
        self.installer.stop()
        self.installer = Installer(self.desktop, media=media)
        self.addCleanup(self.installer.stop)
        self.press(self.active_dialog("インストール"), "了解")
        self.start_batch()
        wait_for(lambda: any(r.get("event") == "close" and r.get("idd") == 132 for r in self.installer.transcript()),
                 20, "the batch to start")
        time.sleep(1)
        app = self.application()
        started = time.monotonic()
        names = [app.getChildAtIndex(i).name for i in range(app.childCount)]
        took = time.monotonic() - started
        self.assertFalse(any(r.get("idd") == 106 for r in self.installer.transcript()), "the batch had ended")
        self.assertLess(took, 1.0, names)
        self.active_dialog("インストール")

    def test_idle_window_waits_without_spinning(self):
        # The bus is served from the window's wait: a dialog that nobody
        # touches uses (next to) no processor time, reader or not.
        welcome = self.active_dialog("インストール")
        self.assertEqual(welcome.childCount, 4)
        used_before = self.installer.cpu_seconds()
        time.sleep(2)
        used = self.installer.cpu_seconds() - used_before
        self.assertLess(used, 0.1)
        # And it still answers at once.
        started = time.monotonic()
        self.assertEqual(self.child(welcome, "label").name, "Ｌｕｍｉｖａｒｄバージョン１.０のインストールを行います。")
        self.assertLess(time.monotonic() - started, 1.0)


class QuietTest(unittest.TestCase):
    """Nobody listening: nothing of the bridge is loaded."""

    def run_and_map(self, status, launcher=True, extra_env=None, abstract_socket=False, media=None,
                    expect_module=False):
        desktop = Desktop(launcher=launcher, abstract_socket=abstract_socket)
        self.addCleanup(desktop.stop)
        self.desktop = desktop
        if launcher:
            desktop.set_status(*status)
        installer = Installer(desktop, extra_env, media(desktop) if media else None)
        self.installer = installer
        self.addCleanup(installer.stop)
        # The welcome dialog is up once the transcript says it opened.
        wait_for(lambda: os.path.exists(os.path.join(installer.root, "transcript.jsonl")) and
                 any(r.get("idd") == 102 for r in installer.transcript()), 20, "the welcome dialog")
        # The bus answers while the window comes up; the module, when it is
        # wanted, is loaded as soon as the answer is read. The loader maps
        # the module before what it needs: wait for the bridge too.
        if expect_module:
            def module_and_bridge():
                libraries = installer.mapped_libraries()
                return all(any(part in path for path in libraries)
                           for part in ("lvrd_install_a11y.so", "libatk-bridge"))
            wait_for(module_and_bridge, 20, "the accessibility module and the bridge")
        else:
            time.sleep(1.5)
        return installer.mapped_libraries()

    @staticmethod
    def bridge(libraries):
        return sorted(path for path in libraries
                      if any(part in os.path.basename(path)
                             for part in ("lvrd_install_a11y", "libatk", "libgobject", "libglib", "libdbus")))

    def test_nothing_loaded_without_a_reader(self):
        for case, kwargs in [("launcher, both off", dict(status=(False, False))),
                             ("no launcher", dict(status=None, launcher=False)),
                             ("reader on, NO_AT_BRIDGE=1", dict(status=(False, True), extra_env={"NO_AT_BRIDGE": "1"}))]:
            with self.subTest(case):
                libraries = self.run_and_map(**kwargs)
                self.assertTrue(any("lvrd_install_gui.so" in path for path in libraries))
                self.assertEqual(self.bridge(libraries), [])

    def test_reader_switched_on_later(self):
        # Nothing loaded while nobody listens; a reader switched on while the
        # welcome is up brings the window onto the bus from then on.
        libraries = self.run_and_map((False, False))
        self.assertEqual(self.bridge(libraries), [])
        self.desktop.set_status(False, True)
        wait_for(lambda: any("lvrd_install_a11y.so" in path for path in self.installer.mapped_libraries()),
                 20, "the accessibility module")

    def test_window_runs_without_the_module(self):
        # Media without the accessibility module (as where atk-bridge is
        # missing): a reader asks, the window comes up all the same and
        # standard error says why it is not read.
        def without_module(desktop):
            media = os.path.join(desktop.scratch, "media")
            shutil.copytree(MEDIA, media, ignore=shutil.ignore_patterns("lvrd_install_a11y.so", "CMakeFiles"))
            return media
        libraries = self.run_and_map((False, True), media=without_module)
        self.assertTrue(any("lvrd_install_gui.so" in path for path in libraries))
        self.assertEqual(self.bridge(libraries), [])
        self.assertIsNone(self.installer.process.poll())
        with open(os.path.join(self.installer.root, "stderr")) as stderr:
            self.assertIn("lvrd_install: a screen reader asks for the window, but ", stderr.read())

    def test_bridge_loaded_for_a_reader(self):
        # The same check sees the bridge when either switch asks for it.
        for status, abstract in [((False, True), False), ((True, False), False), ((False, True), True)]:
            with self.subTest(is_enabled=status[0], screen_reader=status[1], abstract_socket=abstract):
                loaded = self.bridge(self.run_and_map(status, abstract_socket=abstract, expect_module=True))
                self.assertTrue(any("lvrd_install_a11y.so" in path for path in loaded), loaded)
                self.assertTrue(any("libatk-bridge" in path for path in loaded), loaded)


def missing():
    """What this machine lacks for these tests, or None."""
    for tool in ("Xvfb", "dbus-daemon", "dbus-send", "xdotool"):
        if not shutil.which(tool):
            return tool
    if not os.access(LAUNCHER, os.X_OK):
        return LAUNCHER
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        return "python3-pyatspi"
    return None


if __name__ == "__main__":
    MEDIA = os.path.abspath(sys.argv[1])
    lacking = missing()
    if lacking:
        print("skipped: %s is not installed" % lacking)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
