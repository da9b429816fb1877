/*
 * Maps each InstallEnd to a code word, and each InstallCause to a code and an English phrase taken
 * from the one table in Name, so the two always agree. The application's Outcome puts these in its
 * run result.
 */
#include "install/install_outcome.h"

const char* EndCode(InstallEnd end) {
  switch (end) {
    case InstallEnd::kInstalled: return "installed";
    case InstallEnd::kCancelled: return "cancelled";
    case InstallEnd::kLanguage: return "language";
    case InstallEnd::kDirectoryPromptCancelled: return "release_notes";
    case InstallEnd::kInstallDirectory: return "install_directory";
    case InstallEnd::kZelenv: return "zelenv";
    case InstallEnd::kBatch: return "batch";
  }
  // Reached only with a value outside the enumeration; such an end reads as cancelled.
  return "cancelled";
}

namespace {

// Pairs a cause's machine code with its words for people; both point at string literals, so they
// stay valid after Name returns.
struct CauseName {
  const char* code;
  const char* words;
};

CauseName Name(InstallCause cause) {
  switch (cause) {
    case InstallCause::kNone: return {"", ""};
    case InstallCause::kNotJapanese: return {"not_japanese", "the system's language is not Japanese"};
    case InstallCause::kPathTooLong: return {"path_too_long", "the path is longer than 750 bytes"};
    case InstallCause::kDriveNotFound: return {"drive_not_found", "the path's drive is not recognised"};
    case InstallCause::kDriveRemovable: return {"drive_removable", "the drive is removable"};
    case InstallCause::kDriveRemote: return {"drive_remote", "the drive is a network drive"};
    case InstallCause::kDriveCdrom: return {"drive_cdrom", "the drive is a CD-ROM"};
    case InstallCause::kDriveRamdisk: return {"drive_ramdisk", "the drive is a RAM disk"};
    case InstallCause::kDriveUnknown: return {"drive_unknown", "the drive's kind is unknown"};
    case InstallCause::kDiskSpace: return {"disk_space", "the drive has less free space than the install needs"};
    case InstallCause::kDirectoryExists: return {"directory_exists", "the install directory exists"};
    case InstallCause::kDirectoryNotMade: return {"directory_not_made", "the install directory could not be created"};
    case InstallCause::kZelenvNotWritten: return {"zelenv_not_written", "zelenv could not be written"};
    case InstallCause::kNoSystemDirectory: return {"no_system_directory", "the system directory is unknown or too long"};
    case InstallCause::kBatchFailed: return {"batch_failed", "the copy batch failed"};
  }
  // An unlisted value gives the same empty pair as kNone.
  return {"", ""};
}

}  // namespace

// Each returns a literal, never null, for any cause.
const char* CauseCode(InstallCause cause) { return Name(cause).code; }
const char* CauseWords(InstallCause cause) { return Name(cause).words; }
