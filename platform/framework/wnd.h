// CWnd: a window as the program sees it. Messages arrive through WindowProc,
// which calls the handler virtuals below; a handler that is not overridden
// gives the message its default processing (Default()).
#pragma once

#include <string>

#include "platform/framework/menu.h"
#include "platform/window/message_target.h"

using CString = std::string;  // CP932 bytes

// The framework's help command.
constexpr UINT ID_HELP = 0xE145;

class CWnd : public lvrd::MessageTarget {
 public:
  CWnd() = default;
  ~CWnd() override = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;  // set while the window is shown
  HWND GetSafeHwnd() const { return m_hWnd; }

  // Delivers a message at once, through WindowProc.
  LRESULT SendMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
  LRESULT Send(UINT message, WPARAM wparam, LPARAM lparam) override {
    return SendMessage(message, wparam, lparam);
  }

  // Centres on the screen (the hosts have no owner to centre on that differs).
  void CenterWindow(CWnd* alternate_owner = nullptr);
  // bRevert FALSE: the window's menu, to change it. TRUE: back to the default; null.
  CMenu* GetSystemMenu(BOOL revert);
  BOOL IsIconic() const;
  void GetClientRect(RECT* rect) const;
  void SetDlgItemText(int id, const CString& text);
  CString GetDlgItemText(int id) const;

  virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  // Default processing of the message now being handled.
  LRESULT Default();
  virtual LRESULT DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam);

  virtual void OnSysCommand(UINT id, LPARAM lparam);
  virtual void OnPaint();
  virtual HCURSOR OnQueryDragIcon();
  virtual BOOL OnCommand(WPARAM wparam, LPARAM lparam);

 private:
  struct Message {
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
  };
  Message current_;
  CMenu system_menu_;
};

// A device context; CPaintDC is the one a WM_PAINT handler opens.
class CDC {
 public:
  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON icon);
};

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
};

BOOL DrawIcon(HDC context, int x, int y, HICON icon);
int GetSystemMetrics(int index);
