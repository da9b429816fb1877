// CWinApp: the one application object. The program defines a global object of
// a class derived from it and `main` hands it to the runner; while it runs,
// AfxGetApp() is that object.
#pragma once

#include <string>

#include "platform/framework/wnd.h"

namespace lvrd {

// How the program says its run ended, for the exit status (0 when it
// succeeded, else 1) and the transcript's end record. `cause` names what in
// the machine's state steered the run, if anything; `cause_words` says it in
// English for standard error; `error` is the errno of the failed call that
// decided the cause, 0 when none did.
struct RunOutcome {
  bool succeeded = false;
  std::string reason = "ended";
  std::string cause;
  std::string cause_words;
  int error = 0;
};

}  // namespace lvrd

class CWinApp {
 public:
  // No name: the runner gives the program's file name.
  explicit CWinApp(LPCSTR app_name = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // FALSE ends the program without a message loop of the framework's own.
  virtual BOOL InitInstance();
  virtual int ExitInstance() { return 0; }
  // Asked once the run is over, also when a host ended it early.
  virtual lvrd::RunOutcome Outcome() const { return {}; }

  // Kept for the program's start-up; there are no 3D controls to turn on.
  BOOL Enable3dControls() { return TRUE; }
  // There is no profile: nothing is read or written.
  void LoadStdProfileSettings(UINT max_recent_files = 4) { (void)max_recent_files; }
  HICON LoadIcon(UINT id) const;

  // Command routing for the application (the help command). TRUE if handled.
  virtual BOOL OnCmdMsg(UINT id) {
    (void)id;
    return FALSE;
  }
  // There is no help file, so help shows nothing.
  void OnHelp() {}

  CWnd* m_pMainWnd = nullptr;
  std::string m_pszAppName;
};

// The application of the run in progress, else null.
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The program's icon or string `id`; null or empty when it has none.
HICON LoadIconA(UINT id);
CString AfxLoadString(UINT id);
