// The modern classes on the emulated machine: a fresh layer and machine for each
// case, and what the screen shows.
#pragma once
#include <string>

#include "casement/modern.h"
#include "fixture.h"

namespace casement::testing {

class ModernTest : public LayerTest {
 protected:
  // A session on this case's machine; a failed start fails the case.
  modern::Session start(const modern::SessionOptions& options = {}) {
    auto session = modern::Session::start(options);
    EXPECT_TRUE(session.has_value()) << session.error().text;
    return std::move(session).value();
  }
  // What the screen shows on a row, blanks at the end left out.
  std::string row(int r) const {
    std::string text = screenshot_row(screenshot(*m), r);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // The screen's characters at (r, c) on, n of them (code page 437 bytes).
  std::string at(int r, int c, int n) const { return m->text(r, c, n); }
};

// The code of a failed result, or 0 when it holds a value.
template <class R>
int code_of(const R& result) {
  return result.has_value() ? 0 : result.error().code;
}

}  // namespace casement::testing
