// Choosing from a pick list: the list's window laid out from its head, the current choice
// highlighted, and the pick-list keys moving through it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/keyboard.h"
#include "casement/keytable.h"
#include "casement/text.h"
#include "casement/windows.h"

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

}  // namespace

int pickpaint(int window, int row, int col, int attr, int count) {
  winlocate(window, row, col);
  return winpaint(window, attr, count);
}

int pickrun(PickItem* head, PickItem** chosen) {
  if (chosen != nullptr) *chosen = nullptr;
  if (head == nullptr || head->magic != PICK_MAGIC) {
    core.last_error = ERR_BAD_PICKLIST;
    return PICK_CANNOT_RUN;
  }
  const Layout layout = read_layout(head->text);

  // Count the choices and find the widest text, the title's included.
  long n = 0;
  std::size_t width = length_of(layout.title);
  PickItem* first = head->next;
  PickItem* last = head;
  for (PickItem* item = first; item != nullptr; item = item->next) {
    if (++n > PICK_MAX_CHOICES) {
      core.last_error = ERR_TOO_LARGE;
      return PICK_CANNOT_RUN;
    }
    if (length_of(item->text) > width) width = length_of(item->text);
    last = item;
  }
  // Without a choice, or with a start that names none, there is nothing to show; a list
  // wider than the screen cannot be opened.
  if (n == 0 || layout.start < 1 || layout.start > n) return PICK_CANNOT_RUN;
  if (width > static_cast<std::size_t>(screen.columns)) {
    core.last_error = ERR_TOO_LARGE;
    return PICK_CANNOT_RUN;
  }

  const int b = layout.rows == 1 ? 0 : 1;
  const unsigned flags = b == 1 ? (WIN_BORDER | WIN_MARKERS) : WIN_MARKERS;
  const int w = static_cast<int>(width);
  int left = layout.left;
  int top = layout.top;
  if (left + w + 2 * b - 1 > screen.columns - 1) left = screen.columns - w - 2 * b;
  int visible = layout.rows < n ? layout.rows : static_cast<int>(n);
  // More choices than the screen has rows for (the default of all of them, or a count
  // from the head) would put the window's top above the screen, and a list that cannot
  // open leaves even a field without hand entry to be typed into. The list shows as many
  // rows as fit instead; its buffer holds every choice and the view follows the current.
  if (visible > screen.rows - 2 * b) visible = screen.rows - 2 * b;
  if (top + visible + 2 * b - 1 > screen.rows - 1) top = screen.rows - visible - 2 * b;
  const int d = b == 1 ? 1 : -1;
  const int window = winopen(top, left, top + visible + d, left + w + d, layout.title, flags,
                             static_cast<int>(n), 0, PICK_SCHEME, ' ');
  if (window < 1) return PICK_CANNOT_RUN;

  const Window& record = wins.table[window];
  int row = 0;
  for (PickItem* item = first; item != nullptr; item = item->next, ++row)
    winsaydef(row, 0, item->text != nullptr ? item->text : "");
  const int highlight = record.edit_attr;
  const int normal = record.text_attr;
  const int page = winrows(window);

  int current = layout.start;
  PickItem* out = first;
  for (int i = 1; i < current; ++i) out = out->next;
  curset(current - 1, 0);
  winshow(window);

  auto publish = [&] {
    if (chosen != nullptr) *chosen = out;
  };
  auto repaint = [&] { pickpaint(window, current - 1, 0, normal, w); };
  publish();
  KeyCode key = 0;
  int result = 0;
  for (;;) {
    pickpaint(window, current - 1, 0, highlight, w);
    key = keyget();
    if (key == keys.key_pick_prev) {
      if (current > 1) {
        repaint();
        --current;
        out = out->prev;
      } else if (layout.rows == 1) {
        current = static_cast<int>(n);
        out = last;
      } else {
        keybeep();
      }
    } else if (key == keys.key_pick_next) {
      if (current < n) {
        repaint();
        ++current;
        out = out->next;
      } else if (layout.rows == 1) {
        current = 1;
        out = first;
      } else {
        keybeep();
      }
    } else if (key == KEY_ENTER || key == keys.key_accept) {
      result = current;
      break;
    } else if (key == keys.key_pick_page_down) {
      if (current == n) {
        keybeep();
      } else {
        repaint();
        for (int i = 0; i < page && current < n; ++i) {
          ++current;
          out = out->next;
        }
      }
    } else if (key == keys.key_pick_page_up) {
      if (current == 1) {
        keybeep();
      } else {
        repaint();
        for (int i = 0; i < page && current > 1; ++i) {
          --current;
          out = out->prev;
        }
      }
    } else if (key == keys.key_prev_field) {
      result = -1;
      break;
    } else if (key == keys.key_next_field) {
      result = -2;
      break;
    } else if (key == keys.key_escape) {
      result = 0;
      break;
    } else if (keyboard.key_extended == 0) {
      // The user typed instead of choosing: the key is kept for whoever reads next.
      keypush(key);
      result = -3;
      break;
    }
    publish();
  }
  publish();
  winclose(window);
  if (key == keys.key_accept) result = current + PICK_ACCEPTED;
  return result;
}

}  // namespace casement
