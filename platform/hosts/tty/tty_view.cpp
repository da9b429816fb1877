#include "platform/hosts/tty/tty_view.h"

#include <algorithm>

#include "platform/window/resources.h"
#include "platform/hosts/tty/tty_text.h"
#include "platform/text/cp932.h"

// Last: it defines TRUE and FALSE as macros.
#include <ncursesw/curses.h>

namespace lvrd::tty {
namespace {

enum Pair : short {
  kDesktopPair = 1,
  kDialogPair,
  kFieldPair,
  kMenuPair,
  kNoticePair,
  kIconPairs = 8,  // 8 + colour index: that colour on the dialog's background
};

bool colors = false;

attr_t DialogAttr() { return colors ? COLOR_PAIR(kDialogPair) : A_NORMAL; }

// Writes `text` from (x, y), never past `right` (exclusive) nor the screen's
// edge, so that a double-width character is never cut in half.
void Put(int y, int x, std::u32string_view text, attr_t attributes, int right = 1 << 20) {
  CellSize screen = ScreenSize();
  if (y < 0 || y >= screen.height) return;
  right = std::min(right, screen.width);
  for (char32_t c : text) {
    int width = CharWidth(c);
    if (width == 0) continue;
    if (x + width > right) break;
    wchar_t glyph[2] = {static_cast<wchar_t>(::wcwidth(static_cast<wchar_t>(c)) < 0 ? U'\uFFFD' : c), 0};
    if (x >= 0) {
      cchar_t cell;
      setcchar(&cell, glyph, attributes & ~A_COLOR, static_cast<short>(PAIR_NUMBER(attributes)), nullptr);
      mvadd_wch(y, x, &cell);
    }
    x += width;
  }
}

void Fill(const CellRect& rect, attr_t attributes) {
  std::u32string blanks(static_cast<size_t>(std::max(0, rect.width)), U' ');
  for (int row = rect.y; row < rect.Bottom(); ++row) Put(row, rect.x, blanks, attributes, rect.Right());
}

void Frame(const CellRect& rect, attr_t attributes) {
  if (rect.width < 2 || rect.height < 2) return;
  std::u32string horizontal(static_cast<size_t>(rect.width - 2), U'─');
  Put(rect.y, rect.x, U"┌" + horizontal + U"┐", attributes);
  for (int row = rect.y + 1; row < rect.Bottom() - 1; ++row) {
    Put(row, rect.x, U"│", attributes);
    Put(row, rect.Right() - 1, U"│", attributes);
  }
  Put(rect.Bottom() - 1, rect.x, U"└" + horizontal + U"┘", attributes);
}

std::u32string Utf8(const std::string& utf8) { return DecodeUtf8(utf8); }

// A frame with the caption in its top edge, as a title bar would show it.
void CaptionFrame(const CellRect& frame, const std::u32string& caption) {
  Frame(frame, DialogAttr());
  if (frame.width > 4) {
    std::u32string title = U" " + caption + U" ";
    Put(frame.y, frame.x + 2, title, DialogAttr() | A_BOLD, frame.Right() - 2);
  }
}

CellRect ClientOf(const CellRect& frame) {
  return CellRect{frame.x + 1, frame.y + 1, frame.width - 2, frame.height - 2};
}

CellRect ControlCells(const ControlTemplate& control, const CellRect& client) {
  CellRect cells = DialogUnitsToCells(control.x, control.y, control.cx, control.cy);
  cells.x += client.x;
  cells.y += client.y;
  // Clip to the client area: a control never draws over the frame.
  cells.width = std::min(cells.width, client.Right() - cells.x);
  cells.height = std::min(cells.height, client.Bottom() - cells.y);
  return cells;
}

int IconPair(int index) {
  if (index < 0) return -1;
  return COLORS >= 16 ? index : index & 7;
}

// The image sampled into the cells of `rect`, one pixel a cell.
void DrawIconImage(const IconResource& icon, const CellRect& rect) {
  const IconImage& image = icon.ImageFor(16);
  for (int row = 0; row < rect.height; ++row) {
    int pixel_y = (2 * row + 1) * image.height / (2 * rect.height);
    for (int column = 0; column < rect.width; ++column) {
      int pixel_x = (2 * column + 1) * image.width / (2 * rect.width);
      int color = IconPair(image.ColorIndex(pixel_x, pixel_y));
      if (color < 0)
        Put(rect.y + row, rect.x + column, U" ", DialogAttr());
      else if (colors)
        Put(rect.y + row, rect.x + column, U"█", COLOR_PAIR(kIconPairs + color));
      else
        Put(rect.y + row, rect.x + column, U"#", A_NORMAL);
    }
  }
}

// The program paints a minimised window through this: its icon goes into
// the small box's icon cells, wherever the program asked to draw it.
class IconCells : public DeviceContext {
 public:
  explicit IconCells(CellRect cells) : cells_(cells) {}
  void EraseBackground() override { Fill(cells_, DialogAttr()); }
  void DrawIcon(int x, int y, const IconResource& icon) override {
    (void)x;
    (void)y;
    DrawIconImage(icon, cells_);
  }

 private:
  CellRect cells_;
};

DeviceContext no_surface;

void DrawButton(const DialogWindow& window, int index, const CellRect& cells) {
  const ControlState& state = window.Controls()[index];
  std::u32string label = U"[ " + ParseMenuLabel(Utf8(text::Cp932ToUtf8(state.text))).text + U" ]";
  int width = TextWidth(label);
  int x = cells.x + std::max(0, (cells.width - width) / 2);
  int y = cells.y + (cells.height - 1) / 2;
  attr_t attributes = DialogAttr();
  if (window.FocusIndex() == index)
    attributes = A_REVERSE | (colors ? COLOR_PAIR(kDialogPair) : A_NORMAL);
  else if (window.EnterButtonId() == state.control->id)
    attributes |= A_BOLD;
  Put(y, x, label, attributes, cells.Right());
}

void DrawStatic(const DialogWindow& window, int index, const CellRect& cells) {
  const ControlState& state = window.Controls()[index];
  if (state.control->IsIcon()) {
    const ResourceModule* resources = CurrentResources();
    const IconResource* icon = resources ? resources->FindIcon(state.control->icon_id) : nullptr;
    if (icon) DrawIconImage(*icon, cells);
    return;
  }
  std::vector<std::u32string> lines = WrapText(Utf8(text::Cp932ToUtf8(state.text)), cells.width);
  for (int row = 0; row < cells.height && row < static_cast<int>(lines.size()); ++row)
    Put(cells.y + row, cells.x, lines[row], DialogAttr(), cells.Right());
}

// The inner area of a bordered box; the border needs three rows and columns.
CellRect BoxInner(const CellRect& cells) {
  if (cells.width < 3 || cells.height < 3) return cells;
  return CellRect{cells.x + 1, cells.y + 1, cells.width - 2, cells.height - 2};
}

void DrawMultiLine(DialogWindow& window, int index, const CellRect& cells) {
  bool focused = window.FocusIndex() == index;
  attr_t border = DialogAttr() | (focused ? A_BOLD : A_NORMAL);
  if (cells.width >= 3 && cells.height >= 3) Frame(cells, border);
  CellRect inner = BoxInner(cells);
  int visible = 0;
  std::vector<std::u32string> lines = BoxLines(window, index, &visible);
  int& top = DataOf(window).text_top;
  top = std::max(0, std::min(top, static_cast<int>(lines.size()) - visible));
  for (int row = 0; row < visible && top + row < static_cast<int>(lines.size()); ++row)
    Put(inner.y + row, inner.x, lines[top + row], DialogAttr(), inner.Right());
  // Arrows in the border tell that more text is above or below.
  if (inner.y > cells.y) {
    if (top > 0) Put(cells.y, cells.Right() - 2, U"↑", border);
    if (top + visible < static_cast<int>(lines.size())) Put(cells.Bottom() - 1, cells.Right() - 2, U"↓", border);
  }
}

CellRect EditField(const CellRect& cells) {
  return CellRect{cells.x, cells.y + (cells.height - 1) / 2, cells.width, 1};
}

void DrawLineEdit(DialogWindow& window, const CellRect& cells) {
  CellRect field = EditField(cells);
  attr_t attributes = colors ? COLOR_PAIR(kFieldPair) : A_UNDERLINE;
  Fill(field, attributes);
  Put(field.y, field.x, DataOf(window).edit.Shown(field.width), attributes, field.Right());
}

CellRect NormalFrame(const DialogWindow& window) {
  const DialogTemplate& dialog = window.Template();
  CellRect client = DialogUnitsToCells(0, 0, dialog.cx, dialog.cy);
  CellSize frame = FrameSize(CellSize{client.width, client.height});
  int origin_x = 0, origin_y = 0;
  if (const DialogWindow* owner = window.Owner()) {
    CellRect owner_frame = NormalFrame(*owner);
    origin_x = owner_frame.x + 1;
    origin_y = owner_frame.y + 1;
  }
  CellRect offset = DialogUnitsToCells(dialog.x, dialog.y, 0, 0);
  return PlaceFrame(frame, ScreenSize(), window.IsCentered(), origin_x, origin_y, offset.x, offset.y);
}

struct MenuEntry {
  MenuLabel label;
  bool separator;
};

std::vector<MenuEntry> MenuEntries(const DialogWindow& window) {
  std::vector<MenuEntry> entries;
  for (const MenuItem& item : window.SystemMenu().Items())
    entries.push_back(MenuEntry{ParseMenuLabel(Utf8(text::Cp932ToUtf8(item.text))), item.IsSeparator()});
  return entries;
}

}  // namespace

TtyWindowData& DataOf(DialogWindow& window) {
  if (!window.host_data) window.host_data = std::make_unique<TtyWindowData>();
  return static_cast<TtyWindowData&>(*window.host_data);
}

void InitColors() {
  colors = has_colors() && start_color() == OK && COLOR_PAIRS > kIconPairs + 16;
  if (!colors) return;
  init_pair(kDesktopPair, COLOR_WHITE, COLOR_BLUE);
  init_pair(kDialogPair, COLOR_BLACK, COLOR_WHITE);
  init_pair(kFieldPair, COLOR_BLACK, COLOR_CYAN);
  init_pair(kMenuPair, COLOR_BLACK, COLOR_CYAN);
  init_pair(kNoticePair, COLOR_WHITE, COLOR_RED);
  for (short color = 0; color < 16 && color < COLORS; ++color)
    init_pair(static_cast<short>(kIconPairs + color), color, COLOR_WHITE);
}

CellSize ScreenSize() { return CellSize{COLS, LINES}; }

CellRect FrameOf(const DialogWindow& window) {
  if (window.IsIconic()) {
    // Two cells of icon, a space, the caption, and the frame.
    int width = std::min(ScreenSize().width, TextWidth(Utf8(window.CaptionUtf8())) + 5 + 2);
    return CellRect{0, std::max(0, ScreenSize().height - 3), width, 3};
  }
  return NormalFrame(window);
}

void SyncEdit(DialogWindow& window) {
  TtyWindowData& data = DataOf(window);
  for (const ControlState& state : window.Controls()) {
    const ControlTemplate& control = *state.control;
    if (control.control_class != ControlClass::Edit || control.IsMultiLine()) continue;
    if (data.edit_loaded && data.edit_cp932 == state.text) return;
    data.edit.SetText(Utf8(text::Cp932ToUtf8(state.text)));
    data.edit_cp932 = state.text;
    data.edit_loaded = true;
    return;
  }
}

std::vector<std::u32string> BoxLines(const DialogWindow& window, int control_index, int* visible) {
  CellRect client = ClientOf(NormalFrame(window));
  const ControlState& state = window.Controls()[control_index];
  CellRect inner = BoxInner(ControlCells(*state.control, client));
  *visible = std::max(1, inner.height);
  return WrapText(Utf8(text::Cp932ToUtf8(state.text)), inner.width);
}

void DrawDesktop(bool help) {
  CellSize screen = ScreenSize();
  attr_t desktop = colors ? COLOR_PAIR(kDesktopPair) : A_NORMAL;
  Fill(CellRect{0, 0, screen.width, screen.height}, desktop);
  if (!help) return;
  std::u32string keys = U" Tab:移動  Enter:決定  Esc:取消  F10:メニュー  F1:ヘルプ";
  if (TextWidth(keys) <= screen.width) Put(screen.height - 1, 0, keys, desktop);
}

void DrawWindow(DialogWindow& window) {
  CellRect frame = FrameOf(window);
  std::u32string caption = Utf8(window.CaptionUtf8());
  Fill(frame, DialogAttr());
  if (window.IsIconic()) {
    Frame(frame, DialogAttr());
    Put(frame.y + 1, frame.x + 4, caption, DialogAttr(), frame.Right() - 1);
    IconCells icon(CellRect{frame.x + 1, frame.y + 1, 2, 1});
    window.Paint(icon);
    return;
  }
  CaptionFrame(frame, caption);
  CellRect client = ClientOf(frame);
  SyncEdit(window);
  const std::vector<ControlState>& controls = window.Controls();
  for (int index = 0; index < static_cast<int>(controls.size()); ++index) {
    const ControlTemplate& control = *controls[index].control;
    CellRect cells = ControlCells(control, client);
    if (cells.width <= 0 || cells.height <= 0) continue;
    switch (control.control_class) {
      case ControlClass::Button:
        DrawButton(window, index, cells);
        break;
      case ControlClass::Static:
        DrawStatic(window, index, cells);
        break;
      case ControlClass::Edit:
        if (control.IsMultiLine())
          DrawMultiLine(window, index, cells);
        else
          DrawLineEdit(window, cells);
        break;
    }
  }
  window.Paint(no_surface);
}

void PlaceCaret(DialogWindow& window) {
  int focus = window.FocusIndex();
  if (window.IsIconic() || !window.IsVisible() || focus < 0) {
    curs_set(0);
    return;
  }
  const ControlTemplate& control = *window.Controls()[focus].control;
  if (control.control_class != ControlClass::Edit) {
    curs_set(0);
    return;
  }
  CellRect cells = ControlCells(control, ClientOf(FrameOf(window)));
  if (control.IsMultiLine()) {
    CellRect inner = BoxInner(cells);
    move(inner.y, inner.x);
  } else {
    CellRect field = EditField(cells);
    move(field.y, field.x + DataOf(window).edit.CaretColumn(field.width));
  }
  curs_set(1);
}

bool MenuItemEnabled(const DialogWindow& window, int index) {
  const MenuItem& item = window.SystemMenu().Items()[index];
  if (item.IsSeparator() || (item.flags & MF_GRAYED)) return false;
  // As on the desktop: Restore only when minimised, Minimise only when not.
  UINT command = item.id & 0xFFF0;
  if (command == SC_RESTORE) return window.IsIconic();
  if (command == SC_MINIMIZE) return !window.IsIconic();
  return command != SC_SIZE && command != SC_MAXIMIZE;
}

void DrawSystemMenu(DialogWindow& window, int selected) {
  std::vector<MenuEntry> entries = MenuEntries(window);
  int width = 0;
  for (const MenuEntry& entry : entries) width = std::max(width, TextWidth(entry.label.text));
  CellRect frame = FrameOf(window);
  CellSize menu_size{width + 4, static_cast<int>(entries.size()) + 2};
  CellRect menu = PlaceFrame(menu_size, ScreenSize(), false, frame.x, frame.y, 1, 1);
  if (window.IsIconic()) menu = PlaceFrame(menu_size, ScreenSize(), false, frame.x, frame.y - menu_size.height, 0, 0);
  attr_t normal = colors ? COLOR_PAIR(kMenuPair) : A_NORMAL;
  Fill(menu, normal);
  Frame(menu, normal);
  for (int index = 0; index < static_cast<int>(entries.size()); ++index) {
    int y = menu.y + 1 + index;
    const MenuEntry& entry = entries[index];
    if (entry.separator) {
      Put(y, menu.x, U"├" + std::u32string(static_cast<size_t>(menu.width - 2), U'─') + U"┤", normal);
      continue;
    }
    attr_t attributes = normal;
    if (!MenuItemEnabled(window, index)) attributes |= A_DIM;
    if (index == selected) attributes |= A_REVERSE;
    Put(y, menu.x + 1, std::u32string(static_cast<size_t>(menu.width - 2), U' '), attributes);
    const std::u32string& text = entry.label.text;
    int x = menu.x + 2;
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
      attr_t character = attributes | (i == entry.label.access_index ? A_UNDERLINE : A_NORMAL);
      Put(y, x, std::u32string(1, text[i]), character, menu.Right() - 1);
      x += CharWidth(text[i]);
    }
  }
}

void DrawTooSmallNotice(CellSize needed) {
  CellSize screen = ScreenSize();
  attr_t attributes = colors ? COLOR_PAIR(kNoticePair) : A_REVERSE;
  Fill(CellRect{0, 0, screen.width, screen.height}, attributes);
  std::string size = std::to_string(needed.width) + "x" + std::to_string(needed.height);
  std::u32string notice = U"画面が小さすぎます。" + Utf8(size) + U" 以上に広げてください。\n" +
                          Utf8("Terminal too small: enlarge it to at least " + size + " (now " +
                               std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                               ").") +
                          U"\nEsc: 中止 / cancel";
  std::vector<std::u32string> lines = WrapText(notice, screen.width);
  for (int row = 0; row < screen.height && row < static_cast<int>(lines.size()); ++row)
    Put(row, 0, lines[row], attributes);
  curs_set(0);
}

}  // namespace lvrd::tty
