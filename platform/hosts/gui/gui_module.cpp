// The gui module's one entry point: its table (gui_module_abi.h), each call
// a thin turn onto the GuiHost.
#include <cstdio>
#include <string_view>

#include "platform/hosts/gui/gui_host.h"
#include "platform/hosts/gui/gui_module_abi.h"

namespace lvrd::gui {
namespace {

GuiHost& HostOf(void* host) { return *static_cast<GuiHost*>(host); }

void* CreateHost(const lvrd_gui_program* program, const char* display, lvrd_gui_start_error* error) {
  // The loader checked ours; this checks the program's, which a program of
  // another build would hand over.
  if (!program || program->version != LVRD_GUI_ABI_VERSION || program->size != sizeof(lvrd_gui_program)) {
    std::snprintf(error->message, sizeof error->message,
                  "LVRD_UI=gui: %s does not fit this program (its table is of another version)",
                  LVRD_GUI_MODULE_FILE);
    error->status = 2;
    error->broken = 1;
    return nullptr;
  }
  return GuiHost::Create(*program, display, *error).release();
}

void Destroy(void* host) { delete static_cast<GuiHost*>(host); }

void RunModal(void* host, lvrd_gui_window* window, lvrd_gui_run_end* end) { *end = HostOf(host).RunModal(window); }
void WindowChanged(void* host, lvrd_gui_window* window) { HostOf(host).WindowChanged(window); }
void SystemCommand(void* host, lvrd_gui_window* window, unsigned command) {
  HostOf(host).SystemCommand(window, command);
}
void ClientRect(void* host, lvrd_gui_window* window, int* width, int* height) {
  HostOf(host).ClientRect(window, *width, *height);
}
// The console takes the terminal's place: a child has nothing of ours to
// give back, and nothing to change at the run's end.
void Nothing(void*) {}
void RunEnded(void*, int*) {}

void ConsoleOpen(void* host, const char* command, size_t length) {
  HostOf(host).Console().Open(std::string_view(command, length));
}
void ConsoleShow(void* host, const char* bytes, size_t length) {
  HostOf(host).Console().Show(std::string_view(bytes, length));
}
int ConsoleEventDescriptor(void* host) { return HostOf(host).Console().EventDescriptor(); }
void ConsoleProcessEvents(void* host) { HostOf(host).Console().ProcessEvents(); }
int ConsoleCloseRequested(void* host) { return HostOf(host).Console().CloseRequested() ? 1 : 0; }
void ConsoleClose(void* host) { HostOf(host).Console().Close(); }

const lvrd_gui_module kModule = {
    LVRD_GUI_ABI_VERSION, sizeof(lvrd_gui_module),
    CreateHost, Destroy,
    RunModal, WindowChanged, SystemCommand, ClientRect, Nothing, Nothing, RunEnded,
    ConsoleOpen, ConsoleShow, ConsoleEventDescriptor, ConsoleProcessEvents, ConsoleCloseRequested, ConsoleClose,
};

}  // namespace
}  // namespace lvrd::gui

extern "C" __attribute__((visibility("default"))) const lvrd_gui_module* lvrd_gui_module_table(void) {
  return &lvrd::gui::kModule;
}
