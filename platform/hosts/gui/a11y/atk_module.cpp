// The accessibility module: the shown dialogs as ATK objects, put on the
// AT-SPI bus by atk-bridge, the way toolkits on this desktop are read.
//
// The application holds one dialog object per shown dialog (the top one
// active); a dialog holds its controls in tab order (labels, icons, push
// buttons with a press action, the edit box with text that can be read,
// selected and set, read-only text boxes) and then its system menu with
// its items. Changes are found by comparing what the dialogs show now with
// what was last reported, once each time round the window's loop, and
// reported as the events a reader listens for: focus, active window, name,
// text and caret.
//
// Written without the C++ runtime (no exceptions, no operator new, no
// standard library): GLib holds the data, and the module needs nothing of
// the program.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib-object.h>
#include <glib.h>

#include <cstdio>
#include <cstring>

#include "platform/hosts/gui/gui_accessible.h"

using lvrd::gui::AccessibilityCalls;
using lvrd::gui::AccessibilityWake;
using lvrd::gui::AccessibleConsole;
using lvrd::gui::AccessibleDialog;
using lvrd::gui::AccessibleKey;
using lvrd::gui::AccessibleKind;

namespace {

enum NodeKind { kApplication, kDialog, kControl, kMenu, kMenuItem, kConsole, kTerminal };

// Every object: what it stands for and what was last reported of it.
struct LvrdNode {
  AtkObject parent;
  NodeKind kind;
  AccessibleDialog* dialog;  // null once the dialog has gone
  AccessibleConsole* console;  // console and terminal: null once it has gone
  int index;                 // control or menu item
  GPtrArray* children;       // owned references
  char* text;                // last reported text of a text object
  int caret;
  int selection_start, selection_end;
  int focus;  // dialog: the control last reported focused, or -1
  gboolean active, enabled, shown;
};
struct LvrdNodeClass {
  AtkObjectClass parent_class;
};

AtkObject* g_application = nullptr;
const char* g_program = "";
// atk-bridge listens only while a reader does, and hears nothing emitted
// before: the dialogs already shown are announced again when it starts.
bool g_announce_again = false;

GType lvrd_node_get_type();
GType lvrd_dialog_node_get_type();
GType lvrd_control_node_get_type();
GType lvrd_button_node_get_type();
GType lvrd_text_node_get_type();
GType lvrd_entry_node_get_type();
GType lvrd_menu_item_node_get_type();

G_DEFINE_TYPE(LvrdNode, lvrd_node, ATK_TYPE_OBJECT)

LvrdNode* Node(gpointer object) { return reinterpret_cast<LvrdNode*>(object); }

AccessibleKind KindOf(LvrdNode* node) { return node->dialog->Kind(node->index); }

// Text of a node, as a new string (UTF-8).
char* CurrentText(LvrdNode* node) {
  if (node->console) return g_strdup(node->console->Text());
  if (!node->dialog) return g_strdup(node->text ? node->text : "");
  return g_strdup(node->dialog->Text(node->index));
}

// -- AtkObject --------------------------------------------------------------

gint NodeChildCount(AtkObject* object) { return static_cast<gint>(Node(object)->children->len); }

AtkObject* NodeRefChild(AtkObject* object, gint i) {
  LvrdNode* node = Node(object);
  if (i < 0 || static_cast<guint>(i) >= node->children->len) return nullptr;
  return ATK_OBJECT(g_object_ref(g_ptr_array_index(node->children, i)));
}

gint NodeIndexInParent(AtkObject* object) {
  AtkObject* parent = atk_object_get_parent(object);
  if (!parent) return -1;
  GPtrArray* siblings = Node(parent)->children;
  for (guint i = 0; i < siblings->len; ++i)
    if (g_ptr_array_index(siblings, i) == object) return static_cast<gint>(i);
  return -1;
}

AtkStateSet* NodeRefStateSet(AtkObject* object) {
  LvrdNode* node = Node(object);
  AtkStateSet* set = atk_state_set_new();
  if (node->kind == kApplication) return set;
  if (node->kind == kConsole || node->kind == kTerminal) {
    if (!node->console) {
      atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
      return set;
    }
    AtkStateType states[] = {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_ENABLED, ATK_STATE_SENSITIVE};
    for (AtkStateType state : states) atk_state_set_add_state(set, state);
    if (node->kind == kConsole) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
    if (node->kind == kTerminal) {
      AtkStateType more[] = {ATK_STATE_FOCUSABLE, ATK_STATE_FOCUSED, ATK_STATE_MULTI_LINE, ATK_STATE_READ_ONLY,
                             ATK_STATE_SELECTABLE_TEXT};
      for (AtkStateType state : more) atk_state_set_add_state(set, state);
    }
    return set;
  }
  if (!node->dialog) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  AccessibleDialog* dialog = node->dialog;
  // A dialog taken down is no longer there for the reader, though its
  // objects live on until its loop has ended.
  if (!dialog->IsShown()) return set;
  atk_state_set_add_state(set, ATK_STATE_VISIBLE);
  switch (node->kind) {
    case kDialog:
      atk_state_set_add_state(set, ATK_STATE_SHOWING);
      atk_state_set_add_state(set, ATK_STATE_ENABLED);
      atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
      atk_state_set_add_state(set, ATK_STATE_MODAL);
      if (dialog->IsActive()) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
      break;
    case kControl: {
      atk_state_set_add_state(set, ATK_STATE_SHOWING);
      if (dialog->IsTop()) {
        atk_state_set_add_state(set, ATK_STATE_ENABLED);
        atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
      }
      if (dialog->IsFocusable(node->index)) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
      if (dialog->IsActive() && dialog->FocusIndex() == node->index)
        atk_state_set_add_state(set, ATK_STATE_FOCUSED);
      AccessibleKind kind = KindOf(node);
      if (kind == AccessibleKind::Button && dialog->IsDefault(node->index))
        atk_state_set_add_state(set, ATK_STATE_DEFAULT);
      if (kind == AccessibleKind::LineEdit) {
        atk_state_set_add_state(set, ATK_STATE_EDITABLE);
        atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
        atk_state_set_add_state(set, ATK_STATE_SELECTABLE_TEXT);
      }
      if (kind == AccessibleKind::ReadOnlyText) {
        atk_state_set_add_state(set, ATK_STATE_MULTI_LINE);
        atk_state_set_add_state(set, ATK_STATE_READ_ONLY);
        atk_state_set_add_state(set, ATK_STATE_SELECTABLE_TEXT);
      }
      break;
    }
    case kMenu:
      atk_state_set_add_state(set, ATK_STATE_ENABLED);
      atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
      if (dialog->MenuOpen()) atk_state_set_add_state(set, ATK_STATE_SHOWING);
      if (dialog->MenuOpen() && dialog->MenuHighlight() < 0) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
      break;
    case kMenuItem:
      if (dialog->MenuEnabled(node->index)) {
        atk_state_set_add_state(set, ATK_STATE_ENABLED);
        atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
        atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
        atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
      }
      if (dialog->MenuOpen()) atk_state_set_add_state(set, ATK_STATE_SHOWING);
      if (dialog->MenuOpen() && dialog->MenuHighlight() == node->index) {
        atk_state_set_add_state(set, ATK_STATE_FOCUSED);
        atk_state_set_add_state(set, ATK_STATE_SELECTED);
      }
      break;
    case kApplication:
    case kConsole:
    case kTerminal:
      break;
  }
  return set;
}

void NodeFinalize(GObject* object) {
  LvrdNode* node = Node(object);
  g_ptr_array_unref(node->children);
  g_free(node->text);
  G_OBJECT_CLASS(lvrd_node_parent_class)->finalize(object);
}

void lvrd_node_init(LvrdNode*) {}

void lvrd_node_class_init(LvrdNodeClass* klass) {
  AtkObjectClass* atk_class = ATK_OBJECT_CLASS(klass);
  atk_class->get_n_children = NodeChildCount;
  atk_class->ref_child = NodeRefChild;
  atk_class->get_index_in_parent = NodeIndexInParent;
  atk_class->ref_state_set = NodeRefStateSet;
  G_OBJECT_CLASS(klass)->finalize = NodeFinalize;
}

// -- AtkComponent -----------------------------------------------------------

void ComponentExtents(AtkComponent* component, gint* x, gint* y, gint* w, gint* h, AtkCoordType coords) {
  LvrdNode* node = Node(component);
  *x = *y = *w = *h = 0;
  if (node->console) {
    node->console->Extents(*x, *y, *w, *h);
    if (coords != ATK_XY_SCREEN) *x = *y = 0;
    return;
  }
  // A dialog taken down is nowhere: a reader takes a window with the same
  // caption in the same place for the same window.
  if (!node->dialog || !node->dialog->IsShown()) return;
  if (node->kind == kDialog) {
    node->dialog->Extents(*x, *y, *w, *h);
    if (coords != ATK_XY_SCREEN) *x = *y = 0;
    return;
  }
  node->dialog->ControlExtents(node->index, *x, *y, *w, *h);
  if (coords != ATK_XY_SCREEN) {
    int dx, dy, dw, dh;
    node->dialog->Extents(dx, dy, dw, dh);
    *x -= dx;
    *y -= dy;
  }
}

gboolean ComponentGrabFocus(AtkComponent* component) {
  LvrdNode* node = Node(component);
  if (!node->dialog || node->kind != kControl) return FALSE;
  return node->dialog->GrabFocus(node->index) ? TRUE : FALSE;
}

void ComponentInit(AtkComponentIface* iface) {
  iface->get_extents = ComponentExtents;
  iface->grab_focus = ComponentGrabFocus;
}

void WindowInit(AtkWindowIface*) {}

// -- AtkAction: press a button, pick a menu item ----------------------------

gint ActionCount(AtkAction*) { return 1; }

const gchar* ActionName(AtkAction* action, gint i) {
  if (i != 0) return nullptr;
  return Node(action)->kind == kMenuItem ? "click" : "press";
}

gboolean ActionDo(AtkAction* action, gint i) {
  LvrdNode* node = Node(action);
  if (i != 0 || !node->dialog) return FALSE;
  if (node->kind == kMenuItem) return node->dialog->ChooseMenu(node->index) ? TRUE : FALSE;
  return node->dialog->Press(node->index) ? TRUE : FALSE;
}

void ActionInit(AtkActionIface* iface) {
  iface->get_n_actions = ActionCount;
  iface->get_name = ActionName;
  iface->do_action = ActionDo;
}

// -- AtkText: offsets are characters ----------------------------------------

int CharCount(const char* text) { return static_cast<int>(g_utf8_strlen(text, -1)); }

int ByteToChar(const char* text, int byte) {
  int length = static_cast<int>(std::strlen(text));
  if (byte < 0) byte = 0;
  if (byte > length) byte = length;
  return static_cast<int>(g_utf8_pointer_to_offset(text, text + byte));
}

int CharToByte(const char* text, int offset) {
  int count = CharCount(text);
  if (offset < 0 || offset > count) offset = count;
  return static_cast<int>(g_utf8_offset_to_pointer(text, offset) - text);
}

gchar* TextGet(AtkText* object, gint start, gint end) {
  char* text = CurrentText(Node(object));
  int count = CharCount(text);
  if (end < 0 || end > count) end = count;
  if (start < 0) start = 0;
  if (start > end) start = end;
  gchar* part = g_utf8_substring(text, start, end);
  g_free(text);
  return part;
}

gint TextCount(AtkText* object) {
  char* text = CurrentText(Node(object));
  int count = CharCount(text);
  g_free(text);
  return count;
}

gint TextCaret(AtkText* object) {
  LvrdNode* node = Node(object);
  if (node->console) return TextCount(object);  // the output goes on at its end
  if (!node->dialog) return 0;
  char* text = CurrentText(node);
  int caret = ByteToChar(text, node->dialog->Caret(node->index));
  g_free(text);
  return caret;
}

// Sets the selection from `start` to `end` (characters), the caret at end.
gboolean Select(LvrdNode* node, gint start, gint end) {
  if (!node->dialog) return FALSE;
  char* text = CurrentText(node);
  node->dialog->SetSelection(node->index, CharToByte(text, start), CharToByte(text, end));
  g_free(text);
  return TRUE;
}

gboolean TextSetCaret(AtkText* object, gint offset) { return Select(Node(object), offset, offset); }

gunichar TextCharAt(AtkText* object, gint offset) {
  char* text = CurrentText(Node(object));
  gunichar c = 0;
  if (offset >= 0 && offset < CharCount(text)) c = g_utf8_get_char(g_utf8_offset_to_pointer(text, offset));
  g_free(text);
  return c;
}

gint TextSelectionCount(AtkText* object) {
  LvrdNode* node = Node(object);
  if (!node->dialog) return 0;
  int start, end;
  node->dialog->Selection(node->index, start, end);
  return start != end ? 1 : 0;
}

gchar* TextSelection(AtkText* object, gint n, gint* start, gint* end) {
  LvrdNode* node = Node(object);
  *start = *end = 0;
  if (n != 0 || !node->dialog) return nullptr;
  int from, to;
  node->dialog->Selection(node->index, from, to);
  char* text = CurrentText(node);
  *start = ByteToChar(text, from);
  *end = ByteToChar(text, to);
  g_free(text);
  if (*start == *end) return nullptr;
  return TextGet(object, *start, *end);
}

gboolean TextAddSelection(AtkText* object, gint start, gint end) { return Select(Node(object), start, end); }

gboolean TextSetSelection(AtkText* object, gint n, gint start, gint end) {
  return n == 0 ? Select(Node(object), start, end) : FALSE;
}

gboolean TextRemoveSelection(AtkText* object, gint n) {
  if (n != 0) return FALSE;
  gint caret = TextCaret(object);
  return Select(Node(object), caret, caret);
}

// A character, or the line that holds `offset`: the boxes are short, and a
// reader moving by word or sentence hears the line.
gchar* TextUnitAt(AtkText* object, gint offset, bool character, gint* start, gint* end) {
  char* text = CurrentText(Node(object));
  int count = CharCount(text);
  if (offset < 0) offset = 0;
  if (offset > count) offset = count;
  if (character) {
    *start = offset;
    *end = offset < count ? offset + 1 : offset;
  } else {
    *start = offset;
    while (*start > 0 && g_utf8_get_char(g_utf8_offset_to_pointer(text, *start - 1)) != '\n') --*start;
    *end = offset;
    while (*end < count && g_utf8_get_char(g_utf8_offset_to_pointer(text, *end)) != '\n') ++*end;
    if (*end < count) ++*end;
  }
  gchar* part = g_utf8_substring(text, *start, *end);
  g_free(text);
  return part;
}

gchar* TextStringAt(AtkText* object, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  return TextUnitAt(object, offset, granularity == ATK_TEXT_GRANULARITY_CHAR, start, end);
}

gchar* TextAtOffset(AtkText* object, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return TextUnitAt(object, offset, boundary == ATK_TEXT_BOUNDARY_CHAR, start, end);
}

// One plain run: a reader splits the text it speaks by these runs, and
// speaks nothing of a text whose runs are empty.
AtkAttributeSet* TextRunAttributes(AtkText* object, gint, gint* start, gint* end) {
  *start = 0;
  *end = TextCount(object);
  return nullptr;
}

void TextInit(AtkTextIface* iface) {
  iface->get_run_attributes = TextRunAttributes;
  iface->get_text = TextGet;
  iface->get_character_count = TextCount;
  iface->get_caret_offset = TextCaret;
  iface->set_caret_offset = TextSetCaret;
  iface->get_character_at_offset = TextCharAt;
  iface->get_n_selections = TextSelectionCount;
  iface->get_selection = TextSelection;
  iface->add_selection = TextAddSelection;
  iface->set_selection = TextSetSelection;
  iface->remove_selection = TextRemoveSelection;
  iface->get_string_at_offset = TextStringAt;
  iface->get_text_at_offset = TextAtOffset;
}

// -- AtkEditableText --------------------------------------------------------

void EditableSetContents(AtkEditableText* object, const gchar* contents) {
  LvrdNode* node = Node(object);
  if (node->dialog && contents && g_utf8_validate(contents, -1, nullptr))
    node->dialog->SetText(node->index, contents);
}

void EditableInsert(AtkEditableText* object, const gchar* insert, gint length, gint* position) {
  LvrdNode* node = Node(object);
  if (!node->dialog || !insert) return;
  if (length < 0) length = static_cast<gint>(std::strlen(insert));
  if (!g_utf8_validate(insert, length, nullptr)) return;
  char* text = CurrentText(node);
  int at = CharToByte(text, *position);
  GString* joined = g_string_new_len(text, at);
  g_string_append_len(joined, insert, length);
  g_string_append(joined, text + at);
  node->dialog->SetText(node->index, joined->str);
  *position += static_cast<gint>(g_utf8_strlen(insert, length));
  g_string_free(joined, TRUE);
  g_free(text);
}

void EditableDelete(AtkEditableText* object, gint start, gint end) {
  LvrdNode* node = Node(object);
  if (!node->dialog) return;
  char* text = CurrentText(node);
  int from = CharToByte(text, start), to = CharToByte(text, end);
  if (from < to) {
    GString* joined = g_string_new_len(text, from);
    g_string_append(joined, text + to);
    node->dialog->SetText(node->index, joined->str);
    g_string_free(joined, TRUE);
  }
  g_free(text);
}

void EditableInit(AtkEditableTextIface* iface) {
  iface->set_text_contents = EditableSetContents;
  iface->insert_text = EditableInsert;
  iface->delete_text = EditableDelete;
}

// The object types: one instance struct, interfaces by what a control does.
typedef LvrdNode LvrdDialogNode, LvrdControlNode, LvrdButtonNode, LvrdTextNode, LvrdEntryNode,
    LvrdMenuItemNode;
typedef LvrdNodeClass LvrdDialogNodeClass, LvrdControlNodeClass, LvrdButtonNodeClass, LvrdTextNodeClass,
    LvrdEntryNodeClass, LvrdMenuItemNodeClass;


G_DEFINE_TYPE_WITH_CODE(LvrdDialogNode, lvrd_dialog_node, lvrd_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, WindowInit))
G_DEFINE_TYPE_WITH_CODE(LvrdControlNode, lvrd_control_node, lvrd_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))
G_DEFINE_TYPE_WITH_CODE(LvrdButtonNode, lvrd_button_node, lvrd_control_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))
G_DEFINE_TYPE_WITH_CODE(LvrdTextNode, lvrd_text_node, lvrd_control_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, TextInit))
G_DEFINE_TYPE_WITH_CODE(LvrdEntryNode, lvrd_entry_node, lvrd_text_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, EditableInit))
G_DEFINE_TYPE_WITH_CODE(LvrdMenuItemNode, lvrd_menu_item_node, lvrd_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))

#define LVRD_NOTHING_TO_INIT(name)   \
  void name##_init(LvrdNode*) {} \
  void name##_class_init(LvrdNodeClass*) {}
LVRD_NOTHING_TO_INIT(lvrd_dialog_node)
LVRD_NOTHING_TO_INIT(lvrd_control_node)
LVRD_NOTHING_TO_INIT(lvrd_button_node)
LVRD_NOTHING_TO_INIT(lvrd_text_node)
LVRD_NOTHING_TO_INIT(lvrd_entry_node)
LVRD_NOTHING_TO_INIT(lvrd_menu_item_node)
#undef LVRD_NOTHING_TO_INIT

LvrdNode* NewNode(GType type, NodeKind kind, AtkRole role, AtkObject* parent, AccessibleDialog* dialog,
                  int index) {
  LvrdNode* node = Node(g_object_new(type, nullptr));
  node->kind = kind;
  node->dialog = dialog;
  node->index = index;
  node->children = g_ptr_array_new_with_free_func(g_object_unref);
  node->focus = -1;
  node->enabled = TRUE;
  ATK_OBJECT(node)->role = role;
  ATK_OBJECT(node)->layer = ATK_LAYER_WINDOW;
  if (parent) {
    atk_object_set_parent(ATK_OBJECT(node), parent);
    g_ptr_array_add(Node(parent)->children, node);
  }
  return node;
}

// -- The shown dialogs ------------------------------------------------------

LvrdNode* DialogNode(AccessibleDialog* dialog) {
  GPtrArray* dialogs = Node(g_application)->children;
  for (guint i = 0; i < dialogs->len; ++i) {
    LvrdNode* node = Node(g_ptr_array_index(dialogs, i));
    if (node->dialog == dialog) return node;
  }
  return nullptr;
}

LvrdNode* ChildAt(LvrdNode* node, int i) {
  if (i < 0 || static_cast<guint>(i) >= node->children->len) return nullptr;
  return Node(g_ptr_array_index(node->children, i));
}

void SetNameIfChanged(LvrdNode* node, const char* name) {
  const char* now = atk_object_get_name(ATK_OBJECT(node));
  if (!now || std::strcmp(now, name) != 0) atk_object_set_name(ATK_OBJECT(node), name);
}

// Reports a text object's change as what was removed and what was put in
// between the part that stayed before it and the part that stayed after, so
// a reader echoes a typed character or a deleted one, not the whole text.
void ReportTextChange(LvrdNode* node, const char* before, const char* after) {
  const char* head_before = before;
  const char* head_after = after;
  while (*head_before) {
    const char* next = g_utf8_next_char(head_before);
    size_t length = static_cast<size_t>(next - head_before);
    if (std::strncmp(head_before, head_after, length) != 0) break;
    head_before = next;
    head_after += length;
  }
  const char* end_before = before + std::strlen(before);
  const char* end_after = after + std::strlen(after);
  // Then the part both keep at their ends, character by character.
  while (end_before > head_before && end_after > head_after) {
    const char* previous_before = g_utf8_prev_char(end_before);
    const char* previous_after = g_utf8_prev_char(end_after);
    if (end_before - previous_before != end_after - previous_after ||
        std::memcmp(previous_before, previous_after, static_cast<size_t>(end_before - previous_before)) != 0)
      break;
    end_before = previous_before;
    end_after = previous_after;
  }
  int at = static_cast<int>(g_utf8_pointer_to_offset(before, head_before));
  if (end_before > head_before) {
    char* removed = g_strndup(head_before, static_cast<gsize>(end_before - head_before));
    g_signal_emit_by_name(node, "text-remove", at, CharCount(removed), removed);
    g_free(removed);
  }
  if (end_after > head_after) {
    char* inserted = g_strndup(head_after, static_cast<gsize>(end_after - head_after));
    g_signal_emit_by_name(node, "text-insert", at, CharCount(inserted), inserted);
    g_free(inserted);
  }
}

// What a text object shows now, taken as reported.
void TakeText(LvrdNode* node) {
  AccessibleDialog* dialog = node->dialog;
  g_free(node->text);
  node->text = g_strdup(dialog->Text(node->index));
  node->caret = ByteToChar(node->text, dialog->Caret(node->index));
  int start, end;
  dialog->Selection(node->index, start, end);
  node->selection_start = ByteToChar(node->text, start);
  node->selection_end = ByteToChar(node->text, end);
}

void SyncText(LvrdNode* node) {
  AccessibleDialog* dialog = node->dialog;
  const char* now = dialog->Text(node->index);
  if (!node->text || std::strcmp(node->text, now) != 0) {
    char* before = node->text;
    node->text = g_strdup(now);
    if (before) ReportTextChange(node, before, node->text);
    g_free(before);
  }
  int caret = ByteToChar(node->text, dialog->Caret(node->index));
  int start, end;
  dialog->Selection(node->index, start, end);
  start = ByteToChar(node->text, start);
  end = ByteToChar(node->text, end);
  if (caret != node->caret) {
    node->caret = caret;
    g_signal_emit_by_name(node, "text-caret-moved", caret);
  }
  // A caret that moves without selecting is not a selection change: Orca
  // 43 reads the bounds of one back, and a box gone by then makes it spin.
  bool selected = start != end || node->selection_start != node->selection_end;
  if (start != node->selection_start || end != node->selection_end) {
    node->selection_start = start;
    node->selection_end = end;
    if (selected) g_signal_emit_by_name(node, "text-selection-changed");
  }
}

void Deactivate(LvrdNode* node) {
  if (LvrdNode* focused = ChildAt(node, node->focus))
    atk_object_notify_state_change(ATK_OBJECT(focused), ATK_STATE_FOCUSED, FALSE);
  node->focus = -1;
  if (!node->active) return;
  node->active = FALSE;
  atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_ACTIVE, FALSE);
  g_signal_emit_by_name(node, "deactivate");
}

// What the dialog says (its labels and read-only texts), as its
// description: a reader speaks a dialog's unfocused labels when it opens
// only when they look like sentences of several space-separated words,
// which Japanese never does, and speaks the description instead.
void SyncDescription(LvrdNode* node) {
  AccessibleDialog* dialog = node->dialog;
  GString* message = g_string_new(nullptr);
  int controls = dialog->ControlCount();
  for (int i = 0; i < controls; ++i) {
    AccessibleKind kind = dialog->Kind(i);
    if (kind != AccessibleKind::Label && kind != AccessibleKind::ReadOnlyText) continue;
    const char* text = dialog->Text(i);
    if (!*text) continue;
    if (message->len) g_string_append_c(message, '\n');
    g_string_append(message, text);
  }
  const char* now = atk_object_get_description(ATK_OBJECT(node));
  if (!now || std::strcmp(now, message->str) != 0) atk_object_set_description(ATK_OBJECT(node), message->str);
  g_string_free(message, TRUE);
}

// Compares the dialog with what was last reported and reports the changes:
// the active window first, then names and texts, then the focus, which a
// reader announces with what it has learnt.
void SyncDialog(LvrdNode* node) {
  AccessibleDialog* dialog = node->dialog;
  SetNameIfChanged(node, dialog->Caption());
  SyncDescription(node);
  gboolean active = dialog->IsActive() ? TRUE : FALSE;
  gboolean shown = dialog->IsShown() ? TRUE : FALSE;
  if (active != node->active && !active) Deactivate(node);
  if (shown != node->shown) {
    node->shown = shown;
    atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_SHOWING, shown);
    atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_VISIBLE, shown);
  }
  // GTK's order, which a reader relies on to switch to the new window
  // before it is told of its focus.
  if (active != node->active && active) {
    node->active = TRUE;
    g_signal_emit_by_name(node, "activate");
    atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_ACTIVE, TRUE);
  }
  int controls = dialog->ControlCount();
  int focus = active ? dialog->FocusIndex() : -1;
  if (focus >= controls) focus = -1;
  // A box that takes the focus is heard with its text and selection as
  // they are then: what focusing it changed is not news of its own.
  LvrdNode* focused = focus != node->focus ? ChildAt(node, focus) : nullptr;
  if (focused && focused->text) TakeText(focused);
  gboolean enabled = dialog->IsTop() ? TRUE : FALSE;
  bool enabled_changed = enabled != node->enabled;
  node->enabled = enabled;
  for (int i = 0; i < controls; ++i) {
    LvrdNode* child = ChildAt(node, i);
    if (enabled_changed) {
      atk_object_notify_state_change(ATK_OBJECT(child), ATK_STATE_ENABLED, enabled);
      atk_object_notify_state_change(ATK_OBJECT(child), ATK_STATE_SENSITIVE, enabled);
    }
    AccessibleKind kind = dialog->Kind(i);
    if (kind == AccessibleKind::Label || kind == AccessibleKind::Button) SetNameIfChanged(child, dialog->Text(i));
    if (kind == AccessibleKind::LineEdit || kind == AccessibleKind::ReadOnlyText) SyncText(child);
  }
  if (LvrdNode* menu = ChildAt(node, controls)) {
    for (guint k = 0; k < menu->children->len; ++k) {
      LvrdNode* item = ChildAt(menu, static_cast<int>(k));
      SetNameIfChanged(item, dialog->MenuText(item->index));
      gboolean enabled = dialog->MenuEnabled(item->index) ? TRUE : FALSE;
      if (enabled != item->enabled) {
        item->enabled = enabled;
        atk_object_notify_state_change(ATK_OBJECT(item), ATK_STATE_ENABLED, enabled);
        atk_object_notify_state_change(ATK_OBJECT(item), ATK_STATE_SENSITIVE, enabled);
      }
    }
  }
  if (LvrdNode* menu = ChildAt(node, controls)) {
    // The open menu has the focus: its highlighted item, as a menu item
    // that takes the focus; when it closes, the control has it again.
    gboolean open = active && dialog->MenuOpen() ? TRUE : FALSE;
    int highlight = open ? dialog->MenuHighlight() : -1;
    if (open != menu->active) {
      menu->active = open;
      atk_object_notify_state_change(ATK_OBJECT(menu), ATK_STATE_SHOWING, open);
      if (open) {
        if (LvrdNode* old = ChildAt(node, node->focus))
          atk_object_notify_state_change(ATK_OBJECT(old), ATK_STATE_FOCUSED, FALSE);
        // Opened by keys, nothing in it is highlighted yet: the menu itself.
        if (highlight < 0) {
          atk_object_notify_state_change(ATK_OBJECT(menu), ATK_STATE_FOCUSED, TRUE);
          G_GNUC_BEGIN_IGNORE_DEPRECATIONS
          atk_focus_tracker_notify(ATK_OBJECT(menu));
          G_GNUC_END_IGNORE_DEPRECATIONS
        }
      }
      node->focus = -1;
    }
    if (highlight != menu->focus) {
      if (LvrdNode* old = ChildAt(menu, menu->focus)) {
        atk_object_notify_state_change(ATK_OBJECT(old), ATK_STATE_FOCUSED, FALSE);
        atk_object_notify_state_change(ATK_OBJECT(old), ATK_STATE_SELECTED, FALSE);
      }
      menu->focus = highlight;
      if (LvrdNode* now = ChildAt(menu, highlight)) {
        atk_object_notify_state_change(ATK_OBJECT(now), ATK_STATE_SELECTED, TRUE);
        atk_object_notify_state_change(ATK_OBJECT(now), ATK_STATE_FOCUSED, TRUE);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        atk_focus_tracker_notify(ATK_OBJECT(now));
        G_GNUC_END_IGNORE_DEPRECATIONS
      }
    }
    if (open) return;
  }
  if (focus != node->focus) {
    if (LvrdNode* old = ChildAt(node, node->focus))
      atk_object_notify_state_change(ATK_OBJECT(old), ATK_STATE_FOCUSED, FALSE);
    node->focus = focus;
    if (LvrdNode* now = ChildAt(node, focus)) {
      atk_object_notify_state_change(ATK_OBJECT(now), ATK_STATE_FOCUSED, TRUE);
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      atk_focus_tracker_notify(ATK_OBJECT(now));
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
  }
}

void Opened(AccessibleDialog* dialog) {
  LvrdNode* node = NewNode(lvrd_dialog_node_get_type(), kDialog, ATK_ROLE_DIALOG, g_application, dialog, -1);
  atk_object_set_name(ATK_OBJECT(node), dialog->Caption());
  int controls = dialog->ControlCount();
  for (int i = 0; i < controls; ++i) {
    GType type = lvrd_control_node_get_type();
    AtkRole role = ATK_ROLE_LABEL;
    switch (dialog->Kind(i)) {
      case AccessibleKind::Label:
        break;
      case AccessibleKind::Icon:
        role = ATK_ROLE_ICON;
        break;
      case AccessibleKind::Button:
        type = lvrd_button_node_get_type();
        role = ATK_ROLE_PUSH_BUTTON;
        break;
      case AccessibleKind::LineEdit:
        type = lvrd_entry_node_get_type();
        role = ATK_ROLE_ENTRY;
        break;
      case AccessibleKind::ReadOnlyText:
        type = lvrd_text_node_get_type();
        role = ATK_ROLE_TEXT;
        break;
    }
    LvrdNode* child = NewNode(type, kControl, role, ATK_OBJECT(node), dialog, i);
    AccessibleKind kind = dialog->Kind(i);
    if (kind == AccessibleKind::Label || kind == AccessibleKind::Button)
      atk_object_set_name(ATK_OBJECT(child), dialog->Text(i));
    if (kind == AccessibleKind::LineEdit || kind == AccessibleKind::ReadOnlyText) {
      TakeText(child);
    }
  }
  // The edit box is named by its prompt, the label before it.
  for (int i = 0; i < controls; ++i) {
    if (dialog->Kind(i) != AccessibleKind::LineEdit) continue;
    for (int k = i - 1; k >= 0; --k) {
      if (dialog->Kind(k) != AccessibleKind::Label) continue;
      atk_object_add_relationship(ATK_OBJECT(ChildAt(node, i)), ATK_RELATION_LABELLED_BY, ATK_OBJECT(ChildAt(node, k)));
      atk_object_add_relationship(ATK_OBJECT(ChildAt(node, k)), ATK_RELATION_LABEL_FOR, ATK_OBJECT(ChildAt(node, i)));
      break;
    }
  }
  int items = dialog->MenuCount();
  if (items > 0) {
    LvrdNode* menu = NewNode(lvrd_control_node_get_type(), kMenu, ATK_ROLE_MENU, ATK_OBJECT(node), dialog, -1);
    atk_object_set_name(ATK_OBJECT(menu), "システム");
    for (int k = 0; k < items; ++k) {
      LvrdNode* item = NewNode(lvrd_menu_item_node_get_type(), kMenuItem, ATK_ROLE_MENU_ITEM, ATK_OBJECT(menu),
                               dialog, k);
      atk_object_set_name(ATK_OBJECT(item), dialog->MenuText(k));
      item->enabled = dialog->MenuEnabled(k) ? TRUE : FALSE;
    }
  }
  g_signal_emit_by_name(g_application, "children-changed::add",
                        static_cast<gint>(Node(g_application)->children->len - 1), node);
  g_signal_emit_by_name(node, "create");
  SyncDialog(node);
}

// The window's objects stay with whoever holds them, defunct.
void Forget(LvrdNode* node) {
  for (guint i = 0; i < node->children->len; ++i) Forget(Node(g_ptr_array_index(node->children, i)));
  if (node->dialog || node->console) {
    node->dialog = nullptr;
    node->console = nullptr;
    atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_DEFUNCT, TRUE);
  }
  atk_object_set_parent(ATK_OBJECT(node), nullptr);
}

// A dialog or console gone: off the application, then defunct.
void TakeDown(LvrdNode* node) {
  g_signal_emit_by_name(node, "destroy");
  GPtrArray* windows = Node(g_application)->children;
  guint at = 0;
  while (at < windows->len && g_ptr_array_index(windows, at) != node) ++at;
  g_object_ref(node);
  g_ptr_array_remove_index(windows, at);
  g_signal_emit_by_name(g_application, "children-changed::remove", static_cast<gint>(at), node);
  Forget(node);
  g_object_unref(node);
}

void Closed(AccessibleDialog* dialog) {
  LvrdNode* node = DialogNode(dialog);
  if (!node) return;
  Deactivate(node);
  if (node->shown) {
    node->shown = FALSE;
    atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_SHOWING, FALSE);
    atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_VISIBLE, FALSE);
  }
  TakeDown(node);
}

// -- A command's console -----------------------------------------------------

LvrdNode* g_console = nullptr;  // the window; its one child is the terminal

void SyncConsole() {
  if (!g_console) return;
  LvrdNode* terminal = ChildAt(g_console, 0);
  const char* now = g_console->console->Text();
  if (std::strcmp(terminal->text, now) == 0) return;
  size_t kept = std::strlen(terminal->text);
  char* before = terminal->text;
  terminal->text = g_strdup(now);
  // Output comes at the end: the new part is what a reader speaks.
  if (std::strncmp(before, now, kept) == 0) {
    const char* added = now + kept;
    g_signal_emit_by_name(terminal, "text-insert", CharCount(before), CharCount(added), added);
    g_signal_emit_by_name(terminal, "text-caret-moved", CharCount(terminal->text));
  } else {
    ReportTextChange(terminal, before, terminal->text);
  }
  g_free(before);
}

void ConsoleOpened(AccessibleConsole* console) {
  LvrdNode* node = NewNode(lvrd_dialog_node_get_type(), kConsole, ATK_ROLE_FRAME, g_application, nullptr, -1);
  node->console = console;
  atk_object_set_name(ATK_OBJECT(node), console->Caption());
  LvrdNode* terminal = NewNode(lvrd_text_node_get_type(), kTerminal, ATK_ROLE_TERMINAL, ATK_OBJECT(node), nullptr, -1);
  terminal->console = console;
  terminal->text = g_strdup(console->Text());
  g_console = node;
  // The dialogs under it lose the keys first (their sync sees no top dialog).
  GPtrArray* dialogs = Node(g_application)->children;
  for (guint i = 0; i < dialogs->len; ++i) {
    LvrdNode* dialog = Node(g_ptr_array_index(dialogs, i));
    if (dialog->dialog) SyncDialog(dialog);
  }
  g_signal_emit_by_name(g_application, "children-changed::add", static_cast<gint>(dialogs->len - 1), node);
  g_signal_emit_by_name(node, "create");
  g_signal_emit_by_name(node, "activate");
  atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_ACTIVE, TRUE);
  atk_object_notify_state_change(ATK_OBJECT(terminal), ATK_STATE_FOCUSED, TRUE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  atk_focus_tracker_notify(ATK_OBJECT(terminal));
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void ConsoleClosed(AccessibleConsole* console) {
  if (!g_console || g_console->console != console) return;
  SyncConsole();
  LvrdNode* node = g_console;
  g_console = nullptr;
  LvrdNode* terminal = ChildAt(node, 0);
  atk_object_notify_state_change(ATK_OBJECT(terminal), ATK_STATE_FOCUSED, FALSE);
  atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_ACTIVE, FALSE);
  g_signal_emit_by_name(node, "deactivate");
  atk_object_notify_state_change(ATK_OBJECT(node), ATK_STATE_SHOWING, FALSE);
  TakeDown(node);
}

// Serves the bus without blocking: whatever is ready is dispatched now, and
// the loop is told which descriptors and which timeout to wake for.
void Iterate(AccessibilityWake* wake) {
  static bool iterating = false;
  wake->count = 0;
  wake->timeout_ms = -1;
  if (iterating) return;
  iterating = true;
  GPtrArray* dialogs = Node(g_application)->children;
  if (g_announce_again) {
    g_announce_again = false;
    for (guint i = 0; i < dialogs->len; ++i) {
      LvrdNode* node = Node(g_ptr_array_index(dialogs, i));
      node->active = FALSE;
      node->focus = -1;
    }
  }
  for (guint i = 0; i < dialogs->len; ++i) {
    LvrdNode* node = Node(g_ptr_array_index(dialogs, i));
    if (node->dialog) SyncDialog(node);
  }
  SyncConsole();

  GMainContext* context = g_main_context_default();
  if (g_main_context_acquire(context)) {
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    GPollFD fds[AccessibilityWake::kMaxFds];
    gint timeout = -1;
    gint n = g_main_context_query(context, priority, &timeout, fds, AccessibilityWake::kMaxFds);
    if (n > AccessibilityWake::kMaxFds) n = AccessibilityWake::kMaxFds;
    g_poll(fds, static_cast<guint>(n), 0);
    gboolean ready = g_main_context_check(context, priority, fds, n);
    if (ready) g_main_context_dispatch(context);
    g_main_context_release(context);
    for (gint i = 0; i < n; ++i) {
      wake->fds[i] = fds[i].fd;
      wake->read[i] = (fds[i].events & (G_IO_IN | G_IO_PRI | G_IO_HUP | G_IO_ERR)) != 0;
      wake->write[i] = (fds[i].events & G_IO_OUT) != 0;
    }
    wake->count = n;
    // After a dispatch more may be ready at once.
    wake->timeout_ms = ready ? 0 : timeout;
  }
  iterating = false;
}

// -- AtkUtil: the root and the event listeners atk-bridge adds --------------

struct Listener {
  guint signal;
  gulong hook;
};
GHashTable* g_listeners = nullptr;
guint g_next_listener = 1;

// "Toolkit:Type:signal", or "window:signal" for AtkWindow's.
guint AddGlobalListener(GSignalEmissionHook listener, const gchar* event_type) {
  gchar** parts = g_strsplit(event_type, ":", 3);
  GType type = 0;
  const char* signal = nullptr;
  if (parts[0] && parts[1] && parts[2]) {
    type = g_type_from_name(parts[1]);
    signal = parts[2];
  } else if (parts[0] && parts[1] && std::strcmp(parts[0], "window") == 0) {
    type = ATK_TYPE_WINDOW;
    signal = parts[1];
  }
  guint id = 0;
  if (type) {
    guint signal_id = g_signal_lookup(signal, type);
    if (signal_id) {
      if (g_hash_table_size(g_listeners) == 0) g_announce_again = true;
      Listener* entry = g_new(Listener, 1);
      entry->signal = signal_id;
      entry->hook = g_signal_add_emission_hook(signal_id, 0, listener, nullptr, nullptr);
      id = g_next_listener++;
      g_hash_table_insert(g_listeners, GUINT_TO_POINTER(id), entry);
    }
  }
  g_strfreev(parts);
  return id;
}

void RemoveGlobalListener(guint id) {
  auto* entry = static_cast<Listener*>(g_hash_table_lookup(g_listeners, GUINT_TO_POINTER(id)));
  if (!entry) return;
  g_signal_remove_emission_hook(entry->signal, entry->hook);
  g_hash_table_remove(g_listeners, GUINT_TO_POINTER(id));
}

// Key listeners: atk-bridge adds one that asks the reader, over the bus and
// waiting for its answer, whether it takes the key.
struct KeyListener {
  AtkKeySnoopFunc listener;
  gpointer data;
};
GHashTable* g_key_listeners = nullptr;
guint g_next_key_listener = 1;

guint AddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
  KeyListener* entry = g_new(KeyListener, 1);
  entry->listener = listener;
  entry->data = data;
  guint id = g_next_key_listener++;
  g_hash_table_insert(g_key_listeners, GUINT_TO_POINTER(id), entry);
  return id;
}

void RemoveKeyListener(guint id) { g_hash_table_remove(g_key_listeners, GUINT_TO_POINTER(id)); }

bool Key(const AccessibleKey* key) {
  AtkKeyEventStruct event{};
  event.type = key->press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key->state;
  event.keyval = key->keysym;
  event.string = const_cast<gchar*>(key->text);
  event.length = static_cast<gint>(std::strlen(key->text));
  event.keycode = static_cast<guint16>(key->keycode);
  event.timestamp = key->time;
  // A listener may remove itself (or another) while it is asked.
  GList* ids = g_hash_table_get_keys(g_key_listeners);
  gboolean consumed = FALSE;
  for (GList* id = ids; id; id = id->next) {
    auto* listener = static_cast<KeyListener*>(g_hash_table_lookup(g_key_listeners, id->data));
    if (listener && listener->listener(&event, listener->data)) consumed = TRUE;
  }
  g_list_free(ids);
  return consumed;
}

AtkObject* Root() { return g_application; }
const gchar* ToolkitName() { return "FLTK"; }
const gchar* ToolkitVersion() { return "1.3"; }

}  // namespace

extern "C" __attribute__((visibility("default"))) bool lvrd_a11y_module_start(const char* program,
                                                                              AccessibilityCalls* calls,
                                                                              char* error, int error_size) {
  g_program = program;
  g_listeners = g_hash_table_new_full(g_direct_hash, g_direct_equal, nullptr, g_free);
  g_key_listeners = g_hash_table_new_full(g_direct_hash, g_direct_equal, nullptr, g_free);
  // Signals are looked up by type name: every type with signals a listener
  // may name is made ready first.
  g_type_class_unref(g_type_class_ref(ATK_TYPE_OBJECT));
  GType interfaces[] = {ATK_TYPE_COMPONENT, ATK_TYPE_WINDOW, ATK_TYPE_ACTION, ATK_TYPE_TEXT, ATK_TYPE_EDITABLE_TEXT};
  for (GType type : interfaces) g_type_default_interface_unref(g_type_default_interface_ref(type));

  AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
  util->add_global_event_listener = AddGlobalListener;
  util->remove_global_event_listener = RemoveGlobalListener;
  util->add_key_event_listener = AddKeyListener;
  util->remove_key_event_listener = RemoveKeyListener;
  util->get_root = Root;
  util->get_toolkit_name = ToolkitName;
  util->get_toolkit_version = ToolkitVersion;

  g_set_prgname(program);
  g_application = ATK_OBJECT(NewNode(lvrd_node_get_type(), kApplication, ATK_ROLE_APPLICATION, nullptr, nullptr, -1));
  atk_object_set_name(g_application, g_program);

  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    std::snprintf(error, static_cast<size_t>(error_size), "atk-bridge cannot join the accessibility bus");
    return false;
  }
  calls->opened = Opened;
  calls->closed = Closed;
  calls->iterate = Iterate;
  calls->key = Key;
  calls->console_opened = ConsoleOpened;
  calls->console_closed = ConsoleClosed;
  return true;
}
