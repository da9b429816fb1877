// The installation itself, run from the welcome dialog's OK once that dialog
// has been ended: checks, the directory loop, zelenv, the copy batch, and the
// finish dialog or the abort notice with its reason.
#pragma once

void RunInstallSequence();

#include <vector>

#include "platform/framework/application.h"

// How each end of the installation is named in the transcript's end record:
// the finish dialog, and each abort notice by its reason.
std::vector<lvrd::EndReason> InstallEndReasons();
