/*
 * Reads one of the program's dialogs through its table of functions. The constructor copies the
 * template's layout once, while texts, the system menu and icons are fetched anew on each call.
 * The table hands strings and icons back through callbacks, and KeepText and KeepIcon copy them
 * into the std::string or Icon passed as the context pointer.
 */
#include "platform/hosts/gui/gui_dialog.h"

namespace lvrd::gui {

void KeepText(void* string, const char* bytes, size_t length) {
  static_cast<std::string*>(string)->assign(bytes, length);
}

Icon Icon::From(const lvrd_gui_icon& icon) {
  Icon kept;
  for (int i = 0; i < icon.image_count; ++i) {
    const lvrd_gui_image& image = icon.images[i];
    // Pictures with no size or no pixels are dropped, so a kept Icon may have fewer images than
    // image_count.
    if (image.width <= 0 || image.height <= 0 || !image.rgba) continue;
    IconPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    // Four bytes per pixel: a 32 by 32 picture copies 4096 bytes.
    picture.rgba.assign(image.rgba, image.rgba + static_cast<size_t>(image.width) * image.height * 4);
    kept.images.push_back(std::move(picture));
  }
  return kept;
}

void KeepIcon(void* icon, const lvrd_gui_icon* given) {
  // A null icon leaves the target empty, which FindIcon returns as an Icon with no pictures.
  if (given) *static_cast<Icon*>(icon) = Icon::From(*given);
}

const IconPicture* Icon::ImageFor(int size) const {
  for (const IconPicture& image : images)
    if (image.width == size) return &image;
  // No picture of that width falls back to the first kept one.
  return images.empty() ? nullptr : &images.front();
}

Dialog::Dialog(const lvrd_gui_program& program, lvrd_gui_window* handle) : program_(program), handle_(handle) {
  // Zeroed so that any field the program leaves unset reads as zero or null.
  lvrd_gui_dialog dialog{};
  program_.describe(handle_, &dialog);
  layout_.id = dialog.id;
  layout_.x = dialog.x, layout_.y = dialog.y, layout_.cx = dialog.cx, layout_.cy = dialog.cy;
  // The font name is copied only when given; font_length counts UTF-16 units.
  if (dialog.font) layout_.font.assign(dialog.font, dialog.font + dialog.font_length);
  layout_.point_size = dialog.point_size;
  for (int i = 0; i < dialog.control_count; ++i) {
    lvrd_gui_control control{};
    program_.control(handle_, i, &control);
    layout_.controls.push_back(DialogControl{control.control_class, control.id, control.x, control.y, control.cx,
                                             control.cy, control.style, control.icon_id});
  }
}

std::string Dialog::ControlText(int index) const {
  std::string text;
  program_.control_text(handle_, index, KeepText, &text);
  return text;
}

std::string Dialog::CaptionUtf8() const {
  std::string text;
  program_.caption(handle_, KeepText, &text);
  return text;
}

std::vector<DialogMenuItem> Dialog::SystemMenu() const {
  std::vector<DialogMenuItem> items;
  int count = program_.menu_count(handle_);
  for (int i = 0; i < count; ++i) {
    DialogMenuItem item{0, 0, {}};
    program_.menu_item(handle_, i, &item.flags, &item.id, KeepText, &item.text);
    items.push_back(std::move(item));
  }
  return items;
}

Icon Dialog::FindIcon(int icon_id) const {
  Icon icon;
  program_.find_icon(handle_, icon_id, KeepIcon, &icon);
  return icon;
}

}  // namespace lvrd::gui
