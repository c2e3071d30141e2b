// Clip decoding. Independent fixtures come from the ffmpeg and flac
// command-line tools; the in-process encoders give exact-length cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "VoiceArchiveFixture.h"
#include "model/ClipCodec.h"

using namespace talvexengine;

namespace {

std::vector<int16_t> tone(int count, int rate, double freq, double amplitude = 8000.0) {
  std::vector<int16_t> s(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) s[i] = static_cast<int16_t>(amplitude * std::sin(2.0 * M_PI * freq * i / rate));
  return s;
}

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Interleaved 16-bit little-endian PCM: left = tone, right = silence.
std::string stereoPcm(int frames, int rate) {
  std::string bytes;
  auto left = tone(frames, rate, 440.0);
  for (int i = 0; i < frames; ++i) {
    const uint16_t l = static_cast<uint16_t>(left[i]);
    bytes += static_cast<char>(l & 0xFF);
    bytes += static_cast<char>(l >> 8);
    bytes += '\0';
    bytes += '\0';
  }
  return bytes;
}

void run(const std::string& command) {
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(std::max<size_t>(1, to - from)));
}

}  // namespace

TEST(ClipCodec, AacFromFfmpegStereoLongerThanOneInputBufferDecodesWholeToMono) {
  // 5 s of stereo at 128 kbit/s is far more than 32768 bytes: all of it must
  // come out, mixed down to one channel.
  modeltest::TempFolder tmp;
  const int rate = 22050, frames = rate * 5;
  modeltest::writeFile(tmp.path / "in.raw", stereoPcm(frames, rate));
  run("ffmpeg -nostdin -y -f s16le -ar 22050 -ac 2 -i " + (tmp.path / "in.raw").string() +
      " -c:a aac -b:a 128k -f adts " + (tmp.path / "out.aac").string());
  const std::string clip = readAll(tmp.path / "out.aac");
  ASSERT_GT(clip.size(), 32768u);

  std::vector<int16_t> samples;
  int sampleRate = 0;
  decodeAAC(clip, samples, sampleRate);
  EXPECT_EQ(sampleRate, 22050);
  // AAC adds at most one frame of priming and padding at each end.
  EXPECT_GE(samples.size(), size_t(frames));
  EXPECT_LE(samples.size(), size_t(frames + 3 * 1024));
  // The left channel's tone at half level (right is silent): about 8000/sqrt(2)/2.
  const double level = rms(samples, 4096, samples.size() - 4096);
  EXPECT_NEAR(level, 8000.0 / std::sqrt(2.0) / 2.0, 400.0);
}

TEST(ClipCodec, AacEndingOnAFrameBoundaryHasNoTrailingPadding) {
  struct Case {
    int count;
    int rate;
  };
  for (const Case c : {Case{1024 * 30, 22050}, Case{1024 * 3, 44100}, Case{1024, 16000}}) {
    SCOPED_TRACE(c.count);
    const std::string clip = encodeAAC(tone(c.count, c.rate, 300.0), c.rate, 64000, 2, 0);
    std::vector<int16_t> samples;
    int sampleRate = 0;
    decodeAAC(clip, samples, sampleRate);
    EXPECT_EQ(sampleRate, c.rate);
    // Every ADTS frame holds 1024 samples, and each decoded frame is kept whole.
    EXPECT_EQ(samples.size() % 1024, 0u);
    EXPECT_GE(samples.size(), size_t(c.count));
  }
}

TEST(ClipCodec, AacRejectsWhatIsNotAdts) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"text", "this is not an aac clip at all", "Decoding failed"},
      {"wav header", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16), "Decoding failed"},
      {"short, no sync word", std::string("\xFF\x01", 2), "Decoding failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> samples{1, 2, 3};
    int sampleRate = 123;
    try {
      decodeAAC(c.bytes, samples, sampleRate);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(sampleRate, 123);
  }
  std::vector<int16_t> samples;
  int sampleRate = 0;
  EXPECT_THROW(decodeAAC(nullptr, 10, samples, sampleRate), std::runtime_error);
  EXPECT_THROW(decodeAAC("x", -1, samples, sampleRate), std::runtime_error);
}

TEST(ClipCodec, AacCutBeforeItsFirstWholeFrameGivesNoSamples) {
  // The input runs out before a frame: no samples, the rate untouched, no
  // error (the voice then synthesises the sentence instead).
  const std::string clip = encodeAAC(tone(22050, 22050, 300.0), 22050, 64000, 2, 0);
  ASSERT_GT(clip.size(), 7u);
  // The 13-bit frame length of the first ADTS header (header included).
  const auto byte = [&](int k) { return static_cast<unsigned>(static_cast<unsigned char>(clip[k])); };
  const size_t firstFrame = ((byte(3) & 3u) << 11) | (byte(4) << 3) | (byte(5) >> 5);
  ASSERT_GT(firstFrame, 8u);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"sync word only", clip.substr(0, 2)},
      {"header only", clip.substr(0, 7)},
      {"first frame but its last byte", clip.substr(0, firstFrame - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> samples{1, 2, 3};
    int sampleRate = 123;
    EXPECT_NO_THROW(decodeAAC(c.bytes, samples, sampleRate));
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(sampleRate, 123);
  }
  // Cut inside a later frame: the whole frames before the cut come out.
  std::vector<int16_t> samples;
  int sampleRate = 0;
  decodeAAC(clip.substr(0, clip.size() / 2), samples, sampleRate);
  EXPECT_EQ(sampleRate, 22050);
  EXPECT_GT(samples.size(), 0u);
  EXPECT_EQ(samples.size() % 1024, 0u);
}

TEST(ClipCodec, FlacRoundTripsExactly) {
  for (int rate : {22050, 44100, 8000}) {
    SCOPED_TRACE(rate);
    const auto original = tone(rate / 2 + 17, rate, 523.0, 12000.0);
    const std::string clip = encodeFLAC(original, rate, 5);
    std::vector<int16_t> samples;
    int sampleRate = 0;
    decodeFLAC(clip, samples, sampleRate);
    EXPECT_EQ(sampleRate, rate);
    EXPECT_EQ(samples, original);
  }
}

TEST(ClipCodec, FlacFromTheFlacToolKeepsTheLeftChannel) {
  modeltest::TempFolder tmp;
  const int rate = 44100, frames = 10000;
  modeltest::writeFile(tmp.path / "in.raw", stereoPcm(frames, rate));
  run("flac -s -f --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 --sample-rate=44100 -o " +
      (tmp.path / "out.flac").string() + " " + (tmp.path / "in.raw").string());
  std::vector<int16_t> samples;
  int sampleRate = 0;
  decodeFLAC(readAll(tmp.path / "out.flac"), samples, sampleRate);
  EXPECT_EQ(sampleRate, rate);
  EXPECT_EQ(samples, tone(frames, rate, 440.0));
}

TEST(ClipCodec, FlacThatCannotBeDecodedLeavesTheRateAlone) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string good = encodeFLAC(tone(4000, 22050, 200.0), 22050, 5);
  const Case cases[] = {
      {"empty", ""},
      {"garbage", "definitely not flac"},
      {"header only", good.substr(0, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> samples{9, 9};
    int sampleRate = 777;
    decodeFLAC(c.bytes, samples, sampleRate);
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(sampleRate, 777);
  }
}
