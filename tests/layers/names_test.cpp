// A program's own globals may take the plain names it would give them (text, screen,
// keys, ...) and still mean its own under `using namespace casement`: the layer's state
// has names of its own that no program is likely to choose.
#include <gtest/gtest.h>

#include "casement/casement.h"
#include "casement/upcase.h"

static int core = 1, screen = 2, display = 3, colours = 4, scheme_table = 5, keys = 6, wins = 7, text = 8,
           keyboard = 9, forms = 10, converter = 11;

using namespace casement;

namespace {

TEST(Names, AProgramsGlobalsKeepTheirPlainNamesBesideTheLayers) {
  layer_reset();
  screen = 25;
  text = screen_state.rows;
  EXPECT_EQ(text, 25);
  EXPECT_EQ(core + display + colours + scheme_table + keys + wins + keyboard + forms + converter, 56);
  EXPECT_EQ(keytable_state.key_escape, keycode::esc);
  EXPECT_EQ(window_state.open_count, 0);
}

}  // namespace
