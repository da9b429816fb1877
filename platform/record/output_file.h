// A file a run writes as it goes (the transcript, the record): whole lines,
// each in one write, so a run that ends abruptly leaves no partial line.
// The first failed write or close is kept, with its errno, for the report
// at the end; nothing is written after it.
//
// Opening never empties the file: the runner first compares what it opened
// with the run's other files and takes the transcript's lock, and only a run
// that goes ahead empties it (Begin). A run refused before then leaves the
// file as it found it (Discard).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace lvrd {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Opens or creates `path` for writing, close-on-exec, keeping what it
  // holds. A FIFO with no reader fails (ENXIO) rather than blocking. False
  // with errno set when it cannot.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // Whether `other` or the file open as `fd` is the very file this one is.
  bool SameFileAs(const OutputFile& other) const;
  bool SameFileAs(int fd) const;
  // Takes an exclusive flock on a regular file without waiting; false when
  // another process holds it. Devices and FIFOs are shared by nature
  // (/dev/null, a terminal) and are never locked.
  bool TryLock();
  // Empties a regular file, for a run that goes ahead.
  void Begin();
  // Closes without writing; removes the file when Open created it.
  void Discard();

  // False when the file was never opened or has failed.
  bool IsWritable() const { return fd_ >= 0 && error_ == 0; }
  void WriteLine(std::string_view line);
  // Closes; a failure to close counts as a failed write.
  void Close();

  const std::string& Path() const { return path_; }
  // errno of the first failed write or close, or 0.
  int Error() const { return error_; }

 private:
  std::string path_;
  int fd_ = -1;
  int error_ = 0;
  bool created_ = false;
};

}  // namespace lvrd
