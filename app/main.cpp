// The framework's start-up: the runner takes over from here, as WinMain would.
#include <string>

#include "platform/framework/application.h"
#include "platform/hosts/host_table.h"
#include "res/installer_resources.h"

int main(int argc, char** argv) {
  const res::VersionBlock& version = res::InstallerVersion();
  lvrd::RunOptions options;
  options.resources = &res::InstallerResources();
  options.version =
      std::to_string(version.product_version[0]) + "." + std::to_string(version.product_version[1]);
  options.hosts = lvrd::AllHosts();
  return lvrd::RunApplication(argc, argv, options);
}
