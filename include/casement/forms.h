/// @file
/// Data-entry fields and forms, the editors, conversions and pick lists.
#pragma once
#include <cstdint>

#include "casement/types.h"

namespace casement {

// ---- Field and form records, field definition ----

struct Form;
struct Field;
struct PickItem;  ///< pick lists, below

/// validate(text, form): 0 accepts the text; any other value sends the user back into
/// the field, a text field's cursor then going to index value - 1 when that is an input
/// position.
using FieldValidate = std::int16_t (*)(char* text, Form* form);
/// on_enter(form) / on_leave(form) around the reading of one field; the result is ignored.
using FieldHook = std::int16_t (*)(Form* form);
/// Form-level hooks: before a field, after a field, at the end of the form.
using FormHook = std::int16_t (*)(Form* form);

constexpr std::uint16_t FIELD_MAGIC = 0x69;   ///< Field::magic of a valid field
constexpr std::uint16_t FORM_MAGIC = 0x0386;  ///< Form::magic of a valid form

/// Bits of Field::options.
enum : std::uint16_t {
  FLD_ACCESS = 0x007F,       ///< access code: tens = level to change, units = level to show
  FLD_CLEAR_FIRST = 0x0080,  ///< the first character key blanks a field that holds data
  FLD_LEAVE_END = 0x0100,    ///< typing into the last position leaves the field like Enter
  FLD_PICK_ONLY = 0x0200,    ///< with a pick list: no hand entry, type-ahead is discarded
  FLD_STRING = 0x0800,       ///< buffer is a NUL-terminated string, text a copy of it
  FLD_INT = 0x1000,          ///< buffer is a 16-bit integer ("%d")
  FLD_DOUBLE = 0x2000,       ///< buffer is a double ("%lf")
};

/// Results of fldaccess, as bits.
enum : std::int16_t {
  FLD_MAY_CHANGE = 1,
  FLD_MAY_SHOW = 2,
};

/// One data-entry field. Records are created zero-filled by fldalloc and owned by their form.
struct Field {
  Field* next;         ///< next field of the form in definition order
  Field* read_prev;    ///< previous field in reading order (set when the form is read)
  Field* read_next;    ///< next field in reading order
  std::uint16_t magic;  ///< FIELD_MAGIC while valid
  std::int16_t row;     ///< first position, in the coordinates of the field's window
  std::int16_t col;     ///< first position's column
  void* buffer;          ///< caller's storage: a string, or a numeric variable
  const char* picture;   ///< caller's picture, or null
  const char* message;   ///< shown on the message line while the field is read, or null
  const char* help;      ///< help topic made current while the field is read, or null
  FieldValidate validate;   ///< checks the text when the field is left; null: none
  std::uint16_t edit_attr;  ///< attribute while being edited
  std::uint16_t show_attr;  ///< attribute at all other times
  std::int16_t max_width;   ///< limit of the display width; -1 = none
  std::uint16_t options;    ///< access code and FLD_ bits
  PickItem* pick;           ///< head of the pick list offered for the field; null = none
  FieldHook on_enter;       ///< run before the field is read; null: none
  FieldHook on_leave;       ///< run after it is read; null: none
  const char* mask;      ///< picture in use: picture, or a generated string the field owns
  char* text;            ///< the edit text, owned by the field
  std::uint16_t attr;    ///< attribute in use now (edit_attr or show_attr)
  std::uint16_t numeric;  ///< 1 when mask contains '#'
  std::int16_t width;     ///< positions drawn
  std::int16_t window;    ///< window number; 0 = the base window
};

/// A collection of fields read together by formrun.
struct Form {
  Field* first;     ///< first field in definition order
  Field* last;      ///< last field in definition order
  Field* current;   ///< field being read; null when reading stops
  Field* start;     ///< field to begin the next read at; null = first
  char name[32];    ///< up to 31 characters; empty for the default form
  std::uint16_t magic;  ///< FORM_MAGIC while valid
  std::uint16_t reads;  ///< completed reads
  KeyCode last_key;     ///< key that ended the last read
};

/// The globals of fields, forms and the message line.
struct FormsState {
  Form* default_form = nullptr;          ///< extended by flddef without a form, read by formread
  std::uint16_t default_field_options = FLD_STRING;  ///< options of the short variants
  std::uint16_t access_level = 0;        ///< tens: change level, units: show level
  FormHook before_field_hook = nullptr;  ///< non-zero result: skip reading the field
  FormHook after_field_hook = nullptr;   ///< non-zero result: do not move
  FormHook form_end_hook = nullptr;      ///< non-zero result: go on reading at current
  std::int16_t msg_window = 0;           ///< the message line's window: 0, the screen, unless msgwindow names one
  std::int16_t msg_row = 0;              ///< the message line's row in that window
  std::int16_t msg_col = 0;              ///< the message line's column in that window
  std::int16_t msg_length = -1;          ///< length of the message last shown
};
extern FormsState forms_state;  ///< The default form, the form hooks and the message line.

/// Defines a field and draws it. The field edits a copy of the caller's buffer and
/// stores it back when the form is read (not after Esc).
///
/// A string field (FLD_STRING) is as wide as its buffer's text: fill the buffer with
/// blanks to the picture's length first (strblank(buffer, places + 1)). An empty
/// buffer gives a field of no width that takes no keys and reports nothing. Its value
/// comes back padded with blanks to that length. A number field (FLD_INT: a 16-bit
/// variable, FLD_DOUBLE: a double) takes a picture of '#' places ("###", "#,###.##");
/// without one it is 6 or 20 places wide.
///
/// @param form  the form to add it to; null for the default form (read by formread)
/// @param window  the window the field is in; -1 for the current window
/// @param row, col  the first position in that window's buffer
/// @param buffer  the caller's storage (a string, a std::int16_t or a double), kept
///        alive until the form has been read
/// @param picture  one character per position: 'X' 'x' 'A' 'a' '9' '#' take input,
///        anything else is a literal shown in place ("99/99/9999"); null for 'x' in
///        every position
/// @param validate  checks the text when the field is left; null: none
/// @param message  shown on the message line while the field is read; null: none
/// @param help  the help topic while the field is read; null: none
/// @param edit_attr, show_attr  attributes while edited and otherwise; -1 for the
///        window's edit_attr and field_attr
/// @param max_width  limit of the width drawn; -1 for none
/// @param options  FLD_ bits and the access code; FLD_STRING, FLD_INT or FLD_DOUBLE
///        says what buffer is
/// @param pick  a pick list offered for the field; null: none
/// @param on_enter, on_leave  hooks around the reading of the field; null: none
/// @return 0, or -1 with last_error (ERR_NO_MEMORY, ERR_BAD_FORM, ERR_BAD_FIELD,
/// ERR_ACCESS).
///
///     char name[21];
///     strblank(name, sizeof name);  // 20 places
///     flddef(nullptr, -1, 1, 12, name, "xxxxxxxxxxxxxxxxxxxx", nullptr, nullptr, nullptr,
///            -1, -1, -1, FLD_STRING, nullptr, nullptr, nullptr);
///     formread();  // name now holds what was typed, padded with blanks to 20
std::int16_t flddef(Form* form, int window, int row, int col, void* buffer, const char* picture,
                    FieldValidate validate, const char* message, const char* help, int edit_attr,
                    int show_attr, int max_width, unsigned options, PickItem* pick,
                    FieldHook on_enter, FieldHook on_leave);
/// flddef in the default form and the current window, with default_field_options (a
/// string field) and no hooks, message or pick list.
std::int16_t fldsimple(int row, int col, void* buffer, const char* picture);
/// fldsimple with a width limit, options and a pick list.
std::int16_t fldoptions(int row, int col, void* buffer, const char* picture, int max_width,
                        unsigned options, PickItem* pick);
/// fldsimple with a validation function, a message, a help topic and attributes.
std::int16_t fldchecked(int row, int col, void* buffer, const char* picture, FieldValidate validate,
                        const char* message, const char* help, int edit_attr, int show_attr);
/// flddef in the default form and the current window, without on_enter and on_leave.
std::int16_t fldfull(int row, int col, void* buffer, const char* picture, FieldValidate validate,
                     const char* message, const char* help, int edit_attr, int show_attr,
                     int max_width, unsigned options, PickItem* pick);
/// flddef in a given form and window, with default_field_options and no pick list.
std::int16_t fldinwindow(Form* form, int window, int row, int col, void* buffer,
                         const char* picture, FieldValidate validate, const char* message,
                         const char* help, int edit_attr, int show_attr);
/// fldchecked at the current window's cursor (the screen cursor with no window open).
std::int16_t fldhere(void* buffer, const char* picture);

/// A new zero-filled form named name (at most 31 characters), or null with last_error 1.
Form* formalloc(const char* name);
/// A new zero-filled field, or null with last_error 1.
Field* fldalloc();
/// Merges the mask's literals into the text and draws the field; always 0.
std::int16_t fldshow(Field* field, int window, int attr, int start);
/// Draws at most count characters of s from index start at (row, col) of a window;
/// every cursor stays where it was.
void fldwrite(int window, int row, int col, const char* s, int start, int count, int attr);
/// strlen(s) copies of ch ('x' when ch is NUL) and a NUL, or null with last_error 1.
char* picmake(const char* s, char ch);
/// 1 when p contains '#', else 0.
std::int16_t picnumeric(const char* p);
/// The placeholder itself for 'X', 'x', 'A', 'a', '#' and '9', 0 for a literal.
char picslot(char ch);
/// FLD_MAY_CHANGE and FLD_MAY_SHOW as access_level allows them for the field.
std::int16_t fldaccess(const Field* field);

// ---- Form reading loop and message line ----

/// Reads default_form, stores the values (not after Esc), releases its fields; returns
/// the key that ended the form, or -1 with last_error set.
std::int16_t formread();
/// Reads any form without releasing its fields.
std::int16_t formrun(Form* form);
/// Links the fields in reading order and makes the first one current.
std::int16_t formlink(Form* form);
/// Releases every field of the form (with its text and any generated mask).
std::int16_t formclear(Form* form);
/// Reads one field: hooks, pick list or editor, validation. The key it was left with,
/// or 0 when the field cannot be read.
KeyCode fldread(Form* form, Field* field);
/// Shows text on the message line (null = nothing) in attr, -1 = the window's text attribute.
void msgshow(const char* text, int attr);
/// Puts the message line in window, at forms_state.msg_row and msg_col of it (0, 0 at
/// start). Until a program calls it the message line is window 0: the screen's top row,
/// which the first window opened may well cover. Returns the previous message window.
std::int16_t msgwindow(int window);
/// The message line's window.
std::int16_t msgwindowget();

// ---- Field editor ----

/// Edits a text field until a leaving key; position is -1 or a 1-based cursor position
/// from a validation function. Returns the key, or 0 with last_error 7 for a bad record.
KeyCode fldedit(Form* form, Field* field, int position);
/// First and last placeholder among the first min(strlen(text), strlen(mask)) positions;
/// pos = first. All three are -1 when there is none.
void fldbounds(const char* text, const char* mask, int* first, int* last, int* pos);
/// 1 when some placeholder position holds a non-blank.
std::int16_t fldhasdata(const char* text, const char* mask);
/// Blanks every character of s, keeping its length.
void strwipe(char* s);
/// 1 when s is empty or all blanks.
std::int16_t strisblank(const char* s);
/// 1 when the placeholder c accepts the key.
std::int16_t picaccept(KeyCode key, char c);

// ---- Numeric fields: conversions, editing and display ----

/// The formatted display of a numeric field holds at most this many characters and a
/// NUL, so a numeric mask may be at most this long.
constexpr int NUM_MASK_MAX = 49;
/// Room of the "%d" / "%.9lf" scratch text, not counting its NUL.
constexpr int NUM_SCRATCH_MAX = 63;
/// Length of an integer field's text when it has no picture.
constexpr int NUM_INT_WIDTH = 6;
constexpr int NUM_DOUBLE_WIDTH = 20;  ///< Length of a real field's text when it has no picture.

/// Numeric set-up of a field: text and mask from the field's variable and picture,
/// numeric = 1 when the mask holds '#', width = 99. 0, or -1 (last_error 1 when out of
/// memory; a mask with '#' longer than NUM_MASK_MAX or a null variable is refused too).
std::int16_t fldinitnum(Field* field);
/// Builds a number field's text (allocated, right-aligned number) and mask (the
/// picture, or a generated run of '#'). 0; -1 with last_error 1 when out of memory; -1
/// when options name neither number type and there is no picture.
std::int16_t numtotext(const void* variable, const char* picture, char** text,
                       const char** mask, unsigned options);
/// The "%d" text of value fitted into text with no decimals; returns text.
char* fmtint(char* text, std::int16_t value);
/// The "%.9lf" text of value fitted into text with the given decimals; returns text. A
/// value whose text passes NUM_SCRATCH_MAX characters, or that is not finite, fills
/// text with '*'.
char* fmtdouble(char* text, double value, int decimals);
/// Cuts number's decimals (no rounding) and right-aligns it in text, keeping text's
/// length, or fills text with '*' when it does not fit; returns text.
char* numfit(char* text, const char* number, int decimals);
/// Scans text into the variable ("%d" for an integer, "%lf" for a real). A text without
/// a number leaves the variable as it was; an integer past the 16-bit range is clamped
/// to it. 0, or -1 when options name neither number type.
std::int16_t fldstorenum(const char* text, void* variable, unsigned options);
/// Puts a number text into a field text, aligned at the decimal point; always 0.
std::int16_t numalign(char* field_text, const char* number);
/// Shows a number once at (row, col) of the current window: winsaynumattr with -1.
std::int16_t winsaynum(int row, int col, const void* variable, const char* picture,
                       unsigned options);
/// numtotext, fldwritenum in attr, then gives the text and a generated mask back. 0, or
/// -1 when numtotext fails or the mask is longer than NUM_MASK_MAX.
std::int16_t winsaynumattr(int row, int col, const void* variable, const char* picture,
                           unsigned options, int attr);

/// Finds the decimal point in text and mask (their lengths when there is none); signed
/// is 1 when the mask holds '-', and when it is 0 the text's first '-' becomes a blank.
/// 1 when the mask holds a decimal point, else 0.
std::int16_t picsplit(char* text, const char* mask, int* text_point, int* mask_point,
                      int* is_signed);
/// Builds in out (room for strlen(mask) + 1 characters) the text as shown through the
/// mask. 1 when every integer position of the mask is taken (unless the text holds '0'
/// at the mask's first digit position), else 0.
std::int16_t picformat(char* out, const char* text, const char* mask);
/// picformat, then winsay at (row, col) of the current window in attr; the result of
/// picformat. A mask longer than NUM_MASK_MAX writes nothing and gives 0.
std::int16_t fldwritenum(int row, int col, const char* text, const char* mask, int attr);
/// The numeric branch of fldshow: normalises the text (decimal point, trailing zeros),
/// formats it and writes it with winsay (window 0) or winsayinattr (another window).
void fldshownum(Field* field, int window, int attr);
/// Edits a numeric field calculator-style; the key that ended it, or 0 with last_error 7.
KeyCode fldeditnum(Form* form, Field* field);
/// Edits the decimal digits in place at (row, col); the key that ended it. mask_digits is
/// not used; options' access code and FLD_LEAVE_END apply.
KeyCode fldeditdec(int row, int col, char* digits, const char* mask_digits, int attr,
                   unsigned options);

// ---- Pick lists ----

constexpr std::uint16_t PICK_MAGIC = 0x1254;  ///< PickItem::magic of a valid item

/// One item of a pick list. The first item (the head) is no choice: its text holds the
/// layout "top left rows start " and the title, e.g. "8 30 4 1 File": the list's outer
/// top left corner at screen row 8, column 30, 4 choices visible, the first one current
/// at the start, titled File. The place is in screen coordinates, not in a window's:
/// to open a list beside a field, add the field's position to its window's corner
/// (winframe) and one for the border. A head of the title alone puts the list at the
/// screen's top left corner.
struct PickItem {
  std::uint16_t magic;  ///< PICK_MAGIC while valid
  PickItem* next;     ///< the next item; null after the last
  PickItem* prev;     ///< the previous item; null at the head
  const char* text;   ///< what the list shows (not owned)
  const char* value;  ///< what choosing the item delivers (not owned)
};

/// pickrun's answer when the list cannot be run: no valid head (last_error
/// ERR_BAD_PICKLIST), no choices, more than PICK_MAX_CHOICES or a text wider than the
/// screen (ERR_TOO_LARGE), a start outside 1..n, or a window that cannot be opened.
constexpr int PICK_CANNOT_RUN = -4;
constexpr int PICK_ACCEPTED = 30000;  ///< added to the choice's number when chosen with key_accept
constexpr int PICK_MAX_CHOICES = 30000;  ///< the most choices a list may have

/// A new zero-filled item with PICK_MAGIC, or null with last_error 1.
PickItem* pickalloc();
/// A new item appended after the last item of head's list (head null: a list of its own).
PickItem* pickadd(PickItem* head, const char* text, const char* value);
/// A list with text = value = each string of a null-terminated array; last_error 0 when
/// complete, the part built so far when memory runs out.
PickItem* picklist(const char* const* strings);
/// The same from (text, value) pairs, ending at a pair whose text is null.
PickItem* picklistpairs(const char* const* pairs);
/// Unlinks item (which keeps its links and is not freed); the list's head afterwards.
/// Null with last_error 21 (bad head), 22 (bad item), 4 (item not in the list) or 23
/// (the list is now empty).
PickItem* pickremove(PickItem* head, PickItem* item);
/// First item, head included, whose text and value match (an empty or null argument
/// matches anything). Null with last_error 21 (bad head) or 4 (no match).
PickItem* pickfind(PickItem* head, const char* text, const char* value);
/// Prints every item, head first, as "\n'%s'   '%s'" on standard output. 0, or -1 with
/// last_error 21 for a bad head.
int pickdump(PickItem* head);
/// winlocate(window, row, col), then winpaint(window, attr, count).
int pickpaint(int window, int row, int col, int attr, int count);
/// Lets the user choose from the list: 1..n (Enter), PICK_ACCEPTED + n (key_accept), 0
/// (key_escape), -1 (key_prev_field), -2 (key_next_field), -3 (another key, pushed
/// back), PICK_CANNOT_RUN. chosen (when not null) gets the current choice, null when
/// the list cannot be run.
int pickrun(PickItem* head, PickItem** chosen);

/// Puts the forms' state back to its start values (part of layer_reset).
void forms_reset();

/// Puts every layer's state back to its start values and releases every block still
/// counted as live. Tests call it before each case.
void layer_reset();

}  // namespace casement
