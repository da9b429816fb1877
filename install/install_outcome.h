// How an installation ended, and which check of the machine's state last
// answered anything but "fine": the names a script reads in the end record.
#pragma once

enum class InstallEnd {
  kInstalled,                 // the finish dialog was shown
  kCancelled,                 // the welcome dialog was cancelled
  kLanguage,                  // stopped: not a Japanese system
  kDirectoryPromptCancelled,  // stopped: the directory prompt was cancelled
  kInstallDirectory,          // stopped: the directory was not made
  kZelenv,                    // stopped: zelenv was not written
  kBatch,                     // stopped: the batch failed, or could not be run
};

enum class InstallCause {
  kNone,
  kNotJapanese,
  kPathTooLong,
  kDriveNotFound,
  kDriveRemovable,
  kDriveRemote,
  kDriveCdrom,
  kDriveRamdisk,
  kDriveUnknown,
  kDiskSpace,
  kDirectoryExists,
  kDirectoryNotMade,
  kZelenvNotWritten,
  kNoSystemDirectory,
  kBatchFailed,
};

struct InstallOutcome {
  InstallEnd end = InstallEnd::kCancelled;
  InstallCause cause = InstallCause::kNone;
  int error = 0;  // the errno that decided the cause, if a failed call did
};

// The end record's reason and cause codes ("" for kNone), and the cause in
// English words for standard error.
const char* EndCode(InstallEnd end);
const char* CauseCode(InstallCause cause);
const char* CauseWords(InstallCause cause);
