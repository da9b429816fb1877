/*
 * Builds the item list a system menu shows. Append gives a separator id 0 and turns null text into
 * an empty string. ResetToSystemDefault replaces any existing items with Restore, Move and
 * Minimize, a separator, then Close.
 */
#include "platform/window/menu.h"

namespace lvrd {

void Menu::Append(UINT flags, UINT id, const char* text) {
  items_.push_back(MenuItem{flags, (flags & MF_SEPARATOR) ? 0u : id, text ? text : ""});
}

void Menu::ResetToSystemDefault() {
  items_.clear();
  // CP932 of 元のサイズに戻す(&R), 移動(&M), 最小化(&N), 閉じる(&C).
  Append(MF_STRING, SC_RESTORE, "\x8C\xB3\x82\xCC\x83\x54\x83\x43\x83\x59\x82\xC9\x96\xDF\x82\xB7(&R)");
  Append(MF_STRING, SC_MOVE, "\x88\xDA\x93\xAE(&M)");
  Append(MF_STRING, SC_MINIMIZE, "\x8D\xC5\x8F\xAC\x89\xBB(&N)");
  Append(MF_SEPARATOR, 0, nullptr);
  Append(MF_STRING, SC_CLOSE, "\x95\xC2\x82\xB6\x82\xE9(&C)");
}

}  // namespace lvrd
