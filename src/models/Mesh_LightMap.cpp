// Light maps: reading "TVLM" files, generating a map per face group from the ambient colour
// and the point lights of GLOB::Lights, and projecting light-map texture coordinates.
// Nothing here creates light-map surfaces: a map is drawn only into a surface already in its
// slot, and every size and count read from a file is checked against the file first.
#include <cmath>
#include <cstring>
#include <vector>

#include "math/GLOB.hpp"
#include "models/Mesh.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

using rt::StoreSingle;

namespace {

constexpr int64_t kMapHeaderBytes = 10;  // width, height, group

// Products are formed and summed in double and narrowed once, so the result is rounded a single
// time.
float Dot(const D3DVECTOR& a, const D3DVECTOR& b) {
  return StoreSingle(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

// Draws pixel values (row by row from the top) into a light-map surface; a slot without a
// surface raises 91.
void DrawMap(const rt::Ref<dx::DirectDrawSurface7>& surface, int32_t w, int32_t h,
             const std::vector<int32_t>& pixels) {
  const win::HDC dc = surface->GetDC();
  // Pixel (x, y) is element y * w + x: in a map 4 wide, pixel (1, 2) is element 9. A trailing
  // value beyond w * h is left undrawn.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      win::SetPixel(dc, x, y, pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]);
  surface->ReleaseDC(dc);
}

}  // namespace

// Each map in the file goes to a new slot at the end of the shared list, and its group then gets
// that slot's number. A file with another signature leaves the list and the groups untouched.
void Mesh::LoadLightMaps(const std::string& filename) {
  rt::BinaryFile file(filename);
  char magic[4];
  file.ReadBytes(magic, sizeof magic);
  if (std::memcmp(magic, "TVLM", 4) != 0) return;
  const int16_t count = file.Read<int16_t>();
  LightMapSet& list = MDLmod::LightMapList;
  for (int32_t map = 0; map < count; ++map) {
    // Position() counts from 1, so Position() - 1 is the number of bytes already consumed.
    auto left = [&] { return file.LOF() - (file.Position() - 1); };
    if (left() < kMapHeaderBytes) rt::Raise(rt::errPastEnd);
    const int32_t w = file.Read<int32_t>();
    const int32_t h = file.Read<int32_t>();
    const int16_t group = file.Read<int16_t>();
    if (w <= 0 || h <= 0) rt::Raise(rt::errInvalidCall);
    // The file holds one value more than the map has pixels: a 4 x 4 map takes 17 values, or 68
    // bytes. The extra one must be read too, or the next map header would start four bytes early.
    const int64_t values = int64_t{w} * h + 1;
    // Dividing what is left, instead of multiplying the count, cannot overflow. The test stands
    // before the vector is sized, so a false size never allocates memory.
    if (values > left() / 4) rt::Raise(rt::errPastEnd);
    for (int32_t i = 1; i <= list.LightMapCount; ++i)
      if (!list.LightMaps(i)) return;
    // The group is checked before a slot is taken for its map.
    MeshRecord& r = Record();
    r.Groups.CheckRange(group, group);
    const int16_t slot = rt::CInt(double(list.LightMapCount) + 1);
    // The array grows before the count does, so a failure here never leaves a count that covers a
    // missing element.
    list.LightMaps.ReDimPreserve(slot);
    list.LightMapCount = slot;

    std::vector<int32_t> pixels(static_cast<size_t>(values));
    file.ReadBytes(pixels.data(), pixels.size() * sizeof(int32_t));
    DrawMap(list.LightMaps(slot), w, h, pixels);
    // Assigned last: if drawing raises, the group keeps the slot number it had.
    r.Groups(group).LightMapSlot = slot;
  }
}

// Returns the group's own slot if it has one, else the lowest empty slot, else a new one at the
// end. With slots 1 and 3 filled and 2 empty, a group without a slot gets 2. Reusing slots keeps
// the shared list from growing.
int16_t Mesh::TakeLightMapSlot(MeshGroup& group) {
  LightMapSet& list = MDLmod::LightMapList;
  if (group.LightMapSlot != 0) {
    list.LightMaps(group.LightMapSlot) = nullptr;
    return group.LightMapSlot;
  }
  int16_t slot = 0;
  for (int16_t i = 1; i <= list.LightMapCount && slot == 0; ++i)
    if (!list.LightMaps(i)) slot = i;
  if (slot == 0) {
    slot = rt::CInt(double(list.LightMapCount) + 1);
    list.LightMaps.ReDimPreserve(slot);
    list.LightMapCount = slot;
  }
  group.LightMapSlot = slot;
  return slot;
}

// Starts from the ambient colour scaled to 255 and adds each enabled point light with linear
// falloff. At distance 4 from a light of range 10, f is 0.6, and a diffuse part of 0.5 adds
// floor(76.5) = 76. Neither surface direction nor shadowing enters.
win::COLORREF Mesh::LightMapTexel(const D3DVECTOR& T, float aR, float aG, float aB) const {
  int16_t c[3] = {rt::CInt(double(aR) * 255), rt::CInt(double(aG) * 255), rt::CInt(double(aB) * 255)};
  // Slot 32 of the table never takes part.
  for (size_t i = 0; i < 32; ++i) {
    const LightSlot& slot = GLOB::Lights[i];
    if (!rt::IsTrue(slot.Enabled) || slot.Light.dltType != dx::D3DLIGHT_POINT) continue;
    // A light whose falloff cannot be computed (zero range) adds nothing.
    double f = 0;
    if (!rt::Try([&] {
          D3DVECTOR d;
          DX().VectorSubtract(d, T, slot.Light.position);
          f = 1 - rt::Div(DX().VectorModulus(d), slot.Light.range);
        }))
      continue;
    // A point at or beyond the range gets no light instead of a negative amount. The negated test
    // also skips a NaN.
    if (!(f > 0)) continue;
    const float diffuse[3] = {slot.Light.diffuse.r, slot.Light.diffuse.g, slot.Light.diffuse.b};
    // Each channel is tried alone, so one that overflows keeps its value while the others still
    // add. Sums may pass 255 here, as the cap comes after the last light.
    for (int k = 0; k < 3; ++k)
      rt::Try([&] { c[k] = rt::CInt(double(c[k]) + std::floor(f * 255 * diffuse[k])); });
  }
  for (int16_t& v : c)
    if (v > 255) v = 255;
  return rt::RGB(c[0], c[1], c[2]);
}

void Mesh::GenerateLightMap(float& LightMapPrecision, const rt::Variant& Shadow, int32_t AmbientColor) {
  (void)Shadow;
  // The scaled value is written back to the caller's variable, even if no map follows. Passing the
  // same variable twice scales it twice: 32 becomes 2, then 0.125.
  const float p = StoreSingle(double(LightMapPrecision) / 16);
  LightMapPrecision = p;
  float aR = 0, aG = 0, aB = 0;
  if (AmbientColor != 0) {
    aR = DX().ColorGetRed(AmbientColor);
    aG = DX().ColorGetGreen(AmbientColor);
    aB = DX().ColorGetBlue(AmbientColor);
    (void)DX().ColorGetAlpha(AmbientColor);
  }

  MeshRecord* r = nullptr;
  if (!rt::Try([&] { r = &Record(); })) return;
  LightMapSet& list = MDLmod::LightMapList;
  for (int16_t g = 1; g <= r->GroupCount; ++g) {
    MeshGroup* group = nullptr;
    if (!rt::Try([&] { group = &r->Groups(g); })) continue;
    // A map needs three corners; smaller groups get none.
    if (group->IndexCount < 3 || !group->Indices.IsDimensioned() || group->Indices.UBound() < 2) continue;
    int16_t slot = 0;
    rt::Try([&] { slot = TakeLightMapSlot(*group); });

    D3DVECTOR P[3];
    // Face indices count from 0 while the vertex list is used from element 1, hence the + 1.
    for (int k = 0; k < 3; ++k)
      rt::Try([&] { P[k] = GLOB::Vec3Copy(r->LVerts(int32_t{group->Indices(k)} + 1)); });
    D3DVECTOR Ea, Eb;
    DX().VectorSubtract(Ea, P[2], P[0]);
    DX().VectorSubtract(Eb, P[1], P[0]);
    int32_t W = 0, H = 0;
    rt::Try([&] { W = rt::CLng(double(DX().VectorModulus(Eb)) * p); });
    rt::Try([&] { H = rt::CLng(double(DX().VectorModulus(Ea)) * p); });
    // W and H keep the unrounded sizes for ComputeLightMapUV; the rounded copies bound the pixel
    // loops.
    int32_t Wr = W, Hr = H;
    GLOB::RoundUpPow2(Wr, Hr);

    rt::Ref<dx::DirectDrawSurface7> surface;
    win::HDC dc = 0;
    rt::Try([&] {
      surface = list.LightMaps(slot);
      surface->BltColorFill(MakeRect(0, 0, 0, 0), 0);
      dc = surface->GetDC();
    });
    // dc stays 0 if any surface step failed. The pixels are then skipped, but the coordinates
    // below may still be computed.
    if (dc) {
      for (int32_t x = 0; x < Wr; ++x)
        for (int32_t y = 0; y < Hr; ++y) {
          rt::Try([&] {
            // Both fractions start at 0 and stay below 1: with Wr = 4 the last column is at 0.75.
            const float u = StoreSingle(double(x) / Wr), v = StoreSingle(double(y) / Hr);
            const D3DVECTOR T = GLOB::Vec3Add(GLOB::Vec3Add(P[0], GLOB::Vec3Scale(Ea, u)), GLOB::Vec3Scale(Eb, v));
            win::SetPixel(dc, x, y, LightMapTexel(T, aR, aG, aB));
          });
        }
      rt::Try([&] { surface->ReleaseDC(dc); });
    }
    if (rt::IsTrue(group->ProjectUV)) rt::Try([&] { ComputeLightMapUV(g, W, H, p); });
  }
}

// The first pass finds the extent of the group's vertices along its two axes; the second centres
// that extent on the map. With W = 64 and Precision = 0.5, a vertex 32 units past the middle gets
// (16 + 32) / 64 = 0.75.
void Mesh::ComputeLightMapUV(int16_t Group, int32_t W, int32_t H, float Precision) {
  MeshRecord& r = Record();
  MeshGroup& g = r.Groups(Group);
  auto st = [&](int32_t k, float& s, float& t) {
    const D3DLVERTEX& v = r.LVerts(int32_t{g.Indices(k)} + 1);
    const D3DVECTOR V = GLOB::Vec3Copy(v);
    s = StoreSingle(double(Dot(V, g.SAxis)) + g.SOffset);
    t = StoreSingle(double(Dot(V, g.TAxis)) + g.TOffset);
  };
  float minS = 100000, minT = 100000, maxS = -100000, maxT = -100000;
  for (int32_t k = 0; k <= g.IndexCount - 1; ++k) {
    float s, t;
    st(k, s, t);
    if (s < minS) minS = s;
    if (s > maxS) maxS = s;
    if (t < minT) minT = t;
    if (t > maxT) maxT = t;
  }
  const double midS = (double(minS) + maxS) / 2, midT = (double(minT) + maxT) / 2;
  const double halfW = double(W) / 2, halfH = double(H) / 2;
  for (int32_t k = 0; k <= g.IndexCount - 1; ++k) {
    float s, t;
    st(k, s, t);
    D3DLVERTEX& v = r.LVerts(int32_t{g.Indices(k)} + 1);
    // Only positions feed st, so a vertex shared by several faces gets the same result each time.
    v.tu = StoreSingle(rt::Div((s - midS) * Precision + halfW, W));
    v.tv = StoreSingle(rt::Div((t - midT) * Precision + halfH, H));
  }
}

}  // namespace korva
