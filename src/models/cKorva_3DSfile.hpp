#pragma once
#include <memory>
#include <string>

#include "engine/korva_DX7.hpp"
#include "models/Reader3DS.hpp"
#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DirectDrawSurface7.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

#pragma GCC visibility push(default)
namespace korva {

/// A 3D Studio .3ds model: `Open_3ds` reads the file's meshes and materials and sets up the
/// model's own white directional light; `Render` draws every face group on the engine's device
/// inside the host's scene, optionally under the object's own scale, rotation and position.
/// The object keeps no reference to the engine: both members take it as `KVX`.
class cKorva_3DSfile : public rt::Object {
 public:
  cKorva_3DSfile();
  ~cKorva_3DSfile() override;

  /// Set by Open_3ds: the device can alpha-test with the greater-or-equal comparison.
  ///@{
  rt::Boolean CAPA_alphaTESTING() const { return CAPA_alphaTESTING_; }
  void CAPA_alphaTESTING(rt::Boolean v) { CAPA_alphaTESTING_ = v; }
  ///@}
  /// The model's single texture; Render puts it on stage 0 when it is set.
  ///@{
  rt::Ref<dx::DirectDrawSurface7> texture() const { return texture_; }
  void texture(rt::Ref<dx::DirectDrawSurface7> v) { texture_ = std::move(v); }
  ///@}

  /// The scale Render applies with its own transformation.
  ///@{
  dx::D3DVECTOR Vscal() const { return scale_; }
  void Vscal(const dx::D3DVECTOR& v) { scale_ = v; }
  ///@}
  /// The position Render applies with its own transformation.
  ///@{
  dx::D3DVECTOR vPosition() const { return position_; }
  void vPosition(const dx::D3DVECTOR& v) { position_ = v; }
  ///@}
  /// Degrees, as the engine's world-transform setters take them.
  ///@{
  dx::D3DVECTOR Vrotation() const { return rotation_; }
  void Vrotation(const dx::D3DVECTOR& v) { rotation_ = v; }
  ///@}

  /// Sets vPosition; a non-numeric argument raises 13.
  void Set_Position(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// Sets Vrotation (degrees); a non-numeric argument raises 13.
  void Set_Rotation(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// Sets Vscal; a non-numeric argument raises 13.
  void Set_Scale(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z);
  /// Only the light's position changes.
  void Set_Light(const dx::D3DVECTOR& vPosition);

  /// No error handling: a missing engine or device, or a model left inconsistent by a failed
  /// load, reaches the caller. Device light 0 is reprogrammed and left enabled.
  void Render(const rt::Ref<korva_DX7>& KVX, rt::Boolean Use_builtIN_transformation = rt::False);

  /// The vector (A, B, C).
  dx::D3DVECTOR Vector(const rt::Variant& A, const rt::Variant& B, const rt::Variant& C);
  /// Dest = A + B.
  void VectorAdd(dx::D3DVECTOR& Dest, const dx::D3DVECTOR& A, const dx::D3DVECTOR& B);
  /// Dest = A - B.
  void VectorSubtract(dx::D3DVECTOR& Dest, const dx::D3DVECTOR& A, const dx::D3DVECTOR& B);

  /// Without an engine or device, or when the texture cannot be made, it returns quietly having
  /// read nothing; errors while reading the file reach the caller (the data read so far stays).
  void Open_3ds(const rt::Ref<korva_DX7>& KVX, const std::string& FILez, const std::string& TEXTURE_file = "");

 private:
  void Read_3dsFile(const std::string& fileName);
  /// A preset of the class that no member calls.
  void Setup3DSRenderStates(const rt::Ref<korva_DX7>& KVX);
  dx::DirectX7& OwnDX7();

  rt::Boolean CAPA_alphaTESTING_ = rt::False;
  rt::Ref<dx::DirectDrawSurface7> texture_;
  dx::D3DVECTOR scale_;
  dx::D3DVECTOR position_;
  dx::D3DVECTOR rotation_;
  dx::D3DLIGHT7 Light;
  rt::Ref<dx::DirectX7> DX7;
  /// Large (a hundred meshes, a hundred and one group entries): kept off the object itself.
  std::unique_ptr<Model3DS> model_;
};

}  // namespace korva
#pragma GCC visibility pop
