// Deterministic sample text of the kind the converter echoes: upper-case words in
// lines of 40 to 120 characters, one line in eight longer (up to 300), a rare word too
// long for a window row, line ends mostly LF and sometimes CR LF, now and then a TAB.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace casement::sample {

inline std::string text(std::size_t bytes, std::uint32_t seed = 12345) {
  std::uint32_t state = seed;
  auto next = [&](std::uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  std::string out;
  out.reserve(bytes + 400);
  while (out.size() < bytes) {
    std::size_t length = 40 + next(81);
    if (next(8) == 0) length = 121 + next(180);
    std::size_t start = out.size();
    while (out.size() - start < length) {
      std::size_t word = next(40) == 0 ? 80 + next(40) : 1 + next(10);
      for (std::size_t i = 0; i < word; ++i) out.push_back(static_cast<char>('A' + next(26)));
      switch (next(16)) {
        case 0:
          out.push_back(',');
          break;
        case 1:
          out.push_back('.');
          break;
        case 2:
          out.push_back('\t');
          continue;
        default:
          break;
      }
      out.push_back(' ');
    }
    if (next(4) == 0) out.push_back('\r');
    out.push_back('\n');
  }
  out.resize(bytes);
  return out;
}

}  // namespace casement::sample
