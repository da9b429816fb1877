// The system services of a run, chosen once at start: the real ones, read
// from the environment, or test doubles put in place by a test. Whoever runs
// the program puts them in place for the run (ScopedSystemServices): the
// system calls the program makes name no run, so they find them here.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/system/command_interpreter.h"
#include "platform/system/command_watcher.h"
#include "platform/system/drive_map.h"
#include "platform/system/drive_service.h"
#include "platform/system/environment.h"
#include "platform/system/file_service.h"
#include "platform/system/language_service.h"

namespace lvrd {

struct SystemServices {
  DriveService* drives = nullptr;
  LanguageService* language = nullptr;
  FileService* files = nullptr;
  CommandInterpreter* commands = nullptr;
  std::optional<std::string> system_directory;  // CP932, as GetSystemDirectoryA gives it
  // Who takes part in the commands of the run under way, or null.
  CommandWatcher* watcher = nullptr;
};

// The services in place; all null outside a run.
const SystemServices& CurrentSystemServices();

// `Z:\usr\lib`, or a non-empty LVRD_SYSTEM_DIR converted to CP932.
std::string SystemDirectoryFromEnvironment(const Environment& environment);

// The real services for one environment (drive map, locale, PATH,
// LVRD_SYSTEM_DIR, read when built); a test builds them with a drive map of
// its own.
class RealSystemServices {
 public:
  explicit RealSystemServices(const Environment& environment);
  ~RealSystemServices();

  SystemServices Services() const;
  const DriveMap& Drives() const { return drives_; }

 private:
  DriveMap drives_;
  std::unique_ptr<DriveService> drive_service_;
  std::unique_ptr<LanguageService> language_service_;
  std::unique_ptr<FileService> file_service_;
  std::unique_ptr<CommandInterpreter> command_interpreter_;
  std::string system_directory_;
};

// Puts `replacement` in place for the life of the object and then restores
// what was there. A null member (or an unset system directory) keeps the
// current one, so a test replaces only what it fakes.
class ScopedSystemServices {
 public:
  explicit ScopedSystemServices(const SystemServices& replacement);
  // Only `watcher` joins the current services.
  explicit ScopedSystemServices(CommandWatcher& watcher);
  ~ScopedSystemServices();
  ScopedSystemServices(const ScopedSystemServices&) = delete;
  ScopedSystemServices& operator=(const ScopedSystemServices&) = delete;

 private:
  SystemServices previous_;
};

}  // namespace lvrd
