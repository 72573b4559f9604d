// Choosing from a pick list: the list's window laid out from its head, the current choice
// highlighted, and the pick-list keys moving through it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/keyboard.h"
#include "casement/keycodes.h"
#include "casement/keytable.h"
#include "casement/text.h"
#include "casement/windows.h"
#include "windows/geometry.h"

namespace casement {

namespace {

constexpr int PICK_SCHEME = 6;
constexpr int PICK_ALL_ROWS = 999;

struct Layout {
  int top = -1;
  int left = -1;
  int rows = PICK_ALL_ROWS;
  int start = -1;
  const char* title = nullptr;
};

// Reads one "%d" from *p as the layout scan does (blanks skipped, a sign, digits), held
// to the 16-bit range so that the layout arithmetic cannot overflow. False when no
// number stands there.
bool scan_number(const char*& p, int* value) {
  char* end = nullptr;
  const long number = std::strtol(p, &end, 10);
  if (end == p) return false;
  *value = static_cast<int>(number < INT16_MIN ? INT16_MIN : number > INT16_MAX ? INT16_MAX : number);
  p = end;
  return true;
}

// "top left rows start " from the start of the head's text; the title from its first
// letter on.
Layout read_layout(const char* text) {
  Layout layout;
  if (text == nullptr) text = "";
  int* numbers[] = {&layout.top, &layout.left, &layout.rows, &layout.start};
  int found = 0;
  const char* p = text;
  while (found < 4 && scan_number(p, numbers[found])) ++found;
  if (found < 4) {
    if (layout.top == -1) layout.top = 0;
    if (layout.left == -1) layout.left = 0;
    if (layout.start == -1) layout.start = 1;
  }
  for (const char* q = text; *q != 0; ++q) {
    if ((*q >= 'A' && *q <= 'Z') || (*q >= 'a' && *q <= 'z')) {
      layout.title = q;
      break;
    }
  }
  return layout;
}

std::size_t length_of(const char* s) { return s != nullptr ? std::strlen(s) : 0; }

// A pick list on the screen while it runs: its window, its choices and the one
// highlighted.
struct PickList {
  int window = 0;
  int width = 0;           // of every row, the widest text's
  int page = 0;            // rows in view: a page move's length
  int count = 0;           // choices, 1..PICK_MAX_CHOICES
  bool wraps = false;      // a one-row list goes round at either end
  int normal = 0, highlight = 0;
  PickItem* first = nullptr;
  PickItem* last = nullptr;
  int current = 1;         // the highlighted choice, 1..count
  PickItem* item = nullptr;  // and its item

  void paint(int attr) const { pickpaint(window, current - 1, 0, attr, width); }
};

// Counts the choices from first on (n, the last of them in last) and finds the widest
// text, the title's included. False when there is nothing to show (no choice, or a
// start that names none) or the list cannot be opened (more than PICK_MAX_CHOICES
// choices, or wider than the screen: last_error ERR_TOO_LARGE).
bool measure(PickItem* first, const Layout& layout, long& n, std::size_t& width, PickItem*& last) {
  width = length_of(layout.title);
  for (PickItem* item = first; item != nullptr; item = item->next) {
    if (++n > PICK_MAX_CHOICES) {
      core_state.last_error = ERR_TOO_LARGE;
      return false;
    }
    if (length_of(item->text) > width) width = length_of(item->text);
    last = item;
  }
  if (n == 0 || layout.start < 1 || layout.start > n) return false;
  if (width > static_cast<std::size_t>(screen_state.columns)) {
    core_state.last_error = ERR_TOO_LARGE;
    return false;
  }
  return true;
}

// Lays out the list from its head, opens its window with every choice written in it
// and the start choice current, and shows it. PICK_CANNOT_RUN (last_error set where a
// code says why) when there is nothing to show or it cannot be opened; otherwise 0.
int open_list(PickItem* head, PickList& list) {
  const Layout layout = read_layout(head->text);
  long n = 0;
  std::size_t width = 0;
  PickItem* first = head->next;
  PickItem* last = head;
  if (!measure(first, layout, n, width, last)) return PICK_CANNOT_RUN;

  const int b = layout.rows == 1 ? 0 : 1;
  const unsigned flags = b == 1 ? (WIN_BORDER | WIN_MARKERS) : WIN_MARKERS;
  const int w = static_cast<int>(width);
  int left = layout.left;
  int top = layout.top;
  if (left + w + 2 * b - 1 > screen_state.columns - 1) left = screen_state.columns - w - 2 * b;
  int visible = layout.rows < n ? layout.rows : static_cast<int>(n);
  // More choices than the screen has rows for (the default of all of them, or a count
  // from the head) would put the window's top above the screen, and a list that cannot
  // open leaves even a field without hand entry to be typed into. The list shows as many
  // rows as fit instead; its buffer holds every choice and the view follows the current.
  if (visible > screen_state.rows - 2 * b) visible = screen_state.rows - 2 * b;
  if (top + visible + 2 * b - 1 > screen_state.rows - 1) top = screen_state.rows - visible - 2 * b;
  const int d = b == 1 ? 1 : -1;
  const int window = winopen(top, left, top + visible + d, left + w + d, layout.title, flags,
                             static_cast<int>(n), 0, PICK_SCHEME, ' ');
  if (window < 1) return PICK_CANNOT_RUN;

  const Window& record = window_state.table[window];
  int row = 0;
  for (PickItem* item = first; item != nullptr; item = item->next, ++row)
    winsaydef(row, 0, item->text != nullptr ? item->text : "");
  list.window = window;
  list.width = w;
  list.page = winrows(window);
  list.count = static_cast<int>(n);
  list.wraps = layout.rows == 1;
  list.normal = record.text_attr;
  list.highlight = record.edit_attr;
  list.first = first;
  list.last = last;
  list.current = layout.start;
  list.item = first;
  for (int i = 1; i < list.current; ++i) list.item = list.item->next;
  curset(list.current - 1, 0);
  winshow(window);
  return 0;
}

// The highlight's moves. One step past either end beeps, or goes round in a one-row
// list; a page move at that end beeps, and otherwise goes as far as a page or the end.
void step_back(PickList& list) {
  if (list.current > 1) {
    list.paint(list.normal);
    --list.current;
    list.item = list.item->prev;
  } else if (list.wraps) {
    list.current = list.count;
    list.item = list.last;
  } else {
    keybeep();
  }
}

void step_on(PickList& list) {
  if (list.current < list.count) {
    list.paint(list.normal);
    ++list.current;
    list.item = list.item->next;
  } else if (list.wraps) {
    list.current = 1;
    list.item = list.first;
  } else {
    keybeep();
  }
}

void page_on(PickList& list) {
  if (list.current == list.count) {
    keybeep();
    return;
  }
  list.paint(list.normal);
  for (int i = 0; i < list.page && list.current < list.count; ++i) {
    ++list.current;
    list.item = list.item->next;
  }
}

void page_back(PickList& list) {
  if (list.current == 1) {
    keybeep();
    return;
  }
  list.paint(list.normal);
  for (int i = 0; i < list.page && list.current > 1; ++i) {
    --list.current;
    list.item = list.item->prev;
  }
}

// What a key does in a running list: moves the highlight, or ends the run with a
// result (THE_CHOICE: the current choice's number).
constexpr int THE_CHOICE = 1 << 30;
struct PickKey {
  const KeyCode* key;       // a slot of the key command table, read at each comparison, or Enter
  void (*move)(PickList&);  // null: the key ends the run
  int result;
};

// The first row whose key is this one; null for a key no row takes.
const PickKey* pick_key(KeyCode key) {
  static const PickKey table[] = {
      {&keytable_state.key_pick_prev, step_back, 0},       {&keytable_state.key_pick_next, step_on, 0},
      {&KEY_ENTER, nullptr, THE_CHOICE},         {&keytable_state.key_accept, nullptr, THE_CHOICE},
      {&keytable_state.key_pick_page_down, page_on, 0},    {&keytable_state.key_pick_page_up, page_back, 0},
      {&keytable_state.key_prev_field, nullptr, -1},       {&keytable_state.key_next_field, nullptr, -2},
      {&keytable_state.key_escape, nullptr, 0},
  };
  for (const PickKey& row : table)
    if (key == *row.key) return &row;
  return nullptr;
}

// The list running, for the mouse: a left press on a choice picks it, one outside the
// list's window ends the run as Esc does, the wheel moves the highlight.
PickList* running_list = nullptr;

KeyCode pick_mouse(const MouseEvent& e) {
  PickList* list = running_list;
  if (list == nullptr) return MOUSE_PASS;
  if (e.condition & MOUSE_WHEEL) {
    if (e.wheel < 0) return keytable_state.key_pick_prev;
    return e.wheel > 0 ? keytable_state.key_pick_next : 0;
  }
  if ((e.condition & MOUSE_LEFT_DOWN) == 0) return 0;
  if (mousewin(e.row, e.col) != list->window) return keytable_state.key_escape;
  const Window& w = window_state.table[list->window];
  const int b = detail::border_width(w);
  const int row = e.row - w.top - b, col = e.col - w.left - b;
  const int choice = w.view_row + row + 1;
  if (row < 0 || col < 0 || e.row > w.bottom - b || e.col > w.right - b || choice > list->count) return 0;
  if (choice != list->current) {
    list->paint(list->normal);
    while (list->current < choice) {
      ++list->current;
      list->item = list->item->next;
    }
    while (list->current > choice) {
      --list->current;
      list->item = list->item->prev;
    }
  }
  return KEY_ENTER;
}

// Installed for one run of a list.
class PickMouse {
 public:
  explicit PickMouse(PickList* list) : outer_(running_list), outer_hook_(keyboard_state.mouse_hook) {
    running_list = list;
    keyboard_state.mouse_hook = pick_mouse;
  }
  ~PickMouse() {
    running_list = outer_;
    keyboard_state.mouse_hook = outer_hook_;
  }
  PickMouse(const PickMouse&) = delete;
  PickMouse& operator=(const PickMouse&) = delete;

 private:
  PickList* outer_;
  MouseHook outer_hook_;
};

}  // namespace

int pickpaint(int window, int row, int col, int attr, int count) {
  winlocate(window, row, col);
  return winpaint(window, attr, count);
}

int pickrun(PickItem* head, PickItem** chosen) {
  if (chosen != nullptr) *chosen = nullptr;
  if (head == nullptr || head->magic != PICK_MAGIC) {
    core_state.last_error = ERR_BAD_PICKLIST;
    return PICK_CANNOT_RUN;
  }
  PickList list;
  if (open_list(head, list) != 0) return PICK_CANNOT_RUN;

  auto publish = [&] {
    if (chosen != nullptr) *chosen = list.item;
  };
  publish();
  KeyCode key = 0;
  int result = 0;
  const PickMouse mouse(&list);
  for (;;) {
    list.paint(list.highlight);
    key = keyget();
    if (key == keycode::resize) continue;  // laid out again: the list is painted anew
    if (const PickKey* row = pick_key(key); row != nullptr) {
      if (row->move == nullptr) {
        result = row->result == THE_CHOICE ? list.current : row->result;
        break;
      }
      row->move(list);
    } else if (keyboard_state.key_extended == 0) {
      // The user typed instead of choosing: the key is kept for whoever reads next.
      keypush(key);
      result = -3;
      break;
    }
    publish();
  }
  publish();
  winclose(list.window);
  if (key == keytable_state.key_accept) result = list.current + PICK_ACCEPTED;
  return result;
}

}  // namespace casement
