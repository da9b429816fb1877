#include "platform/hosts/tty/tty_view.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cwchar>

#include "platform/window/resources.h"
#include "platform/hosts/tty/tty_text.h"
#include "platform/text/cell_width.h"
#include "platform/text/line_break.h"
#include "platform/text/utf8.h"
#include "platform/text/cp932.h"
#include "platform/text/terminal_locale.h"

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
  kCaptionPair,
  kDefaultButtonPair,
  kMenuDisabledPair,
  kIconPairs = 16,  // 16 + colour index: a cell of that colour
};

bool colors = false;
LineSet line_set = LineSet::kUnicode;

attr_t DialogAttr() { return colors ? COLOR_PAIR(kDialogPair) : A_NORMAL; }

// The pieces frames, the menu's separators and a box's scroll marks are
// drawn with, in each line set.
enum class Glyph { kTopLeft, kTopRight, kBottomLeft, kBottomRight, kHorizontal, kVertical, kTeeLeft, kTeeRight, kUp, kDown };

char32_t UnicodeGlyph(Glyph glyph) {
  static const char32_t kGlyphs[] = {U'┌', U'┐', U'└', U'┘', U'─', U'│', U'├', U'┤', U'↑', U'↓'};
  return kGlyphs[static_cast<int>(glyph)];
}

char AsciiGlyph(Glyph glyph) { return "++++-|++^v"[static_cast<int>(glyph)]; }

const cchar_t* AcsGlyph(Glyph glyph) {
  switch (glyph) {
    case Glyph::kTopLeft: return WACS_ULCORNER;
    case Glyph::kTopRight: return WACS_URCORNER;
    case Glyph::kBottomLeft: return WACS_LLCORNER;
    case Glyph::kBottomRight: return WACS_LRCORNER;
    case Glyph::kHorizontal: return WACS_HLINE;
    case Glyph::kVertical: return WACS_VLINE;
    case Glyph::kTeeLeft: return WACS_LTEE;
    case Glyph::kTeeRight: return WACS_RTEE;
    case Glyph::kUp: return WACS_UARROW;
    case Glyph::kDown: return WACS_DARROW;
  }
  return WACS_HLINE;
}

// Writes `text` from (x, y), never past `right` (exclusive) nor the screen's
// edge, so that a double-width character is never cut in half.
void Put(int y, int x, std::u32string_view text, attr_t attributes, int right = 1 << 20) {
  CellSize screen = ScreenSize();
  if (y < 0 || y >= screen.height) return;
  right = std::min(right, screen.width);
  for (char32_t c : text) {
    int width = text::CharWidth(c);
    if (width == 0) continue;
    if (x + width > right) break;
    wchar_t glyph[2] = {static_cast<wchar_t>(text::ShownAs(c)), 0};
    if (x >= 0) {
      cchar_t cell;
      setcchar(&cell, glyph, attributes & ~A_COLOR, static_cast<short>(PAIR_NUMBER(attributes)), nullptr);
      mvadd_wch(y, x, &cell);
    }
    x += width;
  }
}

void PutGlyph(int y, int x, Glyph glyph, attr_t attributes) {
  CellSize screen = ScreenSize();
  if (y < 0 || y >= screen.height || x < 0 || x >= screen.width) return;
  if (line_set == LineSet::kUnicode) {
    Put(y, x, std::u32string(1, UnicodeGlyph(glyph)), attributes);
  } else if (line_set == LineSet::kAscii) {
    Put(y, x, std::u32string(1, static_cast<char32_t>(AsciiGlyph(glyph))), attributes);
  } else {
    wchar_t wide[CCHARW_MAX] = {};
    attr_t acs_attributes = 0;
    short pair = 0;
    getcchar(AcsGlyph(glyph), wide, &acs_attributes, &pair, nullptr);
    cchar_t cell;
    setcchar(&cell, wide, (acs_attributes | attributes) & ~A_COLOR, static_cast<short>(PAIR_NUMBER(attributes)),
             nullptr);
    mvadd_wch(y, x, &cell);
  }
}

void HorizontalLine(int y, int x, int width, attr_t attributes) {
  for (int column = x; column < x + width; ++column) PutGlyph(y, column, Glyph::kHorizontal, attributes);
}

void Fill(const CellRect& rect, attr_t attributes) {
  std::u32string blanks(static_cast<size_t>(std::max(0, rect.width)), U' ');
  for (int row = rect.y; row < rect.Bottom(); ++row) Put(row, rect.x, blanks, attributes, rect.Right());
}

void Frame(const CellRect& rect, attr_t attributes) {
  if (rect.width < 2 || rect.height < 2) return;
  PutGlyph(rect.y, rect.x, Glyph::kTopLeft, attributes);
  HorizontalLine(rect.y, rect.x + 1, rect.width - 2, attributes);
  PutGlyph(rect.y, rect.Right() - 1, Glyph::kTopRight, attributes);
  for (int row = rect.y + 1; row < rect.Bottom() - 1; ++row) {
    PutGlyph(row, rect.x, Glyph::kVertical, attributes);
    PutGlyph(row, rect.Right() - 1, Glyph::kVertical, attributes);
  }
  PutGlyph(rect.Bottom() - 1, rect.x, Glyph::kBottomLeft, attributes);
  HorizontalLine(rect.Bottom() - 1, rect.x + 1, rect.width - 2, attributes);
  PutGlyph(rect.Bottom() - 1, rect.Right() - 1, Glyph::kBottomRight, attributes);
}

std::u32string Utf8(const std::string& utf8) { return text::DecodeUtf8(utf8); }

// A frame with the caption in its top edge, as a title bar would show it.
void CaptionFrame(const CellRect& frame, const std::u32string& caption) {
  Frame(frame, DialogAttr());
  if (frame.width > 4) {
    std::u32string title = U" " + caption + U" ";
    // Bold on a colour of its own: bold black is grey in many palettes.
    attr_t attributes = colors ? COLOR_PAIR(kCaptionPair) | A_BOLD : A_BOLD;
    Put(frame.y, frame.x + 2, title, attributes, frame.Right() - 2);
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

// The image sampled into the cells of `rect`, one pixel a cell; an icon
// with a label shows that instead, as a few cells of colour say nothing.
void DrawIconImage(const IconResource& icon, const CellRect& rect) {
  if (!icon.label.empty()) {
    Fill(rect, DialogAttr());
    std::u32string label = Utf8(text::Cp932ToUtf8(std::string(icon.label)));
    int width = text::TextWidth(label);
    attr_t attributes = colors ? COLOR_PAIR(kCaptionPair) | A_BOLD : A_REVERSE | A_BOLD;
    Put(rect.y + (rect.height - 1) / 2, rect.x + std::max(0, (rect.width - width) / 2), label, attributes,
        rect.Right());
    return;
  }
  const IconImage& image = icon.ImageFor(16);
  for (int row = 0; row < rect.height; ++row) {
    int pixel_y = (2 * row + 1) * image.height / (2 * rect.height);
    for (int column = 0; column < rect.width; ++column) {
      int pixel_x = (2 * column + 1) * image.width / (2 * rect.width);
      int color = IconPair(image.ColorIndex(pixel_x, pixel_y));
      // A blank of the pixel's colour: a block character would be of
      // ambiguous width.
      if (color < 0)
        Put(rect.y + row, rect.x + column, U" ", DialogAttr());
      else if (colors)
        Put(rect.y + row, rect.x + column, U" ", COLOR_PAIR(kIconPairs + color));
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

std::u32string ButtonLabel(const ControlState& state) {
  return U"[ " + ParseMenuLabel(Utf8(text::Cp932ToUtf8(state.text))).text + U" ]";
}

// Where a push button's label goes: centred in its cells, clipped to them.
CellRect ButtonLabelCells(const ControlState& state, const CellRect& cells) {
  int width = std::min(cells.width, text::TextWidth(ButtonLabel(state)));
  return CellRect{cells.x + std::max(0, (cells.width - width) / 2), cells.y + (cells.height - 1) / 2, width, 1};
}

void DrawButton(const DialogWindow& window, int index, const CellRect& cells) {
  const ControlState& state = window.Controls()[index];
  std::u32string label = ButtonLabel(state);
  CellRect at = ButtonLabelCells(state, cells);
  int x = at.x, y = at.y;
  attr_t attributes = DialogAttr();
  if (window.FocusIndex() == index)
    attributes = A_REVERSE | (colors ? COLOR_PAIR(kDialogPair) : A_NORMAL);
  else if (window.EnterButtonId() == state.control->id)
    // Bold, in blue where there are colours: bold black reads as disabled.
    attributes = A_BOLD | (colors ? COLOR_PAIR(kDefaultButtonPair) : A_NORMAL);
  Put(y, x, label, attributes, cells.Right());
}

void DrawStatic(const DialogWindow& window, int index, const CellRect& cells) {
  const ControlState& state = window.Controls()[index];
  if (state.control->IsIcon()) {
    const IconResource* icon = window.Resources().FindIcon(state.control->icon_id);
    if (icon) DrawIconImage(*icon, cells);
    return;
  }
  std::vector<std::u32string> lines = text::BreakLinesInCells(Utf8(text::Cp932ToUtf8(state.text)), cells.width);
  for (int row = 0; row < cells.height && row < static_cast<int>(lines.size()); ++row)
    Put(cells.y + row, cells.x, lines[row], DialogAttr(), cells.Right());
}

// The inner area of a bordered box; the border needs three rows and columns.
CellRect BoxInner(const CellRect& cells) {
  if (cells.width < 3 || cells.height < 3) return cells;
  return CellRect{cells.x + 1, cells.y + 1, cells.width - 2, cells.height - 2};
}

// A read-only box as drawn: a border costs two rows and two columns, which
// at a cell a line can cost a message its last words. A text that fits
// only without the border is drawn without it; one too long either way
// keeps it, for the scroll marks.
struct BoxLayout {
  CellRect cells, inner;
  bool bordered = true;
  std::vector<std::u32string> lines;
};

BoxLayout LayOutBox(const DialogWindow& window, int control_index, const CellRect& client) {
  const ControlState& state = window.Controls()[control_index];
  BoxLayout box;
  box.cells = ControlCells(*state.control, client);
  box.inner = BoxInner(box.cells);
  std::u32string text = Utf8(text::Cp932ToUtf8(state.text));
  box.lines = text::BreakLinesInCells(text, box.inner.width);
  box.bordered = box.inner.width < box.cells.width;
  if (box.bordered && static_cast<int>(box.lines.size()) > box.inner.height) {
    std::vector<std::u32string> open_lines = text::BreakLinesInCells(text, box.cells.width);
    if (static_cast<int>(open_lines.size()) <= box.cells.height) {
      box.inner = box.cells;
      box.bordered = false;
      box.lines = std::move(open_lines);
    }
  }
  return box;
}

void DrawMultiLine(DialogWindow& window, int index, const CellRect& client) {
  bool focused = window.FocusIndex() == index;
  BoxLayout box = LayOutBox(window, index, client);
  attr_t border = DialogAttr() | (focused ? A_BOLD : A_NORMAL);
  if (box.bordered) Frame(box.cells, border);
  int visible = std::max(1, box.inner.height);
  int count = static_cast<int>(box.lines.size());
  int& top = DataOf(window).text_top;
  top = std::max(0, std::min(top, count - visible));
  // Without a border, the focus shows in the text itself.
  attr_t text_attributes = box.bordered ? DialogAttr() : border;
  for (int row = 0; row < visible && top + row < count; ++row)
    Put(box.inner.y + row, box.inner.x, box.lines[top + row], text_attributes, box.inner.Right());
  // Arrows in the border tell that more text is above or below.
  if (box.bordered && box.inner.y > box.cells.y) {
    if (top > 0) PutGlyph(box.cells.y, box.cells.Right() - 2, Glyph::kUp, border);
    if (top + visible < count) PutGlyph(box.cells.Bottom() - 1, box.cells.Right() - 2, Glyph::kDown, border);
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

void InitColors(bool wanted) {
  colors = wanted && has_colors() && start_color() == OK && COLOR_PAIRS > kIconPairs + 16;
  if (!colors) return;
  // Cells of no pair of ours (the screen cleared at the end) in the
  // terminal's own colours, not white on black.
  use_default_colors();
  init_pair(kDesktopPair, COLOR_WHITE, COLOR_BLUE);
  init_pair(kDialogPair, COLOR_BLACK, COLOR_WHITE);
  init_pair(kFieldPair, COLOR_BLACK, COLOR_CYAN);
  init_pair(kMenuPair, COLOR_BLACK, COLOR_CYAN);
  init_pair(kNoticePair, COLOR_WHITE, COLOR_RED);
  init_pair(kCaptionPair, COLOR_WHITE, COLOR_BLUE);
  init_pair(kDefaultButtonPair, COLOR_BLUE, COLOR_WHITE);
  // Light grey on cyan: dim in any palette, also where A_DIM is ignored.
  init_pair(kMenuDisabledPair, COLOR_WHITE, COLOR_CYAN);
  for (short color = 0; color < 16 && color < COLORS; ++color)
    init_pair(static_cast<short>(kIconPairs + color), color, color);
}

bool UsesColors() { return colors; }

void SetLineSet(LineSet set) { line_set = set; }
LineSet CurrentLineSet() { return line_set; }

namespace {

bool IsShiftJis(std::string codeset) {
  for (char& c : codeset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return codeset == "SHIFT_JIS" || codeset == "SHIFT-JIS" || codeset == "SJIS" || codeset == "CP932" ||
         codeset == "WINDOWS-31J";
}

}  // namespace

LineSet BestLineSet(const std::string& codeset) {
  bool utf8 = text::CodesetIsUtf8(codeset);
  // Shift_JIS is no ISO 2022 set: its terminals (luit among them) take
  // ESC ( 0 for nothing and print the line set's letters as they are.
  if (IsShiftJis(codeset)) return LineSet::kAscii;
  if (utf8 && text::CanShow(U'─') && text::CharWidth(U'─') == 1 && text::CanShow(U'↑')) return LineSet::kUnicode;
  // Elsewhere (EUC-JP and Shift_JIS give box characters two cells) the
  // terminal's own line drawing, where it has one.
  const char* enter = tigetstr(const_cast<char*>("smacs"));
  if (enter && enter != reinterpret_cast<const char*>(-1) && *enter && acs_map[static_cast<unsigned char>('q')] != 0) return LineSet::kAcs;
  return LineSet::kAscii;
}

std::string LineProbe() {
  std::string bytes;
  if (line_set == LineSet::kUnicode) {
    char buffer[MB_LEN_MAX];
    std::mbstate_t state{};
    size_t length = std::wcrtomb(buffer, static_cast<wchar_t>(U'─'), &state);
    if (length != static_cast<size_t>(-1)) bytes.assign(buffer, length);
  } else if (line_set == LineSet::kAcs) {
    const char* enter = tigetstr(const_cast<char*>("smacs"));
    const char* leave = tigetstr(const_cast<char*>("rmacs"));
    if (enter && enter != reinterpret_cast<const char*>(-1)) bytes += enter;
    bytes += static_cast<char>(acs_map[static_cast<unsigned char>('q')] & A_CHARTEXT);
    if (leave && leave != reinterpret_cast<const char*>(-1)) bytes += leave;
  }
  return bytes;
}

CellSize ScreenSize() { return CellSize{COLS, LINES}; }

CellRect FrameOf(const DialogWindow& window) {
  if (window.IsIconic()) {
    // Two cells of icon, a space, the caption, and the frame.
    int width = std::min(ScreenSize().width, text::TextWidth(Utf8(window.CaptionUtf8())) + 5 + 2);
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
  BoxLayout box = LayOutBox(window, control_index, ClientOf(NormalFrame(window)));
  *visible = std::max(1, box.inner.height);
  return box.lines;
}

void DrawDesktop(bool help) {
  CellSize screen = ScreenSize();
  attr_t desktop = colors ? COLOR_PAIR(kDesktopPair) : A_NORMAL;
  Fill(CellRect{0, 0, screen.width, screen.height}, desktop);
  if (!help) return;
  // Only keys that do something; Shift+F10 for terminals that keep F10.
  std::u32string keys = U" Tab:移動  Enter:決定  Esc:取消  F10/Shift+F10:メニュー";
  if (text::TextWidth(keys) <= screen.width) Put(screen.height - 1, 0, keys, desktop);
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
    // The key line is gone beside the box: say how to get the dialog back.
    attr_t desktop = colors ? COLOR_PAIR(kDesktopPair) : A_NORMAL;
    Put(frame.y + 1, frame.Right() + 1, U"Enter:元のサイズに戻す", desktop);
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
          DrawMultiLine(window, index, client);
        else
          DrawLineEdit(window, cells);
        break;
    }
  }
  window.Paint(no_surface);
}

void HideCursorAt(CellPoint point) {
  curs_set(0);
  // A terminal that cannot hide it shows it where the user looks, as a
  // focus mark, not after whatever was drawn last. (curs_set's answer
  // does not tell: it fails once, then says the cursor is hidden.)
  const char* hide = tigetstr(const_cast<char*>("civis"));
  if (!hide || hide == reinterpret_cast<const char*>(-1) || !*hide) move(point.y, point.x);
}

void PlaceCaret(DialogWindow& window) {
  int focus = window.FocusIndex();
  CellRect frame = FrameOf(window);
  if (window.IsIconic() || !window.IsVisible() || focus < 0) {
    HideCursorAt(CellPoint{frame.x + 1, frame.y + 1});
    return;
  }
  const ControlTemplate& control = *window.Controls()[focus].control;
  CellRect cells = ControlCells(control, ClientOf(frame));
  if (control.control_class != ControlClass::Edit) {
    CellRect label = control.IsPushButton() ? ButtonLabelCells(window.Controls()[focus], cells) : cells;
    HideCursorAt(CellPoint{label.x + std::min(1, label.width - 1), label.y});
    return;
  }
  if (control.IsMultiLine()) {
    CellRect inner = LayOutBox(window, focus, ClientOf(FrameOf(window))).inner;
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
  // A terminal has nowhere to move a dialog to, nor another size for it.
  return command != SC_MOVE && command != SC_SIZE && command != SC_MAXIMIZE;
}

namespace {

CellRect MenuFrame(const DialogWindow& window, const std::vector<MenuEntry>& entries) {
  int width = 0;
  for (const MenuEntry& entry : entries) width = std::max(width, text::TextWidth(entry.label.text));
  CellRect frame = FrameOf(window);
  CellSize menu_size{width + 4, static_cast<int>(entries.size()) + 2};
  if (window.IsIconic()) return PlaceFrame(menu_size, ScreenSize(), false, frame.x, frame.y - menu_size.height, 0, 0);
  return PlaceFrame(menu_size, ScreenSize(), false, frame.x, frame.y, 1, 1);
}

}  // namespace

void DrawSystemMenu(DialogWindow& window, int selected) {
  std::vector<MenuEntry> entries = MenuEntries(window);
  CellRect menu = MenuFrame(window, entries);
  attr_t normal = colors ? COLOR_PAIR(kMenuPair) : A_NORMAL;
  Fill(menu, normal);
  Frame(menu, normal);
  for (int index = 0; index < static_cast<int>(entries.size()); ++index) {
    int y = menu.y + 1 + index;
    const MenuEntry& entry = entries[index];
    if (entry.separator) {
      PutGlyph(y, menu.x, Glyph::kTeeLeft, normal);
      HorizontalLine(y, menu.x + 1, menu.width - 2, normal);
      PutGlyph(y, menu.Right() - 1, Glyph::kTeeRight, normal);
      continue;
    }
    attr_t attributes = normal;
    bool enabled = MenuItemEnabled(window, index);
    if (!enabled) attributes = A_DIM | (colors ? COLOR_PAIR(kMenuDisabledPair) : A_NORMAL);
    if (index == selected) attributes |= A_REVERSE;
    Put(y, menu.x + 1, std::u32string(static_cast<size_t>(menu.width - 2), U' '), attributes);
    // Without colours dim may be all there is, and many terminals ignore it.
    if (!enabled && !colors) Put(y, menu.x + 1, U"-", attributes);
    const std::u32string& text = entry.label.text;
    int x = menu.x + 2;
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
      attr_t character = attributes | (enabled && i == entry.label.access_index ? A_UNDERLINE : A_NORMAL);
      Put(y, x, std::u32string(1, text[i]), character, menu.Right() - 1);
      x += text::CharWidth(text[i]);
    }
  }
  HideCursorAt(CellPoint{menu.x + 1, menu.y + 1 + std::max(0, selected)});
}

int MenuItemAt(const DialogWindow& window, CellPoint point) {
  std::vector<MenuEntry> entries = MenuEntries(window);
  CellRect menu = MenuFrame(window, entries);
  if (point.x <= menu.x || point.x >= menu.Right() - 1) return -1;
  int index = point.y - menu.y - 1;
  return index >= 0 && index < static_cast<int>(entries.size()) ? index : -1;
}

bool InMenu(const DialogWindow& window, CellPoint point) {
  CellRect menu = MenuFrame(window, MenuEntries(window));
  return point.x >= menu.x && point.x < menu.Right() && point.y >= menu.y && point.y < menu.Bottom();
}

int ControlAt(const DialogWindow& window, CellPoint point) {
  if (window.IsIconic() || !window.IsVisible()) return -1;
  CellRect client = ClientOf(FrameOf(window));
  const std::vector<ControlState>& controls = window.Controls();
  for (int index = 0; index < static_cast<int>(controls.size()); ++index) {
    const ControlTemplate& control = *controls[index].control;
    CellRect cells = ControlCells(control, client);
    // What the user sees of it: a button's label, an edit box's field.
    if (control.IsPushButton())
      cells = ButtonLabelCells(controls[index], cells);
    else if (control.IsLineEdit())
      cells = EditField(cells);
    bool inside = point.x >= cells.x && point.x < cells.Right() && point.y >= cells.y && point.y < cells.Bottom();
    if (inside) return index;
  }
  return -1;
}

void ClearToDefaultColors() {
  wbkgdset(stdscr, ' ');
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  wmove(stdscr, 0, 0);
  wrefresh(stdscr);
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
  std::vector<std::u32string> lines = text::BreakLinesInCells(notice, screen.width);
  for (int row = 0; row < screen.height && row < static_cast<int>(lines.size()); ++row)
    Put(row, 0, lines[row], attributes);
  HideCursorAt(CellPoint{0, 0});
}

}  // namespace lvrd::tty
