#include "platform/runtime/Random.hpp"

#include <cstring>

#include "platform/runtime/Environment.hpp"

namespace korva::rt {

namespace {
constexpr uint32_t kMul = 1140671485u;
constexpr uint32_t kAdd = 12820163u;
constexpr uint32_t kMask = 0xFFFFFFu;

uint32_t HighWord(double s) {
  uint64_t bits;
  std::memcpy(&bits, &s, sizeof bits);
  return static_cast<uint32_t>(bits >> 32);
}

// The value a state stands for: the state is the last number drawn, in 24-bit fixed point.
float ValueOf(uint32_t state) { return static_cast<float>(state & kMask) / 16777216.0f; }
}  // namespace

float Rnd(float n) {
  auto& e = Env();
  if (n == 0.0f) return ValueOf(e.rndState);
  if (n < 0.0f) {
    uint32_t bits;
    std::memcpy(&bits, &n, sizeof bits);
    e.rndState = (bits + (bits >> 24)) & kMask;
  }
  e.rndState = (e.rndState * kMul + kAdd) & kMask;
  return ValueOf(e.rndState);
}

void Randomize(double seed) {
  auto& e = Env();
  uint32_t h = HighWord(seed);
  e.rndState = (e.rndState & 0xFFu) | (((h ^ (h >> 16)) & 0xFFFFu) << 8);
}

void Randomize() { Randomize(static_cast<double>(Timer())); }

}  // namespace korva::rt
