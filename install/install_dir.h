// The installer's own writing to disk: the install directory and zelenv.
#pragma once

#include "install/install_outcome.h"
#include "platform/framework/framework.h"

// 1 created; -1 the user chose another directory; 0 the user chose to stop.
// `cause` is set before the caution when the directory exists or cannot be
// made, and `error` to the errno of a mkdir that failed.
int MakeInstallDir(CString path, InstallCause& cause, int& error);
// 1 when zelenv was written whole and closed; 0 otherwise (nothing shown,
// a zelenv it created but could not finish is removed, and errno is left
// as the failed call set it).
int WriteEnvFile(CString path);

// Takes back the directory MakeInstallDir made, with the zelenv written in
// it, when the run stops before the batch was started: a later run would
// otherwise stop at "directory exists" for ever. Once the batch has run, or
// anything else is in the directory, nothing is removed.
class MadeDirectoryUndo {
 public:
  explicit MadeDirectoryUndo(const CString& path) : m_path(path) {}
  ~MadeDirectoryUndo();
  MadeDirectoryUndo(const MadeDirectoryUndo&) = delete;
  MadeDirectoryUndo& operator=(const MadeDirectoryUndo&) = delete;

  void ZelenvWritten() { m_zelenv = true; }
  // The batch is about to run: what is in the directory is no longer ours alone.
  void Keep() { m_keep = true; }

 private:
  CString m_path;
  bool m_zelenv = false;
  bool m_keep = false;
};
