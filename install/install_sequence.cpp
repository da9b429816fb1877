#include "install/install_sequence.h"

#include <cerrno>
#include <cstring>

#include "dialogs/abort_notice_dlg.h"
#include "dialogs/directory_dlg.h"
#include "dialogs/finish_dlg.h"
#include "dialogs/info_dlg.h"
#include "install/checks.h"
#include "install/install_dir.h"
#include "platform/system/system.h"
#include "res/resource.h"
#include "res/texts.h"

namespace {

constexpr size_t kMaxPathBytes = 750;
constexpr int kRequiredKilobytes = 50000;

// The batch receives each path as one argument only if a blank inside it is
// quoted. A double quote cannot occur: it is refused earlier as a character
// no file name may hold.
CString QuotedIfBlank(const CString& path) {
  if (path.find_first_of(" \t") == CString::npos) return path;
  return "\"" + path + "\"";
}

}  // namespace

InstallEnd RunInstallSequence(InstallCause& cause, int& error) {
  CDirectoryDlg directory;
  CInfoDlg info;
  CAbortNoticeDlg abort_notice;
  CFinishDlg finish;
  auto abandon = [&abort_notice](const char* reason, InstallEnd end) {
    abort_notice.m_strMessage = reason;
    abort_notice.DoModal();
    return end;
  };

  if (CheckLanguage(cause) != 1) return InstallEnd::kLanguage;

  CString& install_path = directory.m_strDirectory;
  install_path = texts::kDefaultInstallPath;
  for (;;) {
    if (directory.DoModal() != IDOK)
      return abandon(texts::kReasonReleaseNotes, InstallEnd::kDirectoryPromptCancelled);
    // Measured as typed: trailing dots and blanks count, so trimming them
    // never lets an over-long path through.
    if (std::strlen(install_path.c_str()) > kMaxPathBytes) {
      cause = InstallCause::kPathTooLong;
      info.m_strMessage = texts::kPathTooLong;
      info.DoModal();
      continue;
    }
    // Made and handed on as the file system will name it.
    install_path = PathAsCreated(install_path.c_str());
    char drive_root[4];
    std::strncpy(drive_root, install_path.c_str(), 3);
    drive_root[3] = '\0';
    if (CheckDrive(drive_root, cause) == 0) continue;
    if (CheckDiskSpace(drive_root, kRequiredKilobytes, cause) != 1) continue;
    int made = MakeInstallDir(install_path, cause, error);
    if (made == kChooseAnotherDirectory) continue;
    if (made == kStopInstalling) return abandon(texts::kReasonCheckDirectory, InstallEnd::kInstallDirectory);
    break;
  }
  // Nothing is undone from here on: however the run stops, the directory it
  // made stays for the admin to see.

  if (WriteEnvFile(install_path) == 0) {
    error = errno;
    cause = InstallCause::kZelenvNotWritten;
    return abandon(texts::kReasonEnvFile, InstallEnd::kZelenv);
  }

  char system_directory[256];
  UINT length = GetSystemDirectoryA(system_directory, sizeof system_directory);
  // Never run the batch with a directory we do not know.
  if (length == 0 || length >= sizeof system_directory) {
    cause = InstallCause::kNoSystemDirectory;
    return abandon(texts::kReasonBatchError, InstallEnd::kBatch);
  }
  const CString command =
      "copy_lvrd " + QuotedIfBlank(install_path) + "    " + QuotedIfBlank(system_directory);

  info.m_strMessage = texts::kStartingBatch;
  info.DoModal();

  if (crt::system(command.c_str()) == 0) {
    finish.DoModal();
    return InstallEnd::kInstalled;
  }
  cause = InstallCause::kBatchFailed;
  return abandon(texts::kReasonBatchError, InstallEnd::kBatch);
}
