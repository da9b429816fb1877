// A file a run writes as it goes (the transcript, the record): whole lines,
// each in one write, so a run that ends abruptly leaves no partial line.
// The first failed write or close is kept, with its errno, for the report
// at the end; nothing is written after it.
#pragma once

#include <string>
#include <string_view>

namespace lvrd {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Truncates or creates `path`, close-on-exec. A FIFO with no reader fails
  // (ENXIO) rather than blocking. False with errno set when it cannot.
  bool Open(const std::string& path);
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
};

}  // namespace lvrd
