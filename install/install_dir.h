// The installer's own writing to disk: the install directory and zelenv.
#pragma once

#include "install/install_outcome.h"
#include "platform/framework/framework.h"

// What MakeInstallDir answers: an int, as every check and action does.
constexpr int kDirectoryMade = 1;
constexpr int kChooseAnotherDirectory = -1;
constexpr int kStopInstalling = 0;

// kDirectoryMade, or after the caution the user's choice: another directory
// or to stop. `cause` is set before the caution when the directory exists or
// cannot be made, and `error` to the errno of a mkdir that failed.
int MakeInstallDir(CString path, InstallCause& cause, int& error);
// 1 when zelenv was written whole and closed; 0 otherwise (nothing shown,
// a zelenv it created but could not finish is removed, and errno is left
// as the failed call set it).
int WriteEnvFile(CString path);
