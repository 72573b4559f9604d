// Choosing from a pick list: the window laid out from the head, the keys that move
// through the choices and the keys that end the choosing.
#include <string>
#include <vector>

#include "fixture.h"

namespace casement::testing {
namespace {

// Drives pickrun with queued keys and checks its result, the item it reports and the window it
// drew. That window is closed before pickrun returns, so the screen has to be observed from
// inside: a key filter runs as a key is read and copies what it sees into the global snap. A test
// therefore resets snap before a run whose window it wants to inspect, and reads it afterwards.
// Some tests replace the filter with one that collects the highlighted rows when Enter arrives.
constexpr KeyCode HOME = 0x147, END = 0x14F, CTRL_END = 0x175, CTRL_HOME = 0x177, UP = 0x148,
                  DOWN = 0x150, ESC = 0x1B, F5 = 0x13F, CTRL_ENTER = 0x0A;

// What the screen and the list's window looked like when the first key was read.
struct Snapshot {
  // Assigning a fresh Snapshot clears this pointer too, so it must be set again before the next
  // key is read.
  pc::Machine* m = nullptr;
  bool taken = false;
  int window = 0;
  // A copy, because the table entry is of no use once the list has closed its window.
  Window record;
  std::string title;  // the record's copy goes with the window
  std::vector<std::string> rows;      // the screen rows the window covers
  std::vector<unsigned> first_attrs;  // attribute of the first interior cell of each row
  bool cursor_hidden = false;
};
Snapshot snap;

KeyCode take_snapshot(KeyCode key) {
  // Just the first key takes the picture, before any movement has changed the highlight. Later
  // keys, and later runs without a reset, leave it as it is.
  if (!snap.taken) {
    snap.taken = true;
    snap.window = window_state.current_window;
    snap.record = window_state.table[snap.window];
    snap.title = snap.record.title != nullptr ? snap.record.title : "";
    const Window& w = snap.record;
    // With a border the first interior column is one to the right of the window's edge; without
    // one it is the edge itself.
    const int b = (w.flags & WIN_BORDER) ? 1 : 0;
    // Border rows are included, so in a bordered list rows[1] is the first choice, while in a
    // one-row list it is rows[0].
    for (int r = w.top; r <= w.bottom; ++r) {
      snap.rows.push_back(snap.m->text(r, w.left, w.right - w.left + 1));
      snap.first_attrs.push_back(cell_attr(snap.m->cell(r, w.left + b)));
    }
    snap.cursor_hidden = snap.m->cursor().hidden();
  }
  return key;
}

class PickRunTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    scrstart(0);
    snap = Snapshot{};
    snap.m = m;
    keyboard_state.key_filter = take_snapshot;
  }
  // The first string becomes the head, with its optional numbers and title, and the others become
  // the choices. The null that ends the array is added here.
  PickItem* list(std::initializer_list<const char*> strings) {
    std::vector<const char*> all(strings);
    all.push_back(nullptr);
    return picklist(all.data());
  }
  // Queues the keys behind those already waiting, then runs the list. Callers that don't care
  // about the item get a local one, so pickrun receives a valid pointer either way.
  int run(PickItem* head, std::initializer_list<KeyCode> keys, PickItem** chosen = nullptr) {
    for (KeyCode key : keys) host.press(key);
    PickItem* out = nullptr;
    int result = pickrun(head, chosen != nullptr ? chosen : &out);
    return result;
  }
  // Number 0 is the head and 1 the first choice, matching the numbers pickrun returns. The list
  // must have at least n choices, since the links are followed unchecked.
  PickItem* choice(PickItem* head, int n) {
    PickItem* item = head;
    for (int i = 0; i < n; ++i) item = item->next;
    return item;
  }
};

TEST_F(PickRunTest, HeadWithoutNumbersOpensAtTheTopLeft) {
  PickItem* head = list({"Colours", "Red", "Green", "Blue"});
  // Row 2 lies inside the area the window will cover, rows 0 to 4, so it shows whether the screen
  // is put back.
  const std::string before = m->text(2);
  PickItem* chosen = nullptr;
  EXPECT_EQ(run(head, {KEY_ENTER}, &chosen), 1);
  EXPECT_EQ(chosen, head->next);
  ASSERT_TRUE(snap.taken);
  const Window& w = snap.record;
  EXPECT_EQ(w.top, 0);
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(w.bottom, 4) << "3 interior rows";
  EXPECT_EQ(w.right, 8) << "7 interior columns: the title is the widest text";
  EXPECT_EQ(snap.title, "Colours");
  // WIN_CURSOR is part of the mask but not of the expected value, so this also checks that the
  // flag is off.
  EXPECT_EQ(w.flags & (WIN_BORDER | WIN_MARKERS | WIN_CURSOR),
            static_cast<unsigned>(WIN_BORDER | WIN_MARKERS));
  ASSERT_EQ(snap.rows.size(), 5u);
  EXPECT_EQ(snap.rows[1].substr(1, 7), "Red    ");
  EXPECT_EQ(snap.rows[2].substr(1, 7), "Green  ");
  EXPECT_EQ(snap.rows[3].substr(1, 7), "Blue   ");
  const ColourScheme& six = scheme_state.scheme[6];
  EXPECT_EQ(snap.first_attrs[1], six.slot[SLOT_EDIT]) << "the start choice is highlighted";
  EXPECT_EQ(snap.first_attrs[2], six.slot[SLOT_TEXT]);
  EXPECT_EQ(snap.first_attrs[3], six.slot[SLOT_TEXT]);
  EXPECT_TRUE(snap.cursor_hidden);
  // The window is gone again and the screen is as it was.
  EXPECT_EQ(window_state.open_count, 0);
  EXPECT_EQ(m->text(2), before);
}

TEST_F(PickRunTest, ListIsMovedLeftAndUpOntoTheScreen) {
  PickItem* head = list({"5 70 10 1 Pick", "Twelve chars", "Second item."});
  EXPECT_EQ(run(head, {ESC}), 0);
  // Twelve characters and two border columns make 14, and 80 - 14 = 66 is the last column where
  // that fits.
  EXPECT_EQ(snap.record.left, 66);
  EXPECT_EQ(snap.record.right, 79);
  EXPECT_EQ(snap.record.top, 5);
  EXPECT_EQ(snap.record.bottom, 8) << "two choices: visible rows are the smaller of 10 and 2";
  for (const char* one_past : {"5 67 10 1 Pick", "5 68 10 1 Pick"}) {  // the border one or two columns off
    // The head's text is read anew at each run, so changing it moves the same list without
    // rebuilding it. At column 67 the right border would fall on column 80, one past the last.
    head->text = one_past;
    snap = Snapshot{};
    snap.m = m;
    EXPECT_EQ(run(head, {ESC}), 0) << one_past;
    EXPECT_EQ(snap.record.left, 66) << one_past;
    EXPECT_EQ(snap.record.right, 79) << one_past;
  }

  snap = Snapshot{};
  snap.m = m;
  PickItem* low = list({"22 3 10 2 Low", "One", "Two", "Three"});
  EXPECT_EQ(run(low, {KEY_ENTER}), 2) << "starts at the second choice";
  // Three choices and the border need five rows, 20 to 24, so the requested row 22 gives way.
  EXPECT_EQ(snap.record.bottom, 24);
  EXPECT_EQ(snap.record.top, 20) << "moved up so that three rows and the border fit";

  // Numbers far past the screen are moved back onto it like any other.
  snap = Snapshot{};
  snap.m = m;
  // These numbers are larger than a 32-bit integer holds, so reading them must not wrap into a
  // negative or small position. The window is 6 columns by 4 rows, which puts it at 74 and 21.
  PickItem* huge = list({"99999999999 99999999999 2 1 Huge", "A", "B", "C"});
  EXPECT_EQ(run(huge, {KEY_ENTER}), 1);
  EXPECT_EQ(snap.record.left, 74);
  EXPECT_EQ(snap.record.right, 79);
  EXPECT_EQ(snap.record.top, 21);
  EXPECT_EQ(snap.record.bottom, 24);
}

TEST_F(PickRunTest, ListLongerThanTheScreenShowsTheRowsThatFit) {
  // Forty choices: by default every choice is a visible row, more than 25 screen rows hold.
  std::vector<std::string> names;
  for (int i = 1; i <= 40; ++i) names.push_back("item" + std::to_string(i));
  std::vector<const char*> strings{"Many"};
  for (const std::string& s : names) strings.push_back(s.c_str());
  strings.push_back(nullptr);
  PickItem* head = picklist(strings.data());
  PickItem* chosen = nullptr;
  // Of 25 screen rows the border takes two. Ctrl-End goes from choice 1 to 24 and End to 25; a
  // page of 40 would have ended on the last choice instead.
  EXPECT_EQ(run(head, {CTRL_END, END, KEY_ENTER}, &chosen), 25) << "a page is the 23 rows shown";
  EXPECT_EQ(chosen, choice(head, 25));
  ASSERT_TRUE(snap.taken);
  EXPECT_EQ(snap.record.top, 0);
  EXPECT_EQ(snap.record.bottom, 24);
  // The buffer keeps a row for each choice although only 23 are shown, which is what lets the view
  // scroll.
  EXPECT_EQ(snap.record.buf_rows, 40);
  EXPECT_EQ(host.exhausted_reads, 0);

  // A visible count from the head that the screen cannot hold is cut the same way.
  snap = Snapshot{};
  snap.m = m;
  // 31 choices, so the 30 visible rows asked for are limited by the screen and not by the list.
  // The window also has to give up its row 4 to fill the full height.
  PickItem* tall = list({"4 0 30 1 Tall", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",
                         "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "a",
                         "b", "c", "d", "e"});
  EXPECT_EQ(run(tall, {KEY_ENTER}), 1);
  EXPECT_EQ(snap.record.top, 0);
  EXPECT_EQ(snap.record.bottom, 24);
}

TEST_F(PickRunTest, OneRowListHasNoBorderAndWraps) {
  PickItem* head = list({"3 10 1 1 Size", "Small", "Medium", "Large"});
  PickItem* chosen = nullptr;
  // From 1 the three Ends go to 2, 3 and back to 1. A list with one visible row turns over at its
  // ends, with no beep.
  EXPECT_EQ(run(head, {END, END, END, KEY_ENTER}, &chosen), 1) << "past the last wraps to the first";
  EXPECT_EQ(chosen, choice(head, 1));
  EXPECT_EQ(snap.record.flags & (WIN_BORDER | WIN_MARKERS), static_cast<unsigned>(WIN_MARKERS));
  EXPECT_EQ(snap.record.top, 3);
  EXPECT_EQ(snap.record.bottom, 3);
  EXPECT_EQ(snap.record.left, 10);
  // Six columns, 10 to 15, for "Medium", the widest choice; no border is added.
  EXPECT_EQ(snap.record.right, 15);
  EXPECT_EQ(snap.rows[0], "Small ");
  EXPECT_EQ(run(head, {HOME, KEY_ENTER}, &chosen), 3) << "before the first wraps to the last";
  EXPECT_EQ(chosen, choice(head, 3));
  EXPECT_EQ(host.beeps, 0);
}

TEST_F(PickRunTest, HomeAndEndStopAtTheEndsOfABorderedList) {
  PickItem* head = list({"Three", "A", "B", "C"});
  PickItem* chosen = nullptr;
  // Home at the first choice beeps, two Ends reach the third, the next End beeps, and Home steps
  // back to 2. The two beeps are the two keys that could not move.
  EXPECT_EQ(run(head, {HOME, END, END, END, HOME, KEY_ENTER}, &chosen), 2);
  EXPECT_EQ(chosen, choice(head, 2));
  EXPECT_EQ(host.beeps, 2);

  head->text = "0 0 3 2 Three";  // from the second choice Home reaches the first
  host.beeps = 0;
  EXPECT_EQ(run(head, {HOME, KEY_ENTER}, &chosen), 1);
  EXPECT_EQ(chosen, choice(head, 1));
  EXPECT_EQ(host.beeps, 0);
}

TEST_F(PickRunTest, PagingMovesByTheVisibleRows) {
  PickItem* head = list({"0 0 3 1 Ten", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  struct Case {
    const char* head;
    KeyCode key;
    int want;
    // A beep means that the key moved nothing. A page cut short still moves: from 9 a page of 3
    // would reach 12 and stops at 10 in silence, while from 10 it beeps.
    int beeps;
  } cases[] = {
      {"0 0 3 1 Ten", CTRL_END, 4, 0},  {"0 0 3 9 Ten", CTRL_END, 10, 0},
      {"0 0 3 10 Ten", CTRL_END, 10, 1}, {"0 0 3 10 Ten", CTRL_HOME, 7, 0},
      {"0 0 3 2 Ten", CTRL_HOME, 1, 0},  {"0 0 3 1 Ten", CTRL_HOME, 1, 1},
  };
  for (const Case& c : cases) {
    head->text = c.head;
    host.beeps = 0;
    PickItem* chosen = nullptr;
    EXPECT_EQ(run(head, {c.key, KEY_ENTER}, &chosen), c.want) << c.head;
    EXPECT_EQ(chosen, choice(head, c.want)) << c.head;
    EXPECT_EQ(host.beeps, c.beeps) << c.head;
  }
}

TEST_F(PickRunTest, TheViewFollowsTheCurrentChoice) {
  PickItem* head = list({"0 0 3 1 Ten", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"});
  // At Enter, the highlighted rows on the screen: the current choice's alone, in view,
  // whether it came there by paging, by a step, or as the start choice below the first
  // page; the row it left is painted back.
  struct Watch {
    // Static, so that it can stand as a plain function pointer. It looks at Enter, after the other
    // keys have been handled and while the window is still open.
    static KeyCode filter(KeyCode key) {
      if (key == KEY_ENTER) {
        const Window& w = window_state.table[window_state.current_window];
        // Runs between the border rows only, and collects each highlighted row, not just the
        // first, so a row left highlighted by mistake would show up as an extra entry.
        for (int r = w.top + 1; r < w.bottom; ++r) {
          if (cell_attr(snap.m->cell(r, w.left + 1)) == w.edit_attr)
            snap.rows.push_back(snap.m->text(r, w.left + 1, 3));
        }
      }
      return key;
    }
  };
  const struct {
    const char* head;
    std::vector<KeyCode> keys;
    int want;
    const char* highlighted;
  } cases[] = {
      {"0 0 3 1 Ten", {CTRL_END}, 4, "c4 "},  {"0 0 3 9 Ten", {CTRL_END}, 10, "c10"},
      {"0 0 3 2 Ten", {CTRL_HOME}, 1, "c1 "}, {"0 0 3 8 Ten", {}, 8, "c8 "},
      {"0 0 3 2 Ten", {HOME}, 1, "c1 "},      {"0 0 3 2 Ten", {END}, 3, "c3 "},
  };
  // Takes the place of take_snapshot, so in this test snap holds nothing but the collected rows.
  keyboard_state.key_filter = Watch::filter;
  for (const auto& c : cases) {
    head->text = c.head;
    snap.rows.clear();
    // Queued before run adds its Enter, so the movement comes first.
    for (KeyCode key : c.keys) host.press(key);
    EXPECT_EQ(run(head, {KEY_ENTER}), c.want) << c.head;
    EXPECT_EQ(snap.rows, std::vector<std::string>{c.highlighted}) << c.head << ": not the current choice alone";
  }
}

TEST_F(PickRunTest, ATypedKeyEndsTheListAndIsReadNext) {
  PickItem* head = list({"Colours", "Red", "Green", "Blue"});
  // The letter is not a choice, so the list ends with -3 and leaves the key to be read by whoever
  // comes next; keyget returns it here.
  EXPECT_EQ(run(head, {END, 'a'}), -3);
  EXPECT_EQ(keyget(), 'a');
  EXPECT_EQ(host.exhausted_reads, 0);
  // An extended key that means nothing here is ignored.
  EXPECT_EQ(run(head, {F5, KEY_ENTER}), 1);
  EXPECT_EQ(host.beeps, 0);
}

TEST_F(PickRunTest, EndingKeysGiveTheirResults) {
  PickItem* head = list({"Colours", "Red", "Green", "Blue"});
  struct Case {
    KeyCode key;
    int want;
  } cases[] = {{KEY_ENTER, 2}, {CTRL_ENTER, 30002}, {ESC, 0}, {UP, -1}, {DOWN, -2}};
  for (const Case& c : cases) {
    PickItem* chosen = nullptr;
    EXPECT_EQ(run(head, {END, c.key}, &chosen), c.want) << c.key;
    // The current item is reported for each ending key, even when nothing was chosen, so the
    // result and not the item tells whether there was a choice.
    EXPECT_EQ(chosen, choice(head, 2)) << c.key;
    EXPECT_EQ(window_state.open_count, 0);
  }
}

TEST_F(PickRunTest, ListsThatCannotRunReadNoKeys) {
  PickItem* lone = list({"Nothing"});
  // Start choices outside 1 to 3 are refused at both ends: 4 here and 0 in the next list.
  PickItem* three = list({"0 0 3 4 Three", "A", "B", "C"});
  PickItem* zero = list({"0 0 3 0 Three", "A", "B", "C"});
  PickItem* off = list({"-1 0 3 1 Off", "A"});
  // One column more than the screen has, even before the border is counted.
  const std::string too_wide(81, 'w');
  PickItem* wide = list({"Wide", too_wide.c_str()});
  PickItem bad{};
  for (PickItem* head : {lone, three, zero, off, wide, &bad, static_cast<PickItem*>(nullptr)}) {
    // Starts as a real item, so the null expected below must have been written by pickrun.
    PickItem* chosen = lone;
    host.press(KEY_ENTER);
    EXPECT_EQ(pickrun(head, &chosen), PICK_CANNOT_RUN);
    EXPECT_EQ(chosen, nullptr);
    // The Enter is still waiting, which shows that the list was refused before it touched the
    // keyboard.
    EXPECT_EQ(host.keys.size(), 1u) << "no key is read";
    EXPECT_EQ(window_state.open_count, 0);
    host.keys.clear();
  }
  // Left by the final entry of the loop, the null head. The too-wide list has an error of its own,
  // so it is run again below with the error cleared.
  EXPECT_EQ(core_state.last_error, ERR_BAD_PICKLIST);
  core_state.last_error = 0;
  // A null place for the chosen item is accepted as well.
  EXPECT_EQ(pickrun(wide, nullptr), PICK_CANNOT_RUN);
  EXPECT_EQ(core_state.last_error, ERR_TOO_LARGE) << "a list wider than the screen";

  // Exactly as wide as the screen, border included, a list runs.
  const std::string widest(78, 'w'), widest_row(80, 'r');
  for (PickItem* head : {list({"Fits", widest.c_str()}), list({"0 0 1 1 Row", widest_row.c_str()})}) {
    PickItem* chosen = nullptr;
    host.press(KEY_ENTER);
    EXPECT_EQ(pickrun(head, &chosen), 1) << head->text;
    EXPECT_EQ(chosen, head->next) << head->text;
  }
}


// Long lists, up to the largest the layer takes: the window's buffer holds every
// choice (30000 choices of 20 characters are 1.2 MB of cells). Paging to the end
// shows the last choice highlighted on the screen, and Enter chooses it. One choice
// more than PICK_MAX_CHOICES is refused, and says why.
TEST_F(PickRunTest, ListsOfThousandsOfChoicesRunToTheirLastChoice) {
  struct Watch {
    static KeyCode filter(KeyCode key) {
      if (key == KEY_ENTER) {
        const Window& w = window_state.table[window_state.current_window];
        for (int r = w.top + 1; r < w.bottom; ++r)
          if (cell_attr(snap.m->cell(r, w.left + 1)) == w.edit_attr)
            snap.rows.push_back(snap.m->text(r, w.left + 1, 20));
      }
      return key;
    }
  };
  keyboard_state.key_filter = Watch::filter;
  for (int n : {1000, 2000, 30000, 30001}) {
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) {
      std::string s = "choice " + std::to_string(i);
      // Pads each name to 20 characters, the width the filter reads back. The longest, "choice
      // 30001", has 12, so the subtraction stays positive.
      names.push_back(s + std::string(20 - s.size(), '.'));
    }
    std::vector<const char*> strings{"Long"};
    for (const std::string& s : names) strings.push_back(s.c_str());
    strings.push_back(nullptr);
    PickItem* head = picklist(strings.data());
    ASSERT_NE(head, nullptr);
    // Counted after the list is built, so the later comparison covers only what pickrun itself
    // allocates, including on the refused size.
    const int live = core_state.alloc_count;
    snap.rows.clear();
    host.keys.clear();
    // Enough pages of 23 rows to reach the end: for 1000 that is 44 presses, and 1 + 44 * 23 =
    // 1013. A surplus press would just stay on the last choice.
    for (int i = 0; i < n / 23 + 1; ++i) host.press(CTRL_END);
    host.press(KEY_ENTER);
    PickItem* chosen = nullptr;
    core_state.last_error = 0;
    const int result = pickrun(head, &chosen);
    if (n <= PICK_MAX_CHOICES) {
      EXPECT_EQ(result, n);
      EXPECT_EQ(chosen, choice(head, n)) << n;
      // A single entry means that only the last choice is highlighted after all the paging.
      EXPECT_EQ(snap.rows, std::vector<std::string>{names.back()}) << n;
      EXPECT_EQ(core_state.last_error, 0) << n;
      EXPECT_EQ(host.exhausted_reads, 0);
    } else {
      EXPECT_EQ(result, PICK_CANNOT_RUN);
      EXPECT_EQ(core_state.last_error, ERR_TOO_LARGE);
      EXPECT_EQ(chosen, nullptr);
    }
    EXPECT_EQ(window_state.open_count, 0);
    EXPECT_EQ(core_state.alloc_count, live) << n;
    for (PickItem* item = head; item != nullptr;) {
      // Fetched before the item is freed, as it is read from the item itself.
      PickItem* next = item->next;
      memfree(item);
      item = next;
    }
  }
}

}  // namespace
}  // namespace casement::testing
