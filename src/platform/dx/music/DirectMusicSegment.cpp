/*
 * Checks a segment's start and loop points against its song before storing them, so a refused call
 * leaves the old values.
 */
#include "platform/dx/music/DirectMusicSegment.hpp"

#include "platform/dx/DXErrors.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {

void DirectMusicSegment::SetStartPoint(int32_t ticks) {
  if (ticks < 0 || ticks > song_->length) rt::RaisePlatform(DMUS_E_OUT_OF_RANGE, "Start point outside the segment");
  startPoint_ = ticks;
}

void DirectMusicSegment::SetLoopPoints(int32_t start, int32_t end) {
  // Equal points are accepted; other than (0, 0) they make no loop.
  if (start < 0 || end < start || end > song_->length)
    rt::RaisePlatform(DMUS_E_OUT_OF_RANGE, "Loop points outside the segment");
  loopStart_ = start;
  loopEnd_ = end;
}

}  // namespace korva::dx
