// Forms bound to variables: what each kind of field stores, the padding the caller
// never sees, the pick list next to its field, the hooks with their captures, and the
// misuses that give an error result.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "modern/modern_fixture.h"

namespace casement::modern {
namespace {

using testing::code_of;
using testing::ModernTest;

class ModernForm : public ModernTest {
 protected:
  Session s;
  Window w;
  void SetUp() override {
    ModernTest::SetUp();
    s = start();
    // The interior starts at screen row 3, column 11.
    auto opened = s.open({.top = 2, .left = 10, .height = 14, .width = 50, .title = " Form "});
    ASSERT_TRUE(opened.has_value());
    w = std::move(opened).value();
  }
  // The screen text of n cells at (row, col) of the window's interior.
  std::string shown(int row, int col, int n) const { return at(row + 3, col + 11, n); }
};

TEST_F(ModernForm, AStringANumberAndAPickListAreStoredWithoutPadding) {
  std::string name = "Bob";
  int age = 30;
  double price = 1.5;
  std::string colour;
  Form form(w);
  std::string drawn;
  form.text(1, 10, name, "xxxxxxxxxxxx").on_enter([&] { drawn = shown(1, 10, 12); });
  form.number(2, 10, age, "###").clear_first();
  form.number(3, 10, price, "#,###.##").clear_first();
  form.text(4, 10, colour, "xxxxxxxx").pick({"Red", "Green", "Blue"});
  host.type("Ann\r42\r12.5\r");
  host.press(keycode::end);  // Green
  host.press(keycode::enter);
  auto end = form.run();
  ASSERT_TRUE(end.has_value()) << end.error().text;
  EXPECT_EQ(end->key, keycode::enter);
  EXPECT_FALSE(end->escaped);
  EXPECT_EQ(drawn, "Bob         ");  // the field showed the variable, padded to its picture
  EXPECT_EQ(name, "Ann");
  EXPECT_EQ(age, 42);
  EXPECT_DOUBLE_EQ(price, 12.5);
  EXPECT_EQ(colour, "Green");
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(ModernForm, EscLeavesEveryVariableAsItWas) {
  std::string name = "Bob";
  int age = 30;
  Form form(w);
  form.text(1, 10, name, "xxxxxx");
  form.number(2, 10, age, "###").clear_first();
  host.type("Ann\r42");
  host.press(keycode::esc);
  auto end = form.run();
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->escaped);
  EXPECT_EQ(end->key, keycode::esc);
  EXPECT_EQ(name, "Bob");
  EXPECT_EQ(age, 30);
}

TEST_F(ModernForm, AStringLongerThanItsPictureIsCutAndTrailingBlanksNeverReachTheVariable) {
  std::string longer = "ABCDEFGH", shorter = "AB", indented = "CD";
  std::string drawn;
  Form form(w);
  form.text(1, 0, longer, "xxxx").on_enter([&] { drawn = shown(1, 0, 5); });
  form.text(2, 0, shorter, "xxxx");
  form.text(3, 0, indented, "xxxx");
  host.type("\r\r  CD\r");  // leading blanks are the user's own
  ASSERT_TRUE(form.run().has_value());
  EXPECT_EQ(drawn, "ABCD ");
  EXPECT_EQ(longer, "ABCD");
  EXPECT_EQ(shorter, "AB");
  EXPECT_EQ(indented, "  CD");
}

template <class T>
struct Stored {
  const char* picture;
  const char* typed;
  T expected;
};

template <class T>
void expect_number_stored(testing::ScriptedHost& host, Window& w,
                          const std::vector<Stored<T>>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    T value{};
    Form form(w);
    form.number(1, 0, value, c.picture).clear_first();
    host.type(c.typed);
    host.press(keycode::enter);
    ASSERT_TRUE(form.run().has_value());
    EXPECT_EQ(value, c.expected);
  }
}

TEST_F(ModernForm, EveryIntegralTypeStoresItsValueHeldToItsRange) {
  expect_number_stored<std::uint8_t>(host, w, {{"###", "200", 200}, {"###", "999", 255}});
  expect_number_stored<std::int16_t>(host, w, {{"#####", "32000", 32000}});
  expect_number_stored<std::uint16_t>(host, w, {{"#####", "65000", 65000}});
  expect_number_stored<int>(host, w, {{"#########", "123456789", 123456789}});
  expect_number_stored<long long>(host, w, {{"############", "987654321012", 987654321012LL}});
  expect_number_stored<unsigned>(host, w, {{"-###", "-5", 0u}});
  expect_number_stored<int>(host, w, {{"-###", "-5", -5}});
  expect_number_stored<float>(host, w, {{"###.##", "3.25", 3.25f}});
}

TEST_F(ModernForm, ValidationSeesTheTrimmedTextAndRefusesOrMovesTheCursor) {
  std::string code = "";
  std::vector<std::string> seen;
  Form form(w);
  form.text(1, 0, code, "xxxxxx").validate([&](std::string_view text) {
    seen.emplace_back(text);
    if (text == "ab") return Verdict::refuse();
    if (text == "abc") return Verdict::move_to(1);
    return Verdict::accept();
  });
  host.type("ab\r");   // refused: back in the field, at its first position
  host.type("abc\r");  // moved to index 1
  host.type("X\r");    // typed there
  auto end = form.run();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(seen, (std::vector<std::string>{"ab", "abc", "aXc"}));
  EXPECT_EQ(code, "aXc");
}

TEST_F(ModernForm, NumberValidationSeesTheNumberWithoutItsBlanks) {
  int n = 0;
  std::string seen;
  Form form(w);
  form.number(1, 0, n, "#####").clear_first().validate([&](std::string_view text) {
    seen = text;
    return Verdict::accept();
  });
  host.type("77\r");
  ASSERT_TRUE(form.run().has_value());
  EXPECT_EQ(seen, "77");
  EXPECT_EQ(n, 77);
}

TEST_F(ModernForm, EnterLeaveAndEndHooksRunWithTheirCapturesInOrder) {
  std::string a, b;
  std::vector<std::string> log;
  Form form(w);
  const FieldId first = form.text(1, 0, a, "xxx")
                            .on_enter([&] { log.push_back("enter a"); })
                            .on_leave([&] { log.push_back("leave a"); })
                            .id();
  form.text(2, 0, b, "xxx").on_enter([&] { log.push_back("enter b"); });
  int ends = 0;
  form.on_end([&](KeyCode key) -> std::optional<FieldId> {
    log.push_back("end " + key_name(key));
    if (++ends == 1) return first;  // once more from the first field
    return std::nullopt;
  });
  host.type("1\r2\r3\r\r");
  ASSERT_TRUE(form.run().has_value());
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "leave a", "enter b", "end Enter", "enter a", "leave a",
                                           "enter b", "end Enter"}));
  EXPECT_EQ(a, "3");
  EXPECT_EQ(b, "2");
}

// A form whose fields cannot be made for want of memory says so (the layer's code, not
// a refusal without a reason), keeps nothing and changes no variable; it runs once
// memory is there again.
TEST_F(ModernForm, AFormWithoutMemoryForItsFieldsSaysSo) {
  std::string a = "old", b = "two";
  Form form(w);
  form.text(1, 0, a, "xxx");
  form.text(2, 0, b, "xxx");
  for (int budget : {0, 1, 2, 3}) {  // blocks for none, part or one of the two fields
    SCOPED_TRACE(budget);
    const int live = core_state.alloc_count;
    core_state.alloc_budget = budget;
    auto end = form.run();
    core_state.alloc_budget = -1;
    ASSERT_FALSE(end.has_value());
    EXPECT_EQ(end.error().code, ERR_NO_MEMORY);
    EXPECT_EQ(end.error().text, "out of memory");
    EXPECT_EQ(core_state.alloc_count, live);
    EXPECT_EQ(a, "old");
  }
  host.type("new\r\r");
  ASSERT_TRUE(form.run().has_value());
  EXPECT_EQ(a, "new");
  EXPECT_EQ(host.exhausted_reads, 0);
}

// A field held to no width at all shows nothing and takes no key; its variable stays.
TEST_F(ModernForm, AFieldOfNoWidthShowsNothingAndTakesNoKey) {
  std::string a = "abc", b;
  Form form(w);
  form.text(1, 0, a, "xxx").max_width(0);
  form.text(2, 0, b, "xxx");
  host.type("z\r\r");
  ASSERT_TRUE(form.run().has_value());
  EXPECT_EQ(a, "abc") << "a key went into a field of no width";
  EXPECT_EQ(shown(1, 0, 3), "   ");
  EXPECT_EQ(host.exhausted_reads, 0);
}

// An end hook that names no field of the form (one past its last) lets the form end.
TEST_F(ModernForm, AnEndHookNamingNoFieldEndsTheForm) {
  std::string a, b;
  Form form(w);
  form.text(1, 0, a, "xxx");
  form.text(2, 0, b, "xxx");
  int ends = 0;
  form.on_end([&](KeyCode) -> std::optional<FieldId> {
    ++ends;
    return FieldId{2};
  });
  host.type("1\r2\r");
  auto end = form.run();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->key, keycode::enter);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(a, "1");
  EXPECT_EQ(b, "2");
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(ModernForm, TheHelpHookGetsTheFieldsTopicAndMessagesShowOnTheMessageLine) {
  std::string a;
  std::string topic, line;
  ASSERT_TRUE(s.on_help([&](std::string_view t) { topic = t; }).has_value());
  Form form(w);
  form.messages_at(w, 10, 0);
  form.text(1, 0, a, "xxx").help("names").message("Type a name").on_enter([&] { line = shown(10, 0, 11); });
  host.press(keycode::f1);
  host.type("z\r");
  ASSERT_TRUE(form.run().has_value());
  EXPECT_EQ(topic, "names");
  EXPECT_EQ(line, "Type a name");
  EXPECT_EQ(shown(10, 0, 11), std::string(11, ' '));  // the message goes with its field
  EXPECT_EQ(a, "z");
}

TEST_F(ModernForm, StartAtBeginsWithTheGivenField) {
  std::string a = "a", b = "b";
  Form form(w);
  form.text(1, 0, a, "x");
  const FieldId second = form.text(2, 0, b, "x").id();
  form.start_at(second);
  host.type("Z\r");
  ASSERT_TRUE(form.run().has_value());
  EXPECT_EQ(a, "a");
  EXPECT_EQ(b, "Z");
}

TEST_F(ModernForm, APickListOpensJustBelowItsFieldOnItsCurrentChoiceAndGivesItsValue) {
  std::string colour = "g";
  const std::map<std::string, std::string> pairs = {{"blue", "b"}, {"green", "g"}, {"red", "r"}};
  Form form(w);
  form.text(4, 10, colour, "xxx").pick(pairs);
  std::string top_border, choices;
  unsigned blue_attr = 0, green_attr = 0;
  bool looked = false;
  ASSERT_TRUE(s.on_key([&](KeyCode k) {
                 if (!looked) {
                   looked = true;
                   top_border = at(7, 21, 7);  // the row below the field, from its column
                   choices = at(8, 22, 5) + at(9, 22, 5) + at(10, 22, 5);
                   blue_attr = cell_attr(m->cell(8, 22));
                   green_attr = cell_attr(m->cell(9, 22));
                 }
                 return k;
               }).has_value());
  ASSERT_TRUE(w.move_to(1, 10).has_value());  // the list follows the window: the field is at screen (6, 21)
  host.press(keycode::end);  // from green to red
  host.press(keycode::enter);
  ASSERT_TRUE(form.run().has_value());
  EXPECT_TRUE(looked);
  EXPECT_EQ(top_border, "\xC9\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(choices, "blue " "green" "red  ");
  EXPECT_NE(blue_attr, green_attr);  // green, the field's value, is the highlighted choice
  EXPECT_EQ(green_attr, scheme_state.scheme[6].slot[SLOT_EDIT]);
  EXPECT_EQ(colour, "r");
}

// A form's list takes the place and the start choice of its options; a start past the
// list gives the first choice. A blank field is no choice, not even one whose value is
// empty.
TEST_F(ModernForm, APickListInAFormTakesThePlaceAndStartOfItsOptions) {
  const std::vector<std::pair<std::string, std::string>> pairs = {{"one", "1"}, {"none", ""}, {"two", "2"}};
  struct Case {
    const char* name;
    PickOptions options;
    std::string stored;
    std::string corner;  // the screen at (0, 0) and (1, 1) on while the list runs
    std::string value;   // the field's value before the run
  };
  const Case cases[] = {
      {"at the top left corner of the screen", {.top = 0, .left = 0}, "1", "\xC9one ", ""},
      {"starting on the last choice", {.start = 2}, "2", "", ""},
      {"a start past the list: the first", {.start = 3}, "1", "", ""},
      {"on the first choice, the field's value", {.start = 2}, "1", "", "1"},
      {"a value with blanks before it is no choice", {.start = 2}, "2", "", " 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string value = c.value;
    Form form(w);
    form.text(4, 10, value, "xxxx").pick(PickList(pairs, c.options));
    std::string corner;
    ASSERT_TRUE(s.on_key([&](KeyCode k) {
                   if (corner.empty()) corner = at(0, 0, 1) + at(1, 1, 4);
                   return k;
                 }).has_value());
    host.press(keycode::enter);
    auto end = form.run();
    ASSERT_TRUE(end.has_value()) << end.error().text;
    EXPECT_EQ(value, c.stored);
    if (!c.corner.empty()) {
      EXPECT_EQ(corner, c.corner) << "the list was not where its options put it";
    }
    EXPECT_EQ(host.exhausted_reads, 0);
  }
}

// In a window whose view is scrolled, the list opens below the field where the screen
// shows it.
TEST_F(ModernForm, APickListOpensBelowItsFieldInAScrolledView) {
  auto big = s.open({.top = 2, .left = 10, .height = 8, .width = 40, .buffer_rows = 30, .buffer_cols = 80});
  ASSERT_TRUE(big.has_value());
  ASSERT_TRUE(big->scroll_view(10, 20).has_value());
  std::string colour;
  Form form(*big);
  form.text(12, 25, colour, "xxxx").pick({"Red", "Blue"});  // shown at screen (5, 16)
  std::string corner;
  ASSERT_TRUE(s.on_key([&](KeyCode k) {
                 if (corner.empty()) corner = at(6, 16, 1) + at(7, 17, 3);
                 return k;
               }).has_value());
  host.press(keycode::enter);
  ASSERT_TRUE(form.run().has_value());
  EXPECT_EQ(corner, "\xC9" "Red") << "the list was not placed below the field as shown";
  EXPECT_EQ(colour, "Red");
}

// A run puts back what it changed in the layer: the message line's place and length
// and the end hook, however the program had them.
TEST_F(ModernForm, ARunPutsTheMessageLineAndTheEndHookBack) {
  const FormHook program_end = [](casement::Form*) -> std::int16_t { return 0; };
  forms_state.msg_window = 0;
  forms_state.msg_row = 23;
  forms_state.msg_col = 7;
  forms_state.msg_length = 5;
  forms_state.form_end_hook = program_end;
  std::string a;
  Form form(w);
  form.messages_at(w, 10, 2);
  form.on_end([](KeyCode) -> std::optional<FieldId> { return std::nullopt; });
  form.text(1, 0, a, "xxx").message("Type");
  host.type("z\r");
  ASSERT_TRUE(form.run().has_value());
  EXPECT_EQ(a, "z");
  EXPECT_EQ(forms_state.msg_window, 0);
  EXPECT_EQ(forms_state.msg_row, 23) << "the message line's row not put back";
  EXPECT_EQ(forms_state.msg_col, 7) << "the message line's column not put back";
  EXPECT_EQ(forms_state.msg_length, 5);
  EXPECT_EQ(forms_state.form_end_hook, program_end);
  forms_state.form_end_hook = nullptr;
}

// A form moved from is empty, and takes fields anew, with their checks, whichever kind
// of field comes first.
TEST_F(ModernForm, AFormMovedFromTakesNewFieldsWithTheirChecks) {
  for (const bool number_first : {false, true}) {
    SCOPED_TRACE(number_first ? "a number first" : "a text first");
    std::string a, b;
    int n = 0;
    Form first(w);
    first.text(1, 0, a, "xxx");
    Form second = std::move(first);
    EXPECT_EQ(first.size(), 0u);  // NOLINT(bugprone-use-after-move): a form moved from is empty
    int checked = 0;
    const auto check = [&](std::string_view) {
      ++checked;
      return Verdict::accept();
    };
    if (number_first) {
      first.number(2, 0, n, "###").validate(check);
    } else {
      first.text(2, 0, b, "xxx").validate(check);
    }
    host.type("7\r");
    ASSERT_TRUE(first.run().has_value());
    EXPECT_EQ(checked, 1) << "the check of a field added to a form moved from did not run";
    EXPECT_EQ(number_first ? std::to_string(n) : b, "7");
  }
}

// A form made without a window reads its fields in the window current when it runs,
// in that window's colours, as one made on the window does.
TEST_F(ModernForm, AFormWithoutAWindowTakesTheCurrentOnesFieldsAndColours) {
  // Interior from screen row 17, column 31; another window opened after it.
  auto mine = s.open({.top = 16, .left = 30, .height = 5, .width = 20, .scheme = 2});
  ASSERT_TRUE(mine.has_value());
  auto other = s.open({.top = 0, .left = 60, .height = 4, .width = 10});
  ASSERT_TRUE(other.has_value());
  ASSERT_TRUE(mine->select().has_value());
  const casement::Window& record = window_state.table[mine->number()];
  ASSERT_NE(record.field_attr, display_state.default_field_attr);
  ASSERT_NE(record.edit_attr, display_state.default_edit_attr);
  std::string a = "abc";
  Form form;
  form.text(1, 2, a, "xxxx");
  unsigned editing = 0;
  ASSERT_TRUE(s.on_key([&](KeyCode k) {
                 editing = cell_attr(m->cell(18, 33));
                 return k;
               }).has_value());
  host.type("z\r");
  ASSERT_TRUE(form.run().has_value());
  EXPECT_EQ(a, "zbc");
  EXPECT_EQ(at(18, 33, 4), "zbc ");
  EXPECT_EQ(editing, record.edit_attr) << "the field was edited in colours other than its window's";
  EXPECT_EQ(cell_attr(m->cell(18, 33)), record.field_attr) << "the field was shown in colours other than its window's";
}

TEST_F(ModernForm, MisuseGivesAnErrorResultAndNeverACrash) {
  std::string text;
  const long blocks = core_state.alloc_count;
  {
    Form empty(w);
    EXPECT_EQ(code_of(empty.run()), ERR_NO_FIELDS);
    EXPECT_EQ(empty.run().error().text, "the form has no fields");
  }
  {
    Form no_picture(w);
    no_picture.text(1, 0, text, "");
    EXPECT_EQ(code_of(no_picture.run()), errc::bad_argument);
  }
  {
    Form bad_start(w);
    bad_start.text(1, 0, text, "xx");
    bad_start.start_at(FieldId{5});
    EXPECT_EQ(code_of(bad_start.run()), errc::bad_argument);
  }
  {
    auto other = s.open({.top = 18, .left = 0, .height = 4, .width = 20});
    ASSERT_TRUE(other.has_value());
    Form orphan(*other);
    orphan.text(0, 0, text, "xx");
    ASSERT_TRUE(other->close().has_value());
    EXPECT_EQ(code_of(orphan.run()), errc::window_gone);
  }
  {
    Form inner(w);
    int code = 0;
    inner.text(1, 0, text, "xx").on_enter([&] { code = code_of(inner.run()); });
    host.type("\r");
    ASSERT_TRUE(inner.run().has_value());
    EXPECT_EQ(code, errc::busy);
  }
  {
    Form moved(w);
    moved.text(1, 0, text, "xx");
    Form taker = std::move(moved);
    EXPECT_EQ(code_of(moved.run()), ERR_BAD_FORM);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(taker.size(), 1u);
  }
  {
    Form after(w);
    after.text(1, 0, text, "xx");
    ASSERT_TRUE(s.end().has_value());
    EXPECT_EQ(code_of(after.run()), errc::no_session);
  }
  EXPECT_EQ(core_state.alloc_count, blocks);  // nothing of the failed runs left behind
}

TEST_F(ModernForm, AnExceptionFromAHookEndsTheFormStoresNothingAndComesOutOfRun) {
  std::string a = "old", b = "old";
  Form form(w);
  form.text(1, 0, a, "xxx");
  form.text(2, 0, b, "xxx").validate([](std::string_view) -> Verdict { throw std::invalid_argument("bad"); });
  host.type("new\rnew\r");
  host.type("more keys the form never reads");
  const long blocks = core_state.alloc_count;
  EXPECT_THROW((void)form.run(), std::invalid_argument);
  EXPECT_EQ(a, "old");
  EXPECT_EQ(b, "old");
  EXPECT_EQ(core_state.alloc_count, blocks);  // the fields were given back
  EXPECT_EQ(forms_state.form_end_hook, nullptr);

  // The next run starts clean.
  host.keys.clear();
  host.type("xyz\r");
  Form again(w);
  again.text(1, 0, a, "xxx");
  ASSERT_TRUE(again.run().has_value());
  EXPECT_EQ(a, "xyz");
}

// The key on which the session's key hook throws reaches nothing: not the field
// (whose text and cells stay as they were), nor the help hook when it is the help key.
TEST_F(ModernForm, TheKeyAHookThrowsOnReachesNoField) {
  std::string a = "ab";
  int helped = 0;
  ASSERT_TRUE(s.on_help([&](std::string_view) { ++helped; }).has_value());
  for (KeyCode thrown_on : {KeyCode{'x'}, keycode::f1}) {
    SCOPED_TRACE(key_name(thrown_on));
    ASSERT_TRUE(s.on_key([thrown_on](KeyCode k) -> KeyCode {
                   if (k == thrown_on) throw std::runtime_error("hook failed");
                   return k;
                 }).has_value());
    Form form(w);
    form.text(1, 0, a, "xx").help("topic");
    host.press(thrown_on);
    host.type("z\r");
    EXPECT_THROW((void)form.run(), std::runtime_error);
    EXPECT_EQ(shown(1, 0, 2), "ab") << "the key went into the field";
    EXPECT_EQ(a, "ab");
    EXPECT_EQ(helped, 0) << "the key reached the help hook";
    host.keys.clear();
  }
  ASSERT_TRUE(s.on_key({}).has_value());
}

}  // namespace
}  // namespace casement::modern
