#pragma once
// A textured sky sphere drawn from inside: one triangle strip of unlit vertices over a sphere
// of a chosen quality, placed by its own scale and position. A failed Render gives back the
// cull mode it changed and the identity world before the error reaches the host.
#include <cstdint>
#include <string>

#include "engine/korva_DX7.hpp"
#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

#pragma GCC visibility push(default)
namespace korva {

/// How finely the sky sphere is divided (rings and segments, vertices).
enum Korva_SPHERE_QUALITY : int32_t {
  LOW_QUALITY = 240,     ///< 10 rings and segments, 220 vertices
  NORMAL_QUALITY = 241,  ///< 15, 480
  HIGH_QUALITY = 242,    ///< 20, 840
  SMOOTH_QUALITY = 243,  ///< 28, 1624
};

/// A textured sky sphere drawn as one strip around the camera, seen from inside.
class cKorva_Sphere : public rt::Object {
 public:
  cKorva_Sphere() = default;
  ~cKorva_Sphere() override = default;

  /// Builds the strip; True when it has vertices. A quality outside the four (or omitted)
  /// raises 11 after the texture and the placement are set.
  rt::Boolean InitSPhere(const rt::Ref<korva_DX7>& DXengine, const std::string& TexTurefile = {},
                         Korva_SPHERE_QUALITY Quality = static_cast<Korva_SPHERE_QUALITY>(0), float BaseXscale = 1,
                         float BaseYscale = 1, float BaseZscale = 1);
  /// With ForceDomeSky True culling is off while the sphere is drawn.
  void Render(const rt::Ref<korva_DX7>& DXengine, rt::Boolean ForceDomeSky = rt::True);
  /// Sets the sphere's centre.
  void Set_Position(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// Stored only; nothing applies it.
  void Set_Rotation(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// Sets the sphere's scale (y and z swapped).
  void Set_Scale(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);

  // --- read-only views (tools and tests) -----------------------------------------------------
  /// The strip's vertices.
  const rt::Array<dx::D3DVERTEX>& StripVertices() const { return SphereVertices; }
  /// The number of strip vertices.
  int32_t StripVertexCount() const { return SphereVertexCount; }
  /// The centre.
  dx::D3DVECTOR Position() const { return SpherePosition; }
  /// The scale.
  dx::D3DVECTOR Scale() const { return SphereScale; }
  /// The stored rotation (not applied).
  dx::D3DVECTOR RotationValue() const { return SphereRotation; }
  /// The sky texture.
  rt::Ref<dx::DirectDrawSurface7> Texture() const { return SphereTexture; }

 private:
  void Build_SphereStrip(int32_t rings, int32_t segments, float bx, float by, float bz);

  rt::Ref<dx::DirectDrawSurface7> SphereTexture;
  rt::Boolean HasTexture = rt::False;
  rt::Array<dx::D3DVERTEX> SphereVertices;
  int32_t SphereVertexCount = 0;
  dx::D3DVECTOR SpherePosition{};
  dx::D3DVECTOR SphereScale{};
  dx::D3DVECTOR SphereRotation{};
};

}  // namespace korva
#pragma GCC visibility pop
