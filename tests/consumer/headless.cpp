// The README's first program run on the in-memory machine: its main becomes a plain
// function, a scripted key stands in for the one it waits for, and what the emulated
// screen shows afterwards is printed row by row, then the cursor and the keys left.
#define main first_program
#include "first.cpp"
#undef main

#include <cstdio>
#include <string>

#include "casement/testing.h"

namespace {

// A screen row as UTF-8: the code page's box-drawing characters as their Unicode
// forms, any other byte above 0x7F as <XX>.
std::string readable(const std::string& row) {
  static const struct {
    unsigned char code;
    const char* utf8;
  } boxes[] = {{0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xBB, "\u2557"}, {0xBA, "\u2551"}, {0xC8, "\u255A"},
               {0xBC, "\u255D"}, {0xDA, "\u250C"}, {0xC4, "\u2500"}, {0xBF, "\u2510"}, {0xB3, "\u2502"},
               {0xC0, "\u2514"}, {0xD9, "\u2518"}};
  std::string out;
  for (char ch : row) {
    const auto code = static_cast<unsigned char>(ch);
    if (code < 0x80) {
      out += ch;
      continue;
    }
    const char* found = nullptr;
    for (const auto& box : boxes)
      if (box.code == code) found = box.utf8;
    if (found != nullptr) {
      out += found;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", code);
      out += hex;
    }
  }
  return out;
}

}  // namespace

int main() {
  casement::testing::ScriptedHost host;
  host.press('x');
  casement::pc::Machine& m = casement::pc::install_machine(casement::pc::MachineConfig{}, &host);
  const int status = first_program();
  for (int row = 0; row < m.rows(); ++row) {
    std::string text = m.text(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::printf("|%s\n", readable(text).c_str());
  }
  std::printf("cursor %d %d, keys left %zu, empty reads %d, status %d\n", m.cursor().row, m.cursor().col,
              host.keys.size(), host.exhausted_reads, status);
  return 0;
}
