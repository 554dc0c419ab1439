#pragma once
#include <array>
#include <cstdint>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Variant.hpp"

namespace korva::BoxTable {

/// One vertex of the 24-vertex box: the end of each axis it sits on (0 low, 1 high), the face
/// normal, and whether tu / tv carry the tile factor (1) or stay 0.
struct Corner {
  /// The end of each axis the corner sits on (0 low, 1 high).
  ///@{
  uint8_t hx, hy, hz;
  ///@}
  /// The face normal.
  ///@{
  int8_t nx, ny, nz;
  ///@}
  /// Whether tu and tv carry the tile factor (1) or stay 0.
  ///@{
  uint8_t tu, tv;
  ///@}
};

/// Six faces of four vertices, face f at 4f..4f+3, in the order z-, z+, y+, y-, x+, x-. The first
/// triangle of each strip turns clockwise seen from outside, so the faces point outwards.
inline constexpr std::array<Corner, 24> kCorners = {{
    {0, 1, 0, 0, 0, -1, 0, 0}, {1, 1, 0, 0, 0, -1, 1, 0}, {0, 0, 0, 0, 0, -1, 0, 1}, {1, 0, 0, 0, 0, -1, 1, 1},
    {0, 1, 1, 0, 0, 1, 1, 0},  {0, 0, 1, 0, 0, 1, 1, 1},  {1, 1, 1, 0, 0, 1, 0, 0},  {1, 0, 1, 0, 0, 1, 0, 1},
    {0, 1, 1, 0, 1, 0, 0, 0},  {1, 1, 1, 0, 1, 0, 1, 0},  {0, 1, 0, 0, 1, 0, 0, 1},  {1, 1, 0, 0, 1, 0, 1, 1},
    {0, 0, 1, 0, -1, 0, 0, 0}, {0, 0, 0, 0, -1, 0, 0, 1}, {1, 0, 1, 0, -1, 0, 1, 0}, {1, 0, 0, 0, -1, 0, 1, 1},
    {1, 1, 0, 1, 0, 0, 0, 0},  {1, 1, 1, 1, 0, 0, 1, 0},  {1, 0, 0, 1, 0, 0, 0, 1},  {1, 0, 1, 1, 0, 0, 1, 1},
    {0, 1, 0, -1, 0, 0, 1, 0}, {0, 0, 0, -1, 0, 0, 1, 1}, {0, 1, 1, -1, 0, 0, 0, 0}, {0, 0, 1, -1, 0, 0, 0, 1},
}};

inline constexpr int32_t kVertexCount = 24;

/// Resizes `vertices` to 0..23 keeping what it held, then writes the box spanned by `lo` and `hi`
/// vertex by vertex through the root object's vertex builder. The tile factors are converted
/// where a vertex first needs them, so a bad factor fails with the vertices before it written.
void Fill(const dx::DirectX7& dx, rt::Array<dx::D3DVERTEX>& vertices, const dx::D3DVECTOR& lo,
          const dx::D3DVECTOR& hi, const rt::Variant& tileX, const rt::Variant& tileY);

}  // namespace korva::BoxTable
