// Readable names of keys, and the key command table.
#include <cstdio>
#include <string>

#include "casement/keytable.h"
#include "casement/modern/keys.h"

namespace casement::modern {

namespace {

// A code with a fixed name. key_name searches these before its ranges, so a listed code between
// 0x01 and 0x1A gets its own name instead of Ctrl+letter.
struct Named {
  KeyCode code;
  const char* name;
};

// Keys whose name is not made from a pattern.
constexpr Named named_keys[] = {
    {key::backspace, "Backspace"},    {key::tab, "Tab"},
    {key::ctrl_enter, "Ctrl+Enter"},  {key::enter, "Enter"},
    {key::esc, "Esc"},                {key::ctrl_backspace, "Ctrl+Backspace"},
    {' ', "Space"},                   {key::alt_esc, "Alt+Esc"},
    {key::ctrl_space, "Ctrl+Space"},  {key::alt_backspace, "Alt+Backspace"},
    {key::shift_tab, "Shift+Tab"},    {key::alt_enter, "Alt+Enter"},
    {key::ctrl_tab, "Ctrl+Tab"},      {key::alt_tab, "Alt+Tab"},
    {key::home, "Home"},              {key::up, "Up"},
    {key::pgup, "PgUp"},              {key::left, "Left"},
    {key::right, "Right"},            {key::end, "End"},
    {key::down, "Down"},              {key::pgdn, "PgDn"},
    {key::ins, "Ins"},                {key::del, "Del"},
    {key::ctrl_left, "Ctrl+Left"},    {key::ctrl_right, "Ctrl+Right"},
    {key::ctrl_end, "Ctrl+End"},      {key::ctrl_pgdn, "Ctrl+PgDn"},
    {key::ctrl_home, "Ctrl+Home"},    {key::ctrl_pgup, "Ctrl+PgUp"},
    {key::ctrl_up, "Ctrl+Up"},        {key::ctrl_down, "Ctrl+Down"},
    {key::ctrl_ins, "Ctrl+Ins"},      {key::ctrl_del, "Ctrl+Del"},
    {key::alt_home, "Alt+Home"},      {key::alt_up, "Alt+Up"},
    {key::alt_pgup, "Alt+PgUp"},      {key::alt_left, "Alt+Left"},
    {key::alt_right, "Alt+Right"},    {key::alt_end, "Alt+End"},
    {key::alt_down, "Alt+Down"},      {key::alt_pgdn, "Alt+PgDn"},
    {key::alt_ins, "Alt+Ins"},        {key::alt_del, "Alt+Del"},
};

// The letters of the keyboard's rows by scan code, as Alt+letter gives them.
struct LetterRow {
  // Scan code of the row's first letter; the letters after it count up by one.
  unsigned first_scan;
  const char* letters;
};
// The rows do not join up: the first ends at 0x19 and the second starts at 0x1E, so a scan code in
// a gap matches no letter.
constexpr LetterRow letter_rows[] = {{0x10, "QWERTYUIOP"}, {0x1E, "ASDFGHJKL"}, {0x2C, "ZXCVBNM"}};

}  // namespace

// Tries the fixed names, then the ranges, and falls back to the code in hex, so an unknown key
// still gets a text.
std::string key_name(KeyCode code) {
  for (const Named& k : named_keys)
    if (k.code == code) return k.name;
  // Control codes count from A: 0x03 gives 'A' + 2, which is Ctrl+C.
  if (code >= 0x01 && code <= 0x1A) return std::string("Ctrl+") + static_cast<char>('A' + code - 1);
  // Printable ASCII names itself. Space is left out here because the table has already named it.
  if (code > 0x20 && code < 0x7F) return std::string(1, static_cast<char>(code));
  for (int n = 1; n <= 12; ++n) {
    if (code == key::fn(n)) return "F" + std::to_string(n);
    if (code == key::shift_fn(n)) return "Shift+F" + std::to_string(n);
    if (code == key::ctrl_fn(n)) return "Ctrl+F" + std::to_string(n);
    if (code == key::alt_fn(n)) return "Alt+F" + std::to_string(n);
  }
  // Above 0x100 the rest of the code is a scan code: 0x120 leaves 0x20, which is 2 past 0x1E and
  // so gives Alt+D.
  if (code > 0x100) {
    const unsigned scan = code - 0x100u;
    for (const LetterRow& row : letter_rows) {
      const std::string letters = row.letters;
      if (scan >= row.first_scan && scan < row.first_scan + letters.size())
        return std::string("Alt+") + letters[scan - row.first_scan];
    }
    // Alt+1 .. Alt+9, Alt+0 follow each other from scan code 0x78.
    if (scan >= 0x78 && scan <= 0x81) return "Alt+" + std::to_string((scan - 0x78 + 1) % 10);
  }
  // Room enough for a 32-bit code: 6 characters of prefix, up to 8 hex digits and the terminator
  // make 15.
  char text[16];
  std::snprintf(text, sizeof text, "Key 0x%X", static_cast<unsigned>(code));
  return text;
}

// Hands out the layer's own table, not a copy, so a change made through it also changes what the
// layer's code reads, such as key_escape.
KeyCommands& key_commands() { return keytable_state; }

}  // namespace casement::modern
