// MD2 models: the reader (texture coordinates, triangles turned into corner lists, every frame
// decoded at load time, an animation table from the frame names) and the frame-blending draw.
// The reader has no handler: its first failing step ends it. Every count, offset and size is
// checked against the file before use, and frame decoding never writes past its lists.
#include <algorithm>
#include <cmath>

#include "models/cKorva_MDLfile.hpp"
#include "platform/dx/D3DConstants.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"

namespace korva {

namespace {
constexpr int32_t kFrameHeader = 40;  // scale, translate and name before the packed vertices
}  // namespace

void cKorva_MDLfile::Read_MD2file(const std::string& filename) {
  ReadMD2Image(rt::ReadWholeFile(MatchFileCase(filename)));
}

void cKorva_MDLfile::ReadMD2Image(const std::vector<uint8_t>& bytes) {
  const FileView file(bytes);
  const MD2_Header h = MD2HeaderOf(bytes);
  MD2Header_ = h;
  Model_.Speed = 1.0f;

  if (h.num_skins > 0) file.Require(h.ofs_skins, h.num_skins, 64);  // read and not used

  file.Require(h.ofs_st, h.num_st, MD2_TexCoord::kSize);
  MD2TexCoords_.ReDim(0, h.num_st);
  MD2UV_.ReDim(0, h.num_st);
  for (int32_t i = 0; i < h.num_st; ++i) {
    const int64_t at = h.ofs_st + int64_t{i} * MD2_TexCoord::kSize;
    MD2TexCoords_(i) = MD2_TexCoord{file.I16(at), file.I16(at + 2)};
  }
  for (int32_t i = 0; i < h.num_st; ++i) {
    MD2UV_(i).u = rt::StoreSingle(rt::Div(MD2TexCoords_(i).s, h.skinwidth));
    MD2UV_(i).v = rt::StoreSingle(rt::Div(MD2TexCoords_(i).t, h.skinheight));
  }

  file.Require(h.ofs_tris, h.num_tris, MD2_Triangle::kSize);
  MD2Triangles_.ReDim(0, h.num_tris);
  for (int32_t i = 0; i < h.num_tris; ++i) {
    const int64_t at = h.ofs_tris + int64_t{i} * MD2_Triangle::kSize;
    MD2_Triangle& t = MD2Triangles_(i);
    for (int c = 0; c < 3; ++c) {
      t.vertex[c] = file.I16(at + 2 * c);
      t.st[c] = file.I16(at + 6 + 2 * c);
    }
  }

  DecodeMD2Frames(file);

  MD2VertexIndex_.ReDim(0, 3 * h.num_tris);
  MD2TexCoordIndex_.ReDim(0, 3 * h.num_tris);
  for (int32_t t = 0; t < h.num_tris; ++t)
    for (int c = 0; c < 3; ++c) {
      MD2VertexIndex_(3 * t + c) = MD2Triangles_(t).vertex[c];
      MD2TexCoordIndex_(3 * t + c) = MD2Triangles_(t).st[c];
    }
  FileKind_ = 2;
  rt::Try([&] { MD2LastTick_ = Root().TickCount(); });

  BuildMD2Anims();
  MD2StartFrame_ = 0;
  MD2EndFrame_ = static_cast<float>(int64_t{h.num_frames} - 1);
}

void cKorva_MDLfile::DecodeMD2Frames(const FileView& file) {
  const MD2_Header& h = MD2Header_;
  // The fixed frame buffer's limits give way to the frame size the file declares, as long as
  // the packed vertices fit the frame and every frame fits the file.
  if (h.num_frames != 0 && (h.num_xyz < 0 || h.framesize < kFrameHeader + 4 * int64_t{h.num_xyz}))
    rt::Raise(rt::errSubscript);
  file.Require(h.ofs_frames, h.num_frames, h.framesize);
  MD2Frames_.ReDim(0, h.num_frames);
  for (int32_t f = 0; f < h.num_frames; ++f) {
    const int64_t at = h.ofs_frames + int64_t{f} * h.framesize;
    const D3DVECTOR scale = file.Vec(at), translate = file.Vec(at + 12);
    std::string name = file.Chars(at + 24, 16);
    name.resize(std::min(name.find('\0'), name.size()));
    MD2_Frame& frame = MD2Frames_(f);
    frame.Name = std::move(name);
    frame.Verts.ReDim(0, h.num_xyz);
    const uint8_t* packed = file.Bytes(at + kFrameHeader, 4 * int64_t{h.num_xyz});
    MD2_FrameVertex* out = frame.Verts.data();
    // When no byte can take a component beyond the float range, the loop needs no check.
    const double reach = 255 * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}) +
                         std::max({std::fabs(translate.x), std::fabs(translate.y), std::fabs(translate.z)});
    const bool checked = !rt::FitsSingle(reach);
    for (int32_t v = 0; v < h.num_xyz; ++v, packed += 4) {
      const double x = packed[0] * double(scale.x) + translate.x, y = packed[1] * double(scale.y) + translate.y,
                   z = packed[2] * double(scale.z) + translate.z;
      if (checked && (!rt::FitsSingle(x) || !rt::FitsSingle(y) || !rt::FitsSingle(z))) rt::Raise(rt::errOverflow);
      out[v].Position = D3DVECTOR{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
  }
}

void cKorva_MDLfile::BuildMD2Anims() {
  const int32_t frames = MD2Header_.num_frames;
  MD2Anims_.ReDim(0, 0);
  // The key of a frame is its name without the last two characters (stand01 gives stand).
  auto key = [&](int32_t f) {
    const std::string& name = MD2Frames_(f).Name;
    return rt::Left(name, rt::Len(name) - 2);
  };
  auto add = [&](const std::string& name, int32_t start, int32_t end) {
    const int32_t spare = MD2Anims_.UBound();
    MD2Anims_.ReDimPreserve(0, spare + 1);
    MD2Anims_(spare) = MD2_Anim{name, start, end};
  };
  std::string running = key(0);
  int32_t start = 0;
  for (int32_t f = 1; f < frames; ++f) {
    std::string k = key(f);
    if (k != running) {
      add(running, start, f - 1);
      running = std::move(k);
      start = f;
    } else if (f == frames - 1) {
      add(running, start, f);
    }
  }
}

float cKorva_MDLfile::MD2FrameStep() {
  const int32_t tick = Root().TickCount();
  const int32_t elapsed = std::clamp(rt::TickDiff(tick, MD2LastTick_), 0, 100);
  MD2LastTick_ = tick;
  // Speed 1.0 plays ten frames a second, the rate MD2 models are made for.
  return rt::StoreSingle(Model_.Speed / 1000.0 * elapsed * 10.0);
}

void cKorva_MDLfile::Render_MD2(rt::Boolean USE_inFileTexture) {
  const MeshState& st = Model_.State;
  korva_DX7& engine = Engine();
  const int32_t white = Root().CreateColorRGBA(1, 1, 1, 1);
  const rt::Ref<dx::Direct3DDevice7> dev = engine.D3D_DEV();
  dev->SetRenderState(dx::D3DRENDERSTATE_LIGHTING, 0);
  engine.OBJECT_Scale_Rotate_MOV(st.Scale.x, st.Scale.y, st.Scale.z, st.Rotation.x, st.Rotation.y, st.Rotation.z,
                                 st.Position.x, st.Position.y, st.Position.z);

  MD2Frame_ = rt::StoreSingle(double(MD2Frame_) + MD2FrameStep());
  if (MD2Frame_ > MD2EndFrame_) MD2Frame_ = MD2StartFrame_;
  const double floorFrame = std::floor(double(MD2Frame_));
  if (!rt::FitsIn<int32_t>(floorFrame)) rt::Raise(rt::errSubscript);
  const int32_t cur = static_cast<int32_t>(floorFrame);
  const int32_t next = static_cast<float>(cur) >= MD2EndFrame_ ? rt::CLng(MD2StartFrame_) : cur + 1;
  const float s = rt::StoreSingle(double(MD2Frame_) - cur);

  const int32_t corners = MD2VertexIndex_.UBound();  // 3 x num_tris; the last entry is a spare
  const rt::Array<MD2_FrameVertex>& a = MD2Frames_(cur).Verts;
  const rt::Array<MD2_FrameVertex>& b = MD2Frames_(next).Verts;
  scratchLit_.ReDim(0, corners);
  D3DLVERTEX* lit = scratchLit_.data();
  const double wa = 1.0 - s, wb = s;
  for (int32_t k = 0; k < corners; ++k) {
    const int32_t vi = MD2VertexIndex_(k), ti = MD2TexCoordIndex_(k);
    const D3DVECTOR& p = a(vi).Position;
    const D3DVECTOR& q = b(vi).Position;
    D3DLVERTEX& v = lit[k];
    v.x = rt::StoreSingle(wa * p.x + wb * q.x);
    v.y = rt::StoreSingle(wa * p.y + wb * q.y);
    v.z = rt::StoreSingle(wa * p.z + wb * q.z);
    v.color = white;
    v.specular = 0;
    const TexCoordUV& uv = MD2UV_(ti);
    v.tu = uv.u;
    v.tv = uv.v;
  }

  if (MD2TextureLoaded_ == rt::True)
    dev->SetTexture(0, MD2Texture_);
  else if (USE_inFileTexture == rt::True)
    dev->SetTexture(0, nullptr);
  dev->DrawPrimitive(dx::D3DPT_TRIANGLELIST, dx::D3DFVF_LVERTEX, scratchLit_, corners, 0);
}

}  // namespace korva
