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

// Full-width letters and digits ("Ｌｕｍｉｖａｒｄ", "１.０") are read out
// letter by letter by name; as ASCII they are read as the word and number.
std::string Readable(const std::string& utf8) {
  std::u32string text = text::DecodeUtf8(utf8);
  for (char32_t& c : text) {
    if ((c >= U'０' && c <= U'９') || (c >= U'Ａ' && c <= U'Ｚ') || (c >= U'ａ' && c <= U'ｚ')) c = c - 0xFEE0;
  }
  return text::EncodeUtf8(text);
}

// An answer as it was meant: blanks around it are no part of it, and an
// input method's full-width "１" or "ｍ" is the key it stands for.
std::string Choice(const std::string& utf8) {
  std::u32string text = text::DecodeUtf8(utf8);
  auto blank = [](char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000'; };
  while (!text.empty() && blank(text.front())) text.erase(0, 1);
  while (!text.empty() && blank(text.back())) text.pop_back();
  for (char32_t& c : text)
    if (c >= U'！' && c <= U'～') c = c - 0xFEE0;
  return text::EncodeUtf8(text);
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

// C0 and C1 controls and DEL: no part of a file name, and what a dumb
// terminal's arrow keys and Backspace leave in a line.
bool HasControl(const std::string& utf8) {
  for (char32_t c : text::DecodeUtf8(utf8))
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return true;
  return false;
}

// What the user typed, said back short.
std::string Quoted(const std::string& line) {
  std::u32string text = text::DecodeUtf8(line);
  if (text.size() <= 40) return "「" + line + "」";
  return "「" + text::EncodeUtf8(text.substr(0, 40)) + "…」";
}

// Input nobody types (a pipe, a file) that answers the same question the
// same way this often is going round in circles; and no script needs more
// answers than the second number.
constexpr int kSameAnswerLimit = 3;
constexpr int kPipedAnswerLimit = 500;

}  // namespace

std::unique_ptr<Host> ConsoleHost::Create(const ResourceModule&, HostStartError& error) {
  std::string codeset;
  if (!text::UseTerminalCtype(&codeset)) {
    error = {"console host: no locale to write text in (C.UTF-8 is missing)", 2};
    return nullptr;
  }
  return std::make_unique<ConsoleHost>(codeset);
}

ConsoleHost::ConsoleHost(const std::string& codeset) : io_(STDIN_FILENO, STDOUT_FILENO, codeset) {
  std::string notice = text::NoJapaneseNotice(codeset);
  if (!notice.empty()) io_.Write("lvrd_install: " + notice + "\n");
}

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

void ConsoleHost::Show(const DialogWindow& window, bool from_menu) {
  io_.Write("\n");
  io_.Write("【" + Readable(window.CaptionUtf8()) + "】\n");
  // Dialogs the installer opens one after another all have an owner, and
  // saying so each time tells nothing; one the user opened from a menu is
  // left for the dialog it was opened from.
  if (const DialogWindow* owner = window.Owner(); owner && from_menu)
    io_.Write("（「" + Readable(owner->CaptionUtf8()) + "」から開いたダイアログです）\n");
  for (const ControlState& state : window.Controls()) {
    const ControlTemplate& control = *state.control;
    std::string text = text::Cp932ToUtf8(state.text);
    if (control.control_class == ControlClass::Static && !control.IsIcon() && !text.empty()) {
      WriteWrapped(Readable(text));
    } else if (control.IsLineEdit()) {
      // A path is shown as it is: "Ｃ" and "C" are different directories.
      WriteWrapped("入力欄: " + text);
    } else if (control.control_class == ControlClass::Edit && !text.empty()) {
      WriteWrapped(Readable(text));
    }
  }
}

void ConsoleHost::ShowButtons(const DialogWindow& window) {
  std::vector<const ControlState*> buttons = Buttons(window);
  int enter = window.EnterButtonId();
  for (size_t i = 0; i < buttons.size(); ++i) {
    std::string label = Readable(Spoken(text::Utf16ToUtf8(buttons[i]->control->text)));
    io_.Write("  " + std::to_string(i + 1) + ") " + label +
              (buttons[i]->control->id == enter ? "（既定）" : "") + "\n");
  }
}

ConsoleIo::Read ConsoleHost::Ask(const DialogWindow& window, const std::string& prompt, std::string& line) {
  io_.Write(prompt);
  ConsoleIo::Read read = io_.ReadLine(line);
  ends_in_a_row_ = read == ConsoleIo::Read::kEnd ? ends_in_a_row_ + 1 : 0;
  // Typed lines are on the screen already; piped ones would leave a log
  // with the questions and none of the answers.
  bool got_line = read == ConsoleIo::Read::kLine || read == ConsoleIo::Read::kNotText;
  if (!io_.InputIsTerminal())
    io_.Write(got_line ? line + "\n" : "\n");
  else if (read == ConsoleIo::Read::kInterrupted || read == ConsoleIo::Read::kEnd)
    io_.Write("\n");
  // Input that has ended is told apart in RunModal.
  if (!io_.InputIsTerminal() && read != ConsoleIo::Read::kInterrupted && read != ConsoleIo::Read::kEnd)
    CountPipedAnswer(window, prompt, std::to_string(static_cast<int>(read)) + line);
  if (read == ConsoleIo::Read::kInterrupted) {
    bool typed = false;
    int signal_number = io_.TakeSignal(typed);
    // Ctrl+C typed is Esc, the one key a line terminal has for it; SIGINT
    // sent by a process ends the run as in every host.
    if (signal_number != 0 && !(signal_number == SIGINT && typed)) throw SignalEnd(signal_number);
  }
  if (read == ConsoleIo::Read::kTooLong)
    io_.Write("入力が長すぎます（" + std::to_string(ConsoleIo::kMaxLine) + " バイトまで）。\n");
  if (read == ConsoleIo::Read::kNotText)
    io_.Write("入力に " + io_.Codeset() + " の文字でないバイトがあります（" + Quoted(line) +
              " の ? の所）。この行は使いません。\n");
  return read;
}

void ConsoleHost::CountPipedAnswer(const DialogWindow& window, const std::string& prompt, const std::string& line) {
  std::string question = std::to_string(window.Id()) + '\n' + window.CaptionUtf8() + '\n' + prompt;
  for (const ControlState& state : window.Controls()) question += '\n' + state.text;
  int same = ++answers_given_[question + '\0' + line];
  if (same < kSameAnswerLimit && ++piped_answers_ <= kPipedAnswerLimit) return;
  std::string why = same >= kSameAnswerLimit
                        ? "the same answer to the same question " + std::to_string(same) + " times"
                        : "more than " + std::to_string(kPipedAnswerLimit) + " answers";
  io_.Write(same >= kSameAnswerLimit ? "同じ質問に同じ答えが " + std::to_string(same) + " 回来たので、終了します。\n"
                                     : "答えが " + std::to_string(kPipedAnswerLimit) + " 回を超えたので、終了します。\n");
  throw RunAborted{2, "input_loop", {{"idd", static_cast<long long>(window.Id())}},
                   "standard input is not a terminal and gave " + why + " (dialog " + std::to_string(window.Id()) +
                       "); the run is ended rather than asked again without end"};
}

void ConsoleHost::AskForText(DialogWindow& window) {
  const ControlState* edit = window.LineEditBox();
  std::string current = text::Cp932ToUtf8(edit->text);
  std::string line;
  switch (Ask(window, "入力してください（Enter で「" + current + "」のまま）: ", line)) {
    case ConsoleIo::Read::kLine:
      if (HasControl(line)) {
        io_.Write("入力に制御文字があります（" + Quoted(line) + " の ? の所）。この行は使いません。\n");
        AskForText(window);
      } else if (!line.empty()) {
        window.TypeText(edit->control->id, text::Utf8ToCp932(line));
      }
      break;
    case ConsoleIo::Read::kEnd:
      window.PressCloseBox();
      break;
    case ConsoleIo::Read::kInterrupted:
      window.PressEscape();
      break;
    case ConsoleIo::Read::kTooLong:
    case ConsoleIo::Read::kNotText:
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
  io_.Write("  ?（はてな） この一覧を表示します\n");
  io_.Write("  Ctrl+C   Esc と同じです（キャンセル）\n");
  io_.Write("  Ctrl+D   入力を終えます（閉じるボックスと同じです）\n");
}

void ConsoleHost::ShowMenu(DialogWindow& window) {
  std::vector<const MenuItem*> items;
  io_.Write("システムメニュー:\n");
  for (const MenuItem& item : window.SystemMenu().Items()) {
    if (item.IsSeparator()) continue;
    items.push_back(&item);
    io_.Write("  " + std::to_string(items.size()) + ") " + Readable(Spoken(text::Cp932ToUtf8(item.text))) +
              (ItemEnabled(window, item) ? "" : "（使用不可）") + "\n");
  }
  std::string line;
  ConsoleIo::Read read = Ask(window, "項目の番号（Enter で戻る）: ", line);
  if (read == ConsoleIo::Read::kEnd) {
    window.PressCloseBox();
    return;
  }
  line = Choice(line);
  if (read != ConsoleIo::Read::kLine || line.empty()) return;
  int number = ParseNumber(line);
  if (number < 1 || number > static_cast<int>(items.size())) {
    io_.Write(Quoted(line) + "という項目はありません。\n");
  } else if (!ItemEnabled(window, *items[number - 1])) {
    io_.Write("その項目は今は選べません。\n");
  } else {
    menu_owner_ = &window;
    window.ChooseSystemCommand(items[number - 1]->id);
    menu_owner_ = nullptr;
  }
}

void ConsoleHost::AskForButton(DialogWindow& window) {
  std::vector<const ControlState*> buttons = Buttons(window);
  int enter = window.EnterButtonId();
  int enter_number = 0;
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i]->control->id == enter) enter_number = static_cast<int>(i) + 1;
  std::string line;
  // A screen reader says nothing for a lone "?": the key is named too.
  std::string prompt =
      "番号を選んでください（Enter で " + std::to_string(enter_number) + "、?（はてな）でキーの一覧）: ";
  switch (Ask(window, prompt, line)) {
    case ConsoleIo::Read::kEnd:
      window.PressCloseBox();
      return;
    case ConsoleIo::Read::kInterrupted:
      window.PressEscape();
      return;
    case ConsoleIo::Read::kTooLong:
    case ConsoleIo::Read::kNotText:
      return;
    case ConsoleIo::Read::kLine:
      break;
  }
  line = Choice(line);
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
  Show(window, menu_owner_ && window.Owner() == menu_owner_);
  bool text_asked = false;
  // The path is asked before the buttons are listed, so that a number meant
  // for a button is never typed where the path goes.
  bool buttons_shown = false;
  while (!window.HasEnded()) {
    // Input that has ended and a dialog that the close box does not end
    // would ask forever.
    if (ends_in_a_row_ > 3) throw RunAborted{2, "host_lost", {}, "standard input ended"};
    int shown_before = dialogs_shown_;
    if (window.IsIconic()) {
      std::string line;
      ConsoleIo::Read read = Ask(window, "（最小化されています。Enter で元のサイズに戻します）: ", line);
      if (read == ConsoleIo::Read::kEnd) window.PressCloseBox();
      else if (read == ConsoleIo::Read::kInterrupted) window.PressEscape();
      else window.ChooseSystemCommand(SC_RESTORE);
    } else if (window.LineEditBox() && !text_asked) {
      text_asked = true;
      AskForText(window);
    } else {
      if (!buttons_shown) ShowButtons(window);
      buttons_shown = true;
      AskForButton(window);
    }
    if (dialogs_shown_ != shown_before && !window.HasEnded()) {
      Show(window, false);
      buttons_shown = false;
    }
  }
}

}  // namespace lvrd::console
