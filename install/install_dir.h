// The installer's own writing to disk: the install directory and zelenv.
#pragma once

#include "install/install_outcome.h"
#include "platform/framework/framework.h"

// 1 created; -1 the user chose another directory; 0 the user chose to stop.
// `cause` is set before the caution when the directory exists or cannot be made.
int MakeInstallDir(CString path, InstallCause& cause);
// 1 when zelenv was written whole and closed; 0 otherwise (nothing shown).
int WriteEnvFile(CString path);
