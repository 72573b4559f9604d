// Each example and its modern twin, run with the same keys on fresh machines, leave
// the same screen: the twin does what the example does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "examples/fields.h"
#include "examples/modern_fields.h"
#include "fixture.h"

namespace casement::testing {
namespace {

class ModernExamples : public LayerTest {
 protected:
  // What program leaves on the screen after the keys, and the keys it left unread.
  std::string screen_after(const std::function<int()>& program, const std::vector<KeyCode>& keys) {
    boot(pc::MachineConfig{});
    host.keys.assign(keys.begin(), keys.end());
    EXPECT_EQ(program(), 0);
    EXPECT_EQ(host.exhausted_reads, 0);
    return screenshot_text(screenshot(*m)) + "keys left " + std::to_string(host.keys.size());
  }
};

std::vector<KeyCode> typed(const std::string& text) { return {text.begin(), text.end()}; }

TEST_F(ModernExamples, TheFieldsTwinLeavesTheScreenTheClassicExampleLeaves) {
  std::vector<KeyCode> filled = typed("Ann\r42\r12.5\r");
  filled.insert(filled.end(), {keycode::end, keycode::end, keycode::enter, 'x'});
  const std::vector<std::vector<KeyCode>> scripts = {
      filled,
      {keycode::esc, 'x'},                          // left without storing
      {'B', 'o', keycode::ctrl_enter, 'x'},         // ended at once with the accept key
  };
  for (const auto& keys : scripts) {
    SCOPED_TRACE(keys.size());
    const std::string classic = screen_after(examples::fields_example, keys);
    const std::string modern = screen_after(modern_examples::fields_example, keys);
    EXPECT_EQ(modern, classic);
  }
}

}  // namespace
}  // namespace casement::testing
