#!/usr/bin/python3
"""The tty host on pseudo-terminals of the test's own: what a user's terminal
receives byte for byte and draws (pyte), in an EUC-JP locale generated here,
with pastes, keys as terminals send them, colours or none, and terminals
that draw line characters one or two cells wide, or never answer.

Usage: tty_pty_test.py INSTALLER MEDIA_DIR [CASE...]"""
import os
import re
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
only = set(sys.argv[3:])
work = tempfile.mkdtemp(prefix="lvrd-tty-pty-")
WELCOME = "バージョン１.０のイン"
PROMPT = "ディレクトリを指定"
failures = []


class Case:
    """A fresh drive C and media; the installer on a terminal."""

    def __init__(self, name):
        self.name = name
        self.dir = os.path.join(work, "case")
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "c"))
        shutil.copy(os.path.join(media, "copy_lvrd"), self.dir)
        shutil.copytree(os.path.join(media, "product"), os.path.join(self.dir, "product"))
        self.terminal = None

    def start(self, columns=100, lines=30, encoding="utf-8", reports="narrow", trace=(), **env):
        base = {
            "PATH": "/usr/bin:/bin",
            "TERM": "xterm-256color",
            "LVRD_UI": "tty",
            "LC_ALL": "ja_JP.UTF-8",  # not generated here: the host falls back to C.UTF-8
            "LVRD_DRIVE_C": os.path.join(self.dir, "c"),
            "LVRD_RECORD": os.path.join(self.dir, "recorded.txt"),
            "LVRD_TRANSCRIPT": os.path.join(self.dir, "transcript.jsonl"),
        }
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                base[key] = os.environ[key]
        base.update({k: v for k, v in env.items() if v is not None})
        for k, v in env.items():
            if v is None:
                base.pop(k, None)
        argv = [shutil.which(trace[0])] + list(trace[1:]) + [installer] if trace else [installer]
        self.terminal = Terminal(argv, base, self.dir, columns, lines, encoding, reports)
        return self.terminal

    def recorded(self):
        path = os.path.join(self.dir, "recorded.txt")
        if not os.path.exists(path):
            return []
        return [line for line in open(path, encoding="utf-8").read().splitlines() if not line.startswith("#")]

    def to_prompt(self):
        """From the welcome dialog to an empty directory box with the focus."""
        t = self.terminal
        check(t.wait_for(WELCOME), "no welcome dialog")
        t.send("\r")
        check(t.wait_for(PROMPT), "no directory prompt")
        t.send("\t\t\x1b[F" + "\x7f" * 11)  # Tab Tab End, then empty it
        t.quiet(0.2)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run(name, function):
    if only and name not in only:
        return
    case = Case(name)
    try:
        function(case)
        print(f"ok: {name}")
    except AssertionError as error:
        failures.append(name)
        print(f"FAIL: {name}: {error}")
        if case.terminal:
            print("  | " + case.terminal.text().rstrip().replace("\n", "\n  | "))
    finally:
        if case.terminal:
            case.terminal.kill()


def finish_install(case, expected_path):
    """From a prompt holding a path: Enter through to the end, status 0."""
    t = case.terminal
    t.send("\r")
    check(t.wait_for("copy_lvrd を起動し"), "no batch notice")
    t.send("\r")
    check(t.wait_for("終了しました"), "no finish dialog")
    t.send("\r")
    status = t.wait_exit()
    check(status == 0, f"exit status {status}")
    check(f"105 ok={expected_path}" in case.recorded(), f"recorded {case.recorded()}")


# ---- the user's locale ---------------------------------------------------

def japanese_locale(charmap, name):
    """ja_JP in `charmap` generated into a directory of the test's own
    (-c: Shift_JIS is not ASCII at 0x5C and 0x7E, which localedef warns of)."""
    locales = os.path.join(work, "locales")
    target = os.path.join(locales, name)
    if not os.path.isdir(target):
        os.makedirs(locales, exist_ok=True)
        result = subprocess.run(["localedef", "-c", "-i", "ja_JP", "-f", charmap, target],
                                capture_output=True, text=True)
        if not os.path.isdir(target):
            raise AssertionError(f"localedef failed: {result.stderr.strip()}")
    return locales


def euc_jp_locale():
    return japanese_locale("EUC-JP", "ja_JP.EUC-JP")


def euc_jp_terminal(case):
    t = case.start(encoding="euc-jp", LOCPATH=euc_jp_locale(), LC_ALL=None, LANG="ja_JP.EUC-JP")
    check(t.wait_for(WELCOME), "no welcome dialog")
    t.quiet(0.2)
    welcome = "バージョン"
    check(welcome.encode("euc-jp") in t.raw, "the welcome text is not in EUC-JP")
    check(welcome.encode("utf-8") not in t.raw, "UTF-8 bytes sent to an EUC-JP terminal")
    # Frames in the terminal's own line drawing, one cell a piece.
    check(b"\x1b(0" in t.raw, "no line drawing")
    top = t.find_row("インストール")
    line, _ = t.row(top)
    check(line.strip().startswith("┌") and line.strip().endswith("┐"), f"no frame: {line.strip()}")
    bottom = t.find_row("└")
    check(t.column(bottom, "┘") == t.column(top, "┐"), "right border misplaced")
    # A Japanese path typed in EUC-JP, installed and recorded.
    t.send("\r")
    check(t.wait_for(PROMPT), "no directory prompt")
    t.send("\t\t\x1b[F" + "\x7f" * 11)
    t.send("C:\\ルミ表示".encode("euc-jp"))
    check(t.wait_for("C:\\ルミ表示"), "typed path not shown")
    finish_install(case, "C:\\ルミ表示")
    check(os.path.isfile(os.path.join(case.dir, "c", "ルミ表示", "zelenv")), "not installed")


run("EUC-JP locale: text and frames in EUC-JP, a Japanese path typed and installed", euc_jp_terminal)


def shift_jis_terminal(case):
    locales = japanese_locale("SHIFT_JIS", "ja_JP.SJIS")
    t = case.start(encoding="cp932", LOCPATH=locales, LC_ALL=None, LANG="ja_JP.SJIS")
    check(t.wait_for(WELCOME), "no welcome dialog")
    check("バージョン".encode("cp932") in t.raw, "the welcome text is not in Shift_JIS")
    t.send("\r")
    check(t.wait_for(PROMPT), "no directory prompt")
    t.quiet(0.2)
    # The backslash is the set's 0x5C (a yen sign on such a terminal), not '?'.
    check(b"C:\\Lumivard" in t.raw, "the default path is not shown with 0x5C")
    t.send("\t\t\x1b[F" + "\x7f" * 11)
    t.send("C:\\ルミ表示".encode("cp932"))  # 表 ends in 0x5C too
    check(t.wait_for("C:\\ルミ表示"), "typed path not shown")
    finish_install(case, "C:\\ルミ表示")
    check(os.path.isfile(os.path.join(case.dir, "c", "ルミ表示", "zelenv")), "not installed")


run("Shift_JIS locale: text in Shift_JIS, paths with its 0x5C, a Japanese path installed", shift_jis_terminal)



# ---- paste ---------------------------------------------------------------

def paste(terminal, data):
    terminal.send(b"\x1b[200~" + (data.encode() if isinstance(data, str) else data) + b"\x1b[201~")
    terminal.quiet(0.3)


def paste_presses_nothing(case):
    t = case.start()
    check(t.wait_for(WELCOME), "no welcome dialog")
    paste(t, "x\r\ny\r")  # on a button: nothing at all
    check(WELCOME in t.text() and PROMPT not in t.text(), "a paste on the welcome dialog pressed a button")
    check(b"\x1b[?2004h" in t.raw, "bracketed paste not asked for")
    t.send("\r")
    check(t.wait_for(PROMPT), "no directory prompt")
    t.send("\t\t\x1b[F" + "\x7f" * 11)
    paste(t, "C:\\Pasted\r\nExtra")
    check("C:\\Pasted" in t.text() and "Extra" not in t.text(), "the box does not hold the first line")
    check(PROMPT in t.text() and case.recorded() == ["102 ok"], f"a paste pressed: {case.recorded()}")
    finish_install(case, "C:\\Pasted")
    check(os.path.isdir(os.path.join(case.dir, "c", "Pasted")), "not installed")
    check(b"\x1b[?2004l" in t.raw, "bracketed paste left on")


run("a paste goes into the edit box up to its line break and presses nothing", paste_presses_nothing)


def bad_pastes(case):
    rows = [
        (b"a\x01b\x7fc\x07\x1bOAd\tx", "abcdx"),     # controls and a cursor key inside: dropped
        (b"a\xff\xfeb", "a??b"),                     # invalid UTF-8: one '?' a byte
        (b"\xe8\xa1z", "??z"),                       # a cut sequence
        (b"C:\\" + b"a" * 9997, "C:\\" + "a" * 9997),  # 10,000 characters
        (b"b" * 40000, "b" * 32767),                 # clipped to the box's limit
    ]
    for data, expected in rows:
        case.__init__(case.name)
        t = case.start()
        case.to_prompt()
        paste(t, data)
        check(PROMPT in t.text() and case.recorded() == ["102 ok"],
              f"pasting {data[:20]!r} pressed something: {case.recorded()}")
        # Enter shows what the box held: the answer it records.
        t.send("\r")
        t.quiet(0.3)
        answers = case.recorded()[1:]
        check(answers == ["105 ok=" + expected],
              f"pasted {data[:20]!r}: recorded {[a[:60] for a in answers]}")
        t.kill()


run("bad pastes: controls, invalid UTF-8, 10,000 and 40,000 characters", bad_pastes)


def unknown_keys_type_nothing(case):
    # Keys the terminal description lacks: an SS3 key and a CSI key, each
    # read to its final byte, of which nothing reaches the box.
    t = case.start()
    case.to_prompt()
    t.send("C:\\Lu")
    t.send("\x1bOZ")
    t.send("\x1b[99~")
    t.send("x")
    check(t.wait_for("C:\\Lux"), "typed path not shown")
    t.quiet(0.2)
    finish_install(case, "C:\\Lux")


run("unknown SS3 and CSI keys type nothing into the edit box", unknown_keys_type_nothing)


def invalid_euc_jp_paste(case):
    t = case.start(encoding="euc-jp", LOCPATH=euc_jp_locale(), LC_ALL=None, LANG="ja_JP.EUC-JP")
    case.to_prompt()
    paste(t, "ルミ".encode("euc-jp") + b"\xa4\x01x\x8e")
    t.send("\r")
    t.quiet(0.3)
    check(case.recorded()[-1:] == ["105 ok=ルミ?x?"], f"recorded {case.recorded()}")


run("an EUC-JP paste with bytes that do not decode", invalid_euc_jp_paste)


# ---- keys ----------------------------------------------------------------

MENU_ITEM = "バージョン情報"


def keys_as_terminals_send_them(case):
    rows = [  # (TERM, keys, what they do)
        ("xterm-256color", "\x1b ", "menu"),          # Alt+Space, meta sends Esc
        ("xterm-256color", "\xa0", "menu"),           # Alt+Space, 8-bit meta
        ("xterm-256color", "\x1b[21;2~", "menu"),     # Shift+F10
        ("xterm-256color", "\x1b[29~", "menu"),       # the Menu key
        ("screen-256color", "\x1b[21;2~", "menu"),    # Shift+F10 through tmux
        ("xterm-256color", "\x1b[1;3S", "close"),     # Alt+F4 (kf52)
        ("screen-256color", "\x1b[1;3S", "close"),    # Alt+F4 through tmux, unknown to screen's description
        ("xterm-256color", "\x1b\x1bOS", "close"),    # Esc, then F4
        ("linux", "\x1b[29~", "menu"),               # the Menu key, F16 to the console's description
        ("linux", "\x1b[34~", "menu"),               # Shift+F10 on the console, its F20
        ("vt220", "\x1b[29~", "menu"),               # the Menu key (Do)
        ("vt220", "\x1b[34~", "menu"),               # F20
        ("xterm-256color", "\x1b[1;2S", "nothing"),  # Shift+F4, xterm's F16: not the menu
        ("xterm-256color", "\x1b[19;2~", "nothing"), # Shift+F8, xterm's F20
    ]
    for term, keys, action in rows:
        case.__init__(case.name)
        t = case.start(TERM=term)
        check(t.wait_for(WELCOME), f"{term}: no welcome dialog")
        t.send(keys)
        if action == "nothing":
            t.quiet(0.3)
            check(MENU_ITEM not in t.text() and WELCOME in t.text() and case.recorded() == [],
                  f"{term} {keys!r} did something: {case.recorded()}")
        elif action == "menu":
            check(t.wait_for(MENU_ITEM, 2), f"{term} {keys!r}: no system menu")
            t.send("a")
            check(t.wait_for("Lumivard installer Ver1.0"), f"{term} {keys!r}: no About box from the menu")
        else:
            check(t.wait_for("インストールを中止します", 2), f"{term} {keys!r}: the close box was not pressed")
            check(case.recorded() == ["102 close"], f"{term} {keys!r}: recorded {case.recorded()}")
        t.kill()


run("Alt+Space, Shift+F10, Menu and Alt+F4 as terminals send them", keys_as_terminals_send_them)


def no_break_space_never_types(case):
    t = case.start()
    case.to_prompt()
    t.send("C:\\ab")
    t.send("\xa0")
    check(t.wait_for("閉じる(C)", 2), "U+00A0 did not open the system menu")
    t.send("\x1b")
    t.quiet(0.2)
    check("閉じる(C)" not in t.text(), "Esc did not close the menu")
    t.send("\r")
    t.quiet(0.3)
    check(case.recorded()[-1:] == ["105 ok=C:\\ab"], f"recorded {case.recorded()}")


run("Alt+Space as U+00A0 in the edit box opens the menu and types nothing", no_break_space_never_types)


def key_line(case):
    t = case.start()
    check(t.wait_for(WELCOME), "no welcome dialog")
    t.quiet(0.2)
    bottom = t.line(-1)
    check("F1:" not in bottom and "ヘルプ" not in bottom, f"F1 is offered: {bottom.strip()}")
    check("Shift+F10:メニュー" in bottom and "Esc:取消" in bottom, f"key line: {bottom.strip()}")


run("the key line offers what works, and no F1", key_line)


# ---- colours and the menu -------------------------------------------------

def greyed_menu(case):
    t = case.start()
    check(t.wait_for(WELCOME), "no welcome dialog")
    t.send("\x1b[21~")  # F10
    check(t.wait_for("最小化"), "no system menu")
    t.quiet(0.2)
    enabled = t.cells(t.find_row("最小化"), "最小化")[0]
    check(enabled.reverse, "the first item that works is not the one selected")
    closing = t.cells(t.find_row("閉じる"), "閉じる")[0]
    # A dialog's menu has no サイズ変更 or 最大化; 移動 is greyed as they would be.
    for item in ("元のサイズに戻す", "移動(M)"):
        cell = t.cells(t.find_row(item), item)[0]
        check((cell.fg, cell.bg) != (closing.fg, closing.bg) and not cell.reverse,
              f"{item} looks like an item that works ({cell.fg} on {cell.bg})")
    t.send("m")  # 移動's key: nothing
    t.send("s")
    t.quiet(0.2)
    check("最小化" in t.text(), "a greyed item was picked")
    t.send("n")  # 最小化
    t.quiet(0.3)
    bottom = t.line(-1)
    check("Tab" not in bottom and "メニュー" not in bottom, f"key line beside the minimised box: {bottom.strip()}")
    check("インストール" in t.line(-2) and t.line(-1).strip().startswith("└"), "no minimised box")
    t.send("\r")
    check(t.wait_for(WELCOME), "Enter did not restore")


run("greyed menu items look greyed and cannot be picked; the minimised box alone at the bottom", greyed_menu)


def colours(case):
    t = case.start()
    case.to_prompt()
    t.quiet(0.2)
    ok_button = t.cells(t.find_row("了解"), "了解")[0]
    check(ok_button.bold and ok_button.fg not in ("black", "default"),
          f"the default button is {ok_button.fg}, bold {ok_button.bold}: grey in xterm's palette")
    caption = t.cells(t.find_row("インストール"), "インストール")[0]
    check(caption.bold and caption.fg not in ("black", "default"), f"caption {caption.fg}")


run("the default button and caption legible in xterm's default colours", colours)


def no_color(case):
    t = case.start(NO_COLOR="1")
    check(t.wait_for(WELCOME), "no welcome dialog")
    t.quiet(0.2)
    colour = re.search(rb"\x1b\[[0-9;]*\b(3[0-7]|4[0-7]|38;5;\d+|48;5;\d+)m", t.raw)
    check(colour is None, f"colour sent: {colour.group(0) if colour else ''}")
    focused = t.cells(t.find_row("了解"), "了解")[0]
    check(focused.reverse, "the focused button is not reversed")


run("NO_COLOR: attributes only, focus reversed", no_color)


def no_color_greyed_items(case):
    t = case.start(NO_COLOR="1")
    check(t.wait_for(WELCOME), "no welcome dialog")
    t.send("\x1b[21~")  # F10
    check(t.wait_for("最小化"), "no system menu")
    t.quiet(0.2)
    # xterm shows no dim: a greyed item must be told apart by more than that.
    for item, greyed in (("移動(M)", True), ("元のサイズに戻す", True), ("最小化", False), ("閉じる", False)):
        row = t.find_row(item)
        before = t.line(row)[:t.row(row)[0].index(item)].rstrip(" ")
        check(before.endswith("-") == greyed, f"{item}: {t.line(row).strip()!r}")


run("NO_COLOR: greyed menu items marked by more than dim", no_color_greyed_items)


# ---- line characters of two cells -------------------------------------------

def frame_columns(t, corner_left, corner_right, side):
    top = t.find_row(corner_left)
    left, right = t.column(top, corner_left), t.column(top, corner_right, last=True)
    sides = [t.column(top + 1, side), t.column(top + 1, side, last=True)]
    return left, right, sides


def wide_line_terminal(case):
    t = case.start(reports="wide")
    check(t.wait_for(WELCOME), "no welcome dialog")
    t.quiet(0.3)
    check("─" not in t.text() and "┐" not in t.text(), "still drawn with line characters")
    left, right, sides = frame_columns(t, "+", "+", "|")
    check(sides == [left, right], f"right border at {sides[1]}, corner at {right}")
    check(right - left + 1 == 49, f"frame {right - left + 1} cells wide")
    check(t.line(-1).startswith(" Tab:移動"), "the key line is gone")
    t.send("\r")
    check(t.wait_for(PROMPT), "no directory prompt after the redraw")


run("a terminal that draws line characters two cells wide gets ASCII frames in place", wide_line_terminal)


def narrow_line_terminal(case):
    # vt100 and vt102 pad their cursor addressing ($<5>): no padding may reach the terminal.
    for term in ("xterm-256color", "vt100", "vt102"):
        case.__init__(case.name)
        t = case.start(reports="narrow", TERM=term)
        check(t.wait_for(WELCOME), f"{term}: no welcome dialog")
        t.quiet(0.3)
        check(b"$<" not in t.raw, f"{term}: padding sent as text")
        left, right, sides = frame_columns(t, "┌", "┐", "│")
        check(sides == [left, right] and right - left + 1 == 49, f"{term}: frame {left}..{right}, sides {sides}")
        check(t.raw.count(b"\x1b[6n") == 1, f"{term}: asked more than once")
        t.kill()


run("a terminal that draws them one cell wide keeps its frames", narrow_line_terminal)


def never_answers(case):
    t = case.start(reports=None)
    check(t.wait_for(WELCOME), "no first paint")
    t.send("\r")
    check(t.wait_for(PROMPT), "no directory prompt")
    t.send("\x1b")
    check(t.wait_for("インストールを中止します"), "no abort notice")
    t.send("\r")
    check(t.wait_exit() == 1, "did not end")


run("a terminal that never answers the cursor report", never_answers)


def vanishes_during_detection(case):
    t = case.start(reports=None)
    check(t.wait_raw(b"\x1b[6n"), "no cursor report asked for")
    t.close()
    status = t.wait_exit()
    check(status == 129, f"exit status {status}")
    transcript = open(os.path.join(case.dir, "transcript.jsonl"), encoding="utf-8").read()
    check('"reason":"host_lost"' in transcript.splitlines()[-1], f"end record {transcript.splitlines()[-1]}")


run("a terminal that goes away during the detection", vanishes_during_detection)


def shift_jis_sequences_and_frames(case):
    # In Shift_JIS the byte '~' decodes as U+203E: sequences must be read as bytes.
    locales = japanese_locale("SHIFT_JIS", "ja_JP.SJIS")
    t = case.start(encoding="cp932", LOCPATH=locales, LC_ALL=None, LANG="ja_JP.SJIS")
    check(t.wait_for(WELCOME), "no welcome dialog")
    t.quiet(0.2)
    # Its terminals (luit) print the line set's letters: ASCII frames.
    check(b"\x1b(0" not in t.raw, "line drawing asked of a Shift_JIS terminal")
    left, right, sides = frame_columns(t, "+", "+", "|")
    check(sides == [left, right], f"frame {left}..{right}, sides {sides}")
    t.send("\x1b[29~")  # the Menu key
    check(t.wait_for(MENU_ITEM, 2), "the Menu key did not open the system menu")
    t.send("\x1b")
    t.quiet(0.2)
    t.send("\r")
    check(t.wait_for(PROMPT), "no directory prompt")
    t.send("\t\t\x1b[F" + "\x7f" * 11)
    paste(t, "C:\\Pasted\r\nExtra")
    check(PROMPT in t.text() and case.recorded() == ["102 ok"], f"the paste pressed: {case.recorded()}")
    check("Pasted" in t.text() and "Extra" not in t.text() and "200" not in t.text(), "the paste was typed")
    finish_install(case, "C:\\Pasted")


run("Shift_JIS: pastes and the Menu key read as bytes, ASCII frames", shift_jis_sequences_and_frames)


# ---- what is left behind, the cursor, the mouse ----------------------------------

def leaves_defaults(case):
    # A terminal without an alternate screen (the console; GNU screen as it comes)
    # keeps what the installer drew last; nor may the user's palette be reset.
    for term in ("linux", "xterm-256color"):
        case.__init__(case.name)
        t = case.start(TERM=term)
        check(t.wait_for(WELCOME), f"{term}: no welcome dialog")
        t.send("\x1b")
        check(t.wait_for("インストールを中止します"), f"{term}: no abort notice")
        t.send("\r")
        check(t.wait_exit() == 1, f"{term}: did not end")
        coloured = [(y, x) for y in range(t.screen.lines) for x in range(t.screen.columns)
                    if t.screen.buffer[y][x].bg != "default" or t.screen.buffer[y][x].reverse]
        check(not coloured, f"{term}: {len(coloured)} cells left coloured, first at {coloured[:1]}")
        check(b"\x1b]104" not in t.raw and b"\x1b]R" not in t.raw, f"{term}: the palette was reset")
        t.kill()


run("the screen left in default colours and the palette untouched", leaves_defaults)


def cursor_on_focus(case):
    # vt100 cannot hide the cursor: it must mark the focus, not trail the last text.
    t = case.start(TERM="vt100")
    check(t.wait_for(WELCOME), "no welcome dialog")
    for label in ("了解", "ｷｬﾝｾﾙ"):
        t.quiet(0.2)
        row = t.find_row(label)
        line, columns = t.row(row)
        at = line.index("[ " + label)
        start, end = columns[at], columns[line.index(" ]", at) + 1]
        cursor = t.screen.cursor
        check(cursor.y == row and start <= cursor.x <= end,
              f"cursor at {cursor.x},{cursor.y}, the focused {label} at {start}..{end},{row}")
        t.send("\t")
    t.send("\x1b ")  # Alt+Space: the cursor on the selected item
    check(t.wait_for("最小化"), "no system menu")
    t.quiet(0.2)
    check(t.screen.cursor.y == t.find_row("最小化"), f"cursor on row {t.screen.cursor.y} in the menu")


run("without a way to hide it, the cursor sits on the focused control", cursor_on_focus)


def click(t, row, column):
    t.send(f"\x1b[<0;{column + 1};{row + 1}M\x1b[<0;{column + 1};{row + 1}m")
    t.quiet(0.3)


def mouse(case):
    t = case.start()
    check(t.wait_for(WELCOME), "no welcome dialog")
    t.quiet(0.2)
    check(re.search(rb"\x1b\[\?[0-9;]*1006", t.raw) and re.search(rb"\x1b\[\?[0-9;]*1000[;h]", t.raw),
          "SGR mouse reports not asked for")
    # The caption, the text and the desktop: nothing.
    for text in ("インストール", "バージョン"):
        row = t.find_row(text)
        click(t, row, t.column(row, text))
    click(t, 0, 0)
    check(WELCOME in t.text() and case.recorded() == [], f"a click on no button acted: {case.recorded()}")
    # A press on a button, let go elsewhere: nothing either.
    row = t.find_row("了解")
    t.send(f"\x1b[<0;{t.column(row, '了解') + 1};{row + 1}M\x1b[<0;1;1m")
    t.quiet(0.3)
    check(case.recorded() == [], f"a press slid off the button pressed it: {case.recorded()}")
    # The menu: a click on a greyed item does nothing, on 最小化 minimises.
    t.send("\x1b[21~")
    check(t.wait_for("最小化"), "no system menu")
    row = t.find_row("移動(M)")
    click(t, row, t.column(row, "移動(M)"))
    check("最小化" in t.text(), "a click on a greyed item closed the menu")
    row = t.find_row("最小化")
    click(t, row, t.column(row, "最小化"))
    check("最小化" not in t.text() and t.line(-1).strip().startswith("└"), "a click on 最小化 did not minimise")
    t.send("\r")
    check(t.wait_for(WELCOME), "Enter did not restore")
    t.quiet(0.2)
    row = t.find_row("了解")
    click(t, row, t.column(row, "了解") + 1)
    check(t.wait_for(PROMPT), "a click on 了解 did not press it")
    t.quiet(0.2)
    # The edit box takes the focus from a click, and typing goes there.
    row = t.find_row("C:\\Lumivard")
    click(t, row, t.column(row, "C:\\Lumivard") + 3)
    t.send("\x1b[Fx")
    t.quiet(0.2)
    check("C:\\Lumivardx" in t.text(), "the click did not focus the edit box")
    row = t.find_row("ｷｬﾝｾﾙ")
    click(t, row, t.column(row, "ｷｬﾝｾﾙ"))
    check(t.wait_for("インストールを中止します"), "a click on ｷｬﾝｾﾙ did not press it")
    check(case.recorded() == ["102 ok", "105 cancel=C:\\Lumivardx"], f"recorded {case.recorded()}")


run("mouse: clicks press buttons and menu items and focus the edit box, nothing else", mouse)


def icons_say_something(case):
    t = case.start()
    check(t.wait_for(WELCOME), "no welcome dialog")
    t.send("\x1b[21~")
    check(t.wait_for(MENU_ITEM), "no system menu")
    t.send("a")
    check(t.wait_for("Lumivard installer Ver1.0"), "no About box")
    t.quiet(0.2)
    top = t.find_row("バージョン情報(installer)")
    icon_rows = [t.line(row) for row in range(top + 1, top + 6)]
    check(any("LV" in line.split("Lumivard")[0] for line in icon_rows), "the About icon says nothing")
    t.send("\r")
    check(t.wait_for(WELCOME), "the About box did not close")
    t.send("\x1b[21~")
    check(t.wait_for("最小化"), "no system menu")
    t.send("n")
    t.quiet(0.3)
    check("LV" in t.line(-2) and "Enter:元のサイズに戻す" in t.line(-2),
          f"the minimised box: {t.line(-2).strip()!r}")


run("the icon and the minimised box say something readable", icons_say_something)


# ---- writes and wake-ups ------------------------------------------------------

def one_write_a_screen_and_quiet_when_idle(case):
    log = os.path.join(case.dir, "strace.log")
    t = case.start(trace=["strace", "-o", log, "-s", "65536", "-e",
                          "trace=write,ppoll,poll,select,pselect6,epoll_wait,nanosleep,clock_nanosleep"])
    check(t.wait_for(WELCOME), "no welcome dialog")
    t.quiet(0.4)

    def writes():
        return [line for line in open(log, encoding="latin-1").read().splitlines() if line.startswith("write(1,")]

    def waits():
        text = open(log, encoding="latin-1").read()
        return len(re.findall(r"^(ppoll|poll|select|pselect6|epoll_wait|nanosleep|clock_nanosleep)\(.*\) = ",
                              text, re.M))

    # As strace escapes them: the frame's corners and the caption's first character.
    top_left, bottom_right, caption = r"\342\224\214", r"\342\224\230", r"\343\202\244"
    painted = [w for w in writes() if top_left in w]
    check(len(painted) == 1, f"the frame's corner is in {len(painted)} writes")
    check(all(part in painted[0] for part in (bottom_right, caption, "Shift+F10")),
          "the first screen is spread over several writes")
    before = waits()
    t.pump(1.2)
    check(waits() == before, f"{waits() - before} wake-ups in 1.2 s of idling")
    count = len(writes())
    t.send("\t")  # the focus moves: one screen update
    t.quiet(0.3)
    check(len(writes()) - count == 1, f"moving the focus took {len(writes()) - count} writes")


if shutil.which("strace"):
    run("one write a screen update, and no wake-ups while idle", one_write_a_screen_and_quiet_when_idle)
elif not only:
    print("SKIP: strace is not installed (Debian package strace)")
    sys.exit(77)

shutil.rmtree(work, ignore_errors=True)
print(f"{len(failures)} failed" if failures else "all passed")
sys.exit(1 if failures else 0)
