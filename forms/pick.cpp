// Pick lists as data: building, searching, unlinking and printing the items.
#include <cstdio>
#include <new>

#include "casement/core.h"
#include "casement/forms.h"

namespace casement {

namespace {

bool valid(const PickItem* item) { return item != nullptr && item->magic == PICK_MAGIC; }

// An empty or absent argument matches anything.
bool matches(const char* have, const char* want) {
  return want == nullptr || want[0] == 0 || strnullcmp(have, want) == 0;
}

}  // namespace

// The block holds raw bytes until the placement new fills every member, so the magic that the
// other calls test is set only on a finished item.
PickItem* pickalloc() {
  void* block = memalloc(1, sizeof(PickItem));
  if (block == nullptr) {
    core_state.last_error = ERR_NO_MEMORY;
    return nullptr;
  }
  auto* item = ::new (block) PickItem{};
  item->magic = PICK_MAGIC;
  return item;
}

// Returns the new item, not the head, so a caller starting a list with a null head must keep the
// first result. The item stores the two pointers as given, so the strings must outlive it.
PickItem* pickadd(PickItem* head, const char* text, const char* value) {
  PickItem* item = pickalloc();
  if (item == nullptr) return nullptr;
  item->text = text;
  item->value = value;
  if (head != nullptr) {
    PickItem* last = head;
    while (last->next != nullptr) last = last->next;
    last->next = item;
    item->prev = last;
  }
  return item;
}

// If memory runs out, the items built so far are returned; only last_error tells that from a full
// list, being ERR_PICK_COMPLETE at the end.
PickItem* picklist(const char* const* strings) {
  PickItem* head = nullptr;
  PickItem* last = nullptr;  // appending after the last item keeps building linear
  for (; strings != nullptr && *strings != nullptr; ++strings) {
    PickItem* item = pickadd(last, *strings, *strings);
    if (item == nullptr) return head;
    if (head == nullptr) head = item;
    last = item;
  }
  core_state.last_error = ERR_PICK_COMPLETE;
  return head;
}

// A null in a text place ends the array, while a null value is stored: "Red", "1", "Blue", null,
// null gives two items, the second without a value.
PickItem* picklistpairs(const char* const* pairs) {
  PickItem* head = nullptr;
  PickItem* last = nullptr;
  for (; pairs != nullptr && pairs[0] != nullptr; pairs += 2) {
    PickItem* item = pickadd(last, pairs[0], pairs[1]);
    if (item == nullptr) return head;
    if (head == nullptr) head = item;
    last = item;
  }
  core_state.last_error = ERR_PICK_COMPLETE;
  return head;
}

// The item is unlinked but not freed, and its own links stay as they were. Null means either a
// refusal or that the last item went, which last_error tells as ERR_PICK_EMPTY.
PickItem* pickremove(PickItem* head, PickItem* item) {
  if (!valid(head)) {
    core_state.last_error = ERR_BAD_PICKLIST;
    return nullptr;
  }
  if (!valid(item)) {
    core_state.last_error = ERR_BAD_PICKITEM;
    return nullptr;
  }
  // Unlinking an item of another list would cut that list and hand back a wrong head.
  const PickItem* walk = head;
  while (walk != nullptr && walk != item) walk = walk->next;
  if (walk == nullptr) {
    core_state.last_error = ERR_NO_MATCH;
    return nullptr;
  }
  PickItem* new_head = head;
  if (item->prev != nullptr)
    item->prev->next = item->next;
  else
    new_head = item->next;
  if (item->next != nullptr) item->next->prev = item->prev;
  if (new_head == nullptr) core_state.last_error = ERR_PICK_EMPTY;
  return new_head;
}

// Both texts must match, and the head itself is searched too, so two null arguments return the
// head.
PickItem* pickfind(PickItem* head, const char* text, const char* value) {
  if (!valid(head)) {
    core_state.last_error = ERR_BAD_PICKLIST;
    return nullptr;
  }
  for (PickItem* item = head; item != nullptr; item = item->next) {
    if (matches(item->text, text) && matches(item->value, value)) return item;
  }
  core_state.last_error = ERR_NO_MATCH;
  return nullptr;
}

int pickdump(PickItem* head) {
  if (!valid(head)) {
    core_state.last_error = ERR_BAD_PICKLIST;
    return -1;
  }
  // The line break comes before each item, so the output ends without one and is flushed by hand.
  for (const PickItem* item = head; item != nullptr; item = item->next) {
    std::printf("\n'%s'   '%s'", item->text != nullptr ? item->text : "",
                item->value != nullptr ? item->value : "");
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace casement
