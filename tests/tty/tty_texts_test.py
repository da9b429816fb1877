#!/usr/bin/python3
"""Every text every dialog can show, read back from a virtual screen (pyte)
on a pseudo-terminal: each must be there whole, at 80x24 and on the
smallest screen all the dialogs fit on.

Usage: tty_texts_test.py INSTALLER MEDIA_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
try:
    from pty_terminal import Terminal
except ImportError as error:
    print(f"SKIP: {error} (Debian package python3-pyte)")
    sys.exit(77)

installer, media = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
work = tempfile.mkdtemp(prefix="lvrd-tty-texts-")
failures = []
mounts = []

WELCOME = "Ｌｕｍｉｖａｒｄバージョン１.０のインストールを行います。"
PROMPT = ("     Ｌｕｍｉｖａｒｄをインストールする\n      ディレクトリを指定してください。\n"
          "（新しいディレクトリ名を指定して下さい。）")
ABORT = "インストールを中止します。"
FINISH = "Ｌｕｍｉｖａｒｄバージョン１.０のインストールが終了しました。"

# Pieces of frames and box borders in any line set, and blanks.
NOT_TEXT = set(" \n│┌┐└┘─├┤|+-↑↓^v")


def squeezed(text):
    return "".join(c for c in text if c not in NOT_TEXT)


class Screen:
    def __init__(self, name, columns, lines, env=None, batch_status=0):
        self.name = f"{name} at {columns}x{lines}"
        self.dir = os.path.join(work, "case")
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "c", "exists"))
        for drive in "defghij":
            os.makedirs(os.path.join(self.dir, drive))
        with open(os.path.join(self.dir, "copy_lvrd"), "w") as batch:
            batch.write(f"#!/bin/sh\nexit {batch_status}\n")
        os.chmod(os.path.join(self.dir, "copy_lvrd"), 0o755)
        base = {
            "PATH": "/usr/bin:/bin",
            "TERM": "xterm-256color",
            "LVRD_UI": "tty",
            "LC_ALL": "ja_JP.UTF-8",
            "LVRD_DRIVE_C": os.path.join(self.dir, "c"),
            "LVRD_DRIVE_D": os.path.join(self.dir, "d") + ":removable",
            "LVRD_DRIVE_E": os.path.join(self.dir, "e") + ":remote",
            "LVRD_DRIVE_F": os.path.join(self.dir, "f") + ":cdrom",
            "LVRD_DRIVE_G": os.path.join(self.dir, "g") + ":ramdisk",
            "LVRD_DRIVE_H": os.path.join(self.dir, "h") + ":unknown",
        }
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                base[key] = os.environ[key]
        base.update(env or {})
        self.t = Terminal([installer], base, self.dir, columns, lines)

    def shows(self, text, what):
        """Waits for all of `text` on the screen, wrapped anyhow."""
        wanted = squeezed(text)
        t = self.t
        for _ in range(100):
            if wanted in squeezed(t.text()):
                t.quiet(0.1)
                if wanted in squeezed(t.text()):
                    return
            if t.fd is None:
                break
            t.pump(0.05)
        raise AssertionError(f"{what}: not whole on screen: {text!r}")

    def type_path(self, path, length=40):
        """Empties the box (up to `length` characters) and enters `path`."""
        self.t.send("\t\t\x1b[F" + "\x7f" * length + path + "\r")


def walk_directories(s):
    """Every caution and information the directory box leads to, each
    answered so that the box comes back; then the abort notice."""
    s.shows(WELCOME, "welcome")
    s.t.send("\r")
    s.shows(PROMPT, "directory prompt")
    s.t.quiet(0.2)
    rows = [  # (path, dialog, its text, keys that lead back to the prompt)
        ("Q:\\app", "132", "Q:\\ドライブは認識できません。ドライブを含む絶対パスで指定していますか？", "\r"),
        ("C:\\" + "a" * 760, "132", "このインストールディレクトリは、絶対パスで750文字以下でお願いします。", "\r"),
        ("D:\\app", "131", "D:\\ドライブは取り外し可能なデバイスです", "\x1b"),
        ("E:\\app", "131", "E:\\ドライブはリモートディスクです。", "\x1b"),
        ("F:\\app", "131", "F:\\ドライブはＣＤＲＯＭです。", "\x1b"),
        ("G:\\app", "131", "G:\\ドライブはラムディスクです。", "\x1b"),
        ("H:\\app", "131", "H:\\ドライブのタイプがわかりません", "\x1b"),
        (None, "132", "H:\\ドライブを確認してください", "\r"),
        ("C:\\no\\such", "131", "指定したディレクトリを作成することができません。", "\r"),
        ("C:\\exists", "131", "指定したディレクトリは存在します。新しいディレクトリ名を指定して下さい。", "\x1b"),
        (None, "130", ABORT + "インストールディレクトリを確認してください。", "\r"),
    ]
    length = 40
    for path, dialog, text, keys in rows:
        if path is not None:
            s.shows(PROMPT, "directory prompt")
            s.type_path(path, length)
            length = len(path) + 10
        s.shows(text, f"{dialog} after {path!r}")
        s.t.send(keys)
    status = s.t.wait_exit()
    if status != 1:
        raise AssertionError(f"exit status {status}")


def cancel_at_prompt(s):
    s.shows(WELCOME, "welcome")
    s.t.send("\r")
    s.shows(PROMPT, "directory prompt")
    s.t.send("\x1b")
    s.shows(ABORT + "リリースノートを参照してインストールディレクトリを決めて下さい。", "130 cancelled")


def about_install_finish(s):
    s.shows(WELCOME, "welcome")
    s.t.send("\x1b[21~")  # F10
    s.t.quiet(0.2)
    s.t.send("a")
    s.shows("Lumivard installer Ver1.0", "About")
    s.shows("(C) 2026 Lumivard project", "About")
    s.t.send("\r")
    s.shows(WELCOME, "welcome after About")
    s.t.send("\r")
    s.shows(PROMPT, "directory prompt")
    s.t.send("\r")
    s.shows("バッチファイル copy_lvrd を起動します。", "132 batch")
    s.t.send("\r")
    s.shows(FINISH, "106 finish")


def batch_fails(s):
    s.shows(WELCOME, "welcome")
    s.t.send("\r\r")
    s.shows("バッチファイル copy_lvrd を起動します。", "132 batch")
    s.t.send("\r")
    s.shows(ABORT + "インストールバッチコマンドでエラーが発生しました。", "130 batch")


def not_japanese(s):
    s.shows(WELCOME, "welcome")
    s.t.send("\r")
    s.shows("Ｌｕｍｉｖａｒｄは日本語環境が必要です。日本語ＯＳですか？", "131 language")
    s.t.send("\x1b")
    s.shows(ABORT + "日本語環境を確認してください。", "130 language")


def space_short(s):
    s.shows(WELCOME, "welcome")
    s.t.send("\r")
    s.shows(PROMPT, "directory prompt")
    s.type_path("I:\\app")
    s.shows("I:\\ドライブはラムディスクです。", "131 small drive")
    s.t.send("\r")
    s.shows(ABORT + "I:\\ドライブの空きスペースが不足しています。50 ＭＢ必要です", "130 space")


def small_drive():
    """A 40 MB tmpfs as drive I (root only); None where it cannot be made."""
    path = os.path.join(work, "small")
    os.makedirs(path, exist_ok=True)
    if os.geteuid() != 0:
        return None
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=40m", "lvrd-texts", path], capture_output=True)
    if result.returncode != 0:
        return None
    mounts.append(path)
    return path


def run(name, function, columns, lines, **kwargs):
    s = Screen(name, columns, lines, **kwargs)
    try:
        function(s)
        print(f"ok: {s.name}")
    except AssertionError as error:
        failures.append(s.name)
        print(f"FAIL: {s.name}: {error}")
        print("  | " + s.t.text().rstrip().replace("\n", "\n  | "))
    finally:
        s.t.kill()


small = small_drive()
try:
    # 80x24, and the least that holds the widest (About) and the tallest dialog.
    for columns, lines in ((80, 24), (56, 14)):
        run("cautions and notices of the directory box", walk_directories, columns, lines)
        run("the prompt cancelled", cancel_at_prompt, columns, lines)
        run("About, batch notice, finish", about_install_finish, columns, lines)
        run("the batch fails", batch_fails, columns, lines, batch_status=3)
        run("not a Japanese system", not_japanese, columns, lines, env={"LC_ALL": "C.UTF-8"})
        if small:
            run("no space on the drive", space_short, columns, lines, env={"LVRD_DRIVE_I": small + ":ramdisk"})
    if not small:
        print("note: the drive-full notice is not tried (mounting a tmpfs needs root)")
finally:
    for path in mounts:
        subprocess.run(["umount", path])
    shutil.rmtree(work, ignore_errors=True)

print(f"{len(failures)} failed" if failures else "all passed")
sys.exit(1 if failures else 0)
