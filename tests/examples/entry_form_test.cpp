// The entry form example: a string, a number, a date-like picture and a pick list
// opened beside its field.
#include "examples/example_run.h"

#define main entry_form_main
#include "examples/entry_form.cpp"
#undef main

namespace casement::testing {
namespace {

std::vector<KeyCode> typed(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(EntryFormExample, StoresPaddedValuesAndOpensThePickListBesideItsField) {
  const std::vector<KeyCode> keys = typed("Ada\r12\r24121999\r") + std::vector<KeyCode>{keycode::end, '\r', 'x'};
  const ExampleRun run = run_example(entry_form_main, keys);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.exhausted_reads, 0);
  // The keys read: 3 + 1, 2 + 1, 8 + 1, End and Enter in the list, the last key.
  ASSERT_EQ(run.at_key.size(), keys.size());

  // Typing the date: the slashes of the picture stay where they are.
  EXPECT_EQ(run.cells(15, 9, 11, 21), "Date     : 24/12/1999");
  // At End the list is open: its frame's corner two columns right of the colour field's
  // end, on the field's screen row, the choices below it; the field's message on the
  // window's last row.
  const int end_key = 16;
  EXPECT_EQ(run.cells(end_key, 11, 11, 22), "Colour   :           \xC9");
  EXPECT_EQ(run.cells(end_key, 11, 33, 7), "Colours");
  EXPECT_EQ(run.cells(end_key, 12, 32, 9), "\xBARed    \xBA");
  EXPECT_EQ(run.cells(end_key, 15, 11, 17), "Home, End: choose");

  // Afterwards: the values as stored, the strings padded to their pictures' length.
  EXPECT_EQ(run.cells(-1, 5, 11, 31), "Customer 'Ada                 '");
  EXPECT_EQ(run.cells(-1, 7, 11, 12), "Quantity 12 ");
  EXPECT_EQ(run.cells(-1, 9, 11, 36), "Date '24/12/1999'  Colour 'Green   '");
}

TEST(EntryFormExample, EscStoresNothing) {
  const ExampleRun run = run_example(entry_form_main, typed("Bob") + std::vector<KeyCode>{keycode::esc, 'x'});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.exhausted_reads, 0);
  EXPECT_EQ(run.cells(-1, 5, 11, 15), "Nothing stored.");
}

}  // namespace
}  // namespace casement::testing
