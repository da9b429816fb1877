// How the gui host's windows present themselves to a window manager and
// draw the program's icon.
//
// Implements: the program's icon as _NET_WM_ICON (its 32 and 16 pixel
// images), the window type (a dialog, or a normal window for the console),
// WM_NAME and WM_ICON_NAME as UTF8_STRING like _NET_WM_NAME, Motif hints that
// offer moving, closing and (when the system menu has it) minimising but no
// resizing, maximising or full screen, all set before the manager first
// reads them; icon images scaled to any size.
// Does not implement: icons of other sizes than the resource has, an icon
// per window.
#pragma once

#include <FL/Fl_Window.H>

#include <vector>

#include "platform/hosts/gui/gui_dialog.h"

namespace lvrd::gui {

// Every window shown from now on carries `icon`.
void UseProgramIcon(const Icon& icon);

enum class WindowKind { Dialog, Console };

// Shows `window` (mapping it) with the properties above in place before the
// window manager reads any of them.
void ShowOnDesktop(Fl_Window& window, WindowKind kind, bool can_minimize);

// Draws `image` scaled to `size` x `size` pixels with its top-left corner at
// x, y in the current window.
void DrawIconImage(const IconPicture& image, int x, int y, int size);

}  // namespace lvrd::gui
