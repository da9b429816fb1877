/*
 * Holds the one process-wide SystemServices record that CurrentSystemServices returns, builds the
 * real services from an environment, and lets ScopedSystemServices swap members into that record.
 * RealSystemServices owns the services and Services() lends raw pointers to them, so it must
 * outlive any scope that puts them in place.
 */
#include "platform/system/system_services.h"

#include "platform/system/linux_drive_service.h"
#include "platform/system/linux_file_service.h"
#include "platform/system/process_command_interpreter.h"
#include "platform/text/cp932.h"


namespace lvrd {
namespace {

SystemServices g_current;

}  // namespace

std::string SystemDirectoryFromEnvironment(const Environment& environment) {
  std::string given = EnvironmentValue(environment, "LVRD_SYSTEM_DIR");
  if (given.empty()) return "Z:\\usr\\lib";
  return text::Utf8ToCp932(given);
}

// drives_ is declared first, so it is built before the services that take it; LinuxFileService
// takes its own copy by value.
RealSystemServices::RealSystemServices(const Environment& environment)
    : drives_(DriveMap::FromEnvironment(environment)),
      drive_service_(std::make_unique<LinuxDriveService>(drives_)),
      language_service_(std::make_unique<LocaleLanguageService>(environment)),
      file_service_(std::make_unique<LinuxFileService>(drives_)),
      command_interpreter_(std::make_unique<ProcessCommandInterpreter>(drives_, environment)),
      system_directory_(SystemDirectoryFromEnvironment(environment)) {}

RealSystemServices::~RealSystemServices() = default;

SystemServices RealSystemServices::Services() const {
  return {drive_service_.get(), language_service_.get(), file_service_.get(),
          command_interpreter_.get(), system_directory_};
}

const SystemServices& CurrentSystemServices() { return g_current; }

ScopedSystemServices::ScopedSystemServices(const SystemServices& replacement)
    : previous_(CurrentSystemServices()) {
  if (replacement.drives) g_current.drives = replacement.drives;
  if (replacement.language) g_current.language = replacement.language;
  if (replacement.files) g_current.files = replacement.files;
  if (replacement.commands) g_current.commands = replacement.commands;
  if (replacement.system_directory) g_current.system_directory = replacement.system_directory;
  if (replacement.watcher) g_current.watcher = replacement.watcher;
}

ScopedSystemServices::ScopedSystemServices(CommandWatcher& watcher) : previous_(CurrentSystemServices()) {
  g_current.watcher = &watcher;
}

// The whole earlier record comes back, members this scope left alone included, so scopes must end
// in the reverse order of their creation.
ScopedSystemServices::~ScopedSystemServices() { g_current = previous_; }

}  // namespace lvrd
