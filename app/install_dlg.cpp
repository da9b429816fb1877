/*
 * Runs the welcome dialog, which records how the run ended in an InstallOutcome held by reference,
 * so the caller still has it after the dialog is gone. OK closes the dialog, then runs the install
 * sequence; Cancel records a cancelled end, closes, then shows the abort notice. Its system menu
 * gains an About entry.
 */
#include "app/install_dlg.h"

#include "app/about_dlg.h"
#include "dialogs/abort_notice_dlg.h"
#include "install/install_sequence.h"
#include "res/resource.h"

CInstallDlg::CInstallDlg(InstallOutcome& outcome, CWnd* parent)
    : CDialog(IDD_INSTALL_DIALOG, parent), m_outcome(outcome) {
  m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

BOOL CInstallDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CenterWindow();

  CMenu* system_menu = GetSystemMenu(FALSE);
  CString about = AfxLoadString(IDS_ABOUTBOX);
  if (system_menu && !about.empty()) {
    system_menu->AppendMenu(MF_SEPARATOR);
    system_menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about.c_str());
  }
  return TRUE;
}

void CInstallDlg::OnSysCommand(UINT id, LPARAM lparam) {
  // Masks off the low four bits, which the system uses itself, before comparing.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
  } else {
    CDialog::OnSysCommand(id, lparam);
  }
}

void CInstallDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

  int icon_width = GetSystemMetrics(SM_CXICON);
  int icon_height = GetSystemMetrics(SM_CYICON);
  RECT rect;
  GetClientRect(&rect);
  // Centres the icon, the +1 rounding up: a client 33 wide with a 32-wide icon gives x = 1.
  int x = (rect.Width() - icon_width + 1) / 2;
  int y = (rect.Height() - icon_height + 1) / 2;
  dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CInstallDlg::OnQueryDragIcon() { return m_hIcon; }

void CInstallDlg::OnOK() {
  CDialog::OnOK();
  m_outcome.end = RunInstallSequence(m_outcome.cause, m_outcome.error);
}

void CInstallDlg::OnCancel() {
  CAbortNoticeDlg notice;
  m_outcome.end = InstallEnd::kCancelled;
  CDialog::OnCancel();
  notice.DoModal();
}
