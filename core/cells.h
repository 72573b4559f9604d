// Runs of Cells built, filled and compared eight at a time: the blank rows of a
// scroll, the Cells of a run of characters in one attribute, the span of a row that
// differs from what the screen shows, the last space of a row. SSE2 where the compiler has it (every x86-64),
// plain loops elsewhere; the results are the same.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "casement/types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace casement::cells {

// count copies of value from cells on.
inline void fill(Cell* cells, std::size_t count, Cell value) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (count >= 8) {
    // Eight at a time, the last eight overlapping the ones before them.
    const __m128i eight = _mm_set1_epi16(static_cast<short>(value));
    for (; i + 8 <= count; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), eight);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + count - 8), eight);
    return;
  }
#else
  const std::uint64_t four = static_cast<std::uint64_t>(value) * 0x0001000100010001ull;
  for (; i + 4 <= count; i += 4) std::memcpy(cells + i, &four, sizeof four);
#endif
  for (; i < count; ++i) cells[i] = value;
}

// cells[i] = high | bytes[i] for i < count: high holds the attribute in its high byte.
inline void widen(Cell* cells, const unsigned char* bytes, std::size_t count, Cell high) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i attr = _mm_set1_epi8(static_cast<char>(high >> 8));
  for (; i + 16 <= count; i += 16) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), _mm_unpacklo_epi8(chars, attr));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i + 8), _mm_unpackhi_epi8(chars, attr));
  }
  if (i + 8 <= count) {
    const __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), _mm_unpacklo_epi8(chars, attr));
    i += 8;
  }
#endif
  for (; i < count; ++i) cells[i] = static_cast<Cell>(high | bytes[i]);
}

// The first index below count where a and b hold different Cells; count when none.
inline std::size_t first_difference(const Cell* a, const Cell* b, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const unsigned differ = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, y))) ^ 0xFFFFu;
    if (differ != 0) return i + static_cast<std::size_t>(std::countr_zero(differ)) / 2;
  }
#endif
  for (; i < count; ++i)
    if (a[i] != b[i]) return i;
  return count;
}

// The last index below count where a and b hold different Cells; count when none.
inline std::size_t last_difference(const Cell* a, const Cell* b, std::size_t count) {
  std::size_t i = count;
#if defined(__SSE2__)
  for (; i >= 8; i -= 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i - 8));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i - 8));
    const unsigned differ = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, y))) ^ 0xFFFFu;
    if (differ != 0) return i - 8 + static_cast<std::size_t>(std::bit_width(differ) - 1) / 2;
  }
#endif
  while (i > 0) {
    --i;
    if (a[i] != b[i]) return i;
  }
  return count;
}

// The last index below count whose Cell holds the character ch; count when none.
inline std::size_t last_char(const Cell* cells, std::size_t count, unsigned char ch) {
  std::size_t i = count;
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi16(0x00FF), want = _mm_set1_epi16(ch);
  for (; i >= 8; i -= 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i - 8));
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(x, low), want)));
    if (hits != 0) return i - 8 + static_cast<std::size_t>(std::bit_width(hits) - 1) / 2;
  }
#endif
  while (i > 0) {
    --i;
    if ((cells[i] & 0xFF) == ch) return i;
  }
  return count;
}

// The last index below count where bytes holds ch; count when none.
inline std::size_t last_byte(const unsigned char* bytes, std::size_t count, unsigned char ch) {
  std::size_t i = count;
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi8(static_cast<char>(ch));
  for (; i >= 16; i -= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i - 16));
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, want)));
    if (hits != 0) return i - 16 + static_cast<std::size_t>(std::bit_width(hits) - 1);
  }
#endif
  while (i > 0) {
    --i;
    if (bytes[i] == ch) return i;
  }
  return count;
}

}  // namespace casement::cells
