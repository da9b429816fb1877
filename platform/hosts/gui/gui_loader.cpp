// Creates the gui host from its module: next to the program on the media,
// in ../lib/lvrd_install when installed in bin/ of a prefix.
#include <dlfcn.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/hosts/gui/gui_loader.h"
#include "platform/hosts/gui/gui_module_abi.h"
#include "platform/hosts/gui/gui_module_host.h"

namespace lvrd {
namespace {

// The file this code was mapped from: the program, also where the dynamic
// loader was started with it (a medium that shows no execute bits), when
// /proc/self/exe names the loader.
// Read with stdio, not iostreams, which would link the C++ locale machinery
// into the program for this one file.
std::string MappedFrom() {
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return "";
  auto here = reinterpret_cast<uintptr_t>(&MappedFrom);
  std::string found;
  char* line = nullptr;
  size_t capacity = 0;
  while (getline(&line, &capacity, maps) > 0) {
    uintptr_t start = 0, end = 0;
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR, &start, &end) != 2 || here < start || here >= end) continue;
    std::string mapping(line);
    if (!mapping.empty() && mapping.back() == '\n') mapping.pop_back();
    size_t path = mapping.find('/');
    if (path != std::string::npos) found = mapping.substr(path);
    break;
  }
  std::free(line);
  std::fclose(maps);
  return found;
}

std::string ProgramDirectory() {
  std::string mapped = MappedFrom();
  if (!mapped.empty() && access(mapped.c_str(), F_OK) == 0) {
    size_t slash = mapped.rfind('/');
    return slash == 0 ? "/" : mapped.substr(0, slash);
  }
  std::string path(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return ".";
  path.resize(static_cast<size_t>(length));
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The first module there is the one: when it fails to load, that is the
// error. Empty when `module` is set.
std::string LoadModule(const lvrd_gui_module*& module) {
  std::string directory = ProgramDirectory();
  std::string path = directory + "/" + LVRD_GUI_MODULE_FILE;
  if (access(path.c_str(), F_OK) != 0) {
    std::string installed = directory + "/../lib/lvrd_install/" + LVRD_GUI_MODULE_FILE;
    if (access(installed.c_str(), F_OK) != 0) return path + ": not found";
    path = installed;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    return reason ? reason : path + ": cannot be loaded";
  }
  auto entry = reinterpret_cast<lvrd_gui_module_entry>(dlsym(handle, LVRD_GUI_MODULE_ENTRY));
  if (!entry) return path + ": no entry point " + LVRD_GUI_MODULE_ENTRY;
  const lvrd_gui_module* table = entry();
  if (!table || table->version != LVRD_GUI_ABI_VERSION || table->size != sizeof(lvrd_gui_module)) {
    // Its calls would not be where this program looks for them: none is made.
    std::string found = table ? "version " + std::to_string(table->version) + ", " + std::to_string(table->size) +
                                    " bytes"
                              : "no table";
    return path + ": a module of another version (" + found + "; this program needs version " +
           std::to_string(LVRD_GUI_ABI_VERSION) + ", " + std::to_string(sizeof(lvrd_gui_module)) + " bytes)";
  }
  module = table;
  return "";
}

}  // namespace

std::unique_ptr<Host> CreateGuiHost(const ResourceModule& resources, HostStartError& error) {
  // Without a display there is nothing to load the X libraries for.
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    error = {"LVRD_UI=gui: no X display to open (DISPLAY is not set)", 2};
    return nullptr;
  }
  // Loaded once and never unloaded: the host's code stays in use until exit.
  static const lvrd_gui_module* module = nullptr;
  static std::string load_error;
  if (!module && load_error.empty()) load_error = LoadModule(module);
  if (!module) {
    error = {"LVRD_UI=gui: the gui host cannot be loaded (" + load_error + ")", 2};
    error.broken = true;
    return nullptr;
  }
  return CreateModuleHost(*module, resources, display, error);
}

}  // namespace lvrd
