// The key decoder: byte sequences of real terminals to KeyCodes and their modifiers,
// bracketed pastes, reads split anywhere, the lone Esc and its delay, unknown
// sequences dropped whole.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "casement/keycodes.h"
#include "terminal/keys.h"

namespace casement::term {
namespace {

// Every event the bytes give when they all arrive at once and then nothing follows.
std::vector<InputEvent> events_of(const std::string& bytes, const KeyMap& caps = {}, bool utf8 = true) {
  KeyDecoder d(utf8, caps);
  d.feed(bytes, 0);
  std::vector<InputEvent> events;
  while (auto e = d.next(0)) events.push_back(*e);
  // What waits for the escape delay, and a paste left open for its timeout.
  while (auto e = d.next(KeyDecoder::PASTE_TIMEOUT_MS)) events.push_back(*e);
  return events;
}

// The key codes of those events; a paste or a mouse report shows as 0.
std::vector<KeyCode> decode_all(const std::string& bytes, const KeyMap& caps = {}, bool utf8 = true) {
  std::vector<KeyCode> keys;
  for (const InputEvent& e : events_of(bytes, caps, utf8))
    keys.push_back(e.kind == InputEvent::Kind::KEY ? e.key : 0);
  return keys;
}

std::optional<KeyCode> next_key(KeyDecoder& d, std::int64_t now) {
  auto e = d.next(now);
  if (!e) return std::nullopt;
  EXPECT_EQ(e->kind, InputEvent::Kind::KEY);
  return e->key;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyCode> keys;
};

// What GoogleTest prints for a case (in test listings and failures): its name, not
// the raw bytes of the record.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KeyTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyTable, Decodes) {
  const Case& c = GetParam();
  EXPECT_EQ(decode_all(c.bytes), c.keys) << c.name;
}

const Case cases[] = {
    {"printable", "aZ~ 9", {'a', 'Z', '~', ' ', '9'}},
    {"enter", "\r", {0x0D}},
    {"ctrl_j", "\n", {0x0A}},
    {"ctrl_c_is_a_key", "\x03", {0x03}},
    {"tab", "\t", {0x09}},
    {"alt_tab", "\x1b\t", {0x1A5}},
    {"backspace_del", "\x7f", {0x08}},
    {"backspace_ctrl_h", "\x08", {0x08}},
    {"ctrl_space", std::string(1, '\0'), {0x103}},
    {"lone_esc", "\x1b", {0x1B}},
    {"f1_ss3", "\x1bOP", {0x13B}},
    {"f2_ss3", "\x1bOQ", {0x13C}},
    {"f4_ss3", "\x1bOS", {0x13E}},
    {"f1_rxvt", "\x1b[11~", {0x13B}},
    {"f1_linux", "\x1b[[A", {0x13B}},
    {"f5_linux", "\x1b[[E", {0x13F}},
    {"linux_prefix_cut_dropped_at_delay", "\x1b[[", {}},
    {"linux_prefix_with_another_letter_dropped", "\x1b[[Fx", {'x'}},
    {"f5", "\x1b[15~", {0x13F}},
    {"f6", "\x1b[17~", {0x140}},
    {"f10", "\x1b[21~", {0x144}},
    {"f11", "\x1b[23~", {0x185}},
    {"f12", "\x1b[24~", {0x186}},
    {"shift_f1", "\x1b[1;2P", {0x154}},
    {"ctrl_f5", "\x1b[15;5~", {0x162}},
    {"alt_f12", "\x1b[24;3~", {0x18C}},
    {"up_csi", "\x1b[A", {0x148}},
    {"up_ss3", "\x1bOA", {0x148}},
    {"down", "\x1b[B", {0x150}},
    {"right", "\x1b[C", {0x14D}},
    {"left", "\x1bOD", {0x14B}},
    {"home_csi", "\x1b[H", {0x147}},
    {"home_ss3", "\x1bOH", {0x147}},
    {"home_vt", "\x1b[1~", {0x147}},
    {"home_rxvt", "\x1b[7~", {0x147}},
    {"end_csi", "\x1b[F", {0x14F}},
    {"end_vt", "\x1b[4~", {0x14F}},
    {"end_rxvt", "\x1b[8~", {0x14F}},
    {"ins", "\x1b[2~", {0x152}},
    {"del", "\x1b[3~", {0x153}},
    {"pgup", "\x1b[5~", {0x149}},
    {"pgdn", "\x1b[6~", {0x151}},
    {"ctrl_home", "\x1b[1;5H", {0x177}},
    {"ctrl_end", "\x1b[1;5F", {0x175}},
    {"ctrl_pgup", "\x1b[5;5~", {0x184}},
    {"ctrl_pgdn", "\x1b[6;5~", {0x176}},
    {"ctrl_left", "\x1b[1;5D", {0x173}},
    {"ctrl_right", "\x1b[1;5C", {0x174}},
    {"ctrl_left_old_xterm", "\x1b[5D", {0x173}},
    {"ctrl_right_rxvt", "\x1bOc", {0x174}},
    {"ctrl_pgup_rxvt", "\x1b[5^", {0x184}},
    {"shift_del_rxvt", "\x1b[3$", {0x153}},
    {"shift_up", "\x1b[1;2A", {0x148}},
    {"alt_up", "\x1b[1;3A", {0x198}},
    {"alt_up_rxvt", "\x1b\x1b[A", {0x198}},
    {"alt_up_ss3", "\x1b\x1bOA", {0x198}},
    {"alt_f1_ss3", "\x1b\x1bOP", {0x168}},
    {"alt_keypad_enter", "\x1b\x1bOM", {0x11C}},
    {"shift_up_rxvt", "\x1b[a", {0x148}},
    {"shift_down_rxvt", "\x1b[b", {0x150}},
    {"ctrl_down_rxvt", "\x1bOb", {0x191}},
    {"ctrl_shift_left", "\x1b[1;6D", {0x173}},
    {"shift_tab", "\x1b[Z", {0x10F}},
    {"keypad_enter", "\x1bOM", {0x0D}},
    {"ctrl_enter_csi_u", "\x1b[13;5u", {0x0A}},
    {"ctrl_enter_modify_other_keys", "\x1b[27;5;13~", {0x0A}},
    {"enter_csi_u", "\x1b[13u", {0x0D}},
    {"esc_csi_u", "\x1b[27u", {0x1B}},
    {"ctrl_a_csi_u", "\x1b[97;5u", {0x01}},
    {"alt_x_csi_u", "\x1b[120;3u", {0x12D}},
    {"alt_x", "\x1bx", {0x12D}},
    {"alt_shift_x", "\x1bX", {0x12D}},
    {"alt_a", "\x1b" "a", {0x11E}},
    {"alt_m", "\x1bm", {0x132}},
    {"alt_1", "\x1b" "1", {0x178}},
    {"alt_0", "\x1b" "0", {0x181}},
    {"alt_minus", "\x1b-", {0x182}},
    {"alt_backspace", "\x1b\x7f", {0x10E}},
    {"alt_o_alone", "\x1bO", {0x118}},
    {"two_escs", "\x1b\x1b", {0x1B, 0x1B}},
    {"esc_then_enter_is_alt_enter", "\x1b\r", {0x11C}},
    {"utf8_e_acute", "\xc3\xa9", {0x82}},
    {"utf8_box", "\xe2\x95\x94", {0xC9}},
    {"utf8_sharp_s_and_beta", "\xc3\x9f\xce\xb2", {0xE1, 0xE1}},
    {"utf8_nbsp", "\xc2\xa0", {0xFF}},
    {"utf8_look_alikes", "\xe2\x88\x91\xe2\x84\xa6\xe2\x88\x85\xe2\x88\x88", {0xE4, 0xEA, 0xED, 0xEE}},
    {"utf8_not_in_code_page", "\xe2\x82\xac" "a", {'a'}},
    {"utf8_glyph_of_control_code_dropped", "\xe2\x98\xba" "b", {'b'}},
    {"utf8_emoji_dropped", "\xf0\x9f\x98\x80" "c", {'c'}},
    {"utf8_overlong_dropped", "\xc0\xafx", {'x'}},
    {"utf8_overlong_of_a_code_page_character_dropped", "\xe0\x83\xa9x", {'x'}},
    {"utf8_stray_continuation", "\x80y", {'y'}},
    {"utf8_cut_by_ascii", "\xc3z", {'z'}},
    {"unknown_tilde_dropped", "\x1b[99~a", {'a'}},
    {"unknown_final_dropped", "\x1b[1;5Xb", {'b'}},
    {"mouse_report_is_no_key", "\x1b[<0;10;5Mc", {0, 'c'}},
    {"focus_report_dropped", "\x1b[Id", {'d'}},
    {"intermediate_dropped", "\x1b[1 qe", {'e'}},
    // A parameter after an intermediate: the sequence is dropped up to its final byte
    // and not one byte further.
    {"parameter_after_intermediate_dropped", "\x1b[ 1qe", {'e'}},
    {"cut_sequence_dropped", "\x1b[1\x1b[A", {0x148}},
    {"huge_parameter", "\x1b[99999999999999999999~f", {'f'}},
    {"unknown_ss3_dropped", "\x1bO~g", {'g'}},
    {"ss3_with_a_marker_dropped", "\x1bO>1Pg", {'g'}},
    {"csi_with_too_many_parameters_dropped", "\x1b[1;1;1;1;1;1;1;1;5Ag", {'g'}},
    {"several_in_one_read", "\x1b[A\x1b[Bq\r", {0x148, 0x150, 'q', 0x0D}},
    {"unfinished_csi_dropped_at_delay", "\x1b[1;5", {}},
    // The keypad's keys in application mode, and the ends of their range.
    {"keypad_ss3_first_and_last", "\x1bOj\x1bOo\x1bOp\x1bOy\x1bOX", {'*', '/', '0', '9', '='}},
    {"keypad_ss3_past_the_ends_dropped", "\x1bOi\x1bOza", {'a'}},
    {"alt_keypad_0_ss3", "\x1b\x1bOp", {0x181}},
    // SS3 with a modifier: the old form (modifier alone) and xterm's (1 ; modifier).
    {"ctrl_up_ss3_old_form", "\x1bO5A", {0x18D}},
    {"alt_f1_ss3_with_parameters", "\x1bO1;3P", {0x168}},
    {"shift_f2_ss3_old_form", "\x1bO2Q", {0x155}},
    {"ctrl_shift_pgup_rxvt", "\x1b[5@", {0x184}},
    // Alt with the letters, digits and punctuation at the ends of their ranges.
    {"alt_letters_at_the_ends", "\x1b" "A\x1bz\x1bZ\x1b" "9", {0x11E, 0x12C, 0x12C, 0x180}},
    {"alt_punctuation", "\x1b=\x1b;\x1b'\x1b`\x1b\\\x1b,\x1b.\x1b/\x1b]",
     {0x183, 0x127, 0x128, 0x129, 0x12B, 0x133, 0x134, 0x135, 0x11B}},
    {"alt_with_no_pc_key_dropped", "\x1b!\x1b~b", {'b'}},
    {"alt_bracket_alone", "\x1b[", {0x11A}},
    // A CSI u or ~ key without its number names no key (the number is not taken as 1).
    // Alt or Ctrl with a character past ASCII: the PC keyboard has no code for it.
    {"csi_u_alt_or_ctrl_with_a_code_page_letter_dropped", "\x1b[233;3u\x1b[233;5ux", {'x'}},
    {"csi_u_and_tilde_without_a_number_dropped", "\x1b[u\x1b[;5u\x1b[~\x1b[;5~\x1b[27;5~x", {'x'}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, KeyTable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The modifiers and pastes of the terminals a user compares with: what xterm sends
// with modifyOtherKeys, tmux with extended-keys, kitty and foot with the kitty
// protocol's disambiguation, and a bracketed paste in each.
struct EventCase {
  const char* name;
  std::string bytes;
  std::vector<InputEvent> events;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

InputEvent k(KeyCode key, std::uint8_t mods = 0) { return InputEvent::of_key(key, mods); }
InputEvent p(std::string text) { return InputEvent::of_paste(std::move(text)); }

constexpr std::uint8_t S = pc::MOD_SHIFT, A = pc::MOD_ALT, C = pc::MOD_CTRL;

using MB = pc::MouseReport::Button;
using MA = pc::MouseReport::Action;
InputEvent ms(int row, int col, MB button, MA action, std::uint8_t mods = 0) {
  return InputEvent::of_mouse(pc::MouseReport{row, col, button, action, mods});
}
// The old report form: CSI M and the button, column and row (from 1), each plus 32.
std::string x10(int b, int col, int row) {
  return std::string("\x1b[M") + static_cast<char>(b + 32) + static_cast<char>(col + 32) + static_cast<char>(row + 32);
}

class EventTable : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventTable, Decodes) {
  const EventCase& c = GetParam();
  const std::vector<InputEvent> got = events_of(c.bytes);
  ASSERT_EQ(got.size(), c.events.size()) << c.name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(static_cast<int>(got[i].kind), static_cast<int>(c.events[i].kind)) << c.name << " event " << i;
    EXPECT_EQ(got[i].key, c.events[i].key) << c.name << " event " << i;
    EXPECT_EQ(got[i].mods, c.events[i].mods) << c.name << " event " << i;
    EXPECT_EQ(got[i].text, c.events[i].text) << c.name << " event " << i;
    const pc::MouseReport &a = got[i].mouse, &b = c.events[i].mouse;
    EXPECT_EQ(a.row, b.row) << c.name << " event " << i;
    EXPECT_EQ(a.column, b.column) << c.name << " event " << i;
    EXPECT_EQ(static_cast<int>(a.button), static_cast<int>(b.button)) << c.name << " event " << i;
    EXPECT_EQ(static_cast<int>(a.action), static_cast<int>(b.action)) << c.name << " event " << i;
    EXPECT_EQ(a.mods, b.mods) << c.name << " event " << i;
  }
}

const EventCase event_cases[] = {
    // Legacy forms: the modifiers the code implies or the parameter gives.
    {"plain_letter", "a", {k('a')}},
    {"ctrl_letter_byte", "\x01", {k(0x01, C)}},
    {"ctrl_j_byte", "\n", {k(0x0A, C)}},
    {"enter_tab_backspace_plain", "\r\t\x7f", {k(0x0D), k(0x09), k(0x08)}},
    {"alt_prefix", "\x1bx", {k(0x12D, A)}},
    {"xterm_shift_up", "\x1b[1;2A", {k(0x148, S)}},
    {"xterm_ctrl_alt_right", "\x1b[1;7C", {k(0x19D, A | C)}},
    {"xterm_shift_tab", "\x1b[Z", {k(0x10F, S)}},
    {"xterm_ctrl_f5", "\x1b[15;5~", {k(0x162, C)}},
    {"xterm_alt_pgdn", "\x1b[6;3~", {k(0x1A1, A)}},
    {"rxvt_alt_up", "\x1b\x1b[A", {k(0x198, A)}},
    {"rxvt_ctrl_left", "\x1bOd", {k(0x173, C)}},
    {"rxvt_shift_up", "\x1b[a", {k(0x148, S)}},
    {"esc_o_alone_is_alt_o", "\x1bO", {k(0x118, A)}},
    {"esc_bracket_alone_is_alt_bracket", "\x1b[", {k(0x11A, A)}},
    // xterm's modifyOtherKeys (and tmux's extended keys in its xterm form).
    {"xterm_mok_ctrl_enter", "\x1b[27;5;13~", {k(0x0A, C)}},
    {"xterm_mok_ctrl_tab", "\x1b[27;5;9~", {k(0x194, C)}},
    {"xterm_mok_shift_tab", "\x1b[27;2;9~", {k(0x10F, S)}},
    {"xterm_mok_alt_a", "\x1b[27;3;97~", {k(0x11E, A)}},
    {"xterm_mok_alt_enter", "\x1b[27;3;13~", {k(0x11C, A)}},
    {"xterm_mok_ctrl_shift_enter", "\x1b[27;6;13~", {k(0x0A, S | C)}},
    // tmux's extended keys in the CSI u form, and kitty's disambiguation.
    {"tmux_csi_u_ctrl_enter", "\x1b[13;5u", {k(0x0A, C)}},
    {"kitty_esc", "\x1b[27u", {k(0x1B)}},
    {"kitty_esc_then_key_at_once", "\x1b[27ux", {k(0x1B), k('x')}},
    {"kitty_ctrl_tab", "\x1b[9;5u", {k(0x194, C)}},
    {"kitty_shift_tab", "\x1b[9;2u", {k(0x10F, S)}},
    {"kitty_alt_x", "\x1b[120;3u", {k(0x12D, A)}},
    {"kitty_ctrl_c", "\x1b[99;5u", {k(0x03, C)}},
    {"kitty_alt_shift_f", "\x1b[102;4u", {k(0x121, S | A)}},
    {"kitty_first_and_last_code_page_characters", "\x1b[199u\x1b[160u", {k(0x80), k(0xFF)}},
    {"kitty_ctrl_backspace", "\x1b[127;5u", {k(0x7F, C)}},
    {"kitty_ctrl_up", "\x1b[1;5A", {k(0x18D, C)}},
    {"kitty_f1", "\x1b[P", {k(0x13B)}},
    {"kitty_ctrl_f1", "\x1b[1;5P", {k(0x15E, C)}},
    {"kitty_ctrl_a_caps_lock", "\x1b[97;69u", {k(0x01, C | pc::MOD_CAPS_LOCK)}},
    {"kitty_enter_num_lock", "\x1b[13;129u", {k(0x0D, pc::MOD_NUM_LOCK)}},
    {"foot_alt_home", "\x1b[1;3H", {k(0x197, A)}},
    {"foot_ctrl_del", "\x1b[3;5~", {k(0x193, C)}},
    {"foot_shift_f12", "\x1b[24;2~", {k(0x188, S)}},
    // rxvt's modifiers told by the final byte: $ Shift, ^ Ctrl, @ both.
    {"rxvt_shift_del", "\x1b[3$", {k(0x153, S)}},
    {"rxvt_ctrl_shift_pgup", "\x1b[5@", {k(0x184, S | C)}},
    // kitty's sub-parameters (the shifted key after the code, the event type after the
    // modifiers) are left out: only the first number of each parameter counts.
    {"kitty_sub_parameters_left_out", "\x1b[97:65;5u\x1b[97;5:1u", {k(0x01, C), k(0x01, C)}},
    {"kitty_ctrl_z", "\x1b[122;5u", {k(0x1A, C)}},
    {"xterm_mok_ctrl_shift_capitals_at_the_ends", "\x1b[27;6;65~\x1b[27;6;90~", {k(0x01, S | C), k(0x1A, S | C)}},
    {"kitty_shift_letter_only", "\x1b[97;2u\x1b[97u\x1b[49;2u", {k('A', S), k('a'), k('1', S)}},
    {"kitty_alt_esc", "\x1b[27;3u", {k(0x101, A)}},
    // Ctrl with the signs whose control codes the PC keyboard gives: the brackets, the
    // backslash, 6, - and @.
    {"kitty_ctrl_signs", "\x1b[91;5u\x1b[92;5u\x1b[93;5u\x1b[54;5u\x1b[45;5u\x1b[64;5u",
     {k(0x1B, C), k(0x1C, C), k(0x1D, C), k(0x1E, C), k(0x1F, C), k(0x103, C)}},
    // Bracketed paste: one event, nothing in it a key.
    {"paste", "\x1b[200~/home/user/file.txt\x1b[201~", {p("/home/user/file.txt")}},
    {"paste_keeps_line_breaks_as_text", "\x1b[200~a\nb\r\t\x1b[201~x", {p("a\nb\r\t"), k('x')}},
    {"paste_of_escape_sequences", "\x1b[200~\x1b[A\x1b\x1b[201~", {p("\x1b[A\x1b")}},
    {"paste_utf8_to_code_page", "\x1b[200~\xc3\xa9\xe2\x82\xac\xe2\x98\xbaz\x1b[201~", {p("\x82z")}},
    {"paste_first_and_last_code_page_characters", "\x1b[200~\xc3\x87\xc2\xa0\x1b[201~", {p("\x80\xff")}},
    {"empty_paste", "\x1b[200~\x1b[201~", {p("")}},
    {"keys_around_a_paste", "q\x1b[200~w\x1b[201~\r", {k('q'), p("w"), k(0x0D)}},
    {"unclosed_paste_ends_at_its_timeout", "\x1b[200~abc", {p("abc")}},
    {"stray_paste_end_dropped", "\x1b[201~e", {k('e')}},
    // Mouse reports in the SGR form, as xterm, tmux, kitty and foot send them with
    // button-event tracking: column and row from 1, 'M' a press or a motion, 'm' a release.
    {"xterm_left_press", "\x1b[<0;10;5M", {ms(4, 9, MB::LEFT, MA::PRESS)}},
    {"xterm_left_release", "\x1b[<0;10;5m", {ms(4, 9, MB::LEFT, MA::RELEASE)}},
    {"xterm_drag_motion", "\x1b[<32;11;5M", {ms(4, 10, MB::LEFT, MA::MOTION)}},
    {"xterm_right_press", "\x1b[<2;1;1M", {ms(0, 0, MB::RIGHT, MA::PRESS)}},
    {"tmux_middle_release", "\x1b[<1;3;4m", {ms(3, 2, MB::MIDDLE, MA::RELEASE)}},
    {"tmux_motion_without_button", "\x1b[<35;7;3M", {ms(2, 6, MB::NONE, MA::MOTION)}},
    {"tmux_wheel_up", "\x1b[<64;10;5M", {ms(4, 9, MB::WHEEL_UP, MA::WHEEL)}},
    {"kitty_wheel_down", "\x1b[<65;10;5M", {ms(4, 9, MB::WHEEL_DOWN, MA::WHEEL)}},
    {"kitty_shift_click", "\x1b[<4;2;2M", {ms(1, 1, MB::LEFT, MA::PRESS, S)}},
    {"foot_ctrl_click", "\x1b[<16;2;2M", {ms(1, 1, MB::LEFT, MA::PRESS, C)}},
    {"foot_alt_wheel_down", "\x1b[<73;5;5M", {ms(4, 4, MB::WHEEL_DOWN, MA::WHEEL, A)}},
    {"sgr_past_column_223", "\x1b[<0;300;240M", {ms(239, 299, MB::LEFT, MA::PRESS)}},
    {"sgr_report_then_keys", "\x1b[<0;1;1Mq\x1b[<0;1;1m", {ms(0, 0, MB::LEFT, MA::PRESS), k('q'),
                                                          ms(0, 0, MB::LEFT, MA::RELEASE)}},
    // A report past the largest cell a report can name is held to that cell.
    {"sgr_past_the_largest_cell", "\x1b[<0;99999;40000M", {ms(0x7FFE, 0x7FFE, MB::LEFT, MA::PRESS)}},
    {"sgr_extra_button_dropped", "\x1b[<128;1;1Mz", {k('z')}},
    {"sgr_short_report_dropped", "\x1b[<0;1Mz", {k('z')}},
    {"sgr_report_of_four_numbers_dropped", "\x1b[<0;1;1;1Mz", {k('z')}},
    // The old form, where a terminal has no SGR reports: a release names no button.
    {"x10_left_press", x10(0, 10, 5), {ms(4, 9, MB::LEFT, MA::PRESS)}},
    {"x10_release", x10(3, 10, 5), {ms(4, 9, MB::NONE, MA::RELEASE)}},
    {"x10_drag_motion", x10(32, 12, 6), {ms(5, 11, MB::LEFT, MA::MOTION)}},
    {"x10_wheel_up", x10(64, 1, 1), {ms(0, 0, MB::WHEEL_UP, MA::WHEEL)}},
    {"x10_column_222_in_one_byte", x10(0, 223, 1) + "x", {ms(0, 222, MB::LEFT, MA::PRESS), k('x')}},
    {"x10_cut_short_dropped_at_delay", "\x1b[M !", {}},
};

INSTANTIATE_TEST_SUITE_P(Terminals, EventTable, ::testing::ValuesIn(event_cases),
                         [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// Alt with a letter is the scan code of its key, small or capital: the PC keyboard's
// letter rows start at 0x10 (q), 0x1E (a) and 0x2C (z).
TEST(KeyDecoder, AltWithEachLetterIsTheScanCodeOfItsKey) {
  const struct {
    const char* keys;
    KeyCode first;
  } rows[] = {{"qwertyuiop", 0x110}, {"asdfghjkl", 0x11E}, {"zxcvbnm", 0x12C}};
  for (const auto& row : rows) {
    for (std::size_t i = 0; row.keys[i] != 0; ++i) {
      const auto want = static_cast<KeyCode>(row.first + i);
      for (char c : {row.keys[i], static_cast<char>(row.keys[i] - 0x20)})
        EXPECT_EQ(decode_all(std::string("\x1b") + c), std::vector<KeyCode>{want}) << "Alt+" << c;
    }
  }
}

// Each function key alone and with Shift, Ctrl and Alt, in xterm's forms: the PC
// keyboard's code of each (F11 and F12 have codes of their own, apart from F1-F10's).
TEST(KeyDecoder, EveryFunctionKeyWithEachModifierIsItsPcKey) {
  const char* const numbers[] = {"", "", "", "", "15", "17", "18", "19", "20", "21", "23", "24"};
  for (int n = 1; n <= 12; ++n) {
    const struct {
      const char* name;
      int parameter;
      KeyCode want;
    } mods[] = {{"", 1, keycode::fn(n)},
                {"Shift+", 2, keycode::shift_fn(n)},
                {"Ctrl+", 5, keycode::ctrl_fn(n)},
                {"Alt+", 3, keycode::alt_fn(n)}};
    for (const auto& m : mods) {
      const std::string p = std::to_string(m.parameter);
      const std::string bytes = n <= 4 ? (m.parameter == 1 ? std::string("\x1bO") : "\x1b[1;" + p) + "PQRS"[n - 1]
                                       : std::string("\x1b[") + numbers[n - 1] + (m.parameter == 1 ? "" : ";" + p) + "~";
      EXPECT_EQ(decode_all(bytes), std::vector<KeyCode>{m.want}) << m.name << "F" << n;
    }
  }
}

TEST(KeyDecoder, PasteSplitAtEveryByteIsOneEvent) {
  // The opening sequence within the escape delay, as a terminal sends it; the text
  // with longer gaps, which a paste waits through, and a piece that looks like the
  // start of its closing sequence.
  const std::string open = "\x1b[200~", text = "ab\x1b[20", rest = "\x1b[201~\x1b[A";
  KeyDecoder d;
  std::vector<InputEvent> got;
  std::int64_t t = 0;
  auto feed = [&](const std::string& bytes, int gap) {
    for (char ch : bytes) {
      d.feed(std::string(1, ch), t);
      while (auto e = d.next(t)) got.push_back(*e);
      t += gap;
    }
  };
  feed(open, 5);
  feed(text, 100);
  feed(rest, 5);
  while (auto e = d.next(t + 100)) got.push_back(*e);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], p("ab\x1b[20"));
  EXPECT_EQ(got[1], k(0x148));
}

TEST(KeyDecoder, UnclosedPasteWaitsItsTimeoutThenKeysFollow) {
  KeyDecoder d(true, {}, 40);
  d.feed("\x1b[200~abc", 0);
  EXPECT_FALSE(d.next(500));
  EXPECT_EQ(d.wait_ms(500), KeyDecoder::PASTE_TIMEOUT_MS - 500);
  EXPECT_EQ(d.next(KeyDecoder::PASTE_TIMEOUT_MS), p("abc"));
  d.feed("x", 2000);
  EXPECT_EQ(d.next(2000), k('x'));
  EXPECT_TRUE(d.idle());
}

TEST(KeyDecoder, LongPasteComesInPiecesAndWhole) {
  const std::string text(KeyDecoder::MAX_PASTE + 100, 'a');
  KeyDecoder d;
  d.feed("\x1b[200~" + text + "\x1b[201~\r", 0);
  std::string joined;
  int pieces = 0;
  std::optional<InputEvent> e;
  while ((e = d.next(0)) && e->kind == InputEvent::Kind::PASTE) {
    EXPECT_LE(e->text.size(), KeyDecoder::MAX_PASTE);
    joined += e->text;
    ++pieces;
  }
  EXPECT_EQ(pieces, 2);
  EXPECT_EQ(joined, text);
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, k(0x0D));

  // Exactly as long as one piece may be: it comes whole.
  const std::string most(KeyDecoder::MAX_PASTE, 'b');
  d.feed("\x1b[200~" + most + "\x1b[201~\r", 0);
  e = d.next(0);
  ASSERT_TRUE(e && e->kind == InputEvent::Kind::PASTE);
  EXPECT_EQ(e->text.size(), most.size()) << "a paste of the largest size was split";
  EXPECT_EQ(d.next(0), std::optional<InputEvent>(k(0x0D)));
}

TEST(KeyDecoder, SequenceSplitAtEveryByteStillDecodes) {
  const std::string bytes = "\x1b[1;5D\x1bOP\xe2\x95\x94\x1b[15;5~\x1b[[B";
  const std::vector<KeyCode> want = {0x173, 0x13B, 0xC9, 0x162, 0x13C};
  KeyDecoder d;
  std::vector<KeyCode> got;
  std::int64_t t = 0;
  for (char ch : bytes) {
    d.feed(std::string(1, ch), t);
    while (auto k = next_key(d, t)) got.push_back(*k);
    t += 5;  // each byte well within the escape delay of the one before
  }
  EXPECT_EQ(got, want);
}

TEST(KeyDecoder, MouseReportsSplitAtEveryByteStillDecode) {
  const std::string bytes = std::string("\x1b[<0;120;40M") + x10(32, 5, 6) + "\x1b[<0;121;40m";
  KeyDecoder d;
  std::vector<InputEvent> got;
  std::int64_t t = 0;
  for (char ch : bytes) {
    d.feed(std::string(1, ch), t);
    while (auto e = d.next(t)) got.push_back(*e);
    t += 5;
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].mouse, (pc::MouseReport{39, 119, MB::LEFT, MA::PRESS, 0}));
  EXPECT_EQ(got[1].mouse, (pc::MouseReport{5, 4, MB::LEFT, MA::MOTION, 0}));
  EXPECT_EQ(got[2].mouse, (pc::MouseReport{39, 120, MB::LEFT, MA::RELEASE, 0}));
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder d(true, {}, 40);
  d.feed("\x1b", 100);
  EXPECT_FALSE(next_key(d, 100));
  EXPECT_FALSE(next_key(d, 139));
  EXPECT_EQ(d.wait_ms(110), 30);
  EXPECT_EQ(next_key(d, 140), std::optional<KeyCode>(0x1B));
  EXPECT_EQ(d.wait_ms(140), -1);
  EXPECT_TRUE(d.idle());
}

TEST(KeyDecoder, EscFollowedInTimeIsAlt) {
  KeyDecoder d(true, {}, 40);
  d.feed("\x1b", 0);
  d.feed("x", 20);
  EXPECT_EQ(next_key(d, 20), std::optional<KeyCode>(0x12D));
}

TEST(KeyDecoder, LateByteAfterEscIsItsOwnKey) {
  // The delay passed before the next read: the Esc is decided alone even though
  // nobody asked for it in between.
  KeyDecoder d(true, {}, 40);
  d.feed("\x1b", 0);
  d.feed("x", 60);
  EXPECT_EQ(next_key(d, 60), std::optional<KeyCode>(0x1B));
  EXPECT_EQ(next_key(d, 60), std::optional<KeyCode>('x'));
}

TEST(KeyDecoder, HalfSequenceWaitsThenCompletes) {
  KeyDecoder d(true, {}, 40);
  d.feed("\x1b[", 0);
  EXPECT_FALSE(next_key(d, 10));
  d.feed("24~", 15);
  EXPECT_EQ(next_key(d, 15), std::optional<KeyCode>(0x186));
}

TEST(KeyDecoder, TerminfoSequencesTakePrecedence) {
  // A terminal whose description gives sequences of its own.
  KeyMap caps = {{"\x1b[25~", 0x13D}, {"\x1bOw", 0x14F}};
  EXPECT_EQ(decode_all("\x1b[25~\x1bOw\x1b[A", caps), (std::vector<KeyCode>{0x13D, 0x14F, 0x148}));
  EXPECT_EQ(decode_all("\x1b\x1b[25~", caps), (std::vector<KeyCode>{0x16A}));  // Alt+F3
}

TEST(KeyDecoder, EightBitBytesAreLatin1WithoutUtf8) {
  EXPECT_EQ(decode_all("\xe9\xc7", {}, false), (std::vector<KeyCode>{0x82, 0x80}));
}

TEST(KeyDecoder, LongPasteDecodesKeyByKey) {
  std::string paste(10000, 'a');
  KeyDecoder d;
  d.feed(paste, 0);
  int n = 0;
  while (next_key(d, 0)) ++n;
  EXPECT_EQ(n, 10000);
}


// Reads that stop part way through what was fed, and chunks that end inside a
// sequence, give the keys that the whole stream gives at once.
TEST(KeyDecoder, PartlyReadChunksGiveTheKeysOfTheWholeStream) {
  const std::string unit = "ab\x1b[A\xc3\xa9\x1b[15;5~\x1bOPz";
  std::string stream;
  for (int i = 0; i < 300; ++i) stream += unit;
  const std::vector<KeyCode> want = decode_all(stream);
  ASSERT_EQ(want.size(), 300u * 7);
  for (std::size_t cut : {std::size_t{1}, std::size_t{4}, std::size_t{1000}, stream.size() / 2 + 3}) {
    for (int per_read : {1, 5, 700}) {
      KeyDecoder d;
      std::vector<KeyCode> got;
      for (std::size_t at = 0; at < stream.size(); at += cut) {
        d.feed(std::string_view(stream).substr(at, cut), 0);
        for (int i = 0; i < per_read; ++i)
          if (auto k = next_key(d, 0)) got.push_back(*k);
      }
      while (auto k = next_key(d, 0)) got.push_back(*k);
      EXPECT_TRUE(d.idle());
      EXPECT_EQ(got, want) << "chunks of " << cut << ", " << per_read << " keys read after each";
    }
  }
}

}  // namespace
}  // namespace casement::term
