// Field definition: records, masks, widths, colours and the first drawing.
#include <string>

#include "forms_fixture.h"

namespace casement {
namespace {

using FieldTest = testing::FormsTest;

const std::string k41x(41, 'x');
const std::string k41blank(41, ' ');

TEST_F(FieldTest, ConverterFieldsAreDefinedIntoTheDefaultFormAndDrawnAtOnce) {
  open_dialog();
  char input[42], output[42];
  strblank(input, 42);
  strblank(output, 42);
  ASSERT_EQ(forms_state.default_form, nullptr);
  ASSERT_EQ(flddef(nullptr, dialog, 1, 41, input, k41x.c_str(), nullptr, "", "", -1, -1, -1, 0x0800,
                   nullptr, nullptr, nullptr),
            0);
  Form* form = forms_state.default_form;
  ASSERT_NE(form, nullptr);
  EXPECT_STREQ(form->name, "");
  Field* first = form->first;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->magic, FIELD_MAGIC);
  EXPECT_EQ(std::string(first->text), k41blank);
  EXPECT_NE(first->text, input);  // a copy the field owns
  EXPECT_EQ(first->mask, k41x.c_str());
  EXPECT_EQ(first->numeric, 0);
  EXPECT_EQ(first->width, 41);
  EXPECT_EQ(first->window, dialog);
  EXPECT_EQ(first->show_attr, dialog_window().field_attr);
  EXPECT_EQ(first->edit_attr, dialog_window().edit_attr);
  // Drawn as 41 blanks in the field attribute, cursor back on the first position.
  for (int i = 0; i < 37; ++i) EXPECT_EQ(shown_attr(1, 41 + i), dialog_window().field_attr) << i;
  EXPECT_EQ(dialog_window().cur_row, 1);
  EXPECT_EQ(dialog_window().cur_col, 41);

  ASSERT_EQ(flddef(form, dialog, 3, 41, output, k41x.c_str(), nullptr, "", "", -1, -1, -1, 0x0800,
                   nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(forms_state.default_form, form);
  EXPECT_EQ(form->first, first);
  ASSERT_EQ(first->next, form->last);
  EXPECT_EQ(form->last->row, 3);
  EXPECT_EQ(form->last->next, nullptr);
}

TEST_F(FieldTest, WidthIsTheShorterOfTextAndMaskWithinMaxWidth) {
  open_dialog();
  struct Case {
    const char* buffer;
    const char* picture;
    int max_width;
    int width;
  };
  const Case cases[] = {
      {"                    ", "xxxxx", -1, 5},   // buffer longer than the picture
      {"   ", "xxxxxxxxxx", -1, 3},              // picture longer than the buffer
      {"                                         ", k41x.c_str(), 10, 10},
      {"    ", "xxxx", 10, 4},
  };
  int row = 2;
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.buffer);
    // Fill the row first so that what the field draws can be told apart.
    winsay(row, 0, std::string(60, '.').c_str(), -1);
    Field* f = define(buffer, c.picture, row, 1, c.max_width);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, c.width) << c.picture;
    EXPECT_EQ(shown(row, 1, c.width + 1), std::string(static_cast<std::size_t>(c.width), ' ') + ".") << c.picture;
    EXPECT_EQ(shown_attr(row, 1 + c.width - 1), dialog_window().field_attr);
    EXPECT_EQ(shown_attr(row, 1 + c.width), dialog_window().text_attr);
    row += 2;
  }
}

TEST_F(FieldTest, MissingPictureGivesAGeneratedMaskReleasedWithTheField) {
  open_dialog();
  const int before = core_state.alloc_count;
  char a[] = "abcd", b[] = "xyz";
  Field* generated = define(a, nullptr, 2);
  ASSERT_NE(generated, nullptr);
  EXPECT_STREQ(generated->mask, "xxxx");
  Field* empty = define(b, "", 3);
  EXPECT_STREQ(empty->mask, "xxx");
  EXPECT_EQ(shown(2, 1, 4), "abcd");
  ASSERT_EQ(formclear(forms_state.default_form), 0);
  EXPECT_EQ(core_state.alloc_count, before + 1);  // only the default form itself is left
}

TEST_F(FieldTest, LiteralsOfThePictureGoIntoTheTextAtDefinition) {
  open_dialog();
  char phone[] = "              ";
  Field* f = define(phone, "(999) 999-9999");
  EXPECT_STREQ(f->text, "(   )    -    ");
  EXPECT_EQ(shown(5, 1, 14), "(   )    -    ");
  EXPECT_STREQ(phone, "              ");  // the caller's buffer is untouched until stored
}

TEST_F(FieldTest, FieldThatMayNeitherBeChangedNorShownIsDefinedButNotDrawn) {
  open_dialog();
  winsay(5, 0, "..........", -1);
  char buffer[] = "abcd";
  core_state.last_error = 0;
  ASSERT_EQ(flddef(nullptr, dialog, 5, 1, buffer, "xxxx", nullptr, nullptr, nullptr, -1, -1, -1, 0x0835,
                   nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(core_state.last_error, ERR_ACCESS);
  EXPECT_EQ(shown(5, 0, 6), "......");
  ASSERT_NE(forms_state.default_form->last, nullptr);
  EXPECT_EQ(forms_state.default_form->last->options, 0x0835);
}

TEST_F(FieldTest, DefaultAttributesWithoutAWindowAreTheLayerDefaults) {
  char buffer[] = "hello";
  ASSERT_EQ(fldsimple(3, 10, buffer, "xxxxx"), 0);
  Field* f = forms_state.default_form->last;
  EXPECT_EQ(f->window, 0);
  EXPECT_EQ(f->show_attr, 0x07);
  EXPECT_EQ(f->edit_attr, 0x70);
  EXPECT_EQ(m->text(3, 10, 5), "hello");
  EXPECT_EQ(cell_attr(m->cell(3, 10)), 0x07);
  EXPECT_EQ(m->cursor().row, 3);
  EXPECT_EQ(m->cursor().col, 10);
}

TEST_F(FieldTest, ExplicitAttributesAreKept) {
  open_dialog();
  char buffer[] = "ab";
  ASSERT_EQ(fldinwindow(nullptr, dialog, 2, 2, buffer, "xx", nullptr, nullptr, nullptr, 0x4E, 0x2A), 0);
  Field* f = forms_state.default_form->last;
  EXPECT_EQ(f->edit_attr, 0x4E);
  EXPECT_EQ(f->show_attr, 0x2A);
  EXPECT_EQ(shown_attr(2, 2), 0x2A);
}

TEST_F(FieldTest, ShortVariantsPassTheirDefaults) {
  open_dialog();
  char b1[] = "1", b2[] = "2", b3[] = "3", b4[] = "4";
  forms_state.default_field_options = FLD_STRING | 0x0080;
  ASSERT_EQ(fldsimple(1, 1, b1, "x"), 0);
  Field* f = forms_state.default_form->last;
  EXPECT_EQ(f->options, FLD_STRING | 0x0080);
  EXPECT_EQ(f->window, dialog);
  EXPECT_EQ(f->max_width, -1);
  EXPECT_EQ(f->message, nullptr);
  ASSERT_EQ(fldoptions(2, 1, b2, "x", 1, FLD_STRING | FLD_LEAVE_END, nullptr), 0);
  EXPECT_EQ(forms_state.default_form->last->options, FLD_STRING | FLD_LEAVE_END);
  EXPECT_EQ(forms_state.default_form->last->window, dialog);
  FieldValidate validate = [](char*, Form*) -> std::int16_t { return 0; };
  ASSERT_EQ(fldfull(3, 1, b3, "x", validate, "msg", "help", -1, -1, 1, FLD_STRING, nullptr), 0);
  EXPECT_EQ(forms_state.default_form->last->validate, validate);
  EXPECT_STREQ(forms_state.default_form->last->help, "help");
  EXPECT_EQ(forms_state.default_form->last->window, dialog);
  // fldhere defines the field at the current window's cursor.
  winlocate(dialog, 7, 9);
  ASSERT_EQ(fldhere(b4, "x"), 0);
  EXPECT_EQ(forms_state.default_form->last->row, 7);
  EXPECT_EQ(forms_state.default_form->last->col, 9);
  EXPECT_EQ(forms_state.default_form->last->window, dialog);
  // Right after a prompt written into the window: where the prompt left its cursor.
  winsayin(dialog, 3, 4, "Name: ");
  ASSERT_EQ(fldhere(b4, "x"), 0);
  EXPECT_EQ(forms_state.default_form->last->row, 3);
  EXPECT_EQ(forms_state.default_form->last->col, 10) << "the field is not where the prompt ended";
  // Every short variant takes the window's colours, as fldsimple's field has them.
  EXPECT_EQ(forms_state.default_form->last->edit_attr, f->edit_attr);
  EXPECT_EQ(forms_state.default_form->last->show_attr, f->show_attr);
}

TEST_F(FieldTest, RefusalsLeaveTheFormAsItWas) {
  open_dialog();
  Form bad{};
  char buffer[] = "abc";
  EXPECT_EQ(flddef(&bad, dialog, 1, 1, buffer, "xxx", nullptr, nullptr, nullptr, -1, -1, -1, FLD_STRING,
                   nullptr, nullptr, nullptr),
            -1);
  EXPECT_EQ(core_state.last_error, ERR_BAD_FORM);

  // A number field whose numeric set-up fails: no number type and no picture.
  std::int16_t number = 7;
  Form* form = formalloc("numbers");
  const int before = core_state.alloc_count;
  EXPECT_EQ(flddef(form, dialog, 1, 1, &number, nullptr, nullptr, nullptr, nullptr, -1, -1, -1, 0,
                   nullptr, nullptr, nullptr),
            -1);
  EXPECT_EQ(form->first, nullptr);
  EXPECT_EQ(form->last, nullptr);
  EXPECT_EQ(core_state.alloc_count, before);
}

// Without memory for any of its blocks (the field, its text, a mask made for it, the
// default form) a definition fails with ERR_NO_MEMORY and leaves the form and the
// count of blocks as they were; with exactly the blocks it needs it succeeds.
TEST_F(FieldTest, ADefinitionWithoutMemoryFailsSaysWhyAndLeavesTheFormAsItWas) {
  open_dialog();
  char text[] = "abc";
  std::int16_t number = 7;
  double real = 2.5;
  struct Case {
    const char* name;
    void* buffer;
    const char* picture;
    unsigned options;
    int blocks;  // field, text, and a mask when there is no picture
  } cases[] = {
      {"string with a picture", text, "xxx", FLD_STRING, 2},
      {"string without a picture", text, nullptr, FLD_STRING, 3},
      {"integer with a picture", &number, "###", FLD_INT, 2},
      {"integer without a picture", &number, nullptr, FLD_INT, 3},
      {"real without a picture", &real, nullptr, FLD_DOUBLE, 3},
  };
  Form* form = formalloc("memory");
  ASSERT_NE(form, nullptr);
  char kept[] = "k";
  ASSERT_EQ(flddef(form, dialog, 0, 0, kept, "x", nullptr, nullptr, nullptr, -1, -1, -1, FLD_STRING, nullptr,
                   nullptr, nullptr),
            0);
  Field* const first = form->first;
  for (const Case& c : cases) {
    for (int budget = 0; budget <= c.blocks; ++budget) {
      SCOPED_TRACE(std::string(c.name) + ", blocks to spare: " + std::to_string(budget));
      const int live = core_state.alloc_count;
      core_state.last_error = 0;
      core_state.alloc_budget = budget;
      const int r = flddef(form, dialog, 2, 2, c.buffer, c.picture, nullptr, nullptr, nullptr, -1, -1, -1, c.options,
                           nullptr, nullptr, nullptr);
      core_state.alloc_budget = -1;
      if (budget < c.blocks) {
        EXPECT_EQ(r, -1);
        EXPECT_EQ(core_state.last_error, ERR_NO_MEMORY);
        EXPECT_EQ(core_state.alloc_count, live) << "a block of the failed field was kept";
        EXPECT_EQ(form->last, first);
        EXPECT_EQ(first->next, nullptr);
      } else {
        ASSERT_EQ(r, 0);
        EXPECT_EQ(core_state.alloc_count, live + c.blocks);
        ASSERT_EQ(form->last, first->next);
        // Taken off again by hand, as the failed ones are.
        Field* added = form->last;
        if (added->mask != c.picture) memfree(const_cast<char*>(added->mask));
        memfree(added->text);
        memfree(added);
        first->next = nullptr;
        form->last = first;
      }
    }
  }
  EXPECT_EQ(formclear(form), 0);
  memfree(form);

  // No default form yet, and no memory for it.
  ASSERT_EQ(forms_state.default_form, nullptr);
  core_state.last_error = 0;
  core_state.alloc_budget = 0;
  EXPECT_EQ(fldsimple(1, 1, text, "xxx"), -1);
  core_state.alloc_budget = -1;
  EXPECT_EQ(core_state.last_error, ERR_NO_MEMORY);
  EXPECT_EQ(forms_state.default_form, nullptr);

  // The record allocators themselves.
  for (const auto& [name, made] : std::initializer_list<std::pair<const char*, void* (*)()>>{
           {"formalloc", [] { return static_cast<void*>(formalloc("f")); }},
           {"fldalloc", [] { return static_cast<void*>(fldalloc()); }},
           {"picmake", [] { return static_cast<void*>(picmake("abc", 'x')); }}}) {
    core_state.last_error = 0;
    core_state.alloc_budget = 0;
    EXPECT_EQ(made(), nullptr) << name;
    core_state.alloc_budget = -1;
    EXPECT_EQ(core_state.last_error, ERR_NO_MEMORY) << name;
  }
}

TEST_F(FieldTest, NullStringBufferIsATerminalError) {
  open_dialog();
  auto child = testing::run_child([&] {
    fldsimple(1, 1, nullptr, "xxx");
  });
  EXPECT_EQ(child.status, 1);
  EXPECT_NE(child.out.find("TERMINAL ERROR: NULL pointer passed to zemstrcpy"), std::string::npos);
}

TEST_F(FieldTest, FieldWriteLeavesEveryCursorWhereItWas) {
  open_dialog();
  // Into the field's window, and with no window (0) into the current one, the dialog.
  for (const int window : {dialog, 0}) {
    SCOPED_TRACE(window);
    const int r = window == 0 ? 12 : 2;
    winlocate(dialog, 8, 8);
    fldwrite(window, r, 3, "abcdef", 1, 3, 0x4F);
    EXPECT_EQ(shown(r, 3, 4), "bcd ") << "not the count of characters asked for";
    EXPECT_EQ(shown_attr(r, 3), 0x4F);
    EXPECT_EQ(dialog_window().cur_row, 8);
    EXPECT_EQ(dialog_window().cur_col, 8);
    fldwrite(window, r, 10, "ab", 5, 3, 0x4F);  // a start past the end writes nothing
    EXPECT_EQ(shown(r, 10, 2), "  ");
    fldwrite(window, r, 20, "ab", 0, 9, 0x4F);  // stops at the NUL
    EXPECT_EQ(shown(r, 20, 3), "ab ");
  }
  // Into the field's window when another is current: the other's buffer is not written.
  const int below = winopen(22, 0, 24, 20, nullptr, WIN_BORDER | WIN_SHOWN, 0, 0, 2, ' ');
  ASSERT_GT(below, dialog);
  fldwrite(dialog, 0, 0, "xyz", 0, 3, 0x4F);
  EXPECT_EQ(shown(0, 0, 3), "xyz") << "the text went into the current window, not the field's";
  EXPECT_EQ(m->text(23, 1, 3), "   ");
  EXPECT_EQ(window_state.current_window, below);
}

}  // namespace
}  // namespace casement
