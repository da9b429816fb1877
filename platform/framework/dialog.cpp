#include "platform/framework/dialog.h"

#include "platform/framework/winapp.h"
#include "platform/window/dialog_window.h"
#include "platform/window/host.h"
#include "platform/window/run_observer.h"

namespace {

// The dialogs now shown, innermost last: the owner of a dialog given no parent.
std::vector<lvrd::DialogWindow*> open_windows;

lvrd::DialogWindow* OwnerFor(CWnd* self, CWnd* parent) {
  if (parent && parent->m_hWnd) return parent->m_hWnd;
  CWnd* main = AfxGetMainWnd();
  if (main && main != self && main->m_hWnd) return main->m_hWnd;
  return open_windows.empty() ? nullptr : open_windows.back();
}

}  // namespace

void DDX_Text(CDataExchange* exchange, int id, CString& value) {
  CWnd* dialog = exchange->m_pDlgWnd;
  if (exchange->m_bSaveAndValidate)
    value = dialog->GetDlgItemText(id);
  else
    dialog->SetDlgItemText(id, value);
}

CDialog::CDialog(UINT template_id, CWnd* parent) : m_nIDTemplate(template_id), m_pParentWnd(parent) {}

int CDialog::DoModal() {
  const lvrd::ResourceModule* resources = lvrd::CurrentResources();
  const lvrd::DialogTemplate* dialog =
      resources ? resources->FindDialog(static_cast<int>(m_nIDTemplate)) : nullptr;
  lvrd::Host* host = lvrd::CurrentHost();
  if (!dialog || !host) return -1;

  lvrd::DialogWindow window(*dialog, *this, OwnerFor(this, m_pParentWnd), *host);
  struct Shown {
    CWnd& wnd;
    Shown(CWnd& w, lvrd::DialogWindow& window) : wnd(w) {
      wnd.m_hWnd = &window;
      open_windows.push_back(&window);
    }
    ~Shown() {
      open_windows.pop_back();
      wnd.m_hWnd = nullptr;
    }
  } shown(*this, window);

  if (SendMessage(WM_INITDIALOG)) window.FocusFirstTabStop();

  lvrd::NotifyDialogOpened(window);
  if (!window.HasEnded()) host->RunModal(window);
  window.RethrowPending();
  lvrd::NotifyDialogClosed(window);
  return window.Result();
}

void CDialog::EndDialog(int result) {
  if (m_hWnd) m_hWnd->End(result);
}

BOOL CDialog::UpdateData(BOOL save_and_validate) {
  CDataExchange exchange(this, save_and_validate);
  DoDataExchange(&exchange);
  return TRUE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wparam, LPARAM lparam) {
  (void)lparam;
  switch (wparam & 0xFFFF) {
    case IDOK:
      OnOK();
      return TRUE;
    case IDCANCEL:
      OnCancel();
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_CLOSE:
      // A dialog's close box is its Cancel.
      return SendMessage(WM_COMMAND, IDCANCEL);
    default:
      return CWnd::DefWindowProc(message, wparam, lparam);
  }
}
