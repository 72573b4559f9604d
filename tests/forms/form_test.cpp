// Reading forms: moves between fields, storing, releasing, hooks and the message line.
#include <string>
#include <tuple>

#include "casement/upcase.h"
#include "forms_fixture.h"

namespace casement {
namespace {

// Drives whole form reads from scripted keys and checks what reaches the buffers, the screen and
// the shared state. The fixture opens the dialog and blanks two 41-character buffers, and
// define_converter_fields hangs a field over each on the default form. Keys are queued on host
// before formread runs, since the read takes them from there and returns the key that ended it. A
// read releases its fields but keeps the form, so a second read in one test has to define fields
// again. Hooks and validators are lambdas without captures, so they report through static
// variables.
const std::string k41x(41, 'x');
// What a buffer still holds when nothing was stored in it, for comparison with in() and out().
const std::string k41blank(41, ' ');

// The converter's two fields in its dialog window.
class FormTest : public testing::FormsTest {
 protected:
  // 41 picture positions plus the terminator at index 41.
  char input[42];
  char output[42];
  int allocs_before = 0;

  // The base class starts the layer first, because the dialog can only be opened on a running one.
  void SetUp() override {
    FormsTest::SetUp();
    open_dialog();
    strblank(input, 42);
    strblank(output, 42);
  }
  // The allocation count is taken before the first flddef, so in a fresh test it does not yet
  // include the default form. A failed ASSERT here leaves only this helper, not the calling test.
  void define_converter_fields() {
    allocs_before = core_state.alloc_count;
    ASSERT_EQ(flddef(nullptr, dialog, 1, 41, input, k41x.c_str(), nullptr, "", "", -1, -1, -1, 0x0800,
                     nullptr, nullptr, nullptr),
              0);
    // Names the default form outright, where the call above passes nullptr; both fields end up in
    // the same form.
    ASSERT_EQ(flddef(forms_state.default_form, dialog, 3, 41, output, k41x.c_str(), nullptr, "", "", -1, -1, -1,
                     0x0800, nullptr, nullptr, nullptr),
              0);
  }
  // Takes a fixed 41 characters, trailing blanks included, so the terminator has to be checked
  // separately.
  std::string in() const { return std::string(input, 41); }
  std::string out() const { return std::string(output, 41); }
  // s may be at most 41 characters long: the subtraction is unsigned and would wrap for a longer
  // one. "out" gets 38 blanks.
  static std::string padded(const std::string& s) { return s + std::string(41 - s.size(), ' '); }
};

TEST_F(FormTest, EnterGoesThroughBothFieldsAndStoresThePaths) {
  define_converter_fields();
  host.type("/tmp/input.txt");  // 14 characters
  host.press(KEY_ENTER);
  host.type("out");
  host.press(KEY_ENTER);
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_EQ(host.exhausted_reads, 0);
  EXPECT_EQ(in(), padded("/tmp/input.txt"));
  EXPECT_EQ(input[41], '\0');
  EXPECT_EQ(out(), padded("out"));
  EXPECT_EQ(host.beeps, 0);
  // The fields are gone, the form stays and counts the read.
  Form* form = forms_state.default_form;
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->first, nullptr);
  EXPECT_EQ(form->last, nullptr);
  EXPECT_EQ(form->current, nullptr);
  EXPECT_EQ(form->reads, 1);
  EXPECT_EQ(form->last_key, KEY_ENTER);
  // Whatever the two fields allocated has been given back; only the form created by the first
  // flddef remains.
  EXPECT_EQ(core_state.alloc_count, allocs_before + 1);  // the default form itself
  // Both fields are shown in the field attribute again.
  EXPECT_EQ(shown(1, 41, 14), "/tmp/input.txt");
  EXPECT_EQ(shown_attr(1, 41), dialog_window().field_attr);
  EXPECT_EQ(shown_attr(3, 41), dialog_window().field_attr);
}

TEST_F(FormTest, UpInTheFirstAndDownInTheLastStayWithoutABeep) {
  define_converter_fields();
  host.press(keytable_state.key_prev_field);
  host.press('a');
  host.press(keytable_state.key_next_field);  // to the second field
  host.press(keytable_state.key_next_field);  // already last: stays
  host.press('b');
  host.press(keytable_state.key_prev_field);  // back to the first
  // Coming back puts the cursor at index 0, so Right leads to index 1 and 'c' gives "ac". Had the
  // cursor stayed behind the 'a', the result would be "a c".
  host.press(keytable_state.key_right);
  host.press('c');
  host.press(keytable_state.key_accept);
  EXPECT_EQ(formread(), keytable_state.key_accept);
  EXPECT_EQ(in(), padded("ac"));
  EXPECT_EQ(out(), padded("b"));
  EXPECT_EQ(host.beeps, 0);
}

TEST_F(FormTest, PageKeysBeepWhenAllFieldsShareOneWindow) {
  define_converter_fields();
  host.press(keytable_state.key_next_page);
  host.press(keytable_state.key_prev_page);
  host.press('a');
  host.press(KEY_ENTER);
  host.press(keytable_state.key_prev_page);
  host.press(keytable_state.key_next_page);
  host.press('b');
  host.press(KEY_ENTER);
  EXPECT_EQ(formread(), KEY_ENTER);
  // Two refused page keys in each of the two fields. The letters typed after them still land in
  // the field that was being edited.
  EXPECT_EQ(host.beeps, 4);
  EXPECT_EQ(in(), padded("a"));
  EXPECT_EQ(out(), padded("b"));
}

TEST_F(FormTest, AcceptKeyEndsTheFormAtOnceAndStores) {
  define_converter_fields();
  host.type("abc");
  host.press(keytable_state.key_accept);
  // The second field was never visited, yet the read counts as complete and the first field is
  // stored.
  EXPECT_EQ(formread(), 0x0A);
  EXPECT_EQ(in(), padded("abc"));
  EXPECT_EQ(out(), k41blank);
}

TEST_F(FormTest, EscapeStoresNothingAndReleasesTheFields) {
  define_converter_fields();
  host.type("abc");
  host.press(KEY_ENTER);
  host.type("def");
  host.press(keytable_state.key_escape);
  EXPECT_EQ(formread(), 0x1B);
  // The first field was already left with Enter, but its text is still not in the buffer: leaving
  // a field does not store it, so Esc can drop the whole form.
  EXPECT_EQ(in(), k41blank);
  EXPECT_EQ(out(), k41blank);
  EXPECT_EQ(input[41], '\0');
  EXPECT_EQ(forms_state.default_form->first, nullptr);
  EXPECT_EQ(core_state.alloc_count, allocs_before + 1);
}

TEST_F(FormTest, DragKeyMovesTheDialogAndEditingGoesOn) {
  define_converter_fields();
  host.type("ab");
  host.press(keytable_state.key_drag);
  host.press(0x150);  // Down: the dialog moves one row down
  // This Enter ends the move and not the field, which is why three Enters are needed for two
  // fields.
  host.press(KEY_ENTER);
  host.type("c");
  host.press(KEY_ENTER);
  host.press(KEY_ENTER);
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_EQ(host.exhausted_reads, 0);
  EXPECT_EQ(in(), padded("abc"));
  EXPECT_EQ(dialog_window().top, 1);
  // Window row 1 is screen row 2 because of the border, and row 3 after the move. The 'c' joined
  // "ab", so the cursor kept its place.
  EXPECT_EQ(m->text(3, 42, 3), "abc");
  EXPECT_EQ(host.beeps, 0);
}

TEST_F(FormTest, ReadingNeedsFields) {
  EXPECT_EQ(formread(), -1);
  EXPECT_EQ(core_state.last_error, ERR_NO_DEFAULT_FORM);
  define_converter_fields();
  host.press(keytable_state.key_escape);
  EXPECT_EQ(formread(), 0x1B);
  // The form outlives the read that Esc ended but its fields do not, hence a different error from
  // the first call's.
  EXPECT_EQ(formread(), -1);
  EXPECT_EQ(core_state.last_error, ERR_NO_FIELDS);
  EXPECT_EQ(formrun(nullptr), -1);
  EXPECT_EQ(core_state.last_error, ERR_BAD_FORM);
  // The next check expects the same code, so a stale value would let it pass by itself.
  core_state.last_error = 0;
  EXPECT_EQ(formlink(nullptr), -1);
  EXPECT_EQ(core_state.last_error, ERR_BAD_FORM);
  EXPECT_EQ(formclear(forms_state.default_form), -1);
  EXPECT_EQ(core_state.last_error, ERR_NO_FIELDS);
}

// The Insert key is pressed once for two reads. Overwriting would turn "bc" into "ac" and not
// "abc".
TEST_F(FormTest, InsertModeLastsAcrossFieldsAndReads) {
  std::strcpy(input, padded("bc").c_str());
  std::strcpy(output, padded("yz").c_str());
  define_converter_fields();
  host.press(keytable_state.key_insert);
  host.press('a');
  host.press(KEY_ENTER);
  host.press('x');  // still inserting in the second field
  host.press(KEY_ENTER);
  formread();
  EXPECT_EQ(in(), padded("abc"));
  EXPECT_EQ(out(), padded("xyz"));

  define_converter_fields();
  host.press('_');  // and in the next read
  host.press(keytable_state.key_accept);
  formread();
  EXPECT_EQ(in(), padded("_abc"));
  // The mode lives in the display state and not in the form or field, so releasing the fields does
  // not reset it.
  EXPECT_EQ(display_state.insert_mode, 1);
}

class TwoWindowFormTest : public FormTest {
 protected:
  int second = -1;
  char third[8] = "       ";
  // The converter's fields come first, so the field in the second window is the form's third. The
  // dialog is selected again at the end so that tests can check that a read returns to it.
  void SetUp() override {
    FormTest::SetUp();
    define_converter_fields();
    second = winopen(2, 2, 8, 30, " second", UPCASE_DIALOG_FLAGS, 0, 0, 2, ' ');
    ASSERT_EQ(second, 2);
    ASSERT_EQ(flddef(nullptr, second, 1, 1, third, "xxxxxxx", nullptr, "", "", -1, -1, -1, 0x0800, nullptr,
                     nullptr, nullptr),
              0);
    winselect(dialog);
  }
};

TEST_F(TwoWindowFormTest, PageKeysMoveBetweenWindows) {
  host.press(keytable_state.key_next_page);  // from the first field to the third
  host.press('c');
  // Goes to the dialog's first field and not to its nearer second one, so 'a' lands in input and
  // output stays blank.
  host.press(keytable_state.key_prev_page);  // from the third back to the first
  host.press('a');
  host.press(keytable_state.key_accept);
  EXPECT_EQ(formread(), keytable_state.key_accept);
  EXPECT_STREQ(third, "c      ");
  EXPECT_EQ(in(), padded("a"));
  EXPECT_EQ(out(), k41blank);
  EXPECT_EQ(host.beeps, 0);
  EXPECT_EQ(window_state.current_window, dialog);  // the window current at the start
}

TEST_F(TwoWindowFormTest, TheFieldReadSelectsItsWindow) {
  int seen = -1;
  // The hook captures nothing, so it reaches the local variable through this pointer, set afresh
  // on each run.
  static int* seen_window;
  seen_window = &seen;
  forms_state.after_field_hook = [](Form* form) -> std::int16_t {
    // When this hook runs, current is still the field being left. seen stays -1 if no field of
    // window 2 is left.
    if (form->current->window == 2) *seen_window = window_state.current_window;
    return 0;
  };
  host.press(KEY_ENTER);
  host.press(KEY_ENTER);
  host.press(KEY_ENTER);
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(window_state.current_window, dialog);
}

TEST_F(FormTest, FieldsThatCannotBeReadArePassedOverInTheDirectionOfTheMove) {
  char a[] = "a", b[] = "b", c[] = "c";
  // The tuples hold pointers to the arrays, so the fields work on a, b and c themselves. Only the
  // options of b differ.
  for (auto [buffer, row, options] : {std::tuple{a, 1, 0x0800}, {b, 2, 0x0835}, {c, 3, 0x0800}}) {
    ASSERT_EQ(flddef(nullptr, dialog, row, 1, buffer, "x", nullptr, nullptr, nullptr, -1, -1, -1,
                     static_cast<unsigned>(options), nullptr, nullptr, nullptr),
              0);
  }
  host.press(KEY_ENTER);            // a -> (b passed over) -> c
  host.press('C');
  host.press(keytable_state.key_prev_field);  // c -> (b passed over backwards) -> a
  host.press('A');
  host.press(keytable_state.key_accept);
  EXPECT_EQ(formread(), keytable_state.key_accept);
  EXPECT_STREQ(a, "A");
  EXPECT_STREQ(b, "b");
  EXPECT_STREQ(c, "C");

  // Backwards onto a first field that cannot be read: passed over forwards, back to the
  // field the move came from, which reads the next key.
  char d[] = "d", e[] = "e";
  ASSERT_EQ(flddef(nullptr, dialog, 1, 1, d, "x", nullptr, nullptr, nullptr, -1, -1, -1, 0x0835, nullptr, nullptr,
                   nullptr),
            0);
  ASSERT_EQ(flddef(nullptr, dialog, 2, 1, e, "x", nullptr, nullptr, nullptr, -1, -1, -1, 0x0800, nullptr, nullptr,
                   nullptr),
            0);
  host.press(keytable_state.key_prev_field);
  host.press('E');
  host.press(KEY_ENTER);
  EXPECT_EQ(formread(), KEY_ENTER);
  EXPECT_STREQ(d, "d");
  EXPECT_STREQ(e, "E");
  EXPECT_EQ(host.exhausted_reads, 0);
}

TEST_F(FormTest, ValidationSendsTheUserBackToItsPosition) {
  static int calls;
  calls = 0;
  FieldValidate validate = [](char* text, Form*) -> std::int16_t {
    ++calls;
    // A nonzero result refuses the text and gives the position to return to, counted from 1: 5
    // puts the cursor at index 4, where the 'Q' then goes.
    return text[4] == 'Q' ? 0 : 5;  // wants a Q at index 4
  };
  ASSERT_EQ(flddef(nullptr, dialog, 1, 1, input, k41x.c_str(), validate, nullptr, nullptr, -1, -1, -1,
                   0x0800, nullptr, nullptr, nullptr),
            0);
  host.type("abc");
  host.press(KEY_ENTER);  // refused: back at index 4
  host.press('Q');
  host.press(KEY_ENTER);
  EXPECT_EQ(formread(), KEY_ENTER);
  // One call for the refused Enter and one for the accepted one.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(in(), padded("abc Q"));

  // Esc leaves without asking.
  calls = 0;
  ASSERT_EQ(flddef(nullptr, dialog, 1, 1, input, k41x.c_str(), validate, nullptr, nullptr, -1, -1, -1,
                   0x0800, nullptr, nullptr, nullptr),
            0);
  host.press(keytable_state.key_escape);
  EXPECT_EQ(formread(), 0x1B);
  EXPECT_EQ(calls, 0);
}

TEST_F(FormTest, HelpTopicAndMessageLineFollowTheField) {
  static const char* topic_seen;
  msgwindow(dialog);
  EXPECT_EQ(msgwindowget(), dialog);
  FieldValidate look = [](char*, Form*) -> std::int16_t {
    topic_seen = keyboard_state.help_topic;
    return 0;
  };
  ASSERT_EQ(flddef(nullptr, dialog, 5, 1, input, k41x.c_str(), look, "Type a path", "paths", -1, -1, -1,
                   0x0800, nullptr, nullptr, nullptr),
            0);
  const char* before = "outer";
  keyboard_state.help_topic = before;
  host.press(KEY_ENTER);
  formread();
  EXPECT_STREQ(topic_seen, "paths");
  // Compares the pointers, not the text: the read puts back the very topic it found.
  EXPECT_EQ(keyboard_state.help_topic, before);
  // Leaving the field wrote one blank over the message and blanked the rest of it.
  EXPECT_EQ(shown(0, 0, 12), std::string(12, ' '));
  EXPECT_EQ(forms_state.msg_length, 1);

  msgshow("Longer message", 0x4E);
  EXPECT_EQ(shown(0, 0, 14), "Longer message");
  EXPECT_EQ(shown_attr(0, 0), 0x4Eu);
  msgshow("Short", -1);
  // The new text covers 5 of the old 14 cells; the other 9 must be blanked or "r message" would
  // remain.
  EXPECT_EQ(shown(0, 0, 15), "Short          ");
  EXPECT_EQ(shown_attr(0, 0), dialog_window().text_attr);
  // Cell 6 lies past the new text, so it takes the fill attribute and loses the 0x4E of the longer
  // message.
  EXPECT_EQ(shown_attr(0, 6), dialog_window().fill_attr);
  EXPECT_EQ(forms_state.msg_length, 5);
  // No text blanks the message where it stands, wherever the window's cursor is.
  winsayin(dialog, 10, 20, "keep!");
  // Puts the cursor on the marker text, so that blanks written at the cursor would wipe it out.
  winlocate(dialog, 10, 20);
  msgshow(nullptr, -1);
  EXPECT_EQ(shown(0, 0, 6), std::string(6, ' ')) << "the message was not blanked";
  EXPECT_EQ(shown_attr(0, 0), dialog_window().fill_attr);
  EXPECT_EQ(shown(10, 20, 5), "keep!") << "blanks written at the cursor instead";
  EXPECT_EQ(forms_state.msg_length, 0);
  // Setting a message window returns the one set before.
  EXPECT_EQ(msgwindow(0), dialog);
}

TEST_F(FormTest, HooksSeeTheFormAndSteerTheRead) {
  static int before_calls, after_calls, end_calls;
  before_calls = after_calls = end_calls = 0;
  define_converter_fields();
  forms_state.before_field_hook = [](Form*) -> std::int16_t {
    ++before_calls;
    return 0;
  };
  forms_state.after_field_hook = [](Form*) -> std::int16_t {
    ++after_calls;
    return 0;
  };
  // The end hook sends the user round once more, to the first field.
  forms_state.form_end_hook = [](Form* form) -> std::int16_t {
    // Zero lets the form end. The nonzero result below keeps it running from whatever field
    // current points to, so without this limit the form would go round again at each end.
    if (++end_calls > 1) return 0;
    form->current = form->first;
    return 1;
  };
  host.press(KEY_ENTER);
  host.press(KEY_ENTER);
  host.press('z');
  host.press(KEY_ENTER);
  host.press(KEY_ENTER);
  EXPECT_EQ(formread(), KEY_ENTER);
  // Two fields in two rounds. The 'z' is typed only in the second round, so finding it in input
  // shows that the form resumed at the first field.
  EXPECT_EQ(before_calls, 4);
  EXPECT_EQ(after_calls, 4);
  EXPECT_EQ(end_calls, 2);
  EXPECT_EQ(in(), padded("z"));
}

TEST_F(FormTest, EnterAndLeaveFunctionsRunAroundTheField) {
  // Static, so it is cleared before use; the order of the words in it is the order of the calls.
  static std::string trace;
  trace.clear();
  FieldHook enter = [](Form*) -> std::int16_t {
    trace += "enter ";
    return 0;
  };
  FieldHook leave = [](Form*) -> std::int16_t {
    trace += "leave ";
    return 0;
  };
  ASSERT_EQ(flddef(nullptr, dialog, 1, 1, input, k41x.c_str(), nullptr, nullptr, nullptr, -1, -1, -1, 0x0800,
                   nullptr, enter, leave),
            0);
  host.press(KEY_ENTER);
  formread();
  EXPECT_EQ(trace, "enter leave ");
}

TEST_F(FormTest, DamagedFieldStopsTheReadAndStoresNothing) {
  define_converter_fields();
  // Spoils the mark of the last field only; the first one, where "abc" would be typed, stays
  // intact.
  forms_state.default_form->last->magic = 0;
  host.type("abc");
  host.press(KEY_ENTER);
  EXPECT_EQ(formrun(forms_state.default_form), -1);
  EXPECT_EQ(core_state.last_error, ERR_BAD_FIELD);
  EXPECT_EQ(in(), k41blank);
  // A read that fails is not counted.
  EXPECT_EQ(forms_state.default_form->reads, 0);
  // fldread reports failure as 0, where formrun gives -1, and for this field it sets ERR_BAD_FORM
  // instead of ERR_BAD_FIELD.
  EXPECT_EQ(fldread(forms_state.default_form, forms_state.default_form->last), 0);
  EXPECT_EQ(core_state.last_error, ERR_BAD_FORM);
  // The mark is restored so that the form is whole again when the test ends.
  forms_state.default_form->last->magic = FIELD_MAGIC;
}

}  // namespace
}  // namespace casement
