/*
 * Converts dialog-unit rectangles to terminal cells and places frames on the screen; the view
 * converts each control and the dialog size with DialogUnitsToCells, adds the border with
 * FrameSize, then positions it with PlaceFrame.
 */
#include "platform/hosts/tty/tty_layout.h"

#include <algorithm>

namespace lvrd::tty {
namespace {

// Nearest cell edge for a coordinate in dialog units; halves round up.
int Column(int units) { return (units + 2) / 4; }
// Adding half the divisor rounds halves up: 6 units give column 2, 4 units give row 1.
int Row(int units) { return (units + 4) / 8; }

}  // namespace

CellRect DialogUnitsToCells(int x, int y, int cx, int cy) {
  CellRect cells;
  cells.x = Column(x);
  cells.y = Row(y);
  // Width comes from rounded edges: x 18, cx 145 gives columns 5 and 41, so width 36.
  cells.width = std::max(1, Column(x + cx) - cells.x);
  cells.height = std::max(1, Row(y + cy) - cells.y);
  return cells;
}

CellSize FrameSize(CellSize client) { return CellSize{client.width + 2, client.height + 2}; }

CellRect PlaceFrame(CellSize frame, CellSize screen, bool centered, int origin_x, int origin_y,
                    int offset_x, int offset_y) {
  CellRect placed{0, 0, frame.width, frame.height};
  if (centered) {
    placed.x = (screen.width - frame.width) / 2;
    placed.y = (screen.height - frame.height) / 2;
  } else {
    placed.x = origin_x + offset_x;
    placed.y = origin_y + offset_y;
  }
  // A frame wider than the screen ends up at 0 rather than negative.
  placed.x = std::max(0, std::min(placed.x, screen.width - frame.width));
  placed.y = std::max(0, std::min(placed.y, screen.height - frame.height));
  return placed;
}

}  // namespace lvrd::tty
