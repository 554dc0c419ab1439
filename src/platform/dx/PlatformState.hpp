#pragma once
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DDTypes.hpp"
#include "platform/dx/DITypes.hpp"
#include "platform/dx/DeviceCall.hpp"
#include "platform/dx/Platform.hpp"

namespace korva::dx {

class Mixer;

// Threads of a new host thread's 3D pipelines: KORVA_RENDER_THREADS (1 to 256) when set, so that
// a whole suite can run its devices threaded; otherwise 1.
int32_t DefaultRenderThreads();

// What the DirectX stand-in keeps per host thread (configured through Platform).
struct PlatformState {
  bool hardwareDevice = false;
  bool traceEnabled = false;
  std::vector<DeviceCall> trace;
  std::optional<DDCAPS> ddCaps;
  std::optional<int32_t> freeVideoMemory;
  std::optional<D3DDEVICEDESC7> deviceCaps;
  FaultPlan faults;
  std::deque<DIMOUSESTATE> mouseScript;  // the next mouse reads, in order
  int32_t renderThreads = DefaultRenderThreads();  // threads of the 3D devices' pipelines (1: immediate)
  bool noSoundDevice = false;            // DirectSoundCreate fails
  std::shared_ptr<Mixer> mixer;          // the sound output, made on first use
  std::string soundFont;                 // the music synthesiser's sound font ("" = the default)
};

PlatformState& ThePlatformState();

// Threads whose device trace is on (Platform::EnableTrace counts them): while there are none,
// a device call reads no thread-local state for its trace.
inline constinit std::atomic<int32_t> gTracingThreads{0};
inline bool TraceOn() {
  return gTracingThreads.load(std::memory_order_relaxed) > 0 && ThePlatformState().traceEnabled;
}

// Number of the calling thread (1, 2, ... in the order threads first ask): a plain thread-local
// number with no destructor, readable during the whole thread exit. Surfaces and devices mark
// their thread with it.
uint64_t ThreadNumber();

}  // namespace korva::dx
