// The install sequence against fake system services, with the user's
// answers and typed paths chosen by the fuzzer: no crash, and nothing made
// but one directory on drive C and the zelenv inside it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "install/install_sequence.h"
#include "platform/framework/run_context.h"
#include "platform/window/dialog_window.h"
#include "platform/window/host.h"
#include "platform/system/fakes/fake_drive_service.h"
#include "platform/system/fakes/fake_file_service.h"
#include "platform/system/fakes/fake_language_service.h"
#include "platform/system/fakes/recording_command_interpreter.h"
#include "platform/system/system_services.h"
#include "res/installer_resources.h"

namespace {

// Plays the user from the fuzzer's bytes; once they run out, every dialog
// is cancelled, so each run ends.
class FuzzedUser : public lvrd::Host {
 public:
  FuzzedUser(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}

  void RunModal(lvrd::DialogWindow& window) override {
    while (!window.HasEnded()) {
      if (at_ >= size_) {
        window.PressEscape();
        continue;
      }
      std::uint8_t choice = data_[at_++];
      switch (choice % 6) {
        case 0: window.PushButton(window.FirstButtonId()); break;
        case 1: if (int second = window.SecondButtonId()) window.PushButton(second); else window.PressEscape(); break;
        case 2: window.PressCloseBox(); break;
        case 3: window.ChooseSystemCommand(0xF000u | ((choice >> 3) << 4)); break;
        case 4:
        case 5: {
          // Type the next length-prefixed bytes, then press OK.
          size_t length = at_ < size_ ? data_[at_++] : 0;
          length = std::min(length * 4, size_ - at_);
          window.TypeText(1000, std::string(reinterpret_cast<const char*>(data_ + at_), length));
          at_ += length;
          window.PushButton(window.FirstButtonId());
          break;
        }
      }
    }
  }

 private:
  const std::uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  FuzzedUser user(data, size);

  lvrd::FakeDriveService drives;
  drives.SetDrive('C', DRIVE_FIXED, lvrd::FakeDriveService::FiguresForFreeBytes(1ull << 32));
  lvrd::FakeLanguageService language(size > 0 && data[0] == 0xFF ? 0x0409 : 0x0411);
  lvrd::FakeFileService files;
  files.AddDirectory("C:\\existing");
  lvrd::RecordingCommandInterpreter batch(size > 1 && data[1] == 0xFF ? 1 : 0);
  InstallCause cause = InstallCause::kNone;
  InstallEnd end;
  {
    lvrd::RunContext run(nullptr, user, res::InstallerResources(),
                         {&drives, &language, &files, &batch, std::string("Z:\\usr\\lib")});
    end = RunInstallSequence(cause);
  }

  if (files.MadeDirectories().size() > 1) std::abort();
  for (const std::string& made : files.MadeDirectories()) {
    if (made.compare(0, 3, "C:\\") != 0) std::abort();
    for (const auto& [path, bytes] : files.Files())
      if (path != made + "\\zelenv") std::abort();
  }
  if (files.MadeDirectories().empty() && !files.Files().empty()) std::abort();
  if (batch.Commands().size() > 1) std::abort();
  // Installed means the batch ran and succeeded; a failed batch is its own cause.
  if (end == InstallEnd::kInstalled && batch.Commands().size() != 1) std::abort();
  if ((end == InstallEnd::kBatch && !batch.Commands().empty()) != (cause == InstallCause::kBatchFailed)) std::abort();
  return 0;
}
