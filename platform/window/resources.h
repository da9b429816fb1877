// Resources as the program's module carries them: dialog templates, icons and
// strings. Templates hold UTF-16, strings CP932, as on the original system.
// The application hands its module to the runner; nothing here knows which
// program it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/window/window_types.h"

// Window and control styles used by templates.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_READONLY = 0x800;

constexpr int IDC_STATIC = -1;

namespace lvrd {

enum class ControlClass { Button, Static, Edit };

struct ControlTemplate {
  ControlClass control_class;
  int id;
  int x, y, cx, cy;  // dialog units
  std::u16string_view text;
  DWORD style;       // WS_CHILD | WS_VISIBLE are implied
  int icon_id = 0;   // for an SS_ICON static

  bool IsPushButton() const { return control_class == ControlClass::Button; }
  bool IsDefaultButton() const { return IsPushButton() && (style & 0xF) == BS_DEFPUSHBUTTON; }
  bool IsTabStop() const { return (style & WS_TABSTOP) != 0; }
  bool IsIcon() const { return control_class == ControlClass::Static && (style & 0x1F) == SS_ICON; }
  bool IsMultiLine() const { return (style & ES_MULTILINE) != 0; }
  bool IsReadOnly() const { return (style & ES_READONLY) != 0; }
  // A single-line edit box a user types a value into.
  bool IsLineEdit() const { return control_class == ControlClass::Edit && !IsMultiLine() && !IsReadOnly(); }
};

struct DialogTemplate {
  int id;
  std::u16string_view caption;
  int x, y, cx, cy;  // dialog units
  DWORD style;
  std::u16string_view font;
  int point_size;
  std::vector<ControlTemplate> controls;  // template order is tab order
};

// A 16-colour icon image: one character a pixel, a hexadecimal index into the
// standard 16-colour palette, or '.' for a transparent pixel.
struct IconImage {
  int width, height;
  std::vector<std::string_view> rows;

  // The palette index of a pixel, or -1 where it is transparent or outside.
  int ColorIndex(int column, int row) const;
};

struct IconResource {
  int id;
  std::vector<IconImage> images;  // largest first
  // CP932; what a text screen shows for the icon, where a few cells of
  // colour would say nothing. Empty: the picture, sampled.
  std::string_view label = {};

  // The image of exactly that size, else the first.
  const IconImage& ImageFor(int size) const;
};

// The standard 16-colour palette as 0xRRGGBB.
extern const std::uint32_t kIconPalette[16];

struct StringResource {
  UINT id;
  std::string_view cp932;
};

class ResourceModule {
 public:
  virtual ~ResourceModule() = default;
  virtual const DialogTemplate* FindDialog(int id) const = 0;
  // Every dialog the module has, in ascending order.
  virtual std::vector<int> DialogIds() const = 0;
  virtual const IconResource* FindIcon(int id) const = 0;
  // The icon a desktop shows for the program (its module's first icon), or
  // null when it has none.
  virtual const IconResource* ProgramIcon() const { return nullptr; }
  // Empty when there is no such string.
  virtual std::string LoadString(UINT id) const = 0;
};

}  // namespace lvrd
