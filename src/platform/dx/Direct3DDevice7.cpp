/*
 * Keeps the drawing state of a Direct3D 7 device, checks what the caller passes, and hands clears
 * and draws to a software rasterizer that may queue draws for later. A draw goes through
 * CheckDraw, refreshes the texture views in BindTextures, lets FlushOthers land conflicting work
 * of the thread's other devices, and then reaches the rasterizer with views of the target and
 * z-buffer. Setters write into one shared state and raise its version numbers, which tell the
 * pipeline that what it derived earlier is stale. Live devices form a linked list under one mutex,
 * through which static calls find the calling thread's devices. Draws need an open scene; clears
 * and state changes do not.
 */
#include "platform/dx/Direct3DDevice7.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/DXErrors.hpp"
#include "platform/dx/Direct3D7.hpp"
#include "platform/dx/DirectDraw7.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/dx/Platform.hpp"
#include "platform/dx/PlatformState.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva::dx {

namespace {

// The light table is a dense vector, so this bound also limits its growth: index 65535 makes it
// 65536 entries long.
constexpr int32_t kMaxLightIndex = 0xFFFF;

using rt::BitsFloat;
using rt::FloatBits;

// The Push overloads flatten structures into the plain list of doubles a trace entry holds. The
// order of the values is the format a trace reader sees, so reordering them changes recorded
// traces.
void Push(std::vector<double>& a, const D3DCOLORVALUE& c) { a.insert(a.end(), {c.r, c.g, c.b, c.a}); }
void Push(std::vector<double>& a, const D3DVECTOR& v) { a.insert(a.end(), {v.x, v.y, v.z}); }
void Push(std::vector<double>& a, const D3DMATRIX& m) {
  // Walks the matrix as sixteen consecutive floats from m11, which relies on D3DMATRIX keeping its
  // elements adjacent and in order.
  for (int i = 0; i < 16; ++i) a.push_back((&m.m11)[i]);
}
// Gives 17 values: four colours of four components, then the power.
void Push(std::vector<double>& a, const D3DMATERIAL7& m) {
  Push(a, m.diffuse);
  Push(a, m.ambient);
  Push(a, m.specular);
  Push(a, m.emissive);
  a.push_back(m.power);
}
// Gives 26 values: the type, three colours (12), two vectors (6) and seven scalars. SetLight puts
// the index in front, so its trace entry has 27.
void Push(std::vector<double>& a, const D3DLIGHT7& l) {
  a.push_back(l.dltType);
  Push(a, l.diffuse);
  Push(a, l.specular);
  Push(a, l.ambient);
  Push(a, l.position);
  Push(a, l.direction);
  a.insert(a.end(), {l.range, l.falloff, l.attenuation0, l.attenuation1, l.attenuation2, l.theta, l.phi});
}

// The process-wide list of live devices; the surfaces reach the devices of their thread
// through it. A device may go at any time (at its thread's exit, after the platform state),
// so the list needs nothing thread-local but the thread's number (ThreadNumber).
constinit std::mutex gDevicesLock;
// Guarded by gDevicesLock, as are the livePrev_ and liveNext_ links of the devices in the list.
// New devices go in at the head.
Direct3DDevice7* gDevicesHead = nullptr;
// Devices in the list: with one, a draw has no other device to flush and takes no lock.
constinit std::atomic<int32_t> gDeviceCount{0};

// A white light shining along +z. LightSlot fills new table entries with it, so an index that is
// enabled before it is set still has a usable light.
D3DLIGHT7 DefaultLight() {
  D3DLIGHT7 l;
  l.dltType = D3DLIGHT_DIRECTIONAL;
  l.diffuse = D3DCOLORVALUE{1, 1, 1, 0};
  l.direction = D3DVECTOR{0, 0, 1};
  return l;
}

}  // namespace

// The target must not be null, since its size and z-buffer are read here. The device joins the
// list as the last step, when its state, thread settings and owner are in place for whoever walks
// the list.
Direct3DDevice7::Direct3DDevice7(int32_t kind, const rt::Ref<DirectDrawSurface7>& target)
    : kind_(kind), target_(target), state_(raster::DeviceState::Defaults()) {
  // The first viewport covers the whole target with the full depth range, so clears and draws work
  // before any SetViewport.
  state_.viewport = D3DVIEWPORT7{0, 0, target_->Width(), target_->Height(), 0.0f, 1.0f};
  // Depth testing starts on exactly when the render target carries a z-buffer.
  state_.renderStates[D3DRENDERSTATE_ZENABLE] = target_->AttachedZBuffer() ? 1u : 0u;
  // Both counters start at 1 and go up from there: Changed raises version, and a new world matrix
  // raises worldVersion.
  state_.version = state_.worldVersion = 1;  // the pipeline may keep what it derives between draws
  const int32_t threads = ThePlatformState().renderThreads;
  // With one thread the rasterizer keeps its initial mode; with more, draws are queued and land at
  // a flush, such as the one in EndScene.
  if (threads > 1) {
    raster_.SetThreads(threads);
    raster_.SetDeferred(true);
  }
  // The device belongs to the thread that makes it. The static flushes compare this number with
  // the caller's, so they pass over devices made by other threads.
  ownerThread_ = ThreadNumber();
  std::lock_guard<std::mutex> lock(gDevicesLock);
  liveNext_ = gDevicesHead;
  if (gDevicesHead) gDevicesHead->livePrev_ = this;
  gDevicesHead = this;
  gDeviceCount.fetch_add(1, std::memory_order_relaxed);
}

// Leaves the list first, then flushes with the lock released, so other threads need not wait for
// this drawing. The flush has to be in the destructor body: textures_ and textureViews_ are
// declared after raster_ and so are destroyed before it.
Direct3DDevice7::~Direct3DDevice7() {
  {
    std::lock_guard<std::mutex> lock(gDevicesLock);
    if (livePrev_)
      livePrev_->liveNext_ = liveNext_;
    else
      gDevicesHead = liveNext_;
    if (liveNext_) liveNext_->livePrev_ = livePrev_;
    // Relaxed order is enough, because the list itself is read and changed under the mutex and the
    // count serves just as a quick test.
    gDeviceCount.fetch_sub(1, std::memory_order_relaxed);
  }
  raster_.Flush();  // queued draws still land; the target and its z-buffer are alive
}

// The lock is held during the flushes so that no device can leave the list in mid-walk. The mutex
// is not recursive, so nothing a flush reaches may call back into these list functions or destroy
// a device.
void Direct3DDevice7::FlushDeferred() {
  const uint64_t me = ThreadNumber();
  std::lock_guard<std::mutex> lock(gDevicesLock);
  for (Direct3DDevice7* d = gDevicesHead; d; d = d->liveNext_)
    if (d->ownerThread_ == me) d->raster_.Flush();
}

// Matches queued work by pixel address, not by surface object. A null surface gives a null
// address, and with two null addresses there is nothing to look for and the lock is not taken.
void Direct3DDevice7::FlushReferencing(const DirectDrawSurface7* a, const DirectDrawSurface7* b) {
  const void* pa = a ? a->PixelsAddress() : nullptr;
  const void* pb = b ? b->PixelsAddress() : nullptr;
  if (!pa && !pb) return;
  const uint64_t me = ThreadNumber();
  std::lock_guard<std::mutex> lock(gDevicesLock);
  for (Direct3DDevice7* d = gDevicesHead; d; d = d->liveNext_)
    if (d->ownerThread_ == me && (d->raster_.References(pa) || d->raster_.References(pb))) d->raster_.Flush();
}

// Changes devices that already exist on the calling thread; later ones take their count from the
// platform state in the constructor.
void Direct3DDevice7::UseRenderThreads(int32_t threads) {
  const uint64_t me = ThreadNumber();
  std::lock_guard<std::mutex> lock(gDevicesLock);
  for (Direct3DDevice7* d = gDevicesHead; d; d = d->liveNext_)
    if (d->ownerThread_ == me) {
      // Zero and negative counts become 1, which goes with immediate drawing: 0 gives one thread
      // and no queue, 4 gives four threads and a queue.
      d->raster_.SetThreads(threads > 1 ? threads : 1);
      d->raster_.SetDeferred(threads > 1);
    }
}

// Must run after the draw has been handed over, or that draw would stay in the queue while the
// open surface is written. Stages below stagesBound_ may be empty, hence the null test.
void Direct3DDevice7::FlushIfOpen(const DirectDrawSurface7* z) {
  bool open = target_->PixelsOpen() || (z && z->PixelsOpen());
  for (int i = 0; i < stagesBound_; ++i) open = open || (textures_[i] && textures_[i]->PixelsOpen());
  if (open) raster_.Flush();
}

// Relies on BindTextures having run for this draw, because it takes the texture addresses from
// state_.textures.
void Direct3DDevice7::FlushOthers() const {
  // This device is in the list; the count moves only as devices are made and go, which the
  // thread drawing here does not do meanwhile, or another thread's device, never flushed here.
  if (gDeviceCount.load(std::memory_order_relaxed) <= 1) return;
  const uint64_t me = ThreadNumber();
  std::lock_guard<std::mutex> lock(gDevicesLock);
  // The count may have included a device that has left since, so the list is looked at again under
  // the lock.
  if (!gDevicesHead || !gDevicesHead->liveNext_) return;  // this device alone
  // What this draw writes, then what it only reads (level 0 is a texture's only one).
  const void* mine[2 + raster::kStageCount] = {target_->PixelsAddress()};
  // Splits mine in two: entries below this index are written by the draw, the rest are read. With
  // a z-buffer and one texture, writes is 2 and n is 3.
  int writes = 1;
  if (auto z = target_->AttachedZBuffer()) mine[writes++] = z->PixelsAddress();
  int n = writes;
  for (const raster::Texture* t : state_.textures)  // bound by BindTextures
    if (t && !t->levels.empty()) mine[n++] = t->levels[0].bits;
  // Another device's draws land first when one of the two writes what the other uses.
  for (Direct3DDevice7* d = gDevicesHead; d; d = d->liveNext_) {
    // Devices of other threads are left alone, and an empty queue cannot conflict.
    if (d == this || d->ownerThread_ != me || d->raster_.QueuedDraws() == 0) continue;
    // What this draw writes conflicts with any use by the other device; what it reads conflicts
    // with a write alone. If the other device has queued draws into texture T and this draw
    // samples T, they land first; if both just sample T, they stay queued.
    for (int i = 0; i < n; ++i)
      if (i < writes ? d->raster_.References(mine[i]) : d->raster_.Writes(mine[i])) {
        // One flush empties that device's whole queue, so the remaining addresses need no check.
        d->raster_.Flush();
        break;
      }
  }
}

// The public calls record before they check their arguments, so a call that fails is in the trace
// too. Callers with costly argument lists test TraceOn themselves first, to avoid building a list
// that would be dropped.
void Direct3DDevice7::Record(const char* name, std::initializer_list<double> args) {
  if (!TraceOn()) return;
  ThePlatformState().trace.push_back(DeviceCall{name, std::vector<double>(args)});
}

void Direct3DDevice7::RecordArgs(const char* name, const std::vector<double>& args) {
  if (!TraceOn()) return;
  ThePlatformState().trace.push_back(DeviceCall{name, args});
}

// --- scenes ---

void Direct3DDevice7::BeginScene() {
  Record("BeginScene", {});
  // The nested scene is tested before the lost target, so its code is the one raised when both
  // apply.
  if (inScene_) rt::RaisePlatform(D3DERR_SCENE_IN_SCENE);
  if (target_->Lost()) rt::RaisePlatform(DDERR_SURFACELOST);
  inScene_ = true;
}

void Direct3DDevice7::EndScene() {
  Record("EndScene", {});
  if (!inScene_) rt::RaisePlatform(D3DERR_SCENE_NOT_IN_SCENE);
  inScene_ = false;
  // Anything drawn in the scene is in the target's pixels when this returns, even with several
  // render threads.
  raster_.Flush();  // a deferred pipeline draws the scene now
}

// Without a z-buffer the depth view stays as RenderTarget initialises it.
raster::RenderTarget Direct3DDevice7::Target(const DirectDrawSurface7* z) const {
  raster::RenderTarget t;
  t.color = target_->View();
  if (z) t.depth = z->View();
  return t;
}

// --- clearing ---

void Direct3DDevice7::Clear(int32_t count, const rt::Array<D3DRECT>& rects, int32_t flags, int32_t color, float z,
                            int32_t stencil) {
  // With count 0 the array is not touched, so an undimensioned one is accepted; Slice would raise
  // a subscript error for it.
  if (count == 0) {
    Clear(0, nullptr, 0, flags, color, z, stencil);
    return;
  }
  auto [p, avail] = Slice(rects, kFromLBound);
  Clear(count, p, avail, flags, color, z, stencil);
}

void Direct3DDevice7::Clear(int32_t count, const D3DRECT* rects, int32_t available, int32_t flags, int32_t color,
                            float z, int32_t stencil) {
  if (TraceOn()) {
    // Five leading values, then four for each rectangle. The loop also stops at available, because
    // the count has not been checked yet at this point.
    std::vector<double> a{static_cast<double>(count), static_cast<double>(flags), static_cast<double>(color), z,
                          static_cast<double>(stencil)};
    for (int32_t i = 0; rects && i < count && i < available; ++i)
      a.insert(a.end(), {static_cast<double>(rects[i].x1), static_cast<double>(rects[i].y1),
                         static_cast<double>(rects[i].x2), static_cast<double>(rects[i].y2)});
    RecordArgs("Clear", a);
  }
  // Has to precede any use of the rectangles below, which trusts count entries to be readable.
  if (count < 0 || count > available || (count > 0 && !rects)) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  if (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL) || flags == 0)
    rt::RaisePlatform(DDERR_INVALIDPARAMS);
  auto zs = target_->AttachedZBuffer();
  if ((flags & D3DCLEAR_ZBUFFER) && !zs) rt::RaisePlatform(D3DERR_ZBUFFER_NOTPRESENT);
  if ((flags & D3DCLEAR_STENCIL) && (!zs || zs->Format() != win::PixelFormat::Z24S8))
    rt::RaisePlatform(D3DERR_STENCILBUFFER_NOTPRESENT);
  // Written as a negated range test so that a NaN depth, which fails both comparisons, is refused
  // as well. The depth is ignored when the z-buffer is not being cleared.
  if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  if (target_->Lost() || (zs && zs->Lost())) rt::RaisePlatform(DDERR_SURFACELOST);
  FlushReferencing(target_.get(), zs.get());  // draws of any device queued into the target or z-buffer land first
  // Right and bottom are exclusive: a viewport at 10,20 of 100 by 50 becomes 10,20,110,70.
  D3DRECT whole{state_.viewport.lX, state_.viewport.lY, state_.viewport.lX + state_.viewport.lWidth,
                state_.viewport.lY + state_.viewport.lHeight};
  // A clear of every pixel leaves the memory a present still reads to it, uncopied.
  auto covers = [&](const D3DRECT& r) {
    return r.x1 <= 0 && r.y1 <= 0 && r.x2 >= target_->Width() && r.y2 >= target_->Height();
  };
  // The viewport must cover the target too, not just a rectangle. A single rectangle has to do it
  // alone: two halves that together fill the target do not count, which costs a copy but loses
  // nothing.
  if ((flags & D3DCLEAR_TARGET) && covers(whole) &&
      (count == 0 || std::any_of(rects, rects + count, covers)))
    target_->WillOverwrite();
  // Count 0 is passed on as one rectangle, the viewport itself.
  int32_t r = raster_.Clear(Target(zs.get()), state_.viewport, count > 0 ? count : 1, count > 0 ? rects : &whole,
                            flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), static_cast<uint32_t>(color), z);
  if (r != DD_OK) rt::RaisePlatform(r);
  if (flags & D3DCLEAR_TARGET) target_->Touched();
}

// --- drawing ---

void Direct3DDevice7::CheckDraw(int32_t type, int32_t fvf, int32_t stride) {
  // The order of these tests decides which code is raised when several things are wrong: a bad
  // vertex format outside a scene gives D3DERR_NOTINBEGIN.
  if (!inScene_) rt::RaisePlatform(D3DERR_NOTINBEGIN);
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  int32_t size = raster::Rasterizer::VertexSize(static_cast<uint32_t>(fvf));
  if (size == 0) rt::RaisePlatform(D3DERR_INVALIDVERTEXTYPE);
  // The array forms pass the size of their record type, so this catches records that do not fit
  // the format. A transformed position with a diffuse colour takes 20 bytes, and an array of
  // 32-byte records is refused for it.
  if (stride != size) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  if (target_->Lost()) rt::RaisePlatform(DDERR_SURFACELOST);
}

// The views are refreshed on every draw (a surface's pixels, size and key may change between
// draws by other means); a view that moved counts as a change of state. Once a view has its
// level this allocates nothing.
void Direct3DDevice7::BindTextures() {
  const bool keying = state_.renderStates[D3DRENDERSTATE_COLORKEYENABLE] != 0;
  bool changed = false;
  for (int i = 0; i < stagesBound_; ++i) {
    const DirectDrawSurface7* t = textures_[i].get();
    if (!t) continue;  // SetTexture unbound its view
    raster::Texture& v = textureViews_[i];
    const win::PixelView view = t->View();
    DDCOLORKEY key{0, 0};
    const bool keyed = keying && t->HasSourceColorKey();
    if (keyed) t->GetColorKey(DDCKEY_SRCBLT, key);
    // With keying off, the view keeps its old key values. The comparison below then finds them
    // equal, and a surface's unused key does not count as a change on every draw.
    const uint32_t low = keyed ? static_cast<uint32_t>(key.low) : v.colorKeyLow;
    const uint32_t high = keyed ? static_cast<uint32_t>(key.high) : v.colorKeyHigh;
    // The pointer test matters after a stage was unbound and bound again: the view may still
    // match, but the state no longer points at it.
    if (state_.textures[i] == &v && v.levels.size() == 1 && v.levels[0] == view && v.colorKeyEnabled == keyed &&
        v.colorKeyLow == low && v.colorKeyHigh == high)
      continue;
    v.levels.assign(1, view);
    v.colorKeyEnabled = keyed;
    v.colorKeyLow = low, v.colorKeyHigh = high;
    state_.textures[i] = &v;
    changed = true;
  }
  // Raises the version once, however many stages moved.
  if (changed) Changed();
}

void Direct3DDevice7::DrawPrimitive(int32_t type, int32_t fvf, const void* vertices, int32_t available, int32_t count,
                                    int32_t flags) {
  // The stride is taken from the format itself, so the stride test in CheckDraw holds; an unknown
  // format gives 0 and is refused there.
  DrawPrimitiveRaw(type, fvf, vertices, raster::Rasterizer::VertexSize(static_cast<uint32_t>(fvf)), available, count,
                   flags);
}

void Direct3DDevice7::DrawPrimitiveRaw(int32_t type, int32_t fvf, const void* v, int32_t stride, int32_t available,
                                       int32_t count, int32_t flags) {
  if (TraceOn())
    Record("DrawPrimitive", {static_cast<double>(type), static_cast<double>(fvf), static_cast<double>(count),
                             static_cast<double>(flags)});
  CheckDraw(type, fvf, stride);
  // The count is in vertices, not primitives.
  if (count < 0 || count > available || (count > 0 && !v)) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  // Comes after the checks, so an empty draw with bad arguments still raises.
  if (count == 0) return;
  // The views must be current before FlushOthers compares addresses and before the rasterizer
  // reads the state.
  BindTextures();
  FlushOthers();
  const auto z = target_->AttachedZBuffer();
  int32_t r = raster_.DrawPrimitive(state_, Target(z.get()), type, static_cast<uint32_t>(fvf), v, count);
  // A refused draw raises here, before the target is reported as touched.
  if (r != DD_OK) rt::RaisePlatform(r);
  FlushIfOpen(z.get());
  target_->Touched();
}

void Direct3DDevice7::DrawIndexedPrimitive(int32_t type, int32_t fvf, const void* vertices, int32_t vertexAvailable,
                                           int32_t vertexCount, const uint16_t* indices, int32_t indexAvailable,
                                           int32_t indexCount, int32_t flags) {
  DrawIndexedPrimitiveRaw(type, fvf, vertices, raster::Rasterizer::VertexSize(static_cast<uint32_t>(fvf)),
                          vertexAvailable, vertexCount, indices, indexAvailable, indexCount, flags);
}

void Direct3DDevice7::DrawIndexedPrimitiveRaw(int32_t type, int32_t fvf, const void* v, int32_t stride,
                                              int32_t vAvailable, int32_t vCount, const uint16_t* idx,
                                              int32_t iAvailable, int32_t iCount, int32_t flags) {
  if (TraceOn())
    Record("DrawIndexedPrimitive", {static_cast<double>(type), static_cast<double>(fvf), static_cast<double>(vCount),
                                    static_cast<double>(iCount), static_cast<double>(flags)});
  CheckDraw(type, fvf, stride);
  // Pointers may be null when their count is 0. Index values are not looked at here.
  if (vCount < 0 || vCount > vAvailable || iCount < 0 || iCount > iAvailable || (vCount > 0 && !v) ||
      (iCount > 0 && !idx))
    rt::RaisePlatform(DDERR_INVALIDPARAMS);
  if (iCount == 0) return;
  // Any index past the vertices (with none, every index) fails the draw: the pipeline checks the
  // index range in the one pass that finds the vertices the draw uses, before it draws anything.
  BindTextures();
  FlushOthers();
  const auto z = target_->AttachedZBuffer();
  int32_t r =
      raster_.DrawIndexedPrimitive(state_, Target(z.get()), type, static_cast<uint32_t>(fvf), v, vCount, idx, iCount);
  if (r != DD_OK) rt::RaisePlatform(r);
  FlushIfOpen(z.get());
  target_->Touched();
}

int32_t Direct3DDevice7::ComputeSphereVisibility(const D3DVECTOR& center, float radius) {
  Record("ComputeSphereVisibility", {center.x, center.y, center.z, radius});
  // The negated form refuses NaN along with negative radii.
  if (!(radius >= 0.0f)) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  return raster_.ComputeSphereVisibility(state_, center, radius);
}

// --- capabilities ---

void Direct3DDevice7::GetCaps(D3DDEVICEDESC7& desc) {
  Record("GetCaps", {});
  const auto& st = ThePlatformState();
  // A non-zero fault code set in the platform state is raised instead of an answer, and desc is
  // left as it was.
  if (st.faults.deviceCaps) rt::RaisePlatform(st.faults.deviceCaps);
  desc = st.deviceCaps ? *st.deviceCaps : Platform::DefaultDeviceCaps();
}

rt::Ref<Direct3DEnumPixelFormats> Direct3DDevice7::GetTextureFormatsEnum() {
  Record("GetTextureFormatsEnum", {});
  using win::PixelFormat;
  std::vector<DDPIXELFORMAT> list;
  for (PixelFormat f : {PixelFormat::RGB565, PixelFormat::ARGB1555, PixelFormat::ARGB4444, PixelFormat::XRGB8888,
                        PixelFormat::ARGB8888, PixelFormat::DUDV88})
    list.push_back(DescribePixelFormat(f));
  return rt::New<Direct3DEnumPixelFormats>(std::move(list));
}

std::string Direct3DDevice7::GetDeviceGuid() {
  Record("GetDeviceGuid", {});
  return kind_ == 1 ? kHALDeviceName : kRGBDeviceName;
}

rt::Ref<DirectDrawSurface7> Direct3DDevice7::GetRenderTarget() {
  Record("GetRenderTarget", {});
  return target_;
}

// --- lights ---

raster::Light& Direct3DDevice7::LightSlot(int32_t index) {
  // The one place where the light table grows, with lightSet_ kept at the same length. Index 5 on
  // an empty table makes entries 0 to 5, all holding the default light. The returned reference is
  // good until the next growth, which may move the entries.
  if (index < 0 || index > kMaxLightIndex) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  size_t i = static_cast<size_t>(index);
  if (state_.lights.size() <= i) {
    raster::Light def;
    def.light = DefaultLight();
    state_.lights.resize(i + 1, def);
    lightSet_.resize(i + 1, false);
  }
  return state_.lights[i];
}

void Direct3DDevice7::SetLight(int32_t index, const D3DLIGHT7& light) {
  if (TraceOn()) {
    std::vector<double> a{static_cast<double>(index)};
    Push(a, light);
    RecordArgs("SetLight", a);
  }
  if (index < 0 || index > kMaxLightIndex) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  // Tested before LightSlot is called, so a light of unknown type does not make the table grow.
  if (light.dltType < D3DLIGHT_POINT || light.dltType > D3DLIGHT_DIRECTIONAL) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  // Replaces the description alone; whether the light is on stays as LightEnable left it.
  LightSlot(index).light = light;
  lightSet_[static_cast<size_t>(index)] = true;
  Changed();
}

void Direct3DDevice7::GetLight(int32_t index, D3DLIGHT7& light) {
  Record("GetLight", {static_cast<double>(index)});
  if (index < 0 || static_cast<size_t>(index) >= state_.lights.size()) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  light = state_.lights[static_cast<size_t>(index)].light;
}

void Direct3DDevice7::LightEnable(int32_t index, rt::Boolean enable) {
  Record("LightEnable", {static_cast<double>(index), static_cast<double>(enable)});
  LightSlot(index).enabled = enable != 0;
  Changed();
}

rt::Boolean Direct3DDevice7::GetLightEnable(int32_t index) {
  Record("GetLightEnable", {static_cast<double>(index)});
  if (index < 0) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  // Past the end of the table no light was ever enabled, so the answer is False and the table does
  // not grow.
  if (static_cast<size_t>(index) >= state_.lights.size()) return rt::False;
  return state_.lights[static_cast<size_t>(index)].enabled ? rt::True : rt::False;
}

// --- material ---

void Direct3DDevice7::SetMaterial(const D3DMATERIAL7& material) {
  if (TraceOn()) {
    std::vector<double> a;
    Push(a, material);
    RecordArgs("SetMaterial", a);
  }
  // Unlike Set, this does not compare first, so setting the same material again still raises the
  // version.
  state_.material = material;
  Changed();
}

void Direct3DDevice7::GetMaterial(D3DMATERIAL7& material) {
  Record("GetMaterial", {});
  material = state_.material;
}

// --- render states ---

void Direct3DDevice7::SetRenderState(int32_t state, int32_t value) {
  Record("SetRenderState", {static_cast<double>(state), static_cast<double>(value)});
  // Numbers inside the table go through Set, which raises the version when the value differs.
  // Others are kept in a map for reading back; they are not part of state_, so the version stays.
  // The cast keeps the bits: -1 is stored as 0xFFFFFFFF and reads back as -1.
  if (state >= 0 && state < raster::kRenderStateCount)
    Set(state_.renderStates[state], static_cast<uint32_t>(value));
  else
    extraRenderStates_[state] = static_cast<uint32_t>(value);
}

int32_t Direct3DDevice7::GetRenderState(int32_t state) {
  Record("GetRenderState", {static_cast<double>(state)});
  if (state >= 0 && state < raster::kRenderStateCount) return static_cast<int32_t>(state_.renderStates[state]);
  auto it = extraRenderStates_.find(state);
  // A number outside the table that was never stored reads as 0.
  return it == extraRenderStates_.end() ? 0 : static_cast<int32_t>(it->second);
}

void Direct3DDevice7::SetRenderStateSingle(int32_t state, float value) {
  Record("SetRenderStateSingle", {static_cast<double>(state), value});
  // Shares its slots with SetRenderState: 1.0 is stored as 0x3F800000, and GetRenderState returns
  // it as 1065353216.
  if (state >= 0 && state < raster::kRenderStateCount)
    Set(state_.renderStates[state], FloatBits(value));
  else
    extraRenderStates_[state] = FloatBits(value);
}

float Direct3DDevice7::GetRenderStateSingle(int32_t state) {
  Record("GetRenderStateSingle", {static_cast<double>(state)});
  if (state >= 0 && state < raster::kRenderStateCount) return BitsFloat(state_.renderStates[state]);
  auto it = extraRenderStates_.find(state);
  return it == extraRenderStates_.end() ? 0.0f : BitsFloat(it->second);
}

// --- texture stages ---

void Direct3DDevice7::SetTexture(int32_t stage, const rt::Ref<DirectDrawSurface7>& texture) {
  Record("SetTexture", {static_cast<double>(stage), static_cast<double>(texture ? texture->Serial() : 0)});
  if (stage < 0 || stage >= raster::kStageCount) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  if (texture && texture->IsZBuffer()) rt::RaisePlatform(DDERR_INVALIDPIXELFORMAT);
  // Just the reference changes here; the next draw builds the view in BindTextures, which also
  // raises the version if it differs.
  textures_[stage] = texture;
  // BindTextures skips empty stages, so the view has to be taken out of the state here or the
  // pipeline would go on using it.
  if (!texture && state_.textures[stage]) {
    state_.textures[stage] = nullptr;
    Changed();
  }
  // Counts down from the top past empty stages. With textures on stages 0 and 2 the result is 3;
  // clearing stage 2 then gives 1, since stage 1 is empty too.
  stagesBound_ = raster::kStageCount;
  while (stagesBound_ > 0 && !textures_[stagesBound_ - 1]) --stagesBound_;
}

rt::Ref<DirectDrawSurface7> Direct3DDevice7::GetTexture(int32_t stage) {
  Record("GetTexture", {static_cast<double>(stage)});
  if (stage < 0 || stage >= raster::kStageCount) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  return textures_[stage];
}

void Direct3DDevice7::SetTextureStageState(int32_t stage, int32_t type, int32_t value) {
  Record("SetTextureStageState", {static_cast<double>(stage), static_cast<double>(type), static_cast<double>(value)});
  // Both numbers must be in range to reach the table; otherwise the value is kept under the pair
  // of them, with no change of version.
  if (stage >= 0 && stage < raster::kStageCount && type >= 0 && type < raster::kStageStateCount)
    Set(state_.stageStates[stage][type], static_cast<uint32_t>(value));
  else
    extraStageStates_[{stage, type}] = static_cast<uint32_t>(value);
}

int32_t Direct3DDevice7::GetTextureStageState(int32_t stage, int32_t type) {
  Record("GetTextureStageState", {static_cast<double>(stage), static_cast<double>(type)});
  if (stage >= 0 && stage < raster::kStageCount && type >= 0 && type < raster::kStageStateCount)
    return static_cast<int32_t>(state_.stageStates[stage][type]);
  auto it = extraStageStates_.find({stage, type});
  return it == extraStageStates_.end() ? 0 : static_cast<int32_t>(it->second);
}

// --- transforms and viewport ---

void Direct3DDevice7::SetTransform(int32_t state, const D3DMATRIX& matrix) {
  if (TraceOn()) {
    std::vector<double> a{static_cast<double>(state)};
    Push(a, matrix);
    RecordArgs("SetTransform", a);
  }
  switch (state) {
    case D3DTRANSFORMSTATE_WORLD:
      state_.world = matrix;
      // The world matrix has its own counter, so changing it leaves the general version alone, and
      // what depends on the view or projection need not count as stale.
      ++state_.worldVersion;
      break;
    case D3DTRANSFORMSTATE_VIEW:
      state_.view = matrix;
      Changed();
      break;
    case D3DTRANSFORMSTATE_PROJECTION:
      state_.projection = matrix;
      Changed();
      break;
    default:
      if (state < 16 || state > 23) rt::RaisePlatform(DDERR_INVALIDPARAMS);
      // Kept for GetTransform; it is not part of state_, so no version is raised.
      textureTransforms_[state] = matrix;
  }
}

void Direct3DDevice7::GetTransform(int32_t state, D3DMATRIX& matrix) {
  Record("GetTransform", {static_cast<double>(state)});
  switch (state) {
    case D3DTRANSFORMSTATE_WORLD: matrix = state_.world; break;
    case D3DTRANSFORMSTATE_VIEW: matrix = state_.view; break;
    case D3DTRANSFORMSTATE_PROJECTION: matrix = state_.projection; break;
    default: {
      if (state < 16 || state > 23) rt::RaisePlatform(DDERR_INVALIDPARAMS);
      auto it = textureTransforms_.find(state);
      // A texture transform that was never set reads as the identity matrix.
      matrix = it == textureTransforms_.end() ? Identity() : it->second;
    }
  }
}

void Direct3DDevice7::SetViewport(const D3DVIEWPORT7& vp) {
  Record("SetViewport", {static_cast<double>(vp.lX), static_cast<double>(vp.lY), static_cast<double>(vp.lWidth),
                         static_cast<double>(vp.lHeight), vp.minz, vp.maxz});
  // Summed in 64 bits so that large values cannot wrap: a left edge of 2147483647 with width 1
  // gives 2147483648 and is refused, where a 32-bit sum would overflow.
  int64_t right = int64_t(vp.lX) + vp.lWidth, bottom = int64_t(vp.lY) + vp.lHeight;
  if (vp.lX < 0 || vp.lY < 0 || vp.lWidth <= 0 || vp.lHeight <= 0 || right > target_->Width() ||
      bottom > target_->Height())
    rt::RaisePlatform(DDERR_INVALIDPARAMS);
  // Negated so that a NaN in either depth is refused. Equal depths are allowed, so 0.5 to 0.5
  // passes.
  if (!(vp.minz >= 0.0f && vp.minz <= vp.maxz && vp.maxz <= 1.0f)) rt::RaisePlatform(DDERR_INVALIDPARAMS);
  state_.viewport = vp;
  Changed();
}

void Direct3DDevice7::GetViewport(D3DVIEWPORT7& vp) {
  Record("GetViewport", {});
  vp = state_.viewport;
}

}  // namespace korva::dx
