// The installation itself, run from the welcome dialog's OK once that dialog
// has been ended: checks, the directory loop, zelenv, the copy batch, and the
// finish dialog or the abort notice with its reason.
#pragma once

#include "install/install_outcome.h"

// Returns how the installation ended. `cause` is kept up to date as the
// checks answer, before each dialog they show, so the caller still knows it
// when a dialog ends the whole run (a host lost, an answer file mismatch);
// `error` with it: the errno of the failed call that decided the cause, 0
// when no call did.
InstallEnd RunInstallSequence(InstallCause& cause, int& error);
inline InstallEnd RunInstallSequence(InstallCause& cause) {
  int error = 0;
  return RunInstallSequence(cause, error);
}
