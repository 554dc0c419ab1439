/*
 * Converts between RIFF WAVE bytes and interleaved float samples. ReadWavFile loads the bytes and
 * hands them to ReadWav, which walks the chunks, has ReadFormat check the format, and decodes only
 * once both format and data are known. Bad input leaves through Bad, which raises and does not
 * return, so later steps rely on the earlier checks. WriteWav16 goes the other way, with a fixed
 * header followed by samples in blocks.
 */
#include "platform/dx/sound/WavFile.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/dx/DXErrors.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx {
namespace {

// The top byte is widened first, because shifting a promoted int by 24 would reach the sign bit
// for values of 128 and up.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

[[noreturn]] void Bad(const char* why) { rt::RaisePlatform(DSERR_BADFORMAT, std::string("Bad WAV file: ") + why); }

void ReadFormat(const uint8_t* p, size_t n, WAVEFORMATEX& f) {
  if (n < 16) Bad("short fmt chunk");
  f.nFormatTag = static_cast<int16_t>(U16(p));
  f.nChannels = static_cast<int16_t>(U16(p + 2));
  f.lSamplesPerSec = static_cast<int32_t>(U32(p + 4));
  f.lAvgBytesPerSec = static_cast<int32_t>(U32(p + 8));
  f.nBlockAlign = static_cast<int16_t>(U16(p + 12));
  f.nBitsPerSample = static_cast<int16_t>(U16(p + 14));
  if (f.nFormatTag != 1) Bad("not PCM");
  if (f.nChannels != 1 && f.nChannels != 2) Bad("channel count");
  if (f.nBitsPerSample != 8 && f.nBitsPerSample != 16) Bad("sample size");
  // A stored rate of 2^31 or more turns negative in the cast and fails the lower bound.
  if (f.lSamplesPerSec < kWavMinRate || f.lSamplesPerSec > kWavMaxRate) Bad("sample rate");
  // Also guarantees a nonzero alignment of 1, 2 or 4, which ReadWav divides by.
  if (f.nBlockAlign != f.nChannels * f.nBitsPerSample / 8) Bad("block alignment");
}

}  // namespace

WavSound ReadWav(const uint8_t* data, size_t size) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) Bad("no RIFF WAVE header");
  // Widened to 64 bits so that adding the 8 header bytes cannot wrap. Bytes after the RIFF end are
  // ignored.
  const uint64_t riffEnd = uint64_t(U32(data + 4)) + 8;
  if (riffEnd > size) Bad("RIFF size beyond the file");
  WavSound out;
  bool haveFormat = false;
  const uint8_t* pcm = nullptr;
  size_t pcmBytes = 0;
  uint64_t at = 12;
  while (at + 8 <= riffEnd) {
    const uint8_t* chunk = data + at;
    const uint64_t len = U32(chunk + 4);
    // The loop condition keeps this subtraction from going below zero.
    if (len > riffEnd - at - 8) Bad("chunk size beyond the file");
    const uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
      ReadFormat(body, static_cast<size_t>(len), out.format);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !pcm) {
      // Only remembered here, since the data chunk may precede the fmt chunk needed to decode it.
      // Later data chunks are skipped.
      pcm = body;
      pcmBytes = static_cast<size_t>(len);
    }
    at += 8 + len + (len & 1);  // odd chunks carry a pad byte (a last one may lack it)
  }
  if (!haveFormat) Bad("no fmt chunk");
  if (!pcm) Bad("no data chunk");
  const int32_t align = out.format.nBlockAlign;
  // A partial last frame is dropped: 10 bytes at 4 bytes a frame give 2 frames.
  const size_t frames = pcmBytes / static_cast<size_t>(align);
  if (frames == 0) Bad("no samples");
  if (frames > size_t(INT32_MAX) / 4) Bad("too long");
  out.frames = static_cast<int32_t>(frames);
  const size_t count = frames * static_cast<size_t>(out.format.nChannels);
  out.samples.resize(count);
  if (out.format.nBitsPerSample == 8) {
    // 8-bit samples are unsigned around 128, so 0 becomes -1, 128 becomes 0 and 255 about 0.992.
    for (size_t i = 0; i < count; ++i) out.samples[i] = (float(pcm[i]) - 128.0f) * (1.0f / 128.0f);
  } else {
    for (size_t i = 0; i < count; ++i)
      out.samples[i] = float(static_cast<int16_t>(U16(pcm + 2 * i))) * (1.0f / 32768.0f);
  }
  return out;
}

WavSound ReadWavFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = rt::ReadWholeFile(path, size_t(1) << 28);
  } catch (const rt::Error& e) {
    rt::RaisePlatform(DSERR_FILEUNREADABLE, "Cannot read the sound file " + path + ": " + e.Description());
  }
  // Outside the try block, so format errors keep their own code instead of becoming
  // DSERR_FILEUNREADABLE.
  return ReadWav(bytes.data(), bytes.size());
}

bool WriteWav16(const std::string& path, const float* samples, size_t frames, int32_t channels, int32_t rate) {
  const uint64_t dataBytes = uint64_t(frames) * channels * 2;
  // The RIFF size field holds 36 + dataBytes in 32 bits; the check comes before the open, so a
  // refused call leaves an existing file untouched.
  if (dataBytes > 0xFFFFFFFFull - 36) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto put32 = [&](uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto put16 = [&](uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  std::fwrite("RIFF", 1, 4, f);
  // Counts what follows this field: 4 bytes of WAVE, 24 of fmt chunk and 8 of data header, then
  // the samples.
  put32(static_cast<uint32_t>(36 + dataBytes));
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(16);
  put16(1);
  put16(static_cast<uint16_t>(channels));
  put32(static_cast<uint32_t>(rate));
  put32(static_cast<uint32_t>(rate * channels * 2));
  put16(static_cast<uint16_t>(channels * 2));
  put16(16);
  std::fwrite("data", 1, 4, f);
  put32(static_cast<uint32_t>(dataBytes));
  std::vector<uint8_t> block;
  const size_t count = frames * static_cast<size_t>(channels);
  block.reserve(std::min<size_t>(count, 1 << 16) * 2);
  for (size_t i = 0; i < count; ++i) {
    // NaN and infinities become silence, as clamp would let NaN through to the integer conversion.
    const float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    // Scaling by 32767 keeps +1 within int16_t; -1 gives -32767, so -32768 is not produced.
    const auto v = static_cast<int16_t>(std::lrint(s * 32767.0f));
    block.push_back(uint8_t(v));
    block.push_back(uint8_t(uint16_t(v) >> 8));
    // Flushes every 65536 samples, matching the reserved capacity, so the block never reallocates.
    if (block.size() >= (1 << 17)) {
      std::fwrite(block.data(), 1, block.size(), f);
      block.clear();
    }
  }
  std::fwrite(block.data(), 1, block.size(), f);
  return std::fclose(f) == 0;
}

}  // namespace korva::dx
