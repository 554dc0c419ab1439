#pragma once
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DeviceCall.hpp"
#include "platform/dx/Direct3DEnumPixelFormats.hpp"
#include "platform/dx/DirectDrawSurface7.hpp"
#include "platform/dx/raster/Rasterizer.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// A Direct3D 7 device (software or hardware kind; both draw through the software pipeline)
/// on a render surface and the z-buffer attached to it. It keeps the whole state that draws
/// depend on and hands each draw to raster::Rasterizer. Failing calls raise the platform's
/// code. Every call is recorded in the environment's device trace while it is enabled.
class Direct3DDevice7 : public rt::Object {
 public:
  /// kind: 0 software, 1 hardware (see Direct3D7::CreateDevice).
  Direct3DDevice7(int32_t kind, const rt::Ref<DirectDrawSurface7>& target);
  ~Direct3DDevice7() override;

  // --- scenes ---
  /// Starts a scene; D3DERR_SCENE_IN_SCENE inside one, DDERR_SURFACELOST on a lost target.
  void BeginScene();
  /// Ends the scene (a deferred pipeline draws it now); D3DERR_SCENE_NOT_IN_SCENE outside one.
  void EndScene();

  // --- clearing: flags D3DCLEAR_TARGET 1 | D3DCLEAR_ZBUFFER 2; colour packed ARGB ---
  /// Rectangles from the array's lower bound; count 0 clears the whole viewport.
  void Clear(int32_t count, const rt::Array<D3DRECT>& rects, int32_t flags, int32_t color, float z, int32_t stencil);
  /// Raw form: `available` rectangles at `rects`. DDERR_INVALIDPARAMS for a count beyond them or a
  /// depth outside 0 .. 1, D3DERR_ZBUFFER_NOTPRESENT when clearing a z-buffer the target has not.
  void Clear(int32_t count, const D3DRECT* rects, int32_t available, int32_t flags, int32_t color, float z,
             int32_t stencil);

  // --- drawing (inside a scene; the count is checked against the array) ---
  /// Vertices from `first` (default: the array's lower bound).
  template <class V>
  void DrawPrimitive(int32_t primitiveType, int32_t fvf, const rt::Array<V>& vertices, int32_t vertexCount,
                     int32_t flags, int32_t first = kFromLBound) {
    auto [p, avail] = Slice(vertices, first);
    DrawPrimitiveRaw(primitiveType, fvf, p, static_cast<int32_t>(sizeof(V)), avail, vertexCount, flags);
  }
  /// Raw form: `available` records of the FVF's size at `vertices`.
  void DrawPrimitive(int32_t primitiveType, int32_t fvf, const void* vertices, int32_t available, int32_t vertexCount,
                     int32_t flags);
  /// Indices are 16-bit (Integer arrays of the automation layer, or unsigned).
  template <class V, class I>
  void DrawIndexedPrimitive(int32_t primitiveType, int32_t fvf, const rt::Array<V>& vertices, int32_t vertexCount,
                            const rt::Array<I>& indices, int32_t indexCount, int32_t flags) {
    static_assert(sizeof(I) == 2, "indices are 16-bit");
    auto [p, avail] = Slice(vertices, kFromLBound);
    auto [ip, iavail] = Slice(indices, kFromLBound);
    DrawIndexedPrimitiveRaw(primitiveType, fvf, p, static_cast<int32_t>(sizeof(V)), avail, vertexCount,
                            reinterpret_cast<const uint16_t*>(ip), iavail, indexCount, flags);
  }
  /// Raw form. D3DERR_NOTINBEGIN outside a scene; DDERR_INVALIDPARAMS for a count beyond its array,
  /// an unknown primitive type or an index past the vertices; D3DERR_INVALIDVERTEXTYPE for an
  /// unknown vertex format.
  void DrawIndexedPrimitive(int32_t primitiveType, int32_t fvf, const void* vertices, int32_t vertexAvailable,
                            int32_t vertexCount, const uint16_t* indices, int32_t indexAvailable, int32_t indexCount,
                            int32_t flags);

  /// Bits 0..5: sphere not wholly inside the left, right, top, bottom, front, back plane of
  /// WORLD·VIEW·PROJECTION; bits 12..17: wholly outside it.
  int32_t ComputeSphereVisibility(const D3DVECTOR& center, float radius);

  // --- capabilities and formats ---
  /// The device's capabilities (Platform::SetDeviceCaps).
  void GetCaps(D3DDEVICEDESC7& desc);
  /// R5G6B5, A1R5G5B5, A4R4G4B4, X8R8G8B8, A8R8G8B8, du/dv 8:8.
  rt::Ref<Direct3DEnumPixelFormats> GetTextureFormatsEnum();
  /// "IID_IDirect3DRGBDevice" or "IID_IDirect3DHALDevice", whatever string created it.
  std::string GetDeviceGuid();
  /// The surface the device draws on.
  rt::Ref<DirectDrawSurface7> GetRenderTarget();

  // --- lights: types 1 point, 2 spot, 3 directional; indices from 0 ---
  /// Sets light index (0 .. 65535); DDERR_INVALIDPARAMS outside it or for an unknown type.
  void SetLight(int32_t index, const D3DLIGHT7& light);
  /// Light index as set; DDERR_INVALIDPARAMS for an index never set.
  void GetLight(int32_t index, D3DLIGHT7& light);
  /// Enabling an index never set gives it the default white directional light.
  void LightEnable(int32_t index, rt::Boolean enable);
  /// Whether light index is on (False for one never set); DDERR_INVALIDPARAMS below 0.
  rt::Boolean GetLightEnable(int32_t index);

  /// The material lighting uses.
  ///@{
  void SetMaterial(const D3DMATERIAL7& material);
  void GetMaterial(D3DMATERIAL7& material);
  ///@}

  // --- render states: any state number is stored and read back as given ---
  /// A render state (D3DRENDERSTATE_...).
  ///@{
  void SetRenderState(int32_t state, int32_t value);
  int32_t GetRenderState(int32_t state);
  ///@}
  /// The float states (FOGSTART, FOGEND, FOGDENSITY...): the value's bits are stored.
  void SetRenderStateSingle(int32_t state, float value);
  /// A float state as SetRenderStateSingle stored it.
  float GetRenderStateSingle(int32_t state);

  // --- texture stages ---
  /// The texture of a stage (0 .. 7; Nothing: none); DDERR_INVALIDPARAMS for another stage,
  /// DDERR_INVALIDPIXELFORMAT for a z-buffer.
  ///@{
  void SetTexture(int32_t stage, const rt::Ref<DirectDrawSurface7>& texture);
  rt::Ref<DirectDrawSurface7> GetTexture(int32_t stage);
  ///@}
  /// A texture stage state (D3DTSS_...); any stage and type is stored and read back.
  ///@{
  void SetTextureStageState(int32_t stage, int32_t type, int32_t value);
  int32_t GetTextureStageState(int32_t stage, int32_t type);
  ///@}

  // --- transforms: 1 WORLD, 2 VIEW, 3 PROJECTION (16..23 texture transforms kept too) ---
  /// A transform; DDERR_INVALIDPARAMS for another state number.
  ///@{
  void SetTransform(int32_t state, const D3DMATRIX& matrix);
  void GetTransform(int32_t state, D3DMATRIX& matrix);
  ///@}
  /// Raises unless the viewport lies inside the render target with 0 <= minz <= maxz <= 1.
  void SetViewport(const D3DVIEWPORT7& viewport);
  /// The viewport set last.
  void GetViewport(D3DVIEWPORT7& viewport);

  // --- platform side ---
  /// Draws every draw the devices of the calling thread have queued (deferred pipelines).
  static void FlushDeferred();
  /// Draws what the devices of the calling thread have queued into or from the pixels of `a` or
  /// `b` (null for none); the surfaces call it before their pixels are read or written by other
  /// means, and queued work that does not touch them waits.
  static void FlushReferencing(const DirectDrawSurface7* a, const DirectDrawSurface7* b = nullptr);
  /// Pipeline threads of the calling thread's devices (1: immediate, more: deferred).
  static void UseRenderThreads(int32_t threads);
  /// The state draws depend on, whether a scene is open, the kind, and the pipeline.
  ///@{
  const raster::DeviceState& State() const { return state_; }
  bool InScene() const { return inScene_; }
  int32_t Kind() const { return kind_; }
  raster::Rasterizer& Pipeline() { return raster_; }
  ///@}

  /// DrawPrimitive's default `first`: the array's lower bound.
  static constexpr int32_t kFromLBound = std::numeric_limits<int32_t>::min();

 private:
  template <class T>
  static std::pair<const T*, int32_t> Slice(const rt::Array<T>& a, int32_t first) {
    if (!a.IsDimensioned()) rt::Raise(rt::errSubscript);
    int32_t lb = a.LBound();
    int32_t start = first == kFromLBound ? lb : first;
    int64_t off = static_cast<int64_t>(start) - lb;
    if (off < 0 || off > a.Count()) rt::Raise(rt::errSubscript);
    return {a.data() + off, static_cast<int32_t>(a.Count() - off)};
  }
  void DrawPrimitiveRaw(int32_t type, int32_t fvf, const void* v, int32_t stride, int32_t available, int32_t count,
                        int32_t flags);
  void DrawIndexedPrimitiveRaw(int32_t type, int32_t fvf, const void* v, int32_t stride, int32_t vAvailable,
                               int32_t vCount, const uint16_t* idx, int32_t iAvailable, int32_t iCount, int32_t flags);
  void CheckDraw(int32_t type, int32_t fvf, int32_t stride);
  /// Another device's queued draws land before this device draws when one of the two writes
  /// what the other uses (its target, z-buffer or textures).
  void FlushOthers() const;
  /// A draw touching a locked surface or one with a DC lands at once: its pixels may be written
  /// by other means right after.
  void FlushIfOpen(const DirectDrawSurface7* zbuffer);
  raster::RenderTarget Target(const DirectDrawSurface7* zbuffer) const;
  void BindTextures();
  void Record(const char* name, std::initializer_list<double> args);
  void RecordArgs(const char* name, const std::vector<double>& args);
  raster::Light& LightSlot(int32_t index);
  /// A state draws depend on changed (see raster::DeviceState::version).
  void Changed() { ++state_.version; }
  void Set(uint32_t& slot, uint32_t value) {
    if (slot == value) return;
    slot = value;
    Changed();
  }

  int32_t kind_;
  rt::Ref<DirectDrawSurface7> target_;
  raster::DeviceState state_;
  raster::Rasterizer raster_;
  rt::Ref<DirectDrawSurface7> textures_[raster::kStageCount];
  int32_t stagesBound_ = 0;  // one past the last stage with a texture
  raster::Texture textureViews_[raster::kStageCount];
  std::vector<bool> lightSet_;
  std::map<int32_t, uint32_t> extraRenderStates_;
  std::map<std::pair<int32_t, int32_t>, uint32_t> extraStageStates_;
  std::map<int32_t, D3DMATRIX> textureTransforms_;
  bool inScene_ = false;
  /// Links of the process-wide list of live devices and the thread that made this one.
  Direct3DDevice7* livePrev_ = nullptr;
  Direct3DDevice7* liveNext_ = nullptr;
  uint64_t ownerThread_ = 0;
};

}  // namespace korva::dx
#pragma GCC visibility pop
