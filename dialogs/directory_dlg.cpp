/*
 * Ties the directory prompt to its template and exchanges m_strDirectory with its IDC_TEXT
 * control.
 */
#include "dialogs/directory_dlg.h"

#include "res/resource.h"

CDirectoryDlg::CDirectoryDlg(CWnd* parent) : CDialog(IDD_DIRECTORY, parent) {}

void CDirectoryDlg::DoDataExchange(CDataExchange* exchange) {
  CDialog::DoDataExchange(exchange);
  DDX_Text(exchange, IDC_TEXT, m_strDirectory);
}
