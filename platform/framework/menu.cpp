/*
 * Appends items to the window menu it wraps.
 */
#include "platform/framework/menu.h"

BOOL CMenu::AppendMenu(UINT flags, UINT id, LPCSTR text) {
  // A CMenu built without a menu refuses every append.
  if (!menu_) return FALSE;
  menu_->Append(flags, id, text);
  return TRUE;
}
