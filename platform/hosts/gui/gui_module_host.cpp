// The program's half of the gui module's boundary (gui_module_abi.h).
#include "platform/hosts/gui/gui_module_host.h"

#include <string>
#include <vector>

#include "platform/os/ending_signals.h"
#include "platform/window/dialog_window.h"
#include "platform/window/resources.h"

namespace lvrd {
namespace {

// The module sees lvrd_gui_window only as an opaque pointer. Each handle is a DialogWindow's own
// address, and every callback below turns it back into that window, so a handle is good only while
// its window lives.
DialogWindow& WindowOf(lvrd_gui_window* handle) { return *reinterpret_cast<DialogWindow*>(handle); }
lvrd_gui_window* HandleOf(const DialogWindow& window) {
  return reinterpret_cast<lvrd_gui_window*>(const_cast<DialogWindow*>(&window));
}

// Hands the text over as pointer and length. Nothing after the call may keep that pointer, because
// it points into `text`.
void Give(lvrd_gui_take_text take, void* context, const std::string& text) { take(context, text.data(), text.size()); }

// An icon's pictures as RGBA, for the length of one call.
class IconData {
 public:
  // icon_ points into images_, and each image points into pixels_. The pointer from Get() is
  // therefore good only while this object lives, which is why every user builds one on the stack
  // around a single call.
  explicit IconData(const IconResource& icon) {
    for (const IconImage& image : icon.images) pixels_.push_back(Rgba(image));
    for (size_t i = 0; i < icon.images.size(); ++i)
      images_.push_back(lvrd_gui_image{icon.images[i].width, icon.images[i].height, pixels_[i].data()});
    icon_ = lvrd_gui_icon{static_cast<int>(images_.size()), images_.data()};
  }
  const lvrd_gui_icon* Get() const { return &icon_; }

  // Fills RGBA bytes, 4 per pixel, row by row. For example, column 2 of row 1 in a 16-wide image
  // starts at byte (1*16+2)*4 = 72. A palette entry 0x102030 becomes 0x10, 0x20, 0x30, 0xFF.
  static std::vector<unsigned char> Rgba(const IconImage& image) {
    std::vector<unsigned char> rgba(static_cast<size_t>(image.width) * image.height * 4, 0);
    for (int row = 0; row < image.height; ++row) {
      for (int column = 0; column < image.width; ++column) {
        int index = image.ColorIndex(column, row);
        // A negative colour index leaves the pixel at its initial zeros, so its alpha is 0, which
        // the ABI reads as transparent.
        if (index < 0) continue;
        std::uint32_t rgb = kIconPalette[index];
        unsigned char* out = &rgba[(static_cast<size_t>(row) * image.width + column) * 4];
        out[0] = static_cast<unsigned char>(rgb >> 16);
        out[1] = static_cast<unsigned char>(rgb >> 8);
        out[2] = static_cast<unsigned char>(rgb);
        out[3] = 0xFF;
      }
    }
    return rgba;
  }

 private:
  std::vector<std::vector<unsigned char>> pixels_;
  std::vector<lvrd_gui_image> images_;
  lvrd_gui_icon icon_;
};

// WM_PAINT's surface: the module's painter.
class PainterContext : public DeviceContext {
 public:
  // Keeps a reference to the module's painter, so it lives only inside Paint below, while that
  // painter is valid.
  explicit PainterContext(const lvrd_gui_painter& painter) : painter_(painter) {}
  void EraseBackground() override { painter_.erase_background(painter_.context); }
  void DrawIcon(int x, int y, const IconResource& icon) override {
    // The icon is converted to RGBA again on every draw and freed as soon as draw_icon returns.
    IconData data(icon);
    painter_.draw_icon(painter_.context, x, y, data.Get());
  }

 private:
  const lvrd_gui_painter& painter_;
};

// What the module reads of a window and does to it.
void Describe(lvrd_gui_window* handle, lvrd_gui_dialog* out) {
  // The face name is passed as the template's own UTF-16 storage, with no copy, so it stays valid
  // while the window's template does. control_count comes from the window's control list, not from
  // the template.
  const DialogTemplate& dialog = WindowOf(handle).Template();
  *out = lvrd_gui_dialog{dialog.id, dialog.x, dialog.y, dialog.cx, dialog.cy, dialog.style,
                         reinterpret_cast<const uint16_t*>(dialog.font.data()), dialog.font.size(),
                         dialog.point_size, static_cast<int>(WindowOf(handle).Controls().size())};
}

// Nothing thrown may cross into the module: an index it does not have gets
// nothing.
const ControlState* ControlAt(lvrd_gui_window* handle, int index) {
  // An out-of-range index gives null rather than throwing. For example, index 3 with three
  // controls gives null, and so does index -1.
  const std::vector<ControlState>& controls = WindowOf(handle).Controls();
  return index >= 0 && static_cast<size_t>(index) < controls.size() ? &controls[static_cast<size_t>(index)] : nullptr;
}

void Control(lvrd_gui_window* handle, int index, lvrd_gui_control* out) {
  const ControlState* state = ControlAt(handle, index);
  // An index the window lacks fills a zeroed record.
  if (!state) {
    *out = lvrd_gui_control{};
    return;
  }
  const ControlTemplate& control = *state->control;
  // Every class other than Button and Static is reported as LVRD_GUI_EDIT.
  int control_class = control.control_class == ControlClass::Button   ? LVRD_GUI_BUTTON
                      : control.control_class == ControlClass::Static ? LVRD_GUI_STATIC
                                                                      : LVRD_GUI_EDIT;
  *out = lvrd_gui_control{control_class, control.id, control.x, control.y, control.cx, control.cy, control.style,
                          control.icon_id};
}

void ControlText(lvrd_gui_window* handle, int index, lvrd_gui_take_text take, void* context) {
  // For an index the window lacks, `take` is never called.
  if (const ControlState* state = ControlAt(handle, index)) Give(take, context, state->text);
}

void Caption(lvrd_gui_window* handle, lvrd_gui_take_text take, void* context) {
  Give(take, context, WindowOf(handle).CaptionUtf8());
}

lvrd_gui_window* Owner(lvrd_gui_window* handle) {
  // A window with no owner gives null; otherwise the owner's own handle, in the same form as
  // WindowOf expects.
  DialogWindow* owner = WindowOf(handle).Owner();
  return owner ? HandleOf(*owner) : nullptr;
}

unsigned State(lvrd_gui_window* handle) {
  const DialogWindow& window = WindowOf(handle);
  // Each flag is OR-ed in separately. A visible, centred window that is not iconic and not ended
  // gives 2|4 = 6.
  return (window.IsIconic() ? LVRD_GUI_ICONIC : 0) | (window.IsVisible() ? LVRD_GUI_VISIBLE : 0) |
         (window.IsCentered() ? LVRD_GUI_CENTERED : 0) | (window.HasEnded() ? LVRD_GUI_ENDED : 0);
}

int FocusIndex(lvrd_gui_window* handle) { return WindowOf(handle).FocusIndex(); }
int EnterButtonId(lvrd_gui_window* handle) { return WindowOf(handle).EnterButtonId(); }
// The count includes separators, so the module can index every item with MenuItemAt.
int MenuCount(lvrd_gui_window* handle) { return static_cast<int>(WindowOf(handle).SystemMenu().Items().size()); }

void MenuItemAt(lvrd_gui_window* handle, int index, unsigned* flags, unsigned* id, lvrd_gui_take_text take,
                void* context) {
  const std::vector<MenuItem>& items = WindowOf(handle).SystemMenu().Items();
  // An out-of-range index is reported as a separator with id 0, and `take` is not called.
  if (index < 0 || static_cast<size_t>(index) >= items.size()) {
    *flags = MF_SEPARATOR;
    *id = 0;
    return;
  }
  const MenuItem& item = items[static_cast<size_t>(index)];
  *flags = item.flags;
  *id = item.id;
  Give(take, context, item.text);
}

void FindIcon(lvrd_gui_window* handle, int icon_id, lvrd_gui_take_icon take, void* context) {
  const IconResource* icon = WindowOf(handle).Resources().FindIcon(icon_id);
  // With no such icon, `take` is never called, as the ABI promises.
  if (!icon) return;
  IconData data(*icon);
  take(context, data.Get());
}

void PushButton(lvrd_gui_window* handle, int id) { WindowOf(handle).PushButton(id); }
void PressEnter(lvrd_gui_window* handle) { WindowOf(handle).PressEnter(); }
void PressEscape(lvrd_gui_window* handle) { WindowOf(handle).PressEscape(); }
void PressCloseBox(lvrd_gui_window* handle) { WindowOf(handle).PressCloseBox(); }
void ChooseSystemCommand(lvrd_gui_window* handle, unsigned command) {
  WindowOf(handle).ChooseSystemCommand(command);
}
void TypeText(lvrd_gui_window* handle, int id, const char* cp932, size_t length) {
  // The bytes are copied into a std::string, since `cp932` is valid only during this call and need
  // not end in a NUL.
  WindowOf(handle).TypeText(id, std::string(cp932, length));
}
void RequestHelp(lvrd_gui_window* handle) { WindowOf(handle).RequestHelp(); }
void SetFocusIndex(lvrd_gui_window* handle, int index) { WindowOf(handle).SetFocusIndex(index); }
// Any nonzero value from the C side means backwards.
void MoveFocus(lvrd_gui_window* handle, int backwards) { WindowOf(handle).MoveFocus(backwards != 0); }
void Paint(lvrd_gui_window* handle, const lvrd_gui_painter* painter) {
  // The painter context lives only for this paint.
  PainterContext context(*painter);
  WindowOf(handle).Paint(context);
}

// The command's console: each call turned onto the module's table.
class ModuleConsole final : public ChildConsole {
 public:
  // host_ is a reference to the ModuleHost's member, not a copy. The console is built before Start
  // sets the handle, and through the reference it sees the handle once create_host succeeds.
  ModuleConsole(const lvrd_gui_module& module, void* const& host) : module_(module), host_(host) {}
  void Open(std::string_view command) override { module_.console_open(host_, command.data(), command.size()); }
  void Show(std::string_view bytes) override { module_.console_show(host_, bytes.data(), bytes.size()); }
  int EventDescriptor() const override { return module_.console_event_descriptor(host_); }
  void ProcessEvents() override { module_.console_process_events(host_); }
  bool CloseRequested() const override { return module_.console_close_requested(host_) != 0; }
  void Close() override { module_.console_close(host_); }

 private:
  const lvrd_gui_module& module_;
  void* const& host_;
};

// The gui host: each call turned onto the module's table. The run's
// ending signals are kept here, on this side, where the command watcher's
// own scope nests inside them.
class ModuleHost final : public Host {
 public:
  // program_ carries `this` as its run, and the module keeps &program_. A ModuleHost must
  // therefore stay where it was built, which the unique_ptr from CreateModuleHost ensures. The
  // lambdas capture nothing, so they convert to the table's plain function pointers.
  ModuleHost(const lvrd_gui_module& module, const ResourceModule& resources)
      : module_(module), resources_(resources), console_(module, host_) {
    program_ = lvrd_gui_program{
        LVRD_GUI_ABI_VERSION, sizeof(lvrd_gui_program), this,
        [](void* self) { return static_cast<ModuleHost*>(self)->signals_.Pending(); },
        [](void* self) { return static_cast<ModuleHost*>(self)->signals_.Take(); },
        [](void* self, lvrd_gui_take_icon take, void* context) {
          // With no program icon, `take` is not called.
          const IconResource* icon = static_cast<ModuleHost*>(self)->resources_.ProgramIcon();
          if (!icon) return;
          IconData data(*icon);
          take(context, data.Get());
        },
        Describe, Control, ControlText, Caption, Owner, State, FocusIndex, EnterButtonId, MenuCount, MenuItemAt,
        FindIcon, PushButton, PressEnter, PressEscape, PressCloseBox, ChooseSystemCommand, TypeText, RequestHelp,
        SetFocusIndex, MoveFocus, Paint};
  }
  ~ModuleHost() override {
    // host_ is still null when Start failed, so destroy is only called on a host the module made.
    if (host_) module_.destroy(host_);
  }

  bool Start(const char* display, HostStartError& error) {
    // The status defaults to 2 and the message to empty. If the module fills neither, the caller
    // gets status 2 and the generic message below.
    lvrd_gui_start_error failed{2, 0, {}};
    host_ = module_.create_host(&program_, display, &failed);
    if (host_) return true;
    error = {failed.message[0] ? failed.message : "LVRD_UI=gui: the gui host did not start", failed.status};
    error.broken = failed.broken != 0;
    return false;
  }

  // The module returns a value instead of throwing. Here on the program's side it becomes an
  // exception: SignalEnd for a signal, otherwise RunAborted. A missing reason becomes "host_lost"
  // and a missing message becomes empty. ended == 0 is a plain return.
  void RunModal(DialogWindow& window) override {
    lvrd_gui_run_end end{};
    module_.run_modal(host_, HandleOf(window), &end);
    if (!end.ended) return;
    if (end.signal_number) throw SignalEnd(end.signal_number);
    throw RunAborted{end.status, end.reason ? end.reason : "host_lost", {}, end.message ? end.message : ""};
  }
  void WindowChanged(DialogWindow& window) override { module_.window_changed(host_, HandleOf(window)); }
  void SystemCommand(DialogWindow& window, UINT command) override {
    module_.system_command(host_, HandleOf(window), command);
  }
  RECT ClientRect(const DialogWindow& window) const override {
    int width = 0, height = 0;
    module_.client_rect(host_, HandleOf(window), &width, &height);
    // The module gives only a size, so the client rectangle always starts at 0,0.
    return RECT{0, 0, width, height};
  }
  void ChildStarting() override { module_.child_starting(host_); }
  void ChildEnded() override { module_.child_ended(host_); }
  ChildConsole* CommandConsole() override { return &console_; }
  // `status` is passed in and may be changed by the module.
  void RunEnded(int& status) override { module_.run_ended(host_, &status); }

 private:
  const lvrd_gui_module& module_;
  const ResourceModule& resources_;
  // SIGINT, SIGTERM and SIGHUP at a dialog end the run with its end record,
  // as in every host; while a command runs, the command's own scope has them.
  os::EndingSignals signals_;
  lvrd_gui_program program_{};
  // Declared before console_, which keeps a reference to this member from its constructor onward.
  void* host_ = nullptr;
  ModuleConsole console_;
};

}  // namespace

// The host is allocated before Start. If Start fails, the unique_ptr frees it, and the destructor
// skips destroy because host_ is still null.
std::unique_ptr<Host> CreateModuleHost(const lvrd_gui_module& module, const ResourceModule& resources,
                                       const char* display, HostStartError& error) {
  auto host = std::make_unique<ModuleHost>(module, resources);
  if (!host->Start(display, error)) return nullptr;
  return host;
}

}  // namespace lvrd
