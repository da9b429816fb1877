// The floor for the gui start-up benchmark: the least a static FLTK program
// does to show what the welcome dialog shows, in a window of its size: its
// Japanese text in the same font (IPA Gothic, 12 points at 96 dpi) and one
// button.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

int main() {
  Fl::set_font(FL_FREE_FONT, " IPAGothic");
  Fl_Window window(372, 202, "インストール");
  Fl_Box text(40, 39, 302, 42, "Ｌｕｍｉｖａｒｄバージョン１.０のインストールを行います。");
  text.labelfont(FL_FREE_FONT);
  text.labelsize(16);
  text.align(FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_LEFT | FL_ALIGN_TOP);
  Fl_Button button(62, 140, 100, 28, "了解");
  button.labelfont(FL_FREE_FONT);
  button.labelsize(16);
  window.end();
  window.show();
  return Fl::run();
}
