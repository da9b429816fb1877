// The checks the install sequence makes before it changes anything. Each
// reports to the user through its own dialogs and returns 1 to go on, 0 not.
#pragma once

#include "platform/framework/framework.h"

// 1 when the system language is Japanese or the user goes on regardless.
int CheckLanguage();
// 1 when the drive of `root` is acceptable; 0 when another path is needed.
int CheckDrive(LPCSTR root);
// 1 when at least `required_kb` kilobytes are free on the drive of `root`.
int CheckDiskSpace(LPCSTR root, const int& required_kb);
