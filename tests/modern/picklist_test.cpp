// Pick lists on their own, and the named keys: a list built from a range gives the
// choice or nothing, and every key has a readable name.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "modern/modern_fixture.h"

namespace casement::modern {
namespace {

using testing::code_of;
using testing::ModernTest;

class ModernPickList : public ModernTest {
 protected:
  Session s;
  void SetUp() override {
    ModernTest::SetUp();
    s = start();
  }
};

TEST_F(ModernPickList, GivesTheChosenIndexTextAndValueOrNothing) {
  const std::vector<std::string> fruit = {"apple", "banana", "cherry"};
  PickList list(fruit, {.title = "Fruit"});
  struct Case {
    std::vector<KeyCode> keys;
    bool chosen;
    std::size_t index;
    bool accepted;
  };
  const Case cases[] = {
      {{keycode::enter}, true, 0, false},
      {{keycode::end, keycode::end, keycode::enter}, true, 2, false},
      {{keycode::end, keycode::home, keycode::ctrl_enter}, true, 0, true},
      {{keycode::end, keycode::esc}, false, 0, false},
      {{keycode::down}, false, 0, false},  // the field keys leave the list too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    for (KeyCode k : c.keys) host.press(k);
    auto r = list.run();
    ASSERT_TRUE(r.has_value()) << r.error().text;
    ASSERT_EQ(r->has_value(), c.chosen);
    if (c.chosen) {
      EXPECT_EQ((*r)->index, c.index);
      EXPECT_EQ((*r)->text, fruit[c.index]);
      EXPECT_EQ((*r)->value, fruit[c.index]);
      EXPECT_EQ((*r)->accepted, c.accepted);
    }
    EXPECT_EQ(window_state.open_count, 0);  // its window is gone again
  }
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(ModernPickList, PairsShowTheirTextAndGiveTheirValueCentredUnlessPlaced) {
  const std::map<std::string, std::string> sizes = {{"large", "L"}, {"medium", "M"}, {"small", "S"}};
  PickList list(sizes);
  std::string middle_row, placed_row;
  bool looked = false;
  ASSERT_TRUE(s.on_key([&](KeyCode k) {
                 if (!looked) middle_row = row(11);  // the first choice's
                 looked = true;
                 return k;
               }).has_value());
  host.press(keycode::end);
  host.press(keycode::enter);
  auto r = list.run();
  ASSERT_TRUE(r.has_value() && r->has_value());
  EXPECT_EQ((*r)->text, "medium");
  EXPECT_EQ((*r)->value, "M");
  // 3 choices and a border in 25 rows: rows 10 to 14; 6 columns and a border: from 36.
  EXPECT_EQ(middle_row, std::string(36, ' ') + "║large ║");

  list.options().top = 2;
  list.options().left = 5;
  list.options().start = 2;
  looked = false;
  ASSERT_TRUE(s.on_key([&](KeyCode k) {
                 if (!looked) placed_row = at(3, 6, 6);
                 looked = true;
                 return k;
               }).has_value());
  host.press(keycode::enter);
  r = list.run();
  ASSERT_TRUE(r.has_value() && r->has_value());
  EXPECT_EQ((*r)->value, "S");  // it started on the third choice
  EXPECT_EQ(placed_row, "large ");
}

// Centred lists: a one-row list has no border, a list of some rows of more texts is
// centred by the rows it shows.
TEST_F(ModernPickList, ACentredListIsCentredByWhatItShows) {
  const struct {
    PickOptions options;
    int row, col;  // where the first choice shows
  } cases[] = {
      {{.rows = 1}, 12, 37},  // 25 - 1 rows, 80 - 5 columns, no border: row 12, column 37
      {{.rows = 3}, 11, 37},  // 3 rows and a border: rows 10 to 14; 5 columns and a border: from 37
  };
  const std::vector<std::string> texts = {"alpha", "beta", "gamma", "delta", "omega"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.rows);
    std::string first;
    ASSERT_TRUE(s.on_key([&](KeyCode k) {
                   first = at(c.row, c.col, 5);
                   return k;
                 }).has_value());
    host.press(keycode::enter);
    auto r = PickList(texts, c.options).run();
    ASSERT_TRUE(r.has_value() && r->has_value());
    EXPECT_EQ((*r)->text, "alpha");
    EXPECT_EQ(first, "alpha");
  }
}

// The largest list the layer takes: its last choice is told apart from the first
// accepted one (the layer's results for the two lie next to each other).
TEST_F(ModernPickList, TheLastChoiceOfTheLargestListIsChosenOrAccepted) {
  std::vector<std::string> texts;
  for (int i = 1; i <= PICK_MAX_CHOICES; ++i) texts.push_back("c" + std::to_string(i));
  PickList list(texts, {.start = texts.size() - 1});
  for (const auto& [key, accepted] : {std::pair{keycode::enter, false}, std::pair{keycode::ctrl_enter, true}}) {
    host.press(key);
    auto r = list.run();
    ASSERT_TRUE(r.has_value()) << r.error().text;
    ASSERT_TRUE(r->has_value()) << key_name(key);
    EXPECT_EQ((*r)->index, texts.size() - 1) << key_name(key);
    EXPECT_EQ((*r)->text, texts.back()) << key_name(key);
    EXPECT_EQ((*r)->accepted, accepted) << key_name(key);
  }
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(ModernPickList, AListThatCannotRunIsAnError) {
  EXPECT_EQ(code_of(PickList().run()), ERR_PICK_EMPTY);
  EXPECT_EQ(code_of(PickList({"a", "b"}, {.start = 2}).run()), errc::bad_argument);
  EXPECT_EQ(code_of(PickList({std::string(81, 'w')}).run()), ERR_TOO_LARGE);
  ASSERT_TRUE(s.end().has_value());
  EXPECT_EQ(code_of(PickList({"a"}).run()), errc::no_session);
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST(ModernKeys, EveryKeyHasAReadableName) {
  const std::pair<KeyCode, const char*> names[] = {
      {keycode::enter, "Enter"},       {keycode::esc, "Esc"},
      {keycode::tab, "Tab"},           {keycode::shift_tab, "Shift+Tab"},
      {keycode::ctrl_enter, "Ctrl+Enter"}, {' ', "Space"},
      {'a', "a"},                      {'%', "%"},
      {0x01, "Ctrl+A"},                {0x1A, "Ctrl+Z"},
      {keycode::f1, "F1"},             {keycode::f12, "F12"},
      {keycode::shift_fn(3), "Shift+F3"}, {keycode::ctrl_fn(11), "Ctrl+F11"},
      {keycode::alt_fn(10), "Alt+F10"},   {keycode::ctrl_left, "Ctrl+Left"},
      {keycode::alt_del, "Alt+Del"},   {keycode::pgdn, "PgDn"},
      {0x110, "Alt+Q"},                {0x12D, "Alt+X"},
      {0x126, "Alt+L"},                {0x178, "Alt+1"},
      {0x181, "Alt+0"},                {0x1FF, "Key 0x1FF"},
      {0xB0, "Key 0xB0"},
      // The ends of each pattern, and the codes just past them.
      {'!', "!"},                      {'~', "~"},
      {0x80, "Key 0x80"},              {0x00, "Key 0x0"},
      {0x1B, "Esc"},                   {0x100, "Key 0x100"},
      {0x119, "Alt+P"},                {0x11A, "Key 0x11A"},
      {0x11E, "Alt+A"},                {0x127, "Key 0x127"},
      {0x12C, "Alt+Z"},                {0x132, "Alt+M"},
      {0x133, "Key 0x133"},            {0x177, "Ctrl+Home"},
      {0x182, "Key 0x182"},            {keycode::f11, "F11"},
      {keycode::shift_fn(1), "Shift+F1"}, {keycode::alt_fn(12), "Alt+F12"},
      {keycode::ctrl_fn(1), "Ctrl+F1"},
  };
  for (const auto& [code, name] : names) EXPECT_EQ(key_name(code), name) << code;
}

TEST_F(ModernPickList, TheKeyCommandsAreTheTableTheFormsRead) {
  key_commands().key_escape = keycode::f10;
  std::string a = "a";
  auto w = s.open({.top = 0, .left = 0, .height = 5, .width = 20});
  ASSERT_TRUE(w.has_value());
  Form form(*w);
  form.text(1, 0, a, "xx");
  host.type("zz");
  host.press(keycode::f10);
  auto end = form.run();
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->escaped);
  EXPECT_EQ(end->key, keycode::f10);
  EXPECT_EQ(a, "a");
  key_commands() = KeyCommands{};
  EXPECT_EQ(keytable_state.key_escape, keycode::esc);
}

}  // namespace
}  // namespace casement::modern
