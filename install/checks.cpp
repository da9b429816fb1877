/*
 * Runs the pre-install checks, each turning a system query into go on (1) or stop (0) and, on
 * anything but the plain good answer, recording a cause before any dialog shows. Two local helpers
 * carry the dialogs: CautionAccepted reports whether the user chose continue, and Inform shows a
 * notice. Messages join the drive root with texts from res/texts.h.
 */
#include "install/checks.h"

#include <cstdint>
#include <cstdio>

#include "dialogs/abort_notice_dlg.h"
#include "dialogs/caution_dlg.h"
#include "dialogs/info_dlg.h"
#include "platform/system/system.h"
#include "res/texts.h"

namespace {

constexpr LANGID kJapanese = 0x0411;

bool CautionAccepted(const CString& message) {
  CCautionDlg caution;
  caution.m_strMessage = message;
  return caution.DoModal() == IDOK;
}

void Inform(const CString& message) {
  CInfoDlg info;
  info.m_strMessage = message;
  info.DoModal();
}

}  // namespace

int CheckLanguage(InstallCause& cause) {
  if (GetSystemDefaultLangID() == kJapanese) return 1;
  // The cause is set even when the user goes on, so an accepted caution still leaves kNotJapanese
  // recorded.
  cause = InstallCause::kNotJapanese;
  if (CautionAccepted(texts::kNeedJapanese)) return 1;
  CAbortNoticeDlg notice;
  notice.m_strMessage = texts::kCheckJapanese;
  notice.DoModal();
  return 0;
}

int CheckDrive(LPCSTR root, InstallCause& cause) {
  const CString drive = root;
  // A fixed drive passes silently; a missing root only informs and refuses, while removable,
  // network, CD-ROM, RAM-disk and unknown drives pass if the caution is accepted.
  switch (GetDriveTypeA(root)) {
    case DRIVE_FIXED:
      return 1;
    case DRIVE_NO_ROOT_DIR:
      cause = InstallCause::kDriveNotFound;
      Inform(drive + texts::kDriveNotRecognised);
      return 0;
    case DRIVE_REMOVABLE:
      cause = InstallCause::kDriveRemovable;
      return CautionAccepted(drive + texts::kDriveRemovable) ? 1 : 0;
    case DRIVE_REMOTE:
      cause = InstallCause::kDriveRemote;
      return CautionAccepted(drive + texts::kDriveRemote) ? 1 : 0;
    case DRIVE_CDROM:
      cause = InstallCause::kDriveCdrom;
      return CautionAccepted(drive + texts::kDriveCdrom) ? 1 : 0;
    case DRIVE_RAMDISK:
      cause = InstallCause::kDriveRamdisk;
      return CautionAccepted(drive + texts::kDriveRamDisk) ? 1 : 0;
    case DRIVE_UNKNOWN:
    default:
      cause = InstallCause::kDriveUnknown;
      if (CautionAccepted(drive + texts::kDriveTypeUnknown)) return 1;
      Inform(drive + texts::kCheckDrive);
      return 0;
  }
}

int CheckDiskSpace(LPCSTR root, const int& required_kb, InstallCause& cause) {
  const CString drive = root;
  int figure = required_kb;
  const char* unit = texts::kUnitKilobytes;
  // Above 1000 KB the figure is shown in megabytes by integer division, e.g. 2500 KB shows as 2
  // with the megabyte unit.
  if (required_kb > 1000) {
    figure = required_kb / 1000;
    unit = texts::kUnitMegabytes;
  }
  // Sixteen bytes hold any int in decimal with its sign.
  char figure_text[16];
  std::snprintf(figure_text, sizeof figure_text, "%d", figure);

  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, total_clusters = 0;
  if (!GetDiskFreeSpaceA(root, &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                         &total_clusters)) {
    // No figures to compare: refuse, and say which drive to look at.
    cause = InstallCause::kDiskSpace;
    Inform(drive + texts::kCheckDrive);
    return 0;
  }
  // 64 bits throughout: several terabytes free must not wrap to a shortage.
  std::uint64_t free_kb = static_cast<std::uint64_t>(free_clusters) * bytes_per_sector *
                          sectors_per_cluster / 1024;
  // A requirement of zero or less always passes once the free-space query succeeds.
  if (required_kb > 0 && static_cast<std::uint64_t>(required_kb) > free_kb) {
    cause = InstallCause::kDiskSpace;
    CAbortNoticeDlg notice;
    notice.m_strMessage = drive + texts::kSpaceShort + figure_text + unit;
    notice.DoModal();
    return 0;
  }
  return 1;
}
