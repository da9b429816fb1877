// Window manager properties and the program's icon; see gui_desktop.h for
// what is and is not implemented.
#include "platform/hosts/gui/gui_desktop.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstring>
#include <memory>

namespace lvrd::gui {
namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr long kMotifFunctions = 1, kMotifDecorations = 2;
constexpr long kFunctionMove = 4, kFunctionMinimize = 8, kFunctionClose = 32;
constexpr long kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32;

void SetUtf8Property(Display* display, ::Window window, const char* name, const std::string& text) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom property = XInternAtom(display, name, False);
  XChangeProperty(display, window, property, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

}  // namespace

void DrawIconImage(const IconPicture& image, int x, int y, int size) {
  if (image.width <= 0 || image.height <= 0) return;
  const std::vector<unsigned char>& rgba = image.rgba;
  // Each source pixel becomes the block of target pixels nearest to it.
  for (int row = 0; row < image.height; ++row) {
    int top = y + row * size / image.height, bottom = y + (row + 1) * size / image.height;
    for (int column = 0; column < image.width; ++column) {
      const unsigned char* pixel = &rgba[(static_cast<size_t>(row) * image.width + column) * 4];
      if (pixel[3] == 0) continue;
      int left = x + column * size / image.width, right = x + (column + 1) * size / image.width;
      fl_color(pixel[0], pixel[1], pixel[2]);
      fl_rectf(left, top, right - left, bottom - top);
    }
  }
}

void UseProgramIcon(const Icon& icon) {
  // FLTK copies the images it is given.
  std::vector<std::unique_ptr<Fl_RGB_Image>> images;
  for (int size : {32, 16}) {
    const IconPicture* image = icon.ImageFor(size);
    if (!image || image->width != size) continue;
    images.push_back(std::make_unique<Fl_RGB_Image>(image->rgba.data(), image->width, image->height, 4));
  }
  std::vector<const Fl_RGB_Image*> list;
  for (const auto& image : images) list.push_back(image.get());
  if (!list.empty()) Fl_Window::default_icons(list.data(), static_cast<int>(list.size()));
}

void ShowOnDesktop(Fl_Window& window, WindowKind kind, bool can_minimize) {
  // FLTK maps the window as it creates it; with the server grabbed, the
  // manager handles the map only after the properties below are in place.
  XGrabServer(fl_display);
  window.show();
  ::Window xid = fl_xid(&window);
  if (xid) {
    Atom type = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE", False);
    Atom kind_atom = XInternAtom(
        fl_display, kind == WindowKind::Dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL", False);
    XChangeProperty(fl_display, xid, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&kind_atom), 1);
    // FLTK writes the UTF-8 caption into WM_NAME as if it were Latin-1.
    const char* label = window.label() ? window.label() : "";
    SetUtf8Property(fl_display, xid, "WM_NAME", label);
    SetUtf8Property(fl_display, xid, "WM_ICON_NAME", label);
    long motif[5] = {kMotifFunctions | kMotifDecorations, kFunctionMove | kFunctionClose,
                     kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
    if (can_minimize) {
      motif[1] |= kFunctionMinimize;
      motif[2] |= kDecorMinimize;
    }
    Atom motif_hints = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, xid, motif_hints, motif_hints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
  }
  XUngrabServer(fl_display);
  XFlush(fl_display);
}

}  // namespace lvrd::gui
