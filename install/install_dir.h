// The installer's own writing to disk: the install directory and zelenv.
#pragma once

#include "platform/framework/framework.h"

// 1 created; -1 the user chose another directory; 0 the user chose to stop.
int MakeInstallDir(CString path);
// 1 when zelenv was written whole and closed; 0 otherwise (nothing shown).
int WriteEnvFile(CString path);
