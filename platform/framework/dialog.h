// CDialog: a modal dialog built from a template, and its data exchange.
//
// DoModal shows the dialog through the host of this run and returns the
// result given to EndDialog. EndDialog only marks the dialog as ending: the
// modal loop stops once the handler that called it has returned, so a
// handler may show further dialogs after ending its own.
#pragma once

#include "platform/framework/wnd.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL save_and_validate)
      : m_pDlgWnd(dialog), m_bSaveAndValidate(save_and_validate) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;  // TRUE: controls -> members
};

// Between an edit control and a string member.
void DDX_Text(CDataExchange* exchange, int id, CString& value);

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT template_id, CWnd* parent = nullptr);

  // The dialog's result, or -1 when it could not be shown (no such template,
  // no host).
  virtual int DoModal();
  void EndDialog(int result);
  // FALSE: members -> controls. TRUE: controls -> members.
  BOOL UpdateData(BOOL save_and_validate = TRUE);

  virtual BOOL OnInitDialog();

  UINT TemplateId() const { return m_nIDTemplate; }

 protected:
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* exchange) { (void)exchange; }

  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
};
