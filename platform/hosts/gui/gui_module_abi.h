/* What the program and the gui module say to each other: the whole of it.
 *
 * The module carries FLTK and a C++ runtime of its own, hidden inside it, so
 * nothing of C++ crosses: the program hands the module a table of plain
 * functions on an opaque window (lvrd_gui_program), and the module's one
 * entry point hands back a table of its own (lvrd_gui_module) whose calls
 * are the host. Each table starts with its version and its size, checked
 * before anything else is called: a module built against another version of
 * this header is refused with a plain message, never half-run.
 *
 * Strings cross as pointer and length, valid during the call only, or are
 * handed to a callback of the caller's. Dialog texts are CP932 as the
 * program keeps them; captions and commands UTF-8. Nothing thrown crosses:
 * a run the host ends comes back as a value (lvrd_gui_run_end). */
#ifndef LVRD_GUI_MODULE_ABI_H
#define LVRD_GUI_MODULE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a table or a struct in it changes. */
#define LVRD_GUI_ABI_VERSION 1u

/* The module file, looked for next to the program, and its one symbol. */
#define LVRD_GUI_MODULE_FILE "lvrd_install_gui.so"
#define LVRD_GUI_MODULE_ENTRY "lvrd_gui_module_table"

/* One shown dialog, as the program owns it. */
typedef struct lvrd_gui_window lvrd_gui_window;

/* Receives a string that lives only during the call. */
typedef void (*lvrd_gui_take_text)(void* context, const char* bytes, size_t length);

/* Control classes. */
enum { LVRD_GUI_BUTTON = 0, LVRD_GUI_STATIC = 1, LVRD_GUI_EDIT = 2 };

/* Window state bits. */
enum { LVRD_GUI_ICONIC = 1, LVRD_GUI_VISIBLE = 2, LVRD_GUI_CENTERED = 4, LVRD_GUI_ENDED = 8 };

/* The dialog's template: position and size in dialog units. `font` is the
 * template's face name in UTF-16, valid while the window is. */
typedef struct lvrd_gui_dialog {
  int id;
  int x, y, cx, cy;
  uint32_t style;
  const uint16_t* font;
  size_t font_length;
  int point_size;
  int control_count;
} lvrd_gui_dialog;

/* One control, in template (and tab) order. */
typedef struct lvrd_gui_control {
  int control_class; /* LVRD_GUI_BUTTON... */
  int id;
  int x, y, cx, cy;
  uint32_t style;
  int icon_id; /* an icon static's icon */
} lvrd_gui_control;

/* An icon picture as RGBA bytes, row by row; alpha 0 is transparent. */
typedef struct lvrd_gui_image {
  int width, height;
  const unsigned char* rgba;
} lvrd_gui_image;

/* An icon: its pictures, largest first. */
typedef struct lvrd_gui_icon {
  int image_count;
  const lvrd_gui_image* images;
} lvrd_gui_icon;

typedef void (*lvrd_gui_take_icon)(void* context, const lvrd_gui_icon* icon);

/* The surface of a paint, the module's: the program's WM_PAINT draws on it. */
typedef struct lvrd_gui_painter {
  void* context;
  void (*erase_background)(void* context);
  void (*draw_icon)(void* context, int x, int y, const lvrd_gui_icon* icon);
} lvrd_gui_painter;

/* What the module may call of the program. */
typedef struct lvrd_gui_program {
  uint32_t version; /* LVRD_GUI_ABI_VERSION */
  uint32_t size;    /* sizeof(lvrd_gui_program) */

  /* The run's: handed to the calls below that take `run`. */
  void* run;
  /* The ending signal (SIGINT, SIGTERM, SIGHUP) recorded at a dialog, 0 for
   * none; take also forgets it. */
  int (*signal_pending)(void* run);
  int (*take_signal)(void* run);
  /* The program's icon, if it has one: handed to `take` before returning. */
  void (*program_icon)(void* run, lvrd_gui_take_icon take, void* context);

  /* Reading a window. */
  void (*describe)(lvrd_gui_window* window, lvrd_gui_dialog* dialog);
  void (*control)(lvrd_gui_window* window, int index, lvrd_gui_control* control);
  void (*control_text)(lvrd_gui_window* window, int index, lvrd_gui_take_text take, void* context);
  void (*caption)(lvrd_gui_window* window, lvrd_gui_take_text take, void* context);
  lvrd_gui_window* (*owner)(lvrd_gui_window* window); /* or null */
  unsigned (*state)(lvrd_gui_window* window);          /* LVRD_GUI_ICONIC... */
  int (*focus_index)(lvrd_gui_window* window);         /* a control index, or -1 */
  int (*enter_button_id)(lvrd_gui_window* window);
  int (*menu_count)(lvrd_gui_window* window);          /* separators included */
  void (*menu_item)(lvrd_gui_window* window, int index, unsigned* flags, unsigned* id, lvrd_gui_take_text take,
                    void* context);
  /* The icon `icon_id` of the program's resources; `take` is not called
   * when there is none. */
  void (*find_icon)(lvrd_gui_window* window, int icon_id, lvrd_gui_take_icon take, void* context);

  /* The user's actions. None of them ends the run here: what the program
   * does with them comes out once run_modal has returned. */
  void (*push_button)(lvrd_gui_window* window, int id);
  void (*press_enter)(lvrd_gui_window* window);
  void (*press_escape)(lvrd_gui_window* window);
  void (*press_close_box)(lvrd_gui_window* window);
  void (*choose_system_command)(lvrd_gui_window* window, unsigned command);
  void (*type_text)(lvrd_gui_window* window, int id, const char* cp932, size_t length);
  void (*request_help)(lvrd_gui_window* window);
  void (*set_focus_index)(lvrd_gui_window* window, int index);
  void (*move_focus)(lvrd_gui_window* window, int backwards);
  void (*paint)(lvrd_gui_window* window, const lvrd_gui_painter* painter);
} lvrd_gui_program;

/* How a modal loop ended: not at all (the window ended as the program
 * wanted), by a signal (the program says what that means for the run), or
 * by the host, which cannot go on (status, reason and message for the run's
 * end record, valid until the next call on the host). */
typedef struct lvrd_gui_run_end {
  int ended;
  int signal_number;
  int status;
  const char* reason;
  const char* message;
} lvrd_gui_run_end;

/* Why a host did not start. */
typedef struct lvrd_gui_start_error {
  int status;
  int broken; /* the host is there but cannot run (no Japanese font) */
  char message[512];
} lvrd_gui_start_error;

/* The module, and its host. */
typedef struct lvrd_gui_module {
  uint32_t version; /* LVRD_GUI_ABI_VERSION */
  uint32_t size;    /* sizeof(lvrd_gui_module) */

  /* A host on the X display `display`, or null after filling `error`.
   * `program` outlives the host. */
  void* (*create_host)(const lvrd_gui_program* program, const char* display, lvrd_gui_start_error* error);
  void (*destroy)(void* host);

  void (*run_modal)(void* host, lvrd_gui_window* window, lvrd_gui_run_end* end);
  void (*window_changed)(void* host, lvrd_gui_window* window);
  void (*system_command)(void* host, lvrd_gui_window* window, unsigned command);
  void (*client_rect)(void* host, lvrd_gui_window* window, int* width, int* height);
  void (*child_starting)(void* host);
  void (*child_ended)(void* host);
  void (*run_ended)(void* host, int* status);

  /* The console of a running command. */
  void (*console_open)(void* host, const char* command, size_t length);
  void (*console_show)(void* host, const char* bytes, size_t length);
  int (*console_event_descriptor)(void* host);
  void (*console_process_events)(void* host);
  int (*console_close_requested)(void* host);
  void (*console_close)(void* host);
} lvrd_gui_module;

/* The entry point, LVRD_GUI_MODULE_ENTRY: the module's table. */
typedef const lvrd_gui_module* (*lvrd_gui_module_entry)(void);

#ifdef __cplusplus
}
#endif

#endif
