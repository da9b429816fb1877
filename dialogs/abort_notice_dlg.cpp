/*
 * Ties the abort notice to its template and exchanges m_strMessage with its IDC_TEXT control.
 */
#include "dialogs/abort_notice_dlg.h"

#include "res/resource.h"

CAbortNoticeDlg::CAbortNoticeDlg(CWnd* parent) : CDialog(IDD_ABORT_NOTICE, parent) {}

void CAbortNoticeDlg::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Text(exchange, IDC_TEXT, m_strMessage);
}
