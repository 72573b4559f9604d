// Calls made while a block echo's screen updates are still owed: the converter's
// dialog has just taken a block of lines whose echo outlasts the call (its rows and
// the cursor not yet written to the screen). Whatever a caller does next must act on
// the screen and the window as they are shown, and give what it gives when the owed
// updates were written first.
#include <functional>
#include <string>
#include <vector>

#include "text_fixture.h"

namespace casement::testing {
namespace {

// What a call gives back (results and what it wrote through its pointers).
using Said = std::vector<long>;

struct OwedCase {
  const char* name;
  std::function<void(Said&)> call;
};

void say_cells(Said& said, const Cell* cells, int count) {
  if (cells == nullptr) return;
  for (int i = 0; i < count; ++i) said.push_back(cells[i]);
}

const std::vector<OwedCase>& owed_cases() {
  static const std::vector<OwedCase> cases = {
      // The cell writer and the text output.
      {"bufputc", [](Said& s) { s.push_back(bufputc(1, 'Q', 0x4E)); }},
      {"bufctrl", [](Said& s) { s.push_back(bufctrl(1, 13, 0x4E)); }},
      {"bufadvance", [](Said& s) { s.push_back(bufadvance(1, 1)); }},
      {"winexposed", [](Said& s) { s.push_back(winexposed(1, 19, 2)); }},
      {"winputc", [](Said&) { winputc('Z', 0x4E); }},
      {"winputs", [](Said&) { winputs("abc\ndef"); }},
      {"winputsindent", [](Said&) { winputsindent("abc def", 2); }},
      {"winwrite", [](Said&) { winwrite("abc ^1def", 0, 0x4E, 0x1F); }},
      {"winputbytes", [](Said&) { winputbytes(reinterpret_cast<const unsigned char*>("xy\n"), 3); }},
      {"curstep", [](Said&) { curstep(); }},
      {"winrowok", [](Said& s) { s.push_back(winrowok(19)); }},
      {"winsay", [](Said&) { winsay(2, 3, "said", -1); }},
      {"winsaydef", [](Said&) { winsaydef(2, 3, "said"); }},
      {"winputsattr", [](Said&) { winputsattr("ab", 0x4E); }},
      {"winlocate", [](Said& s) { s.push_back(winlocate(1, 3, 4)); }},
      {"winsayin", [](Said&) { winsayin(1, 4, 5, "in"); }},
      {"winsayinattr", [](Said&) { winsayinattr(1, 4, 5, "in", 0x4E); }},
      {"winputsin", [](Said&) { winputsin(1, "in", 0x4E); }},
      {"winpaint", [](Said& s) { s.push_back(winpaint(1, 0x4E, 12)); }},
      {"bufclreol", [](Said&) { bufclreol(1, 0x4E); }},
      {"winclreol", [](Said&) { winclreol(); }},
      {"winclreolattr", [](Said&) { winclreolattr(0x4E); }},
      // The queries.
      {"winbuffer", [](Said& s) { say_cells(s, winbuffer(1), DIALOG_ROWS * DIALOG_COLS); }},
      {"winrecord",
       [](Said& s) {
         const Window* w = winrecord(1);
         if (w == nullptr) return;
         s.insert(s.end(), {w->cur_row, w->cur_col, w->view_row, w->view_col});
         say_cells(s, w->cells, DIALOG_ROWS * DIALOG_COLS);
       }},
      {"wincurget",
       [](Said& s) {
         std::int16_t r = -1, c = -1;
         s.insert(s.end(), {wincurget(1, &r, &c), r, c});
       }},
      {"winview",
       [](Said& s) {
         std::int16_t r = -1, c = -1;
         s.insert(s.end(), {winview(1, &r, &c), r, c});
       }},
      // Windows opened, closed, cleared, moved, raised and hidden.
      {"winopensimple", [](Said& s) { s.push_back(winopensimple(5, 5, 15, 40, "over")); }},
      {"winclose", [](Said& s) { s.push_back(winclose(1)); }},
      {"bufclear", [](Said&) { bufclear(1, 0x4E); }},
      {"winclear", [](Said&) { winclear(1, 0x4E); }},
      {"winclearattr", [](Said&) { winclearattr(0x4E); }},
      {"winclearcur", [](Said&) { winclearcur(); }},
      {"backdropsave", [](Said&) { backdropsave(); }},
      {"winmove", [](Said& s) { s.push_back(winmove(1, 2, 0, 23, 79)); }},
      {"winhide", [](Said& s) { s.push_back(winhide(1)); }},
      {"winselect", [](Said& s) { s.push_back(winselect(1)); }},
      {"viewfollow", [](Said& s) { s.push_back(viewfollow(1)); }},
      {"wincompose", [](Said& s) { s.push_back(wincompose(1)); }},
      {"composeall", [](Said&) { composeall(0); }},
      {"composeothers", [](Said&) { composeothers(1); }},
      {"winerase", [](Said&) { winerase(1); }},
      {"winflush", [](Said&) { winflush(1); }},
      {"winflushup", [](Said&) { winflushup(1); }},
      {"wincursor", [](Said&) { wincursor(1); }},
      {"winborder", [](Said&) { winborder(1, 2); }},
      {"showeffect", [](Said&) { showeffect(1); }},
      {"hideeffect", [](Said&) { hideeffect(1); }},
      // The screen straight.
      {"framedraw", [](Said&) { framedraw(3, 3, 10, 30, 0x4E); }},
      {"frameflush", [](Said& s) { s.push_back(frameflush(2, 2, 10, 40)); }},
      {"scrscrollup", [](Said&) { scrscrollup(2, 10, 15, 40, 1, 0x1F); }},
      {"scrscrolldown", [](Said&) { scrscrolldown(2, 10, 15, 40, 1, 0x1F); }},
      {"curset", [](Said&) { curset(3, 4); }},
      {"curhide", [](Said&) { curhide(); }},
      {"curshow", [](Said&) { curshow(1); }},
      {"scrmode", [](Said& s) { s.push_back(scrmode(1, 5)); }},
      {"scrvga50", [](Said&) { scrvga50(); }},
      {"scrbuffers", [](Said&) { scrbuffers(); }},
      {"scrend", [](Said&) { scrend(1); }},
  };
  return cases;
}

class OwedTest : public TextTest {
 protected:
  // A fresh dialog after a block of lines whose echo outlasts the call; with settled,
  // video memory is read at once, which writes what the echo owes.
  void owe(bool settled) {
    boot(pc::MachineConfig{});
    start();
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "OWED LINE " + std::to_string(i) + "\n";
    winputbytes(reinterpret_cast<const unsigned char*>(lines.data()), lines.size());
    ASSERT_TRUE(pc::owed_state.owed) << "the block echo owes nothing: the cases below would show nothing";
    if (settled) (void)video();
  }
};

// What a caller can see after a call, read as a renderer reads it: video memory first
// (that read writes whatever is still owed), then the screen image, the current window
// (its buffer, cursor and view; none when it was closed) and both cursors.
struct Shown {
  std::vector<Cell> video, image, buffer;
  std::vector<int> window, cursors;
};

TEST_F(OwedTest, ACallWhileTheEchoOwesItsUpdatesGivesWhatItGivesAfterThem) {
  auto shown = [this] {
    Shown s;
    s.video = video();
    s.image = image();
    const Window& w = win(window_state.current_window);
    if (w.cells != nullptr) s.buffer = buffer(window_state.current_window);
    s.window = {window_state.current_window, w.cur_row, w.cur_col, w.view_row, w.view_col};
    s.cursors = {display_state.cursor_row, display_state.cursor_col, m->cursor().row, m->cursor().col,
                 m->cursor().start, m->cursor().end};
    return s;
  };
  for (const OwedCase& c : owed_cases()) {
    Said got_said, want_said;
    owe(false);
    c.call(got_said);
    const Shown got = shown();
    owe(true);
    c.call(want_said);
    const Shown want = shown();
    EXPECT_EQ(got_said, want_said) << c.name << ": what the call gave back";
    EXPECT_TRUE(got.video == want.video) << c.name << ": video memory";
    EXPECT_TRUE(got.image == want.image) << c.name << ": the screen image";
    EXPECT_TRUE(got.buffer == want.buffer) << c.name << ": the current window's buffer";
    EXPECT_EQ(got.window, want.window) << c.name << ": the current window, its cursor and view";
    EXPECT_EQ(got.cursors, want.cursors) << c.name << ": the layer cursor and the hardware cursor (row, column, shape)";
  }
}

}  // namespace
}  // namespace casement::testing
