// Where dialogs and controls go on a terminal, in character cells.
//
// Implements: dialog units to cells (4 units a column, 8 a row, rounded to
// the nearest cell edge so that neighbouring controls never overlap), the
// frame around a client area, and placement on the screen: centred, or at the
// template position from the owner's client origin, pushed back inside the
// screen when it would stick out.
// Does not implement: moving or sizing by the user.
#pragma once

namespace lvrd::tty {

struct CellRect {
  int x = 0, y = 0, width = 0, height = 0;

  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool operator==(const CellRect& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
};

struct CellSize {
  int width = 0, height = 0;
};

struct CellPoint {
  int x = 0, y = 0;
};

// Edges are rounded, not sizes: a control from 18 to 163 units covers the
// cells whose edges are nearest 18/4 and 163/4. Never less than one cell.
CellRect DialogUnitsToCells(int x, int y, int cx, int cy);

// A client area of `client` cells with a one-cell frame around it.
CellSize FrameSize(CellSize client);

// The frame's top-left corner for a frame of `frame` cells on a `screen`:
// centred when `centered`, else `offset` cells from `origin` (the owner's
// client origin, or 0,0), then moved back inside the screen where possible.
CellRect PlaceFrame(CellSize frame, CellSize screen, bool centered, int origin_x, int origin_y,
                    int offset_x, int offset_y);

}  // namespace lvrd::tty
