/* A gui module that is not the one the program was built with: its table of
 * another version or size, or no entry point at all. It has no calls: a
 * program that made one would crash, not fall back. Written in C, as any
 * module of the boundary could be. */
#include "platform/hosts/gui/gui_module_abi.h"

#ifndef FAKE_VERSION
#define FAKE_VERSION LVRD_GUI_ABI_VERSION
#endif
#ifndef FAKE_SIZE
#define FAKE_SIZE sizeof(lvrd_gui_module)
#endif

static const lvrd_gui_module table = {.version = FAKE_VERSION, .size = FAKE_SIZE};

#ifdef FAKE_ENTRY
__attribute__((visibility("default"))) const lvrd_gui_module* FAKE_ENTRY(void) { return &table; }
#endif
