// The counted allocator and the null-tolerant comparison.
#include <cstdlib>
#include <cstring>

#include "casement/core.h"

namespace casement {

CoreState core_state;

void* memalloc(std::size_t count, std::size_t size) {
  // The product must fit: a wrapped size would hand out a block smaller than asked.
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  if (core_state.alloc_budget == 0) return nullptr;
  std::size_t bytes = count * size;
  void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (block == nullptr) return nullptr;
  core_state.blocks.insert(block);
  ++core_state.alloc_count;
  if (core_state.alloc_budget > 0) --core_state.alloc_budget;
  return block;
}

int memfree(void* block) {
  --core_state.alloc_count;
  auto it = core_state.blocks.find(block);
  if (block == nullptr || it == core_state.blocks.end()) return -1;
  core_state.blocks.erase(it);
  std::free(block);
  return 0;
}

int strnullcmp(const char* first, const char* second) {
  if (first == nullptr) return second == nullptr ? 0 : -1;
  if (second == nullptr) return -2;
  const auto* a = reinterpret_cast<const unsigned char*>(first);
  const auto* b = reinterpret_cast<const unsigned char*>(second);
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  if (*a == *b) return 0;
  return *a < *b ? -1 : 1;
}

}  // namespace casement
