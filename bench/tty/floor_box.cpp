// The floor for the tty start-up benchmark: the least an ncursesw program
// does to draw one framed box of the welcome dialog's size and a line of
// key help at the bottom (the text the timer waits for), then wait.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  WINDOW* box_window = newwin(14, 48, (LINES - 14) / 2, (COLS - 48) / 2);
  box(box_window, 0, 0);
  mvwaddwstr(box_window, 0, 2, L" インストール ");
  mvwaddwstr(stdscr, LINES - 1, 0, L" Tab:移動  Enter:決定  Esc:取消  F10/Shift+F10:メニュー");
  wnoutrefresh(stdscr);
  wnoutrefresh(box_window);
  doupdate();
  wint_t key;
  wget_wch(stdscr, &key);
  endwin();
  return 0;
}
