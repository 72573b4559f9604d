// The scripted key source of casement/testing.h.
#include "casement/testing.h"

namespace casement::testing {

KeyCode ScriptedHost::key_read() {
  if (keys.empty()) {
    ++exhausted_reads;
    return 0x1B;
  }
  KeyCode k = keys.front();
  keys.pop_front();
  return k;
}

void ScriptedHost::type(const char* text) {
  for (; *text != 0; ++text) keys.push_back(static_cast<unsigned char>(*text));
}

}  // namespace casement::testing
