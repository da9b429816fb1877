/*
 * Ties the information dialog to its template and exchanges m_strMessage with IDC_TEXT.
 */
#include "dialogs/info_dlg.h"

#include "res/resource.h"

CInfoDlg::CInfoDlg(CWnd* parent) : CDialog(IDD_INFORMATION, parent) {}

void CInfoDlg::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Text(exchange, IDC_TEXT, m_strMessage);
}
