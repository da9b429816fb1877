/*
 * Delivers messages to the program's windows synchronously. WindowProc routes each message to a
 * handler virtual, and it remembers the message so that Default() can replay it into
 * DefWindowProc. DefWindowProc carries out system commands, help and icon erasing on the shown
 * DialogWindow in m_hWnd, and does nothing while no window is shown. The painting helpers fall
 * back to a context that draws nowhere, so drawing never needs a null check.
 */
#include "platform/framework/wnd.h"

#include "platform/framework/winapp.h"
#include "platform/window/dialog_window.h"
#include "platform/window/host.h"

namespace {
// Painting outside WM_PAINT, or on a host without a surface, draws nowhere.
lvrd::DeviceContext null_context;
}  // namespace

LRESULT CWnd::SendMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return WindowProc(message, wparam, lparam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // Handlers may send messages of their own; Default() must see the outer one
  // again once they return.
  Message saved = current_;
  current_ = Message{message, wparam, lparam};
  LRESULT result = 0;
  switch (message) {
    case WM_SYSCOMMAND:
      OnSysCommand(static_cast<UINT>(wparam), lparam);
      break;
    case WM_PAINT:
      OnPaint();
      break;
    case WM_QUERYDRAGICON:
      result = reinterpret_cast<LRESULT>(OnQueryDragIcon());
      break;
    case WM_COMMAND:
      // Only a command that OnCommand declines gets default processing.
      if (!OnCommand(wparam, lparam)) result = DefWindowProc(message, wparam, lparam);
      break;
    default:
      result = DefWindowProc(message, wparam, lparam);
  }
  current_ = saved;
  return result;
}

LRESULT CWnd::Default() { return DefWindowProc(current_.message, current_.wparam, current_.lparam); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  (void)lparam;
  switch (message) {
    case WM_SYSCOMMAND: {
      if (!m_hWnd) return 0;
      // The low four bits are masked off: 0xF061 becomes 0xF060, SC_CLOSE.
      UINT command = static_cast<UINT>(wparam) & 0xFFF0;
      switch (command) {
        case SC_CLOSE:
          // A derived DefWindowProc, as CDialog's, turns the resulting WM_CLOSE into its own
          // action.
          return SendMessage(WM_CLOSE);
        case SC_MINIMIZE:
          m_hWnd->SetIconic(true);
          return 0;
        case SC_RESTORE:
          m_hWnd->SetIconic(false);
          return 0;
        case SC_MOVE:
        case SC_SIZE:
        case SC_MAXIMIZE:
          // Moving, sizing and maximizing are left to the host that shows the window.
          m_hWnd->OwningHost().SystemCommand(*m_hWnd, command);
          return 0;
        default:
          return 0;
      }
    }
    case WM_HELP:
      if (CWinApp* app = AfxGetApp()) app->OnCmdMsg(ID_HELP);
      return 1;
    case WM_ICONERASEBKGND:
      // For this message, wparam carries the device context; zero skips erasing.
      if (HDC context = reinterpret_cast<HDC>(wparam)) context->EraseBackground();
      return 1;
    default:
      return 0;
  }
}

void CWnd::OnSysCommand(UINT id, LPARAM lparam) {
  (void)id;
  (void)lparam;
  Default();
}

void CWnd::OnPaint() { Default(); }

// WM_QUERYDRAGICON has no default case, so an override is needed for any cursor other than null.
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

BOOL CWnd::OnCommand(WPARAM wparam, LPARAM lparam) {
  (void)wparam;
  (void)lparam;
  return FALSE;
}

void CWnd::CenterWindow(CWnd* alternate_owner) {
  (void)alternate_owner;
  if (m_hWnd) m_hWnd->Center();
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
  if (!m_hWnd) return nullptr;
  if (revert) {
    m_hWnd->SystemMenu().ResetToSystemDefault();
    return nullptr;
  }
  // Rebuilt on each call around the window's own menu; the pointer stays valid while this CWnd
  // lives.
  system_menu_ = CMenu(&m_hWnd->SystemMenu());
  return &system_menu_;
}

BOOL CWnd::IsIconic() const { return m_hWnd && m_hWnd->IsIconic(); }

void CWnd::GetClientRect(RECT* rect) const {
  // A null rect is ignored, and a window not shown reports an empty rect.
  if (rect) *rect = m_hWnd ? m_hWnd->ClientRect() : RECT{};
}

void CWnd::SetDlgItemText(int id, const CString& text) {
  if (m_hWnd) m_hWnd->SetControlText(id, text);
}

CString CWnd::GetDlgItemText(int id) const { return m_hWnd ? m_hWnd->ControlText(id) : CString(); }

CPaintDC::CPaintDC(CWnd* window) {
  lvrd::DeviceContext* context =
      window && window->m_hWnd ? window->m_hWnd->PaintContext() : nullptr;
  // Outside painting, the context is the shared one that draws nowhere.
  m_hDC = context ? context : &null_context;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

BOOL DrawIcon(HDC context, int x, int y, HICON icon) {
  // Either null gives FALSE without drawing.
  if (!context || !icon) return FALSE;
  context->DrawIcon(x, y, *icon);
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXICON:
    case SM_CYICON:
      // Icons are 32 by 32; any other metric is 0.
      return 32;
    default:
      return 0;
  }
}
