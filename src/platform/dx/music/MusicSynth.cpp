#include "platform/dx/music/MusicSynth.hpp"

#include <fluidsynth.h>

#include <cstdio>

#include "platform/dx/Machine.hpp"
#include "platform/dx/PlatformState.hpp"
#include "platform/dx/sound/Mixer.hpp"

namespace korva::dx {

struct MusicSynth::Impl {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  ~Impl() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

namespace {

// FluidSynth's own chatter stays out of the host's standard error; its errors do not.
void QuietLibrary() {
  static const bool quiet = [] {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    return true;
  }();
  (void)quiet;
}

void SayMissingOnce(const std::string& path) {
  if (TheMachine().music.toldMissingFonts.insert(path).second)
    std::fprintf(stderr, "korva: music is silent: the sound font \"%s\" cannot be read\n", path.c_str());
}

}  // namespace

std::unique_ptr<MusicSynth> MusicSynth::Create() {
  QuietLibrary();
  const std::string& chosen = ThePlatformState().soundFont;
  const std::string path = chosen.empty() ? kDefaultSoundFont : chosen;
  std::unique_ptr<MusicSynth> s(new MusicSynth);
  s->impl_ = std::make_unique<Impl>();
  Impl& m = *s->impl_;
  m.settings = new_fluid_settings();
  if (!m.settings) return nullptr;
  fluid_settings_setnum(m.settings, "synth.sample-rate", Mixer::kRate);
  fluid_settings_setint(m.settings, "synth.threadsafe-api", 0);
  fluid_settings_setint(m.settings, "synth.cpu-cores", 1);
  // Dry output of at most 64 voices: the effects units and a deeper voice pool cost more than
  // the rest of the synthesiser together, and a game renders music beside everything else.
  fluid_settings_setint(m.settings, "synth.chorus.active", 0);
  fluid_settings_setint(m.settings, "synth.reverb.active", 0);
  fluid_settings_setint(m.settings, "synth.polyphony", 64);
  // Near the level of full-scale sound effects without clipping a busy General MIDI song.
  fluid_settings_setnum(m.settings, "synth.gain", 0.3);
  m.synth = new_fluid_synth(m.settings);
  if (!m.synth) return nullptr;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
  } else {
    SayMissingOnce(path);
    return nullptr;
  }
  if (fluid_synth_sfload(m.synth, path.c_str(), 1) == FLUID_FAILED) {
    SayMissingOnce(path);
    return nullptr;
  }
  // Linear interpolation of the samples, for the same reason.
  fluid_synth_set_interp_method(m.synth, -1, FLUID_INTERP_LINEAR);
  return s;
}

MusicSynth::~MusicSynth() = default;

void MusicSynth::Send(uint8_t status, uint8_t d1, uint8_t d2) {
  fluid_synth_t* s = impl_->synth;
  const int ch = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s, ch, d1); break;
    case 0x90: fluid_synth_noteon(s, ch, d1, d2); break;  // velocity 0 is a note off
    case 0xA0: fluid_synth_key_pressure(s, ch, d1, d2); break;
    case 0xB0: fluid_synth_cc(s, ch, d1, d2); break;
    case 0xC0: fluid_synth_program_change(s, ch, d1); break;
    case 0xD0: fluid_synth_channel_pressure(s, ch, d1); break;
    case 0xE0: fluid_synth_pitch_bend(s, ch, d1 | (d2 << 7)); break;
    default: break;
  }
}

void MusicSynth::Silence(uint16_t mask) {
  for (int ch = 0; ch < 16; ++ch)
    if (mask & (1u << ch)) fluid_synth_all_sounds_off(impl_->synth, ch);
}

void MusicSynth::MixInto(float* out, int32_t frames, float gain) {
  scratch_.resize(static_cast<size_t>(frames) * 2);
  fluid_synth_write_float(impl_->synth, frames, scratch_.data(), 0, 2, scratch_.data(), 1, 2);
  for (size_t i = 0; i < scratch_.size(); ++i) out[i] += scratch_[i] * gain;
}

int32_t MusicSynth::ActiveVoices() const { return fluid_synth_get_active_voice_count(impl_->synth); }

}  // namespace korva::dx
