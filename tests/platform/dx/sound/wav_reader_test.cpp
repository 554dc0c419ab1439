/*
 * Builds RIFF images in memory, hands them to the WAV reader and checks the format fields, the
 * frame count and the float samples that come back. The first tests cover what must be accepted:
 * both sample widths, mono and stereo, extra chunks and chunks out of order. A table of damaged or
 * unsupported images then has to fail with one error code, and a missing file with another. The
 * last two tests go through the disk, with a file written by the program's own writer and with
 * sounds that may be installed on the machine.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>

#include "SoundFixture.hpp"

namespace korva::dx::testing {
namespace {

WavSound Read(const std::vector<uint8_t>& b) { return ReadWav(b.data(), b.size()); }

TEST(WavReader, ReadsPcmOfEachWidthAndChannelCount) {
  // Six values divide evenly both ways: six frames in mono, three in stereo.
  const std::vector<float> s = {0.0f, 0.5f, -0.5f, 0.25f, -1.0f, 0.75f};
  struct Case {
    int channels, bits, rate;
    float tolerance;
  };
  // The tolerance is about one quantisation step of the sample width, 1/128 for 8 bits and 1/32767
  // for 16.
  for (Case c : {Case{1, 8, 11025, 1.0f / 128}, Case{1, 16, 48000, 1.0f / 32767}, Case{2, 8, 22050, 1.0f / 128},
                 Case{2, 16, 44100, 1.0f / 32767}, Case{1, 16, 100, 1.0f / 32767}, Case{2, 16, 192000, 1.0f / 32767}}) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.bits << " bits, " << c.rate << " Hz");
    WavSound w = Read(WavBytes(s, c.channels, c.rate, c.bits));
    EXPECT_EQ(w.format.nFormatTag, 1);
    EXPECT_EQ(w.format.nChannels, c.channels);
    EXPECT_EQ(w.format.lSamplesPerSec, c.rate);
    EXPECT_EQ(w.format.nBitsPerSample, c.bits);
    // Bytes per frame, for example 2 channels * 16 bits / 8 = 4.
    EXPECT_EQ(w.format.nBlockAlign, c.channels * c.bits / 8);
    EXPECT_EQ(w.frames, 6 / c.channels);
    // A fatal check, since the loop below indexes w.samples by the length of s.
    ASSERT_EQ(w.samples.size(), s.size());
    for (size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(w.samples[i], s[i], c.tolerance) << i;
  }
}

TEST(WavReader, SkipsOtherChunksHonoursPaddingAndIgnoresPartialFrames) {
  // An odd unknown chunk before fmt (with its pad byte), fmt with the 18-byte form, a fact
  // chunk, data with a trailing half frame, then an odd last chunk without its pad byte.
  Bytes in;
  in.Chunk("LIST", {1, 2, 3}).Chunk("fmt ", FmtBody(1, 8000, 16, 1, 0));
  in.Chunk("fact", {3, 0, 0, 0});
  std::vector<uint8_t> data = PcmBody({0.5f, -0.5f, 0.25f}, 16);
  // Three mono 16-bit samples are 6 bytes, so this makes 7; at 2 bytes a frame the reader must
  // still report 3 frames.
  data.push_back(0x7F);  // half a frame
  in.Chunk("data", data).Chunk("junk", {9}, /*pad=*/false);
  WavSound w = Read(Riff(in));
  EXPECT_EQ(w.format.lSamplesPerSec, 8000);
  ASSERT_EQ(w.frames, 3);
  // The bound of 1e-4 is about three 16-bit steps, too tight for samples read one byte off.
  EXPECT_NEAR(w.samples[1], -0.5f, 1e-4f);
  EXPECT_NEAR(w.samples[2], 0.25f, 1e-4f);

  // data before fmt is read as well.
  Bytes swapped;
  swapped.Chunk("data", PcmBody({0.5f, 0.5f}, 8)).Chunk("fmt ", FmtBody(1, 22050, 8));
  EXPECT_EQ(Read(Riff(swapped)).frames, 2);
}

TEST(WavReader, RefusesWhatIsNotReadablePcm) {
  // The byte edits below rely on the RIFF layout: the tag at 0, a little-endian size at 4, the
  // form type at 8. Each edit works on its own copy.
  const std::vector<uint8_t> good = WavBytes({0.1f, 0.2f, 0.3f, 0.4f}, 1, 22050, 16);
  auto with = [](auto change) {
    Bytes in;
    change(in);
    return Riff(in);
  };
  auto pcm = PcmBody({0.1f, 0.2f}, 16);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"not RIFF", [&] { auto b = good; b[0] = 'X'; return b; }()},
      {"not WAVE", [&] { auto b = good; b[8] = 'A'; return b; }()},
      {"RIFF size beyond the file", [&] { auto b = good; b[4] = 0xFF; b[5] = 0xFF; return b; }()},
      {"truncated in data", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"no fmt", with([&](Bytes& in) { in.Chunk("data", pcm); })},
      {"no data", with([&](Bytes& in) { in.Chunk("fmt ", FmtBody(1, 22050, 16)); })},
      {"empty data", with([&](Bytes& in) { in.Chunk("fmt ", FmtBody(1, 22050, 16)).Chunk("data", {}); })},
      {"float samples", with([&](Bytes& in) { in.Chunk("fmt ", FmtBody(1, 22050, 32, 3)).Chunk("data", pcm); })},
      {"ADPCM", with([&](Bytes& in) { in.Chunk("fmt ", FmtBody(1, 22050, 16, 2)).Chunk("data", pcm); })},
      {"24 bits", with([&](Bytes& in) { in.Chunk("fmt ", FmtBody(1, 22050, 24)).Chunk("data", pcm); })},
      {"three channels", with([&](Bytes& in) { in.Chunk("fmt ", FmtBody(3, 22050, 16)).Chunk("data", pcm); })},
      {"no channels", with([&](Bytes& in) { in.Chunk("fmt ", FmtBody(0, 22050, 16)).Chunk("data", pcm); })},
      {"rate 0", with([&](Bytes& in) { in.Chunk("fmt ", FmtBody(1, 0, 16)).Chunk("data", pcm); })},
      {"short fmt", with([&](Bytes& in) { in.Chunk("fmt ", {1, 0, 1, 0}).Chunk("data", pcm); })},
      {"block alignment", with([&](Bytes& in) {
         // Byte 12 of a fmt body is the low byte of the block alignment. Mono 16-bit needs 1 * 16
         // / 8 = 2, so 4 contradicts the other fields.
         auto f = FmtBody(1, 22050, 16);
         f[12] = 4;
         in.Chunk("fmt ", f).Chunk("data", pcm);
       })},
      {"chunk size beyond the file", with([&](Bytes& in) {
         // Written piece by piece because Chunk would store the true size. A size this close to
         // 2^32 wraps to a small number if an offset of 16 or more is added in 32 bits, so a
         // bounds check done that way would let it through.
         in.Chunk("fmt ", FmtBody(1, 22050, 16)).Tag("data").U32(0xFFFFFFF0u).Raw(pcm);
       })},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureOf([&] { Read(c.bytes); }), DSERR_BADFORMAT) << c.what;
  EXPECT_EQ(FailureOf([] { ReadWavFile(OutputPath("no-such-sound.wav")); }), DSERR_FILEUNREADABLE);
}

TEST(WavReader, WrittenOutputReadsBack) {
  const std::vector<float> s = Tone(440, 48000, 0.05, 2, 0.5f, 0.25f);
  const std::string path = OutputPath("written.wav");
  // The writer takes a count of frames, not of samples, hence the division by the two channels.
  ASSERT_TRUE(WriteWav16(path, s.data(), s.size() / 2, 2, 48000));
  WavSound w = ReadWavFile(path);
  EXPECT_EQ(w.format.nChannels, 2);
  EXPECT_EQ(w.format.lSamplesPerSec, 48000);
  ASSERT_EQ(w.samples.size(), s.size());
  // The tolerance is about two 16-bit steps, which leaves room for rounding in the writer and
  // again in the reader.
  for (size_t i = 0; i < s.size(); ++i) ASSERT_NEAR(w.samples[i], s[i], 1.0f / 16000) << i;
  std::filesystem::remove(path);
}

// --- installed third-party files ---

std::string FirstExisting(std::initializer_list<const char*> paths) {
  // The order of the list is the order of preference; an empty string means that none exists.
  for (const char* p : paths)
    if (std::filesystem::exists(p)) return p;
  return {};
}

// Unpacks a gzip file into a plain one, since the reader takes an uncompressed path. Returns what
// WriteFile gives for it, or an empty string if the archive can't be opened.
std::string Gunzip(const std::string& gz, const std::string& name) {
  gzFile f = gzopen(gz.c_str(), "rb");
  if (!f) return {};
  std::vector<uint8_t> out;
  uint8_t buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return WriteFile(name, out);
}

TEST(WavReader, ReadsInstalledFiles) {
  struct Known {
    std::string path;
    int channels, rate, bits;
  };
  std::vector<Known> files;
  // The same sound may be installed under either of two package directories; the first one found
  // is enough.
  if (auto p = FirstExisting({"/usr/share/doc/libirrlicht-doc/media/impact.wav",
                              "/usr/share/doc/libirrlicht-dev/media/impact.wav"});
      !p.empty())
    files.push_back({p, 1, 11025, 8});  // with a fact chunk and the 18-byte fmt
  if (auto gz = FirstExisting({"/usr/share/doc/libirrlicht-doc/media/ball.wav.gz",
                               "/usr/share/doc/libirrlicht-dev/media/ball.wav.gz"});
      !gz.empty())
    files.push_back({Gunzip(gz, "ball.wav"), 1, 11025, 8});
  if (auto p = FirstExisting({"/usr/share/doc/allegro5-doc/examples/data/welcome.wav"}); !p.empty())
    files.push_back({p, 1, 22050, 8});
  if (auto p = FirstExisting({"/usr/share/sounds/alsa/Front_Center.wav"}); !p.empty()) files.push_back({p, 1, 48000, 16});
  // These files depend on the machine, so having none skips the test instead of failing it.
  if (files.empty()) GTEST_SKIP() << "no installed WAV files";
  for (const Known& k : files) {
    SCOPED_TRACE(k.path);
    WavSound w = ReadWavFile(k.path);
    EXPECT_EQ(w.format.nChannels, k.channels);
    EXPECT_EQ(w.format.lSamplesPerSec, k.rate);
    EXPECT_EQ(w.format.nBitsPerSample, k.bits);
    // At least a tenth of a second, for example more than 1102 frames at 11025 Hz.
    EXPECT_GT(w.frames, k.rate / 10);
    EXPECT_GT(Peak(w.samples), 0.05);  // a real sound, not silence
    EXPECT_LE(Peak(w.samples), 1.0);
  }
}

}  // namespace
}  // namespace korva::dx::testing
