#pragma once
// A song loaded by the DirectMusic loader (its start point, loop points and repeats), and the
// state of one playing of it on a performance.
#include <cstdint>
#include <memory>

#include "platform/dx/music/SmfReader.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// A segment: one MIDI song with its start point, loop points and repeats.
class DirectMusicSegment : public rt::Object {
 public:
  /// Made by DirectMusicLoader::LoadSegment.
  explicit DirectMusicSegment(std::shared_ptr<const MidiSong> song) : song_(std::move(song)) {}

  /// Music ticks from the song's start, 0 to the length.
  void SetStartPoint(int32_t ticks);
  /// The start point set.
  int32_t GetStartPoint() const { return startPoint_; }
  /// 0 <= start <= end <= length; (0, 0) loops the whole song.
  void SetLoopPoints(int32_t start, int32_t end);
  /// The loop points set.
  ///@{
  int32_t GetLoopPointStart() const { return loopStart_; }
  int32_t GetLoopPointEnd() const { return loopEnd_; }
  ///@}
  /// The song's length in music ticks.
  int32_t GetLength() const { return song_->length; }
  /// How often the loop repeats: 0 plays once, -1 without end.
  void SetRepeats(int32_t repeats) { repeats_ = repeats; }
  /// The repeats set.
  int32_t GetRepeats() const { return repeats_; }
  /// Marks the segment as a standard MIDI file (every segment here is one).
  void SetStandardMidiFile() {}

  /// The song as read.
  const MidiSong& Song() const { return *song_; }

 private:
  std::shared_ptr<const MidiSong> song_;
  int32_t startPoint_ = 0, loopStart_ = 0, loopEnd_ = 0, repeats_ = 0;
};

class DirectMusicPerformance;

/// One playing of a segment, as PlaySegment returns it.
class DirectMusicSegmentState : public rt::Object {
 public:
  /// Music time at which the playing began (it still answers after a stop).
  int32_t GetStartTime() const { return startTime_; }
  /// Segment tick the playing began at.
  int32_t GetStartPoint() const { return startPoint_; }
  /// The segment played.
  const rt::Ref<DirectMusicSegment>& Segment() const { return segment_; }

 private:
  friend class DirectMusicPerformance;
  rt::Ref<DirectMusicSegment> segment_;
  int32_t startTime_ = 0, startPoint_ = 0;
  int32_t loopStart_ = 0, loopEnd_ = 0, repeatsLeft_ = 0;  // copied from the segment at PlaySegment
  bool started_ = false, ended_ = false;
  double passStart_ = 0;  // music time at which the current pass began
  int32_t passFrom_ = 0;  // segment tick it began at
  size_t next_ = 0;       // next event of the song
  size_t nextTempo_ = 0;  // next tempo change of the song
};

}  // namespace korva::dx
#pragma GCC visibility pop
