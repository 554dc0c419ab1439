// MDL textures: 8-bit palettised pictures from the model file or its companion texture file,
// painted on one 256 x 256 temporary surface and stretched onto a power-of-two texture in a slot
// of the object's texture table. Loading ends at the first failure (no handler); sizes and
// palette offsets are computed in 64 bits and checked against the file before any byte is read.
#include <algorithm>

#include "models/cKorva_MDLfile.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

void cKorva_MDLfile::RoundTextureSize(int32_t& width, int32_t& height) {
  auto round = [](int32_t v) {
    if (v <= 2) return v;
    if (v <= 4) return 4;
    if (v <= 8) return 8;
    if (v <= 16) return 16;
    if (v <= 32) return 32;
    if (v <= 64) return 64;
    if (v <= 128) return 128;
    return 256;
  };
  width = round(width);
  height = round(height);
}

dx::RECT cKorva_MDLfile::MakeRect(const rt::Variant& left, const rt::Variant& top, const rt::Variant& right,
                                  const rt::Variant& bottom) {
  return dx::RECT{rt::CLng(left), rt::CLng(top), rt::CLng(right), rt::CLng(bottom)};
}

int32_t cKorva_MDLfile::TakeTextureSlot(const std::string& name) {
  int32_t slot = 0;
  for (int32_t s = 1; s <= kTextureSlots && slot == 0; ++s)
    if (TextureNames_[s].empty()) slot = s;
  // Numbering keeps rising while there is room; past the last slot the ones given back are reused.
  for (int32_t s = 1; s <= kTextureSlots && slot == 0; ++s)
    if (TextureReleased_[s]) slot = s;
  if (slot == 0) rt::Raise(rt::errSubscript);
  TextureNames_[slot] = name;
  TextureReleased_[slot] = false;
  return slot;
}

void cKorva_MDLfile::ReleaseModelTextures() {
  const auto& slots = Model_.TextureSlot;
  if (!slots.IsDimensioned()) return;
  for (int32_t i = slots.LBound(); i <= slots.UBound(); ++i) {
    const int32_t s = slots(i);
    if (s < 1 || s > kTextureSlots) continue;
    TextureSurfaces_[s] = nullptr;
    TextureReleased_[s] = true;
  }
}

void cKorva_MDLfile::PaintTexture(dx::DirectDrawSurface7& target, const FileView& file, const MDL_Texture& tex) {
  const int64_t texels = int64_t{tex.width} * tex.height;
  file.Require(tex.index, texels + 768, 1);
  const uint8_t* pixels = file.Bytes(tex.index, texels);
  const uint8_t* palette = file.Bytes(tex.index + texels, 768);

  // The palette in the surface's format; GDI leaves the alpha bits 0.
  uint32_t colours[256];
  for (int c = 0; c < 256; ++c)
    colours[c] = win::FromARGB(target.Format(), (uint32_t{palette[3 * c]} << 16) |
                                                    (uint32_t{palette[3 * c + 1]} << 8) | palette[3 * c + 2]);
  dx::DDSURFACEDESC2 desc;
  target.Lock(dx::RECT{}, desc, dx::DDLOCK_WAIT);
  const win::PixelView view = target.View();
  // Texels outside the temporary surface are lost.
  const int32_t w = std::min(tex.width, view.width), h = std::min(tex.height, view.height);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = pixels + int64_t{tex.width} * y;
    for (int32_t x = 0; x < w; ++x) view.SetRaw(x, y, colours[row[x]]);
  }
  target.Unlock(dx::RECT{});
}

void cKorva_MDLfile::Load_MDLtextures(const FileView& file, const MDL_Header& header) {
  MDL_ModelData& m = Model_;
  m.TextureRecords = ReadTable<MDL_Texture>(file, header.textureindex, header.numtextures, 0, ParseTexture);
  ReleaseModelTextures();
  m.TextureSlot.ReDim(0, header.numtextures);
  m.TextureSize.ReDim(0, header.numtextures);

  rt::Ref<dx::DirectDrawSurface7> temp = Engine().CreateTexture("", 256, 256);
  for (int32_t i = 0; i < header.numtextures; ++i) {
    const MDL_Texture& tex = m.TextureRecords(i);
    m.TextureSize(i) = D3DVECTOR{static_cast<float>(tex.width), static_cast<float>(tex.height), 0};
    // The engine makes no surface of an empty size: such a texture stays without one.
    if (tex.width <= 0 || tex.height <= 0) continue;
    PaintTexture(*temp, file, tex);
    int32_t w2 = tex.width, h2 = tex.height;
    RoundTextureSize(w2, h2);
    const int32_t slot = TakeTextureSlot(tex.name);
    TextureSurfaces_[slot] = Engine().CreateTexture("", w2, h2);
    m.TextureSlot(i) = static_cast<int16_t>(slot);
    // A texture wider or higher than 256 leaves the temporary surface: the copy fails here.
    TextureSurfaces_[slot]->Blt(dx::RECT{}, temp, MakeRect(0, 0, tex.width, tex.height), dx::DDBLT_WAIT);
  }
}

void cKorva_MDLfile::Load_ExternalTextureFile() {
  std::vector<uint8_t> bytes;
  rt::Try([&] { bytes = rt::ReadWholeFile(MatchFileCase(TextureFileName(Model_.Path))); });
  // A missing file gives a header of zeros (and so no textures).
  const MDL_Header header = MDLHeaderOf(bytes);
  rt::Try([&] { Load_MDLtextures(FileView(bytes), header); });
}

}  // namespace korva
