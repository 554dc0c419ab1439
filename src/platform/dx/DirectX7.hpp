#pragma once
#include <cstdint>
#include <string>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DirectDraw7.hpp"
#include "platform/dx/DirectDrawEnum.hpp"
#include "platform/dx/DirectInput7.hpp"
#include "platform/dx/music/DirectMusicLoader.hpp"
#include "platform/dx/music/DirectMusicPerformance.hpp"
#include "platform/dx/sound/DirectSound.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

class Direct3DRM3;

/// The DirectX 7 automation root object: maths and colour services, vertex builders, the
/// millisecond tick and (from the display, input and sound layers) the object factories.
/// Vector and matrix results are computed in double and rounded once to float; outputs are
/// written after all inputs are read, so an output may alias an input.
class DirectX7 : public rt::Object {
 public:
  // --- matrices ---
  /// dest = the identity.
  void IdentityMatrix(D3DMATRIX& dest) const;
  /// dest = a·b (row vectors: a is applied first).
  void MatrixMultiply(D3DMATRIX& dest, const D3DMATRIX& a, const D3DMATRIX& b) const;
  /// dest = a rotation about x, y or z (left-handed).
  ///@{
  void RotateXMatrix(D3DMATRIX& dest, float radians) const;
  void RotateYMatrix(D3DMATRIX& dest, float radians) const;
  void RotateZMatrix(D3DMATRIX& dest, float radians) const;
  ///@}
  /// Left-handed perspective, aspect 1. near == far raises 5.
  void ProjectionMatrix(D3DMATRIX& dest, float nearPlane, float farPlane, float fov) const;
  /// Left-handed look-at; eye == at or a view parallel to up raises 5.
  void ViewMatrix(D3DMATRIX& dest, const D3DVECTOR& vFrom, const D3DVECTOR& vTo, const D3DVECTOR& vUp,
                  float roll) const;

  // --- vectors ---
  /// dest = a + b, a - b, a × b.
  ///@{
  void VectorAdd(D3DVECTOR& dest, const D3DVECTOR& a, const D3DVECTOR& b) const;
  void VectorSubtract(D3DVECTOR& dest, const D3DVECTOR& a, const D3DVECTOR& b) const;
  void VectorCrossProduct(D3DVECTOR& dest, const D3DVECTOR& a, const D3DVECTOR& b) const;
  ///@}
  /// a · b.
  float VectorDotProduct(const D3DVECTOR& a, const D3DVECTOR& b) const;
  /// The length of a.
  float VectorModulus(const D3DVECTOR& a) const;
  /// A zero vector stays zero, no error.
  void VectorNormalize(D3DVECTOR& dest) const;
  /// dest = v turned by angle (radians) about axis.
  void VectorRotate(D3DVECTOR& dest, const D3DVECTOR& v, const D3DVECTOR& axis, float angle) const;
  /// dest = v · s.
  void VectorScale(D3DVECTOR& dest, const D3DVECTOR& v, float s) const;

  // --- colours ---
  /// Each channel clamped to 0..1, times 255, truncated; ARGB. NaN gives 0.
  int32_t CreateColorRGBA(float r, float g, float b, float a) const;
  /// CreateColorRGBA with alpha 1.
  int32_t CreateColorRGB(float r, float g, float b) const { return CreateColorRGBA(r, g, b, 1.0f); }
  /// A channel of a packed ARGB colour, 0 .. 1.
  ///@{
  float ColorGetRed(int32_t color) const;
  float ColorGetGreen(int32_t color) const;
  float ColorGetBlue(int32_t color) const;
  float ColorGetAlpha(int32_t color) const;
  ///@}

  // --- vertex builders ---
  /// v = the vertex of those fields, in the record's order.
  ///@{
  void CreateD3DVertex(float x, float y, float z, float nx, float ny, float nz, float tu, float tv,
                       D3DVERTEX& v) const;
  void CreateD3DLVertex(float x, float y, float z, int32_t color, int32_t specular, float tu, float tv,
                        D3DLVERTEX& v) const;
  void CreateD3DTLVertex(float sx, float sy, float sz, float rhw, int32_t color, int32_t specular, float tu,
                         float tv, D3DTLVERTEX& v) const;
                         ///@}

  // --- time ---
  /// The millisecond tick of the thread's environment.
  int32_t TickCount() const;

  // --- factories ---
  /// "" names the default display driver, as does the GUID string of GetDDEnum's driver;
  /// any other string raises DDERR_INVALIDDIRECTDRAWGUID.
  rt::Ref<DirectDraw7> DirectDrawCreate(const std::string& guid) const;
  /// The display drivers (one: the virtual display).
  rt::Ref<DirectDrawEnum> GetDDEnum() const;
  /// The DirectInput object, a DirectMusic loader and a performance (each fails with an injected code).
  ///@{
  rt::Ref<DirectInput7> DirectInputCreate() const;
  /// "" names the default sound device; with Platform::SetNoSoundDevice(true) it fails with
  /// DSERR_NODRIVER, as does any other string.
  rt::Ref<DirectSound> DirectSoundCreate(const std::string& guid) const;
  rt::Ref<DirectMusicLoader> DirectMusicLoaderCreate() const;
  rt::Ref<DirectMusicPerformance> DirectMusicPerformanceCreate() const;
  ///@}
  /// The retained-mode root (.x reading; retained/Direct3DRM3.cpp).
  rt::Ref<Direct3DRM3> Direct3DRMCreate() const;

  // --- windows ---
  /// Outer rectangle in screen coordinates; an unknown handle (or 0) gives zeros, no error.
  void GetWindowRect(win::HWND hwnd, RECT& r) const;
};

/// GUID string of the one display driver GetDDEnum lists.
inline constexpr const char* kDisplayDriverGuid = "{4B4F5256-0DDD-4001-8000-564952544444}";

/// The product a·b in double, rounded once per element (shared by the system's own helpers).
D3DMATRIX MatrixProduct(const D3DMATRIX& a, const D3DMATRIX& b);
/// The identity matrix.
D3DMATRIX Identity();

}  // namespace korva::dx
#pragma GCC visibility pop
