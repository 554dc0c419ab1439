// Texture packs: a run of equally sized palettised images read into texture surfaces of the
// module list, shown one per draw. A pack whose header does not fit its file (negative or
// empty sizes, or images past the end) is read as the short file it is: an empty pack.
#include <array>
#include <vector>

#include "engine/korva_DX7.hpp"
#include "math/GLOB.hpp"
#include "models/Mesh.hpp"
#include "platform/dx/DDTypes.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

namespace {

// The first 40 bytes of a pack: four characters and nine 32-bit fields.
struct TexturePackHeader {
  char Magic[4];
  int32_t Fields[9];  // width, height and count are the fifth, sixth and seventh
  int32_t Width() const { return Fields[4]; }
  int32_t Height() const { return Fields[5]; }
  int32_t Count() const { return Fields[6]; }
};
static_assert(sizeof(TexturePackHeader) == 40);

constexpr int64_t kPaletteEnd = 40 + 2 + 768;
constexpr int64_t kImageHeaderBytes = 20;

// Whether the header's images lie within a file of `size` bytes (64-bit arithmetic). A pack
// without images has no use for its sizes and is read as zeros, so they size nothing.
bool PackFits(const TexturePackHeader& h, int64_t size) {
  if (h.Width() <= 0 || h.Height() <= 0 || h.Count() <= 0) return false;
  const int64_t image = kImageHeaderBytes + int64_t{h.Width()} * h.Height();
  return size >= kPaletteEnd && (size - kPaletteEnd) / image >= h.Count();
}

}  // namespace

win::RECT Mesh::MakeRect(const rt::Variant& left, const rt::Variant& top, const rt::Variant& right,
                         const rt::Variant& bottom) {
  return win::RECT{left.ToLong(), top.ToLong(), right.ToLong(), bottom.ToLong()};
}

void Mesh::LoadTexturePack(const std::string& FileName, const rt::Ref<korva_DX7>& cDX) {
  MeshTextureSet& list = MDLmod::MeshTextureList;
  MeshState* s = nullptr;
  if (!rt::Try([&] { s = &State(); })) return;

  for (int32_t i = 1; i <= list.PackMeshCount; ++i) {
    bool shared = false;
    rt::Try([&] {
      const MeshState& other = MDLmod::MeshTable(i).State;
      if (rt::IsTrue(other.HasTexturePack) && other.FileName == FileName) {
        s->HasTexturePack = rt::True;
        s->FirstTexture = other.FirstTexture;
        s->CurrentTexture = other.FirstTexture;
        s->TextureEnd = other.TextureEnd;
        shared = true;
      }
    });
    if (shared) return;
  }

  s->FileName = FileName;
  rt::BinaryFile file;
  TexturePackHeader header{};
  std::array<uint8_t, 768> palette{};
  rt::Try([&] {
    file.Open(FileName);
    TexturePackHeader read = file.Read<TexturePackHeader>();
    (void)file.Read<int16_t>();
    if (!PackFits(read, file.LOF())) return;
    header = read;
    file.ReadBytes(palette.data(), palette.size());
  });
  const int32_t w = header.Width(), h = header.Height(), n = header.Count();

  std::array<win::COLORREF, 256> colours;
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = rt::RGB(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);

  rt::Ref<dx::DirectDrawSurface7> staging;
  rt::Try([&] { staging = cDX->CreateTexture("", w, h); });
  list.TextureCount = list.TextureCount + 1;
  s->HasTexturePack = rt::True;
  s->FirstTexture = s->CurrentTexture = list.TextureCount;
  s->TextureEnd = list.TextureCount + n;
  rt::Try([&] {
    list.Textures.ReDimPreserve(list.TextureCount + n - 1);
    list.TextureNames.ReDimPreserve(list.TextureCount + n - 1);
  });
  int32_t w2 = w, h2 = h;
  GLOB::RoundUpPow2(w2, h2);

  std::vector<uint8_t> indices(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t k = 0; k < n; ++k) {
    const int32_t element = list.TextureCount + k;
    rt::Try([&] {
      file.Seek(file.Position() + kImageHeaderBytes);
      file.ReadBytes(indices.data(), indices.size());
    });
    rt::Try([&] {
      const win::HDC dc = staging->GetDC();
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          win::SetPixel(dc, x, y, colours[indices[static_cast<size_t>(y) * static_cast<size_t>(w) + x]]);
      staging->ReleaseDC(dc);
    });
    rt::Try([&] { list.Textures(element) = cDX->CreateTexture("", w2, h2); });
    rt::Try([&] {
      list.Textures(element)->Blt(MakeRect(0, 0, 0, 0), staging, MakeRect(0, 0, 0, 0), dx::DDBLT_DONOTWAIT);
    });
    rt::Try([&] { list.TextureNames(element) = FileName; });
  }
  file.Close();
  list.TextureCount = list.TextureCount + n - 1;
}

}  // namespace korva
