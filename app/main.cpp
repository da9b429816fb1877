// The framework's start-up: the runner takes over from here, as WinMain would,
// with the program's one application object.
#include <string>

#include "app/install_app.h"
#include "platform/framework/application.h"
#include "platform/hosts/host_table.h"
#include "res/installer_resources.h"

int main(int argc, char** argv) {
  const res::VersionBlock& version = res::InstallerVersion();
  const auto* number = version.product_version;
  lvrd::RunOptions options;
  options.resources = &res::InstallerResources();
  options.version = std::to_string(number[0]) + "." + std::to_string(number[1]);
  options.about.name = "lvrd_install";
  options.about.version = options.version + "." + std::to_string(number[2]) + "." + std::to_string(number[3]);
  options.about.copyright = std::string(version.Find("LegalCopyright"));
  options.about.summary = "Install Lumivard " + options.version + " in a window, a terminal, or unattended.";
  options.hosts = lvrd::AllHosts();
  // Hands the application object, arguments and options to the runner; its return value becomes
  // the process's exit status.
  return lvrd::RunApplication(theApp, argc, argv, options);
}
