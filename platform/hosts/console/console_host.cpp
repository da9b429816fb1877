#include "platform/hosts/console/console_host.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/text/cp932.h"
#include "platform/text/line_break.h"
#include "platform/text/terminal_locale.h"
#include "platform/text/utf8.h"
#include "platform/window/dialog_window.h"

namespace lvrd::console {
namespace {

// A label as it is spoken: "キャンセル(&C)" is "キャンセル", "&Yes" is "Yes".
std::string Spoken(std::string utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '(' && i + 3 < utf8.size() && utf8[i + 1] == '&' && utf8[i + 3] == ')') {
      i += 3;
      continue;
    }
    if (utf8[i] == '&') {
      if (i + 1 < utf8.size() && utf8[i + 1] == '&') out += utf8[++i];
      continue;
    }
    out += utf8[i];
  }
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::vector<const ControlState*> Buttons(const DialogWindow& window) {
  std::vector<const ControlState*> buttons;
  for (const ControlState& state : window.Controls())
    if (state.control->IsPushButton()) buttons.push_back(&state);
  return buttons;
}

// Whether a system-menu item can be chosen here: nothing to move or size,
// and restore only a minimised dialog.
bool ItemEnabled(const DialogWindow& window, const MenuItem& item) {
  if (item.IsSeparator() || (item.flags & MF_GRAYED)) return false;
  switch (item.id & 0xFFF0) {
    case SC_MOVE: case SC_SIZE: case SC_MAXIMIZE: return false;
    case SC_RESTORE: return window.IsIconic();
    case SC_MINIMIZE: return !window.IsIconic();
    default: return true;
  }
}

int ParseNumber(const std::string& line) {
  if (line.empty() || line.size() > 3) return -1;
  int value = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// What the user typed, said back short.
std::string Quoted(const std::string& line) {
  std::u32string text = text::DecodeUtf8(line);
  if (text.size() <= 40) return "「" + line + "」";
  return "「" + text::EncodeUtf8(text.substr(0, 40)) + "…」";
}

}  // namespace

std::unique_ptr<Host> ConsoleHost::Create(HostStartError& error) {
  std::string codeset;
  if (!text::UseTerminalCtype(&codeset)) {
    error = {"console host: no locale to write text in (C.UTF-8 is missing)", 2};
    return nullptr;
  }
  return std::make_unique<ConsoleHost>(codeset);
}

ConsoleHost::ConsoleHost(const std::string& codeset) : io_(STDIN_FILENO, STDOUT_FILENO, codeset) {}

ConsoleHost::~ConsoleHost() = default;

void ConsoleHost::RunEnded(int& status) {
  (void)status;
  io_.Write("\n");
}

void ConsoleHost::WriteWrapped(const std::string& utf8) {
  std::u32string text = text::DecodeUtf8(utf8);
  // Spaces that place a text in a window mean nothing read aloud.
  while (!text.empty() && (text.front() == U' ' || text.front() == U'\u3000')) text.erase(0, 1);
  while (!text.empty() && (text.back() == U' ' || text.back() == U'\u3000')) text.pop_back();
  for (const std::u32string& line : text::BreakLinesInCells(text, io_.Columns() - 1))
    io_.Write(text::EncodeUtf8(line) + "\n");
}

void ConsoleHost::Show(const DialogWindow& window) {
  io_.Write("\n");
  io_.Write("【" + window.CaptionUtf8() + "】\n");
  if (const DialogWindow* owner = window.Owner())
    io_.Write("（「" + owner->CaptionUtf8() + "」から開いたダイアログです）\n");
  for (const ControlState& state : window.Controls()) {
    const ControlTemplate& control = *state.control;
    std::string text = text::Cp932ToUtf8(state.text);
    if (control.control_class == ControlClass::Static && !control.IsIcon() && !text.empty()) {
      WriteWrapped(text);
    } else if (control.IsLineEdit()) {
      WriteWrapped("入力欄: " + text);
    } else if (control.control_class == ControlClass::Edit && !text.empty()) {
      WriteWrapped(text);
    }
  }
  std::vector<const ControlState*> buttons = Buttons(window);
  int enter = window.EnterButtonId();
  for (size_t i = 0; i < buttons.size(); ++i) {
    std::string label = Spoken(text::Utf16ToUtf8(buttons[i]->control->text));
    io_.Write("  " + std::to_string(i + 1) + ") " + label +
              (buttons[i]->control->id == enter ? "（既定）" : "") + "\n");
  }
}

ConsoleIo::Read ConsoleHost::Ask(const std::string& prompt, std::string& line) {
  io_.Write(prompt);
  ConsoleIo::Read read = io_.ReadLine(line);
  ends_in_a_row_ = read == ConsoleIo::Read::kEnd ? ends_in_a_row_ + 1 : 0;
  if (read == ConsoleIo::Read::kInterrupted || read == ConsoleIo::Read::kEnd) io_.Write("\n");
  if (read == ConsoleIo::Read::kInterrupted) {
    int signal_number = io_.TakeSignal();
    if (signal_number == SIGTERM || signal_number == SIGHUP)
      throw RunAborted{128 + signal_number, signal_number == SIGHUP ? "host_lost" : "interrupted", {}, ""};
  }
  if (read == ConsoleIo::Read::kTooLong)
    io_.Write("入力が長すぎます（" + std::to_string(ConsoleIo::kMaxLine) + " バイトまで）。\n");
  return read;
}

void ConsoleHost::AskForText(DialogWindow& window) {
  const ControlState* edit = window.LineEditBox();
  std::string current = text::Cp932ToUtf8(edit->text);
  std::string line;
  switch (Ask("入力してください（Enter で「" + current + "」のまま）: ", line)) {
    case ConsoleIo::Read::kLine:
      if (!line.empty()) window.TypeText(edit->control->id, text::Utf8ToCp932(line));
      break;
    case ConsoleIo::Read::kEnd:
      window.PressCloseBox();
      break;
    case ConsoleIo::Read::kInterrupted:
      window.PressEscape();
      break;
    case ConsoleIo::Read::kTooLong:
      AskForText(window);
      break;
  }
}

void ConsoleHost::ShowKeys(const DialogWindow& window) {
  io_.Write("キー:\n");
  io_.Write("  Enter    既定のボタンを押します\n");
  io_.Write("  番号     その番号のボタンを押します\n");
  if (window.LineEditBox()) io_.Write("  e        入力欄をもう一度入力します\n");
  io_.Write("  m        システムメニューを表示します\n");
  io_.Write("  ?        この一覧を表示します\n");
  io_.Write("  Ctrl+C   Esc と同じです（キャンセル）\n");
  io_.Write("  Ctrl+D   入力を終えます（閉じるボックスと同じです）\n");
}

void ConsoleHost::ShowMenu(DialogWindow& window) {
  std::vector<const MenuItem*> items;
  io_.Write("システムメニュー:\n");
  for (const MenuItem& item : window.SystemMenu().Items()) {
    if (item.IsSeparator()) continue;
    items.push_back(&item);
    io_.Write("  " + std::to_string(items.size()) + ") " + Spoken(text::Cp932ToUtf8(item.text)) +
              (ItemEnabled(window, item) ? "" : "（使用不可）") + "\n");
  }
  std::string line;
  ConsoleIo::Read read = Ask("項目の番号（Enter で戻る）: ", line);
  if (read == ConsoleIo::Read::kEnd) {
    window.PressCloseBox();
    return;
  }
  if (read != ConsoleIo::Read::kLine || line.empty()) return;
  int number = ParseNumber(line);
  if (number < 1 || number > static_cast<int>(items.size())) {
    io_.Write(Quoted(line) + "という項目はありません。\n");
  } else if (!ItemEnabled(window, *items[number - 1])) {
    io_.Write("その項目は今は選べません。\n");
  } else {
    window.ChooseSystemCommand(items[number - 1]->id);
  }
}

void ConsoleHost::AskForButton(DialogWindow& window) {
  std::vector<const ControlState*> buttons = Buttons(window);
  int enter = window.EnterButtonId();
  int enter_number = 0;
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i]->control->id == enter) enter_number = static_cast<int>(i) + 1;
  std::string line;
  std::string prompt = "番号を選んでください（Enter で " + std::to_string(enter_number) + "、? でキーの一覧）: ";
  switch (Ask(prompt, line)) {
    case ConsoleIo::Read::kEnd:
      window.PressCloseBox();
      return;
    case ConsoleIo::Read::kInterrupted:
      window.PressEscape();
      return;
    case ConsoleIo::Read::kTooLong:
      return;
    case ConsoleIo::Read::kLine:
      break;
  }
  if (line.empty()) {
    window.PressEnter();
  } else if (line == "?") {
    ShowKeys(window);
  } else if (line == "m" || line == "M") {
    ShowMenu(window);
  } else if ((line == "e" || line == "E") && window.LineEditBox()) {
    AskForText(window);
  } else {
    int number = ParseNumber(line);
    if (number >= 1 && number <= static_cast<int>(buttons.size()))
      window.PushButton(buttons[number - 1]->control->id);
    else
      io_.Write(Quoted(line) + "は選べません。1 から " + std::to_string(buttons.size()) +
                " の番号か、Enter、m、? を入力してください。\n");
  }
}

void ConsoleHost::RunModal(DialogWindow& window) {
  ++dialogs_shown_;
  Show(window);
  bool text_asked = false;
  while (!window.HasEnded()) {
    // Input that has ended and a dialog that the close box does not end
    // would ask forever.
    if (ends_in_a_row_ > 3) throw RunAborted{2, "host_lost", {}, "standard input ended"};
    int shown_before = dialogs_shown_;
    if (window.IsIconic()) {
      std::string line;
      ConsoleIo::Read read = Ask("（最小化されています。Enter で元のサイズに戻します）: ", line);
      if (read == ConsoleIo::Read::kEnd) window.PressCloseBox();
      else if (read == ConsoleIo::Read::kInterrupted) window.PressEscape();
      else window.ChooseSystemCommand(SC_RESTORE);
    } else if (window.LineEditBox() && !text_asked) {
      text_asked = true;
      AskForText(window);
    } else {
      AskForButton(window);
    }
    if (dialogs_shown_ != shown_before && !window.HasEnded()) Show(window);
  }
}

}  // namespace lvrd::console
