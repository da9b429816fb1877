// The installation itself, run from the welcome dialog's OK once that dialog
// has been ended: checks, the directory loop, zelenv, the copy batch, and the
// finish dialog or the abort notice with its reason.
#pragma once

void RunInstallSequence();
