// The console host: each dialog as plain lines, one question at a time, for
// screen readers, braille displays, dumb and serial terminals, an editor's
// shell buffer, `expect` and CI logs.
//
// Implements: the caption, whose dialog a nested one was opened from, the
// static texts and the edit box's text, wrapped at the terminal's width
// with the Japanese line-break rules, in the user's locale; the buttons as
// numbered choices with the default marked; the edit box asked for first
// (Enter keeps its text); Enter as the default button, a number for a
// button, `m` for the system menu as numbered items, `?` for the keys; end
// of input as the close box, Ctrl+C as Esc; the batch's output passes
// through. Never writes an escape sequence, a carriage return or a bell;
// prompts end without a newline and are flushed.
// Does not implement: moving or sizing (nothing to move), help (F1).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/console/console_io.h"
#include "platform/window/host.h"

namespace lvrd::console {

class ConsoleHost : public Host {
 public:
  // Works on any standard input and output, terminal or not.
  static std::unique_ptr<Host> Create(const ResourceModule& resources, HostStartError& error);

  explicit ConsoleHost(const std::string& codeset);
  ~ConsoleHost() override;

  void RunModal(DialogWindow& window) override;
  void RunEnded(int& status) override;

 private:
  // The caption and texts; the line that names the owner only for a dialog
  // the user opened from its system menu.
  void Show(const DialogWindow& window, bool from_menu);
  void ShowButtons(const DialogWindow& window);
  void AskForText(DialogWindow& window);
  void AskForButton(DialogWindow& window);
  void ShowMenu(DialogWindow& window);
  void ShowKeys(const DialogWindow& window);
  // Reads a line; ends the run for a signal other than Ctrl+C.
  ConsoleIo::Read Ask(const DialogWindow& window, const std::string& prompt, std::string& line);
  // Ends the run when input that is not a terminal goes round in circles.
  void CountPipedAnswer(const DialogWindow& window, const std::string& prompt, const std::string& line);
  void WriteWrapped(const std::string& utf8);

  ConsoleIo io_;
  int ends_in_a_row_ = 0;
  // Counts RunModal calls, so a dialog is shown again after a nested one.
  int dialogs_shown_ = 0;
  // The dialog whose system menu is being acted on, while it is.
  const DialogWindow* menu_owner_ = nullptr;
  std::map<std::string, int> answers_given_;
  int piped_answers_ = 0;
};

}  // namespace lvrd::console
