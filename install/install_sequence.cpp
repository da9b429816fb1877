#include "install/install_sequence.h"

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

void RunInstallSequence() {
  CDirectoryDlg directory;
  CInfoDlg info;
  CAbortNoticeDlg abort_notice;
  CFinishDlg finish;
  auto abandon = [&abort_notice](const char* reason) {
    abort_notice.m_strMessage = reason;
    abort_notice.DoModal();
  };

  if (CheckLanguage() != 1) return;

  CString& install_path = directory.m_strDirectory;
  install_path = texts::kDefaultInstallPath;
  for (;;) {
    if (directory.DoModal() != IDOK) {
      abandon(texts::kReasonReleaseNotes);
      return;
    }
    char drive_root[4];
    std::strncpy(drive_root, install_path.c_str(), 3);
    drive_root[3] = '\0';

    if (std::strlen(install_path.c_str()) > kMaxPathBytes) {
      info.m_strMessage = texts::kPathTooLong;
      info.DoModal();
      continue;
    }
    if (CheckDrive(drive_root) == 0) continue;
    if (CheckDiskSpace(drive_root, kRequiredKilobytes) != 1) continue;
    int made = MakeInstallDir(install_path);
    if (made < 0) continue;
    if (made == 0) {
      abandon(texts::kReasonCheckDirectory);
      return;
    }
    break;
  }

  if (WriteEnvFile(install_path) == 0) {
    abandon(texts::kReasonEnvFile);
    return;
  }

  char system_directory[256];
  UINT length = GetSystemDirectoryA(system_directory, sizeof system_directory);
  // Never run the batch with a directory we do not know.
  if (length == 0 || length >= sizeof system_directory) {
    abandon(texts::kReasonBatchError);
    return;
  }
  const CString command =
      "copy_lvrd " + QuotedIfBlank(install_path) + "    " + QuotedIfBlank(system_directory);

  info.m_strMessage = texts::kStartingBatch;
  info.DoModal();

  if (crt::system(command.c_str()) == 0) {
    finish.DoModal();
    return;
  }
  abandon(texts::kReasonBatchError);
}

std::vector<lvrd::EndReason> InstallEndReasons() {
  return {
      {IDD_FINISHED, std::nullopt, "installed"},
      {IDD_ABORT_NOTICE, std::string(), "cancelled"},
      {IDD_ABORT_NOTICE, std::string(texts::kCheckJapanese), "language"},
      {IDD_ABORT_NOTICE, std::string(texts::kReasonReleaseNotes), "release_notes"},
      {IDD_ABORT_NOTICE, std::string(texts::kReasonCheckDirectory), "install_directory"},
      {IDD_ABORT_NOTICE, std::string(texts::kReasonEnvFile), "zelenv"},
      {IDD_ABORT_NOTICE, std::string(texts::kReasonBatchError), "batch"},
  };
}
