// The mouse in forms and pick lists, from scripted reports: a press on another field
// moves the form there (through the field's checks, as a leaving key would), a press on
// a choice picks it, one outside the list ends it as Esc does, the wheel moves through
// the choices.
#include <functional>
#include <string>
#include <vector>

#include "forms_fixture.h"

namespace casement {
namespace {

const std::string k41x(41, 'x');

class MouseFormTest : public testing::FormsTest {
 protected:
  char input[42];
  char output[42];

  void SetUp() override {
    FormsTest::SetUp();
    open_dialog();
    strblank(input, 42);
    strblank(output, 42);
  }
  // The converter's two fields: screen row 2 and row 4, from column 42.
  void define_fields(FieldValidate check_first = nullptr) {
    ASSERT_EQ(flddef(nullptr, dialog, 1, 41, input, k41x.c_str(), check_first, "", "", -1, -1, -1, 0x0800, nullptr,
                     nullptr, nullptr),
              0);
    ASSERT_EQ(flddef(forms_state.default_form, dialog, 3, 41, output, k41x.c_str(), nullptr, "", "", -1, -1, -1,
                     0x0800, nullptr, nullptr, nullptr),
              0);
  }
  std::string in() const { return trimmed(input); }
  std::string out() const { return trimmed(output); }
  static std::string trimmed(const char* s) {
    std::string t(s, 41);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
};

TEST_F(MouseFormTest, APressOnAFieldMovesTheFormThere) {
  struct Case {
    const char* name;
    std::function<void(testing::ScriptedHost&)> script;
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"to the second field",
       [](testing::ScriptedHost& h) {
         h.click(4, 50);
         h.type("out\r");
       },
       "", "out"},
      {"there and back",
       [](testing::ScriptedHost& h) {
         h.click(4, 42);
         h.type("o");
         h.click(2, 60);
         h.type("i\r\r");
       },
       "i", "o"},
      {"within the field being edited: the cursor goes there",
       [](testing::ScriptedHost& h) {
         h.type("hello");
         h.click(2, 43);
         h.type("E");
         h.click(2, 70);  // past the text: that position of the field all the same
         h.type("!\r\r");
       },
       "hEllo" + std::string(23, ' ') + "!", ""},
      {"on the field being edited, or beside the fields: nothing moves",
       [](testing::ScriptedHost& h) {
         h.click(2, 42);
         h.click(3, 50);
         h.click(2, 30);
         h.type("a\rb\r");
       },
       "a", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    define_fields();
    c.script(host);
    EXPECT_EQ(formread(), KEY_ENTER);
    EXPECT_EQ(in(), c.in);
    EXPECT_EQ(out(), c.out);
    EXPECT_TRUE(host.keys.empty());
    EXPECT_EQ(host.exhausted_reads, 0);
    strblank(input, 42);
    strblank(output, 42);
  }
}

// Refuses a blank field: the cursor goes back to its first position.
std::int16_t not_blank(char* text, Form*) { return text[0] == ' ' ? 1 : 0; }

TEST_F(MouseFormTest, APressOnAnotherFieldPassesTheFieldsCheckFirst) {
  define_fields(not_blank);
  host.click(4, 50);  // refused: the first field is blank
  host.type("a");
  host.click(4, 50);
  host.type("b\r");
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_EQ(in(), "a");
  EXPECT_EQ(out(), "b");
}

// A press on another window leaves the field's window current: what is typed next
// goes into the field.
TEST_F(MouseFormTest, APressOnAnotherWindowLeavesTheFieldsWindowCurrent) {
  define_fields();
  const int other = winopen(22, 0, 24, 20, nullptr, WIN_BORDER | WIN_SHOWN, 0, 0, 2, ' ');
  ASSERT_GT(other, dialog);
  host.type("a");
  host.click(23, 5);
  host.type("b\r\r");
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_EQ(in(), "ab");
  EXPECT_EQ(shown(1, 41, 2), "ab") << "a character typed after the press did not reach the field";
  EXPECT_EQ(m->text(23, 1, 2), "  ");
}

// A form read from inside a hook of another form has the mouse for its run; the outer
// form has it back afterwards.
char inner_text[4];
std::int16_t read_inner_form(Form*) {
  Form* inner = formalloc(nullptr);
  std::strcpy(inner_text, "   ");
  flddef(inner, 1, 10, 1, inner_text, "xxx", nullptr, nullptr, nullptr, -1, -1, -1, 0x0800, nullptr, nullptr,
         nullptr);
  formrun(inner);
  formclear(inner);
  memfree(inner);
  return 0;
}

TEST_F(MouseFormTest, AFormReadInsideAnotherGivesItTheMouseBack) {
  ASSERT_EQ(flddef(nullptr, dialog, 1, 41, input, k41x.c_str(), nullptr, "", "", -1, -1, -1, 0x0800, nullptr,
                   read_inner_form, nullptr),
            0);
  ASSERT_EQ(flddef(forms_state.default_form, dialog, 3, 41, output, k41x.c_str(), nullptr, "", "", -1, -1, -1,
                   0x0800, nullptr, nullptr, nullptr),
            0);
  host.type("i\r");  // the inner form's field
  host.click(4, 50);
  host.type("b\r");
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_STREQ(inner_text, "i  ");
  EXPECT_EQ(out(), "b") << "the outer form lost the mouse to the inner one";
  EXPECT_EQ(in(), "");
}

// The form's mouse hook is in place for its run only: the program's own comes back.
KeyCode program_mouse_hook(const MouseEvent&) { return MOUSE_PASS; }

TEST_F(MouseFormTest, TheProgramsMouseHookComesBackAfterTheForm) {
  define_fields();
  keyboard_state.mouse_hook = program_mouse_hook;
  host.type("a\rb\r");
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_EQ(keyboard_state.mouse_hook, program_mouse_hook) << "the program's mouse hook was lost";
  keyboard_state.mouse_hook = nullptr;
}

// A field that takes no edits (held to no width here) still leaves for a press on
// another field, as for its leaving keys.
TEST_F(MouseFormTest, APressOnAnotherFieldLeavesAFieldThatTakesNoEdits) {
  ASSERT_EQ(flddef(nullptr, dialog, 1, 41, input, k41x.c_str(), nullptr, "", "", -1, -1, 0, 0x0800, nullptr, nullptr,
                   nullptr),
            0);
  ASSERT_EQ(flddef(nullptr, dialog, 3, 41, output, k41x.c_str(), nullptr, "", "", -1, -1, -1, 0x0800, nullptr,
                   nullptr, nullptr),
            0);
  host.click(4, 50);
  host.type("b\r");
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_EQ(out(), "b") << "the press on the other field was not taken";
  EXPECT_EQ(in(), "");
  EXPECT_EQ(host.beeps, 0);
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(MouseFormTest, APressFindsItsFieldInAWindowScrolledDown) {
  // A window of three interior rows (screen rows 11-13, from column 11) over a buffer of
  // ten: the form starts on the field at buffer row 5, so the view shows rows 3-5 and
  // the field at buffer row 4 is on screen row 12.
  const int scrolled = winopen(10, 10, 14, 40, nullptr, WIN_BORDER | WIN_SHOWN | WIN_CURSOR, 10, 29, 1, ' ');
  ASSERT_GT(scrolled, 0);
  const std::string k5x(5, 'x');
  char lower[6], upper[6];
  strblank(lower, 6);
  strblank(upper, 6);
  for (char* text : {lower, upper})
    ASSERT_EQ(flddef(nullptr, scrolled, text == lower ? 5 : 4, 2, text, k5x.c_str(), nullptr, "", "", -1, -1, -1,
                     0x0800, nullptr, nullptr, nullptr),
              0);
  host.type("a");
  host.click(12, 14);
  host.type("b\r\r");
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_EQ(window_state.table[scrolled].view_row, 3);
  EXPECT_EQ(std::string(lower, 5), "a    ");
  EXPECT_EQ(std::string(upper, 5), "b    ") << "the press went to the field shown where it was";
}

TEST_F(MouseFormTest, APressFindsItsFieldInAWindowScrolledSideways) {
  // A window of 29 interior columns (screen columns 11-39, rows 11-13) over a buffer of
  // 60: the form starts on the field at buffer column 40, whose view begins at column
  // 19, so the field at buffer column 35 is on screen columns 27-31.
  const int scrolled = winopen(10, 10, 14, 40, nullptr, WIN_BORDER | WIN_SHOWN | WIN_CURSOR, 3, 60, 1, ' ');
  ASSERT_GT(scrolled, 0);
  const std::string k5x(5, 'x');
  char right[6], left[6];
  strblank(right, 6);
  strblank(left, 6);
  for (char* text : {right, left})
    ASSERT_EQ(flddef(nullptr, scrolled, 1, text == right ? 40 : 35, text, k5x.c_str(), nullptr, "", "", -1, -1, -1,
                     0x0800, nullptr, nullptr, nullptr),
              0);
  host.type("a");
  host.click(12, 28);
  host.type("b\r\r");
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_EQ(window_state.table[scrolled].view_col, 19);
  EXPECT_EQ(std::string(right, 5), "a    ");
  EXPECT_EQ(std::string(left, 5), "b    ") << "the press went to the field shown where it was";
}

class MousePickTest : public testing::LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    scrstart(0);
  }
  // Four choices at screen rows 3 to 6 from column 11, in a bordered window at 2, 10.
  int run(std::string* chosen) {
    const char* strings[] = {"2 10 5 1 Colours", "Red", "Green", "Blue", "Black", nullptr};
    PickItem* head = picklist(strings);
    PickItem* item = nullptr;
    const int r = pickrun(head, &item);
    *chosen = item != nullptr && item->text != nullptr ? item->text : "";
    return r;
  }
};

TEST_F(MousePickTest, PressesAndTheWheelChooseOrEndTheList) {
  struct Case {
    const char* name;
    std::function<void(testing::ScriptedHost&)> script;
    int result;
    std::string chosen;
  };
  const std::vector<Case> cases = {
      {"a press on a choice picks it", [](testing::ScriptedHost& h) { h.click(5, 12); }, 3, "Blue"},
      {"a press outside ends it as Esc does", [](testing::ScriptedHost& h) { h.click(20, 60); }, 0, "Red"},
      {"the wheel moves the highlight",
       [](testing::ScriptedHost& h) {
         h.wheel(4, 12, 3);
         h.wheel(4, 12, -1);
         h.press(KEY_ENTER);
       },
       3, "Blue"},
      {"a press on the border does nothing",
       [](testing::ScriptedHost& h) {
         h.click(2, 12);
         h.press(keytable_state.key_pick_next);
         h.press(KEY_ENTER);
       },
       2, "Green"},
      // The interior's edges: its first and last cells pick, the border past them does not.
      {"a press on the first choice's first cell picks it",
       [](testing::ScriptedHost& h) {
         h.press(keytable_state.key_pick_next);
         h.click(3, 11);
       },
       1, "Red"},
      {"a press on the last choice's last cell picks it", [](testing::ScriptedHost& h) { h.click(6, 17); }, 4,
       "Black"},
      {"a press on the left border does nothing",
       [](testing::ScriptedHost& h) {
         h.click(4, 10);
         h.press(KEY_ENTER);
       },
       1, "Red"},
      {"a press on the right or the bottom border does nothing",
       [](testing::ScriptedHost& h) {
         h.click(4, 18);
         h.click(7, 12);
         h.press(KEY_ENTER);
       },
       1, "Red"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.keys.clear();  // a click's release stays in the script once a press ends the list
    host.mouse_reports.clear();
    c.script(host);
    std::string chosen;
    EXPECT_EQ(run(&chosen), c.result);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(keyboard_state.mouse_hook, nullptr);  // the list's hook goes with it
  }
}

}  // namespace
}  // namespace casement
