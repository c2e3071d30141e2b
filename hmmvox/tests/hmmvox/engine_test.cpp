// Voices: model loading over the virtual file system, synthesis, resampling
// and the exported functions with the two built-in voices.
#include <gtest/gtest.h>
#include <HTS_engine.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TTSEngine.h"
#include "VoiceFixture.h"
#include "hmmvox.h"
#include "talvex_vfs_loader.h"

using hmmvox::CMemoryBuffer;
using hmmvox::CTTSEngine;
using namespace hmmvoxtest;

namespace {

// One capture is meant for one synthesis. The samples are replaced on every callback, so only the
// call counter can reveal a second callback.
struct Capture {
  int calls = 0;
  std::vector<int16_t> samples;
  int32_t rate = 0, bits = 0;
};

void onAudio(htsengine_GeneratedAudio* audio, void* userData) {
  auto* c = static_cast<Capture*>(userData);
  ++c->calls;
  c->samples.assign(audio->samples, audio->samples + audio->sampleCount);
  c->rate = audio->sampleRate;
  c->bits = audio->bitsPerSample;
}

// Samples at 48000 Hz from an engine configured over the given files.
size_t rawSampleCount(const Files& files, const std::string& phonemes) {
  // Declared before the engine so that it is destroyed after it; the root and the bytes it reads
  // stay alive for the engine's whole life.
  MountedVoice voice(files);
  CTTSEngine engine(48000, 1.0);
  // A non-fatal check, since gtest's ASSERT macros only compile in functions that return void. A
  // refused voice is therefore reported here and the function still goes on.
  EXPECT_TRUE(engine.Configure(*voice.root));
  CMemoryBuffer buffer;
  engine.SynthesizeRAW(engine.Convert2HTS(phonemes), buffer);
  // The buffer counts bytes and a sample is 16 bits, hence the division by two.
  return buffer.used / 2;
}

// The standard error of a configuration over the files that must fail.
std::string refusedConfigurationLog(const Files& files) {
  // The archive and the engine are made before the capture starts, so the returned text holds only
  // what Configure itself writes.
  MountedVoice voice(files);
  CTTSEngine engine(48000, 1.0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(engine.Configure(*voice.root));
  // Must be reached on every path: it ends the capture, and gtest refuses to start a second one
  // while the first is open.
  return testing::internal::GetCapturedStderr();
}

// Checks that values from the model files reach hts_engine. At 48000 Hz a frame of 240 samples
// lasts 5 ms, and the sample counts expected in later tests build on that number. Stream indexes
// start at 0, so the MSD threshold is read from the second of the three streams.
TEST(HmmEngine, ConfiguresTheSyntheticVoicesWithTheirParameters) {
  for (const char* name : {"veska", "marel"}) {
    SCOPED_TRACE(name);
    MountedVoice voice(voiceFiles(name));
    CTTSEngine engine(48000, 1.0);
    ASSERT_TRUE(engine.Configure(*voice.root));
    EXPECT_EQ(HTS_Engine_get_sampling_frequency(engine.engine), 48000u);
    EXPECT_EQ(HTS_Engine_get_fperiod(engine.engine), 240u);
    EXPECT_DOUBLE_EQ(HTS_Engine_get_alpha(engine.engine), 0.55);
    EXPECT_DOUBLE_EQ(HTS_Engine_get_beta(engine.engine), 0.0);
    EXPECT_EQ(HTS_Engine_get_nstate(engine.engine), 5u);
    EXPECT_EQ(HTS_Engine_get_nstream(engine.engine), 3u);
    EXPECT_DOUBLE_EQ(HTS_Engine_get_msd_threshold(engine.engine, 1), 0.5);
  }
}

TEST(HmmEngine, FindsFilesInAnyLetterCaseAndReadsCrLfTrees) {
  Files upper;
  for (const auto& [name, content] : voiceFiles()) {
    std::string n = name;
    // The lambda takes an unsigned char because toupper is undefined for negative values, which a
    // plain char above 127 may give.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
    upper[n] = content;
  }
  Files crlf = voiceFiles();
  // Only the text files are converted. The density files are binary and may hold 0x0A bytes, which
  // an added 0x0D would shift out of place.
  for (auto& [name, content] : crlf)
    if (name.find(".inf") != std::string::npos || name.find(".win") != std::string::npos) {
      std::string out;
      for (char c : content) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
      content = out;
    }
  const size_t expected = rawSampleCount(voiceFiles(), "ab.cd ef");
  // Without this check, two runs that both produced nothing would compare equal below and pass.
  EXPECT_GT(expected, 0u);
  EXPECT_EQ(rawSampleCount(upper, "ab.cd ef"), expected);
  EXPECT_EQ(rawSampleCount(crlf, "ab.cd ef"), expected);
}

// Each case damages one file of a voice that otherwise loads, so the refusal can only come from
// that damage. The edits keep the rest of the file well formed, in most cases by replacing bytes
// with the same number of bytes.
TEST(HmmEngine, MissingOrBrokenModelFilesFailWithoutEndingTheProcess) {
  struct Case {
    const char* what;
    std::string file;
    std::string content;  // empty: the file is left out
  };
  std::string leafPastDensities = voiceFiles()["tree-dur.inf"];
  // The duration tree has two densities, so a leaf numbered 9 points past the end of the table.
  leafPastDensities.replace(leafPastDensities.find("dur_s2_2"), 8, "dur_s2_9");
  std::string undefinedNode = voiceFiles()["tree-mgc.inf"];
  // Renames the line that defines node -1 to -7. The four characters replaced are the two blanks
  // and the number, so the question after them is untouched.
  undefinedNode.replace(undefinedNode.find("  -1 \"C-Vowel\""), 4, "  -7");
  std::string badWeight = voiceFiles()["lf0.pdf"];
  // Offset 40: a 12-byte header, five 4-byte density counts (20), then two 4-byte values (8)
  // before the weight. The bytes are big-endian, so 40 00 00 00 reads as 2.0. The explicit length
  // is needed because the NULs would otherwise end the string.
  badWeight.replace(12 + 5 * 4 + 8, 4, std::string("\x40\x00\x00\x00", 4));  // first voiced weight 2.0
  std::string noDensities = voiceFiles()["dur.pdf"];
  // Overwrites the density count that follows the 12-byte header; the densities themselves stay in
  // the file.
  noDensities.replace(12, 4, std::string(4, '\0'));  // hts_engine would end the process on this
  std::string shortPdf = voiceFiles()["mgc.pdf"];
  // Cuts off the last 4-byte value, so the counts in the file promise more than it holds.
  shortPdf.resize(shortPdf.size() - 4);
  std::string evenTaps;
  // A complete file whose only oddity is its length of 30: three header values, five counts of one
  // density each, then five densities of 60 floats (30 of 0.03 and 30 of 1e-6). The size agrees
  // with the counts, so the refusal is not about a short file.
  for (int v : {0, 1, 30, 1, 1, 1, 1, 1}) hmmvox::voicegen::appendIntBE(evenTaps, v);
  for (int i = 0; i < 5 * 60; ++i) hmmvox::voicegen::appendFloatBE(evenTaps, i % 60 < 30 ? 0.03f : 1e-6f);
  const Case cases[] = {
      {"missing density file", "lpf.pdf", ""},
      {"missing window", "lf0.win3", ""},
      {"missing switch", "gv-switch.inf", ""},
      {"leaf past the density count", "tree-dur.inf", leafPastDensities},
      {"node never defined", "tree-mgc.inf", undefinedNode},
      {"MSD weight outside 0..1", "lf0.pdf", badWeight},
      {"density file too short", "mgc.pdf", shortPdf},
      {"tree with no densities", "dur.pdf", noDensities},
      {"unknown question", "tree-lf0.inf", "{*}[2]\n{\n 0 \"Nope\" \"a_1\" \"a_2\"\n}\n"},
      {"even low-pass filter", "lpf.pdf", evenTaps},
      {"window of no width", "mgc.win2", "0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files files = voiceFiles();
    if (c.content.empty())
      files.erase(c.file);
    else
      files[c.file] = c.content;
    const std::string err = refusedConfigurationLog(files);
    // Returning false is not enough: the log must also carry the model reader's prefix.
    EXPECT_NE(err.find("HMM model"), std::string::npos) << err;
  }
}

// Each of these once reached hts_engine and ended the process: a state index
// it reads as a huge number, a state no tree answers for, a byte its token
// reader misreads. They are refused while the image is built.
TEST(HmmEngine, FilesPastTheLimitOfTheirKindAreRefusedUnread) {
  // Densities are models, trees and windows tables; each limit is set at
  // the largest file of its kind, which still loads.
  namespace ldr = talvex_vfs_loader;
  const Files good = voiceFiles();
  ldr::ReadLimits limits;
  // One byte is too little for any model file, so the successful load below also shows that none
  // of them is measured against this limit.
  limits.settingBytes = 1;
  limits.tableBytes = 0;
  limits.modelBytes = 0;
  for (const auto& [name, content] : good) {
    // The reference picks the limit for this kind of file, and the loop raises it to the largest
    // size seen. Both limits start at 0, so they end exactly at the biggest file.
    uint64_t& limit = name.find(".pdf") != std::string::npos ? limits.modelBytes : limits.tableBytes;
    limit = std::max<uint64_t>(limit, content.size());
  }
  // The limits apply to every later load until they are set again. Up to the reset at the end only
  // EXPECT checks are used, since a fatal one would return early and leave the tight limits to the
  // following tests.
  ldr::setReadLimits(limits);
  {
    MountedVoice voice(good);
    CTTSEngine engine(48000, 1.0);
    EXPECT_TRUE(engine.Configure(*voice.root));
  }
  for (const char* file : {"dur.pdf", "mgc.pdf", "tree-dur.inf", "mgc.win1", "gv-switch.inf"}) {
    SCOPED_TRACE(file);
    Files files = good;
    const bool model = std::string(file).find(".pdf") != std::string::npos;
    // One byte past the limit of its kind. No file is larger than its limit, so the resize only
    // ever adds line breaks and never cuts content.
    files[file].resize((model ? limits.modelBytes : limits.tableBytes) + 1, '\n');
    const std::string err = refusedConfigurationLog(files);
    EXPECT_NE(err.find("HMM model: " + std::string(file) + ": file too large (vfs)"), std::string::npos) << err;
  }
  ldr::setReadLimits(ldr::ReadLimits());
}

TEST(HmmEngine, TreesHtsEngineWouldMisreadAreRefused) {
  struct Case {
    const char* what;
    std::string file;
    std::string find, replace;  // in the synthetic voice's file
    const char* message;
  };
  // The five states are numbered 2 to 6, so 0 and 7 lie outside. Renaming state 4 to 3 leaves
  // state 4 without a tree. 18446744073709551616 is 2 to the power 64, one more than an unsigned
  // 64-bit number can hold.
  const Case cases[] = {
      {"negative duration state", "tree-dur.inf", "{*}[2]", "{*}[-1]", "bad state index"},
      {"state past 64 bits", "tree-gv-mgc.inf", "{*}[2]", "{*}[18446744073709551616]", "bad state index"},
      {"0xFF inside a switch pattern", "gv-switch.inf", "*-h#+*", "*-h\xff+*", "unusable token"},
      {"0xFF inside a question pattern", "tree-mgc.inf", "*-pau+*", "*-p\xff+*", "unusable token"},
      {"blank inside a pattern", "tree-lf0.inf", "*-a+*", "*-a +*", "unusable token"},
      {"state zero", "tree-dur.inf", "{*}[2]", "{*}[0]", "bad state index"},
      {"state outside the voice", "tree-mgc.inf", "{*}[6]", "{*}[7]", "state 7"},
      {"state never named", "tree-lpf.inf", "{*}[4]", "{*}[3]", "state 4"},
      {"global variance of another state", "tree-gv-lf0.inf", "{*}[2]", "{*}[3]", "state 3"},
      {"no tree for every label", "tree-dur.inf", "{*}[2]", "{*-a+*}[2]", "for every label"},
      {"header without a closing brace", "tree-dur.inf", "{*}[2]", "{*[2]", "bad tree header"},
      {"header without patterns", "tree-dur.inf", "{*}[2]", "{}[2]", "bad pattern"},
      {"header without braces", "tree-dur.inf", "{*}[2]", "x[2]", "bad tree header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files files = voiceFiles();
    std::string& content = files[c.file];
    const size_t at = content.find(c.find);
    // Stops the test if the synthetic voice no longer contains the text; otherwise the replace
    // below would throw on the bad position.
    ASSERT_NE(at, std::string::npos);
    content.replace(at, c.find.size(), c.replace);
    const std::string err = refusedConfigurationLog(files);
    EXPECT_NE(err.find("HMM model"), std::string::npos) << err;
    // The exact reason is compared as well, so a case cannot pass because the file was refused for
    // something else.
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST(HmmEngine, HeaderFormsThatNameTheSameTreesSynthesiseAlike) {
  const size_t expected = rawSampleCount(voiceFiles(), "ab.cd ef");
  ASSERT_GT(expected, 0u);
  struct Case {
    const char* what;
    std::string replace;  // of the duration tree's header
    bool extraTree;       // the density file then holds one more tree first
  };
  const Case cases[] = {
      {"stream suffix", "{*}[2].stream[1]", false},
      {"parenthesised list", "{(*)}[2]", false},
      {"a narrower tree before the catch-all", "{*-zz+*}[2]\n\"dur_s2_1\"\n{*}[2]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files files = voiceFiles();
    std::string& tree = files["tree-dur.inf"];
    // Six is the length of the header being replaced, {*}[2].
    tree.replace(tree.find("{*}[2]"), 6, c.replace);
    if (c.extraTree) {
      // Header, the counts {1, 2}, the narrower tree's one density (a copy
      // of the first), then the catch-all's two.
      std::string& pdf = files["dur.pdf"];
      std::string one;
      hmmvox::voicegen::appendIntBE(one, 1);
      // The file grows by 44 bytes: 4 for the new count and 40 for the copied density, which is
      // ten 4-byte values, two for each of the five states. No sound in the test string is called
      // zz, so the narrower tree matches nothing and the length must stay the same.
      pdf = pdf.substr(0, 12) + one + pdf.substr(12, 4) + pdf.substr(16, 10 * 4) + pdf.substr(16);
    }
    EXPECT_EQ(rawSampleCount(files, "ab.cd ef"), expected);
  }
}

TEST(HmmEngine, SynthesisIsRepeatableAndSpeedChangesLength) {
  MountedVoice voice(voiceFiles());
  CTTSEngine engine(48000, 1.0);
  ASSERT_TRUE(engine.Configure(*voice.root));
  // Eight sounds: the '.' and the blank only separate and take no time of their own.
  const auto labels = engine.Convert2HTS("he.lo wAld");
  CMemoryBuffer first, second;
  engine.SynthesizeRAW(labels, first);
  // Run again on the same engine, so anything the first synthesis left behind in it would show up
  // as a difference.
  engine.SynthesizeRAW(labels, second);
  ASSERT_GT(first.used, 0u);
  // Fatal, because the memcmp below reads first.used bytes from both buffers.
  ASSERT_EQ(first.used, second.used);
  EXPECT_EQ(std::memcmp(first.data, second.data, first.used), 0);
  // Durations: 20 frames a sound, 36 a pause, 240 samples a frame.
  EXPECT_EQ(first.used / 2, (8 * 20 + 2 * 36) * 240u);

  // The WAV form is a 44-byte header and the same samples. The size at offset 4 leaves out the
  // first 8 bytes of the file, so it is the data size plus 36; the rate sits at 24 and the data
  // size at 40.
  CMemoryBuffer wav;
  engine.SynthesizeWAV(labels, wav);
  ASSERT_EQ(wav.used, 44 + first.used);
  uint32_t chunk, data, rate;
  std::memcpy(&chunk, wav.data + 4, 4);
  std::memcpy(&rate, wav.data + 24, 4);
  std::memcpy(&data, wav.data + 40, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wav.data), 4), "RIFF");
  EXPECT_EQ(chunk, first.used + 36);
  EXPECT_EQ(data, first.used);
  EXPECT_EQ(rate, 48000u);
  EXPECT_EQ(std::memcmp(wav.data + 44, first.data, first.used), 0);

  MountedVoice voice2(voiceFiles());
  CTTSEngine fast(48000, 2.0);
  ASSERT_TRUE(fast.Configure(*voice2.root));
  CMemoryBuffer quick;
  fast.SynthesizeRAW(labels, quick);
  // The bound is loose on purpose of the check, which is only that speed shortens: 55680 samples
  // are 111360 bytes, so the fast run must stay below 83520.
  EXPECT_LT(quick.used, first.used * 3 / 4);
}

TEST(MemoryBuffer, GrowsInSteps) {
  CMemoryBuffer b;
  b.Write("abc", 1, 3);
  EXPECT_EQ(b.capacity, 65536u);
  EXPECT_EQ(b.used, 3u);
  const std::vector<char> block(65536, 'x');
  // 3 + 65536 = 65539 bytes no longer fit in 65536, so the capacity goes up by one more step to
  // 131072. The comparison below shows that the first three bytes survived the move.
  b.Write(block.data(), 1, block.size());
  EXPECT_EQ(b.capacity, 131072u);
  EXPECT_EQ(b.used, 65539u);
  EXPECT_EQ(std::memcmp(b.data, "abcxx", 5), 0);
  // WriteLE takes an element size and a count: 100 elements of 2 bytes add 200 to the 65539
  // already there.
  b.WriteLE(block.data(), 2, 100);
  EXPECT_EQ(b.used, 65739u);
}

TEST(Resampler, OutputHoldsTheConvertedSamplesThenSilence) {
  struct Case {
    size_t n;
    double ratio;
  };
  // 0.459375 is 22050 / 48000. For 4800 samples the output is 2205 converted ones plus 1000 of
  // padding, 3205 in all.
  const Case cases[] = {{0, 0.459375}, {1, 0.459375}, {4800, 0.459375}, {48000, 0.459375}, {1000, 2.0}};
  for (const Case& c : cases) {
    std::vector<int16_t> in(c.n);
    for (size_t i = 0; i < c.n; ++i) in[i] = static_cast<int16_t>(8000.0 * std::sin(i * 0.05));
    std::vector<int16_t> out;
    hmmvox::AudioProcessor::changeSampleRate(in, out, c.ratio);
    ASSERT_EQ(out.size(), static_cast<size_t>(static_cast<int>(c.n * c.ratio + 1000))) << c.n;
    const size_t converted = static_cast<size_t>(c.n * c.ratio);
    // Starts one past the converted count, which leaves room for a single extra sample at the
    // boundary.
    for (size_t i = converted + 1; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << c.n << " at " << i;
    if (c.n == 0) {
      EXPECT_EQ(std::count(out.begin(), out.end(), 0), 1000);
    }
    // Shorter inputs are left out; a lone sample, for instance, is sin(0) and has no peak to find.
    if (c.n >= 4800) {
      EXPECT_GT(*std::max_element(out.begin(), out.end()), 6000);
    }
  }
  // The length is given because the text contains NULs. Five bytes are two whole 16-bit samples
  // and one odd byte; at ratio 0.5 that makes 1 + 1000 samples of two bytes each.
  std::string bytes("\x10\x00\x20\x00\x07", 5), converted;
  hmmvox::AudioProcessor::changeSampleRateS16(bytes, converted, 0.5);
  EXPECT_EQ(converted.size(), 2u * 1001);
  std::vector<int16_t> viaRates;
  hmmvox::AudioProcessor::changeSampleRate(std::vector<int16_t>(480, 100), viaRates, 48000, 22050);
  EXPECT_EQ(viaRates.size(), static_cast<size_t>(480 * 0.459375 + 1000));
}

TEST(HtsEngineExports, BuiltInVoicesByExactName) {
  htsengine_Initialize();
  for (const char* name : {"veska", "marel"}) {
    void* engine = nullptr;
    EXPECT_EQ(htsengine_CreateEngine(&engine, name), 1) << name;
    EXPECT_NE(engine, nullptr);
    htsengine_FreeEngine(engine);
  }
  // Names are compared exactly: another letter case, a trailing blank and an empty name are all
  // refused.
  for (const char* name : {"Veska", "veska ", ""}) {
    void* engine = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(htsengine_CreateEngine(&engine, name), 0) << name;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("unsupported model name"), std::string::npos) << err;
    EXPECT_NE(engine, nullptr) << "the new engine is handed over anyway";
    htsengine_FreeEngine(engine);
  }
  void* engine = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(htsengine_CreateEngine(&engine, nullptr), 0);
  EXPECT_EQ(htsengine_CreateEngine(nullptr, "veska"), 0);
  testing::internal::GetCapturedStderr();
  htsengine_FreeEngine(engine);
  // Freeing a null engine must be accepted, so callers need no check of their own.
  htsengine_FreeEngine(nullptr);
}

TEST(HtsEngineExports, OneCallbackWithTheResampledLength) {
  htsengine_Initialize();
  void* veska = nullptr;
  void* marel = nullptr;
  ASSERT_EQ(htsengine_CreateEngine(&veska, "veska"), 1);
  ASSERT_EQ(htsengine_CreateEngine(&marel, "marel"), 1);
  const Files veskaFiles = voiceFiles("veska");
  for (const char* phonemes : {"", "a", "ab.cd ef , gh#ij", "Sa.lom wAld."}) {
    SCOPED_TRACE(phonemes);
    // Length at 48000 Hz, from which the exported function's length at 22050 Hz follows. The empty
    // string gives two pauses of 36 frames, 17280 samples, which become 7938 + 1000 = 8938.
    const size_t n = rawSampleCount(veskaFiles, phonemes);
    Capture c;
    ASSERT_EQ(htsengine_SynthesizeToCallback(veska, phonemes, &onAudio, &c), 1);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.rate, 22050);
    EXPECT_EQ(c.bits, 16);
    EXPECT_EQ(c.samples.size(), static_cast<size_t>(static_cast<int>(n * 0.459375 + 1000)));
    // The resampler pads with 1000 zeros; checking the last 900 keeps clear of the boundary.
    EXPECT_TRUE(std::all_of(c.samples.end() - 900, c.samples.end(), [](int16_t s) { return s == 0; }));

    Capture other;
    ASSERT_EQ(htsengine_SynthesizeToCallback(marel, phonemes, &onAudio, &other), 1);
    EXPECT_EQ(other.samples.size(), c.samples.size());  // same durations...
    if (std::string(phonemes).size() > 1) {
      EXPECT_NE(other.samples, c.samples);  // ...other sound
    }
  }
  // Sound, not silence, and within range.
  Capture loud;
  ASSERT_EQ(htsengine_SynthesizeToCallback(veska, "ma.ma", &onAudio, &loud), 1);
  const auto [lo, hi] = std::minmax_element(loud.samples.begin(), loud.samples.end());
  EXPECT_GT(*hi, 1000);
  EXPECT_LT(*lo, -1000);

  testing::internal::CaptureStderr();
  Capture none;
  EXPECT_EQ(htsengine_SynthesizeToCallback(veska, nullptr, &onAudio, &none), 0);
  EXPECT_EQ(htsengine_SynthesizeToCallback(nullptr, "a", &onAudio, &none), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(none.calls, 0);
  // Bytes outside the voices' inventory begin label lines too; no line may be
  // lost: seven sounds of 20 frames and two pauses of 36, 240 samples a frame.
  Capture odd;
  // Seven bytes besides the blank, each a sound: 212 frames are 50880 samples, which become 23373
  // + 1000 = 24373.
  EXPECT_EQ(htsengine_SynthesizeToCallback(veska, "\xc9\x99 1+-\x01q", &onAudio, &odd), 1);
  EXPECT_EQ(odd.calls, 1);
  EXPECT_EQ(odd.samples.size(), static_cast<size_t>(static_cast<int>((7 * 20 + 2 * 36) * 240 * 0.459375 + 1000)));
  htsengine_FreeEngine(veska);
  htsengine_FreeEngine(marel);
}

}  // namespace
