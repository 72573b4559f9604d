/// @file
/// Basic types shared by every part of the layer.
#pragma once
#include <cstdint>

namespace casement {

/// A screen cell: the code page 437 character in the low byte, its attribute in the high byte.
using Cell = std::uint16_t;
/// Foreground in bits 0-2, intensity bit 3, background bits 4-6, blink bit 7.
using Attribute = std::uint8_t;
/// A key: a character code 0x01-0xFF, or 0x100 plus the scan code of a key without one.
using KeyCode = std::uint16_t;

/// The Cell of character ch (code page 437) in attribute attr (its low 8 bits).
constexpr Cell make_cell(unsigned char ch, unsigned attr) {
  return static_cast<Cell>(ch | ((attr & 0xFFu) << 8));
}
/// The character of a Cell.
constexpr unsigned char cell_char(Cell c) { return static_cast<unsigned char>(c & 0xFF); }
/// The attribute of a Cell.
constexpr Attribute cell_attr(Cell c) { return static_cast<Attribute>(c >> 8); }

}  // namespace casement
