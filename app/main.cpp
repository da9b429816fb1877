// The framework's start-up: the runner takes over from here, as WinMain would.
#include "platform/framework/application.h"
#include "platform/hosts/host_table.h"
#include "res/installer_resources.h"
#include "res/resource.h"

int main(int argc, char** argv) {
  lvrd::RunOptions options;
  options.resources = &res::InstallerResources();
  options.success_dialog = IDD_FINISHED;
  options.hosts = lvrd::AllHosts();
  return lvrd::RunApplication(argc, argv, options);
}
