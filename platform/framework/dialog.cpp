/*
 * Shows a template dialog modally for the run in progress and moves text between its controls and
 * members. DoModal finds the template in the run's resources, builds a DialogWindow, ties it to
 * m_hWnd and to the run's open windows for the length of the call, and sends WM_INITDIALOG. It
 * then lets the run's host drive the modal loop until EndDialog marks the window ended. Closing
 * becomes IDCANCEL, and IDOK reads the controls back through DoDataExchange before ending.
 */
#include "platform/framework/dialog.h"

#include "platform/framework/run_context.h"
#include "platform/framework/winapp.h"
#include "platform/window/dialog_window.h"
#include "platform/window/host.h"
#include "platform/window/run_observer.h"

namespace {

// Picks the first owner that is shown: the parent given, then the application's main window unless
// that is this very dialog, then the innermost dialog still open. If none of these is shown, there
// is no owner.
lvrd::DialogWindow* OwnerFor(lvrd::RunContext& run, CWnd* self, CWnd* parent) {
  if (parent && parent->m_hWnd) return parent->m_hWnd;
  CWnd* main = run.App() ? run.App()->m_pMainWnd : nullptr;
  if (main && main != self && main->m_hWnd) return main->m_hWnd;
  return run.OpenWindows().empty() ? nullptr : run.OpenWindows().back();
}

}  // namespace

void DDX_Text(CDataExchange* exchange, int id, CString& value) {
  // The flag picks the direction: set reads the control into `value`, clear writes `value` into
  // the control.
  CWnd* dialog = exchange->m_pDlgWnd;
  if (exchange->m_bSaveAndValidate)
    value = dialog->GetDlgItemText(id);
  else
    dialog->SetDlgItemText(id, value);
}

CDialog::CDialog(UINT template_id, CWnd* parent) : m_nIDTemplate(template_id), m_pParentWnd(parent) {}

int CDialog::DoModal() {
  // No run, no screen to show it on: as a dialog without a desktop.
  lvrd::RunContext* run = lvrd::RunContext::InProgress();
  const lvrd::DialogTemplate* dialog = run ? run->Resources().FindDialog(static_cast<int>(m_nIDTemplate)) : nullptr;
  // A missing run and a missing template both end here with -1, before `run` is dereferenced
  // below.
  if (!dialog) return -1;

  lvrd::DialogWindow window(*dialog, *this, OwnerFor(*run, this, m_pParentWnd), run->Windows());
  // Ties m_hWnd and the open-window entry to this scope. The destructor undoes both in reverse
  // order, also when something below throws, so no pointer to the stack window outlives the call.
  struct Shown {
    CWnd& wnd;
    std::vector<lvrd::DialogWindow*>& open;
    Shown(CWnd& w, lvrd::DialogWindow& window, std::vector<lvrd::DialogWindow*>& o) : wnd(w), open(o) {
      wnd.m_hWnd = &window;
      open.push_back(&window);
    }
    ~Shown() {
      open.pop_back();
      wnd.m_hWnd = nullptr;
    }
  } shown(*this, window, run->OpenWindows());

  // WM_INITDIALOG reaches OnInitDialog through DefWindowProc; its TRUE result asks for focus on
  // the first tab stop.
  if (SendMessage(WM_INITDIALOG)) window.FocusFirstTabStop();

  run->Observers().DialogOpened(window);
  // An OnInitDialog that already called EndDialog skips the modal loop.
  if (!window.HasEnded()) run->RunHost().RunModal(window);
  // Anything the window holds pending is thrown here, after the loop and before DialogClosed, so a
  // throw skips the close notification.
  window.RethrowPending();
  run->Observers().DialogClosed(window);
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
  // The low word of wparam is the command id: wparam 0x00010002 gives 2, IDCANCEL.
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
