// The checks the install sequence makes before it changes anything. Each
// reports to the user through its own dialogs and returns 1 to go on, 0 not.
// A check that finds anything but "fine" sets `cause` before it shows a
// dialog, so the cause is known however that dialog ends the run.
#pragma once

#include "install/install_outcome.h"
#include "platform/framework/framework.h"

// 1 when the system language is Japanese or the user goes on regardless.
int CheckLanguage(InstallCause& cause);
// 1 when the drive of `root` is acceptable; 0 when another path is needed.
int CheckDrive(LPCSTR root, InstallCause& cause);
// 1 when at least `required_kb` kilobytes are free on the drive of `root`.
int CheckDiskSpace(LPCSTR root, const int& required_kb, InstallCause& cause);
