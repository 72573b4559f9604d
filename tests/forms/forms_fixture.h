// A layer started like the converter's: its schemes, its dialog window, helpers to
// define fields and to read what the screen shows of them.
#pragma once
#include <cstring>
#include <string>

#include "casement/upcase.h"
#include "fixture.h"

namespace casement::testing {

class FormsTest : public LayerTest {
 protected:
  int dialog = -1;

  void SetUp() override {
    LayerTest::SetUp();
    scrstart(0);
    installschemes();
  }
  // The converter's dialog window: window 1 over screen rows 0-21, interior 20 x 78.
  void open_dialog() {
    dialog = upcase_dialog();
    ASSERT_EQ(dialog, 1);
  }
  const Window& dialog_window() const { return window_state.table[dialog]; }
  // Screen text of n cells at (row, col) of the bordered dialog window.
  std::string shown(int row, int col, int n) const { return m->text(row + 1, col + 1, n); }
  unsigned shown_attr(int row, int col) const { return cell_attr(m->cell(row + 1, col + 1)); }

  // A string field in the dialog at (row, col) over buffer, added to the default form.
  Field* define(char* buffer, const char* picture, int row = 5, int col = 1, int max_width = -1,
                unsigned options = FLD_STRING, FieldValidate validate = nullptr) {
    EXPECT_EQ(flddef(nullptr, dialog, row, col, buffer, picture, validate, "", "", -1, -1, max_width,
                     options, nullptr, nullptr, nullptr),
              0);
    return forms_state.default_form != nullptr ? forms_state.default_form->last : nullptr;
  }
};

}  // namespace casement::testing
