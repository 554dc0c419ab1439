#pragma once
#include <cstdint>
#include <string>
#include <vector>

#pragma GCC visibility push(default)
namespace korva::dx::font {

/// The surfaces' own text face: a fixed-pitch bitmap font covering Latin-1 (U+0020..U+00FF).
/// A character cell is kCellWidth x kCellHeight pixels; the cap height is 7 pixels with two rows
/// above for accents on capitals and two below for descenders.
inline constexpr int kCellWidth = 7;
inline constexpr int kCellHeight = 13;
inline constexpr int kGlyphRows = 11;  // rows of a glyph, drawn from row 1 of the cell

/// The glyph rows of a code point (bit 4 is the leftmost of five columns); characters outside
/// Latin-1 give the replacement box, control characters nullptr (not drawn, no advance).
const uint8_t* Glyph(uint32_t codePoint);

/// UTF-8 text to code points; a byte that does not start a valid sequence stands for itself
/// (Latin-1).
std::vector<uint32_t> DecodeUtf8(const std::string& text);

}  // namespace korva::dx::font
#pragma GCC visibility pop
