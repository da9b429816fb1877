// The framework's start-up: the runner takes over from here, as WinMain would.
#include <string>

#include "install/install_sequence.h"
#include "platform/framework/application.h"
#include "platform/hosts/host_table.h"
#include "res/installer_resources.h"
#include "res/resource.h"

int main(int argc, char** argv) {
  const res::VersionBlock& version = res::InstallerVersion();
  lvrd::RunOptions options;
  options.resources = &res::InstallerResources();
  options.version =
      std::to_string(version.product_version[0]) + "." + std::to_string(version.product_version[1]);
  options.success_dialog = IDD_FINISHED;
  options.end_reasons = InstallEndReasons();
  options.default_reason = "cancelled";
  options.hosts = lvrd::AllHosts();
  return lvrd::RunApplication(argc, argv, options);
}
