// A Window handle owns its window: copying one must not compile. Built twice by
// check.sh: with COPY defined it must fail, without it (the handle moved) it must
// build, so the failure is the copy's and nothing else's.
#include <utility>

#include "casement/modern.h"

int main() {
  casement::modern::Window first;
#ifdef COPY
  casement::modern::Window second = first;
#else
  casement::modern::Window second = std::move(first);
#endif
  return second.is_open() ? 1 : 0;
}
