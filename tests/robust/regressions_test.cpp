// Faults that hostile callers found, each with the input that showed it.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

#include "casement/upcase.h"
#include "fixture.h"
#include "tests/shared/compose_check.h"

namespace casement::testing {
namespace {

class RegressionTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    scrstart(0);
    installschemes();
  }
};

// Calls that need the running layer, made before scrstart or after scrend: each is
// refused with ERR_NOT_STARTED (winopen before scrstart was a segmentation fault) and
// leaves no allocation behind, and the layer started again opens windows as before.
struct Refused {
  const char* call;
  int (*run)();
  int refusal;
};
const Refused kNeedTheLayer[] = {
    {"winopen", [] { return winopen(2, 2, 10, 40, " t ", WIN_BORDER | WIN_SHOWN, 0, 0, 1, ' '); }, -1},
    {"winopendef", [] { return winopendef(2, 2, 10, 40, " t ", WIN_BORDER | WIN_SHOWN, 0, 0); }, -1},
    {"winopensimple", [] { return winopensimple(2, 2, 10, 40, " t "); }, -1},
    {"winopen, corners bad too", [] { return winopen(-5, 2, 1, 900, nullptr, WIN_SHOWN, 0, 0, 1, ' '); }, -1},
    {"wininit then winpresent",
     [] {
       if (wininit(7, WIN_BORDER | WIN_SHOWN, 2, 2, 10, 40, ' ', 7, 7, 7, 7, 7, 7, "x", 0, 0) != 0) return 99;
       const int r = winpresent(7);
       // The record wininit built is the caller's to give back.
       memfree(window_state.table[7].cells);
       memfree(window_state.table[7].title);
       window_state.table[7] = Window{};
       return r;
     },
     -1},
    {"pickrun",
     [] {
       const char* const items[] = {"one", "two", nullptr};
       PickItem* head = picklist(items);
       PickItem* chosen = head;
       const int r = pickrun(head, &chosen);
       for (PickItem* p = head; p != nullptr;) {
         PickItem* next = p->next;
         memfree(p);
         p = next;
       }
       return chosen == nullptr ? r : 99;
     },
     PICK_CANNOT_RUN},
};

// Void calls that draw into the screen image: before scrstart there is none, and they
// do nothing.
void draw_without_buffers() {
  window_state.table[3].flags = WIN_BORDER | WIN_SHOWN | (1u << 13);  // explode effect
  window_state.table[3].bottom = 10;
  window_state.table[3].right = 30;
  winborder(3, -1);
  showeffect(3);
  hideeffect(3);
  winflushup(3);
  composeall(0);
  EXPECT_EQ(frameflush(0, 0, 5, 5), 0);
  window_state.table[3] = Window{};
}

TEST(NotStartedTest, CallsThatNeedTheLayerAreRefusedBeforeScrstartAndAfterScrend) {
  ScriptedHost host;
  for (int when = 0; when < 3; ++when) {  // before scrstart, after scrend(0), after scrend(1)
    for (const Refused& c : kNeedTheLayer) {
      layer_reset();
      pc::install_machine(pc::MachineConfig{}, &host);
      const char* label = when == 0 ? "before scrstart" : when == 1 ? "after scrend(0)" : "after scrend(1)";
      if (when == 0) {
        draw_without_buffers();
      } else {
        ASSERT_EQ(scrstart(0), 0);
        ASSERT_GT(winopen(1, 1, 5, 20, nullptr, WIN_BORDER | WIN_SHOWN, 0, 0, 1, ' '), 0);
        scrend(when == 1 ? 0 : 1);
      }
      const int live = core_state.alloc_count;
      core_state.last_error = 0;
      EXPECT_EQ(c.run(), c.refusal) << c.call << ' ' << label;
      EXPECT_EQ(core_state.last_error, ERR_NOT_STARTED) << c.call << ' ' << label;
      EXPECT_EQ(core_state.alloc_count, live) << c.call << ' ' << label;
      // Started again, the layer opens windows.
      ASSERT_EQ(scrstart(0), 0);
      EXPECT_GT(winopen(2, 2, 10, 40, " t ", WIN_BORDER | WIN_SHOWN, 0, 0, 1, ' '), 0) << c.call << ' ' << label;
    }
  }
  pc::install_machine(pc::MachineConfig{}, nullptr);
  layer_reset();
}

// Counts the fields the form loop turns to; past a limit it stops the read, so that
// a loop that takes no key ends the test instead of hanging it.
int field_visits = 0;
std::int16_t count_visits(Form* form) {
  if (++field_visits <= 100) return 0;
  form->current = nullptr;
  return 1;
}

// Up from the second field onto a first field that may not be read: the form must
// not spin on the first field; it passes it over forwards and reads the second again.
TEST_F(RegressionTest, UnreadableFirstFieldReachedBackwardsIsPassedOverForwards) {
  const int dialog = winopen(0, 0, 21, 79, "Form", UPCASE_DIALOG_FLAGS, 0, 0, 1, ' ');
  ASSERT_EQ(dialog, 1);
  char a[] = "a", b[] = "b";
  ASSERT_EQ(flddef(nullptr, dialog, 1, 1, a, "x", nullptr, nullptr, nullptr, -1, -1, -1, FLD_STRING | 0x35,
                   nullptr, nullptr, nullptr),
            0);
  ASSERT_EQ(flddef(nullptr, dialog, 2, 1, b, "x", nullptr, nullptr, nullptr, -1, -1, -1, FLD_STRING, nullptr,
                   nullptr, nullptr),
            0);
  field_visits = 0;
  forms_state.before_field_hook = count_visits;
  host.press(keytable_state.key_prev_field);  // b -> a, which cannot be read
  host.press('B');                  // typed into b again
  host.press(keytable_state.key_accept);
  EXPECT_EQ(formread(), keytable_state.key_accept);
  EXPECT_LE(field_visits, 5);
  EXPECT_EQ(host.exhausted_reads, 0);
  EXPECT_STREQ(a, "a");
  EXPECT_STREQ(b, "B");
}

// A key table whose previous-field slot holds Enter's code, and fields that may not be
// read: passing over them went by the key the pass stands for, Enter, which the table
// now takes as a move back, so the form turned between two unreadable fields without
// ever taking a key. They are passed over in reading order whatever the slots hold.
TEST_F(RegressionTest, UnreadableFieldsArePassedOverWhateverTheKeyTableHolds) {
  char a[] = "a", b[] = "b", c[] = "c";
  for (char* buffer : {a, b})
    ASSERT_EQ(flddef(nullptr, 0, 1, 1, buffer, "x", nullptr, nullptr, nullptr, -1, -1, -1, FLD_STRING | 0x35,
                     nullptr, nullptr, nullptr),
              0);
  ASSERT_EQ(fldsimple(3, 1, c, "x"), 0);
  keytable_state.key_prev_field = KEY_ENTER;
  field_visits = 0;
  forms_state.before_field_hook = count_visits;
  host.type("C");
  host.press(keytable_state.key_accept);
  EXPECT_EQ(formread(), keytable_state.key_accept);
  EXPECT_LE(field_visits, 5);
  EXPECT_STREQ(c, "C");
}

// A mode change from 80 to 40 columns with a window open: the echo of a typed
// character must land in the screen image where composition puts that cell (the
// image's rows are as long as the screen's), not where the start-up row length says.
TEST_F(RegressionTest, OneCellUpdateAfterAModeChangeLandsInTheRightImageCell) {
  const int n = winopen(2, 2, 10, 30, "Echo", WIN_BORDER | WIN_SHOWN | WIN_CURSOR, 0, 0, 2, ' ');
  ASSERT_EQ(n, 1);
  ASSERT_NE(scrmode(1, 5), 90);
  ASSERT_EQ(screen_state.columns, 40);
  // The new mode starts blank: that is the backdrop now, with the window over it.
  backdropsave();
  composeall(0);
  winflush(n);
  ASSERT_TRUE(display_matches());
  winsay(3, 4, "typed", -1);
  winputc('!', 0x4F);
  EXPECT_TRUE(image_matches());
  EXPECT_TRUE(display_matches());
  winpaint(n, 0x2A, 3);
  EXPECT_TRUE(image_matches());
  EXPECT_TRUE(display_matches());
}

// Null strings and records that are not fields, handed to the field drawing calls:
// they draw nothing and change nothing, as winputs does with a null string.
TEST_F(RegressionTest, FieldDrawingCallsTakeNullsAndNonFieldsWithoutDrawing) {
  const int n = winopen(2, 2, 10, 30, "Fields", UPCASE_DIALOG_FLAGS, 0, 0, 1, ' ');
  ASSERT_EQ(n, 1);
  const int live = core_state.alloc_count;
  fldwrite(n, 0, 0, nullptr, 0, 5, 0x70);
  fldwrite(0, 0, 0, nullptr, 0, 5, 0x70);
  EXPECT_EQ(fldwritenum(0, 0, nullptr, "##.#", 0x70), 0);
  EXPECT_EQ(fldwritenum(0, 0, "12.5", nullptr, 0x70), 0);
  EXPECT_EQ(fldaccess(nullptr), 0);
  core_state.last_error = 0;
  EXPECT_EQ(fldshow(nullptr, n, 0x70, 0), 0);
  EXPECT_EQ(core_state.last_error, ERR_BAD_FIELD);
  Field stray{};  // never made by fldalloc: no mark, no text, no mask
  core_state.last_error = 0;
  EXPECT_EQ(fldshow(&stray, n, 0x70, 0), 0);
  EXPECT_EQ(core_state.last_error, ERR_BAD_FIELD);
  char* empty = picmake(nullptr, 'x');
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  memfree(empty);
  EXPECT_EQ(core_state.alloc_count, live);
  for (int r = 0; r < 20; ++r)
    EXPECT_EQ(window_state.table[n].cells[r], make_cell(' ', window_state.table[n].fill_attr)) << r;
  EXPECT_TRUE(display_matches());
}

// A closed window keeps its last flags: dragging or moving it by its old number must
// be refused, not draw an outline of a window that is gone and rewrite its record.
TEST_F(RegressionTest, ClosedWindowCannotBeDraggedOrMoved) {
  const int n = winopen(2, 2, 10, 30, "Gone", UPCASE_DIALOG_FLAGS, 0, 0, 1, ' ');
  ASSERT_EQ(n, 1);
  ASSERT_EQ(winclose(n), 0);
  host.press(0x14D);  // Right, then Enter: a drag would move it one column
  host.press(KEY_ENTER);
  EXPECT_EQ(windrag(n), -1);
  EXPECT_EQ(host.keys.size(), 2u);  // no key was read
  EXPECT_EQ(winmove(n, 5, 5, 12, 40), -1);
  EXPECT_EQ(window_state.table[n].top, 2);
  EXPECT_EQ(window_state.table[n].left, 2);
  EXPECT_EQ(window_state.open_count, 0);
}


// A CR in insert mode on a one-row scrolling window breaks the line: the rest of the
// row from the cursor comes back alone from the left margin. With the margin right of
// the cursor that run is longer than the room from the margin to the row's end; it
// must lose its end there, as on a taller window, not run past the buffer's end.
TEST_F(RegressionTest, OneRowLineBreakKeepsTheMovedRunInsideTheRow) {
  constexpr unsigned flags = WIN_SHOWN | WIN_CONTROL | WIN_INSERT | WIN_SCROLL | WIN_MARGINS;
  {  // the smallest case, as found: an empty window, the cursor at column 0
    const int n = winopen(5, 10, 5, 29, "", flags, 0, 0, 1, ' ');
    ASSERT_EQ(n, 1);
    window_state.table[n].margin_left = 5;
    winputsattr("\r", 0x07);
    EXPECT_EQ(window_state.table[n].cur_row, 0);
    EXPECT_EQ(window_state.table[n].cur_col, 5);
    EXPECT_TRUE(display_matches());
    ASSERT_EQ(winclose(n), 0);
  }
  struct {
    int col, margin;
    const char* want;  // the row afterwards, '.' for a fill cell
  } cases[] = {
      {0, 5, ".....ABCDEFGHIJKLMNO"},   // 20 cells from the cursor, 15 fit from the margin
      {3, 9, ".........DEFGHIJKLMN"},   // 17 from the cursor, 11 fit
      {12, 5, ".....MNOPQRST......."},  // the margin left of the cursor: all 8 fit
      {19, 19, "...................T"},
      {2, 30, "...................C"},  // a margin past the last column acts at the last one
  };
  for (const auto& c : cases) {
    const int n = winopen(5, 10, 5, 29, "", flags, 0, 0, 1, ' ');
    ASSERT_EQ(n, 1);
    Window& w = window_state.table[n];
    for (int i = 0; i < w.buf_cols; ++i) w.cells[i] = make_cell(static_cast<unsigned char>('A' + i), 0x1E);
    w.margin_left = static_cast<std::int16_t>(c.margin);
    w.cur_col = static_cast<std::int16_t>(c.col);
    const int live = core_state.alloc_count;
    winputsattr("\r", 0x07);
    std::string row;
    for (int i = 0; i < w.buf_cols; ++i) {
      const Cell cell = w.cells[i];
      row.push_back(cell == make_cell(w.fill_char, w.fill_attr) ? '.' : static_cast<char>(cell_char(cell)));
    }
    EXPECT_EQ(row, c.want) << "cursor " << c.col << ", margin " << c.margin;
    EXPECT_EQ(w.cur_row, 0);
    EXPECT_EQ(w.cur_col, std::min(c.margin, w.buf_cols - 1));
    EXPECT_EQ(core_state.alloc_count, live);
    EXPECT_TRUE(display_matches());
    ASSERT_EQ(winclose(n), 0);
  }
}

}  // namespace
}  // namespace casement::testing
