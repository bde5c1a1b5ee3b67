// The platform's run-length encodings of 4- and 8-bit bitmaps (BI_RLE4,
// BI_RLE8): rows bottom-up, each a series of runs (count, value), absolute
// stretches (0, count, values padded to a word), end of line (0, 0), a move
// (0, 2, dx, dy) and end of bitmap (0, 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "win/Dib.h"

namespace win::rle {

// Decodes into `out`, a bottom-up indexed bitmap of 4 or 8 bits with its
// size and palette already set; pixels a move skips keep index 0. False
// for codes that run past the data or outside the bitmap.
bool Decode(const std::uint8_t* data, std::size_t size, Dib& out);
// Encodes an indexed bitmap of 4 or 8 bits.
std::vector<std::uint8_t> Encode(const Dib& indexed);

} // namespace win::rle
