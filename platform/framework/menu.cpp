#include "platform/framework/menu.h"

BOOL CMenu::AppendMenu(UINT flags, UINT id, LPCSTR text) {
  items_.push_back(MenuItem{flags, (flags & MF_SEPARATOR) ? 0u : id, text ? text : ""});
  return TRUE;
}

void CMenu::ResetToSystemDefault() {
  items_.clear();
  // CP932 of 元のサイズに戻す(&R), 移動(&M), 最小化(&N), 閉じる(&C).
  AppendMenu(MF_STRING, SC_RESTORE,
             "\x8C\xB3\x82\xCC\x83\x54\x83\x43\x83\x59\x82\xC9\x96\xDF\x82\xB7(&R)");
  AppendMenu(MF_STRING, SC_MOVE, "\x88\xDA\x93\xAE(&M)");
  AppendMenu(MF_STRING, SC_MINIMIZE, "\x8D\xC5\x8F\xAC\x89\xBB(&N)");
  AppendMenu(MF_SEPARATOR);
  AppendMenu(MF_STRING, SC_CLOSE, "\x95\xC2\x82\xB6\x82\xE9(&C)");
}
