/*
 * Ties the caution to its template and exchanges m_strMessage with its IDC_TEXT control.
 */
#include "dialogs/caution_dlg.h"

#include "res/resource.h"

CCautionDlg::CCautionDlg(CWnd* parent) : CDialog(IDD_CAUTION, parent) {}

void CCautionDlg::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Text(exchange, IDC_TEXT, m_strMessage);
}
