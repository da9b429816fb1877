/*
 * Ties the finish dialog to its template; it exchanges no data.
 */
#include "dialogs/finish_dlg.h"

#include "res/resource.h"

CFinishDlg::CFinishDlg(CWnd* parent) : CDialog(IDD_FINISHED, parent) {}
