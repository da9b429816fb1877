// The floor for the gui start-up benchmark: the least a static FLTK program
// does to map a window of the welcome dialog's size, and nothing else.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

int main() {
  Fl_Window window(372, 202, "floor");
  window.end();
  window.show();
  return Fl::run();
}
