#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korva::rt {

/// The run time's 24-bit linear congruential generator, one state per host thread.
/// Rnd() with no argument or a positive one: next value in [0, 1).
/// Rnd(0): the last value again (the value of the current state). Rnd(negative): restarts from that number.
float Rnd(float n = 1.0f);
/// Mixes a seed into the state (does not replace it).
void Randomize(double seed);
/// Randomize without argument: seeded from Timer.
void Randomize();

}  // namespace korva::rt
#pragma GCC visibility pop
