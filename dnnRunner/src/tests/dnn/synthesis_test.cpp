// Synthesis with synthetic DNN voices: the sample counts that the predicted
// durations give, the passes and their order, stop requests, the output
// step (rate, tempo, denoising) and the waveform samples' limits.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <cmath>
#include <limits>

#include "CPhones.h"
#include "Denoiser.h"
#include "Generate.h"
#include "HtsConverter.h"
#include "../../libDnn/tests/LogCapture.h"
#include "Model.h"
#include "Synth.h"
#include "cDnnRunner.h"
#include "lpcvox.h"
#include "runner_fixture.h"
#include "synthetic_weights.h"

using namespace runnertest;

namespace {

Model* loadVoice(const dnnfixture::VoiceSpec& spec) {
  const std::string image = dnnfixture::ZipImage(dnnfixture::MakeVoice(spec));
  Model* model = nullptr;
  cDnnRunner_CreateModelFromBuffer(&model, image.data(), int32_t(image.size()), "");
  return model;
}

struct ModelDeleter {
  void operator()(Model* m) const { cDnnRunner_FreeModel(m); }
};
using ModelPtr = std::unique_ptr<Model, ModelDeleter>;

dnnfixture::VoiceSpec paravocVoice(int rate, std::map<std::string, int> frames) {
  dnnfixture::VoiceSpec spec;
  spec.voiceName = "v";
  spec.sampleRate = rate;
  spec.acousticHidden = {8};
  spec.phoneFrames = std::move(frames);
  return spec;
}

struct Delivered {
  int calls = 0;
  size_t samples = 0;
  int rate = 0;
  std::string vocoder;
};

GeneratorOutputHandler capturing(Delivered& d) {
  GeneratorOutputHandler handler;
  handler.OnWaveformGenerated = [&d](const std::vector<int16_t>& s, int rate, int bits, const char*,
                                     const std::string& vocoder) {
    ++d.calls;
    d.samples = s.size();
    d.rate = rate;
    d.vocoder = vocoder;
    EXPECT_EQ(bits, 16);
  };
  return handler;
}

int callsUntilStop = 0;
std::atomic<int> stopCalls{0};
bool stopAfter(void*) { return ++stopCalls > callsUntilStop; }

}  // namespace

// The waveform stage's sample count follows the frames the durations give:
// at 48 kHz 2 frames make 241 samples, 31 frames 7201 and 30 frames 6960.
TEST(DnnSynthesis, WaveformLengthFollowsPredictedDurations) {
  struct Case {
    std::map<std::string, int> frames;
    const char* phonemes;
    size_t expected;
  };
  const Case cases[] = {
      {{{"aa", 2}}, "_ .aa _", 241},
      {{{"aa", 15}, {"bb", 16}}, "_ .aabb _", 7201},
      {{{"aa", 15}, {"bb", 15}}, "_ .aabb _", 6960},
      {{{"bb", 3}}, "_ .aabb, .bbaa _", size_t(dnnfixture::ParavocSamples(6 + 3 + 3 + 6, 48000))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phonemes);
    ModelPtr model(loadVoice(paravocVoice(48000, c.frames)));
    UtteranceLabels labels{ReadPhonemesAsLabFromString(c.phonemes, false, model->vowels)};
    Delivered d;
    GeneratorOutputHandler handler = capturing(d);
    Synth(*model, labels, "", handler, 1, false);
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.samples, c.expected);
    EXPECT_EQ(d.rate, 48000);
    EXPECT_EQ(d.vocoder, "PARAVOC");
  }
}

// Through the interface at the voice's own rate of 22050 Hz nothing is
// resampled: the result holds exactly what the durations give.
TEST(DnnSynthesis, InterfaceDeliversTheDurationsSampleCountAt22050) {
  ModelPtr model(loadVoice(paravocVoice(22050, {{"aa", 4}, {"bb", 9}})));
  cDnnRunnerEngine* engine = nullptr;
  ASSERT_NE(cDnnRunner_CreateEngine(&engine), nullptr);
  struct Case {
    const char* phonemes;
    long frames;
  };
  const Case cases[] = {{"_ .aabb _", 4 + 9}, {"_ .bb _", 9}, {"_ .aa, .kkoo _", 4 + 6 + 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phonemes);
    cDnnRunnerSynthesizeOptions options;
    cDnnRunner_CreateSynthesizeOptions(&options);
    cDnnRunnerGeneratedAudio audio{};
    ASSERT_EQ(cDnnRunner_SynthesizeToBuffer(engine, model.get(), c.phonemes, &options, &audio), 1);
    ASSERT_NE(audio.samples, nullptr);
    EXPECT_EQ(audio.sampleCount, dnnfixture::ParavocSamples(c.frames, 22050));
    EXPECT_EQ(audio.sampleRate, 22050);
    EXPECT_EQ(audio.bitsPerSample, 16);
    EXPECT_EQ(audio.audioMs, int32_t(float(audio.sampleCount) / 22050 * 1000.0f));
    int peak = 0;
    for (int i = 0; i < audio.sampleCount; ++i) peak = std::max(peak, std::abs(int(audio.samples[i])));
    EXPECT_GT(peak, 100) << "the steady vowel is audible";
    cDnnRunner_FreeGeneratedAudio(&audio);
    EXPECT_EQ(audio.samples, nullptr);
  }
  cDnnRunner_FreeEngine(engine);
}

TEST(DnnSynthesis, StopRequestsEndTheCallWithNothingFurtherDone) {
  ModelPtr model(loadVoice(paravocVoice(22050, {})));
  // The first check comes inside the duration pass: no acoustic pass runs.
  // Allowing every check of the duration pass (network layers, the check
  // after the network, the one after the pass) still stops between passes.
  for (int allowed : {0, 1, 2, 3}) {
    SCOPED_TRACE(allowed);
    callsUntilStop = allowed;
    stopCalls = 0;
    cDnnRunnerSynthesizeOptions options;
    cDnnRunner_CreateSynthesizeOptions(&options);
    options.isStopRequested = stopAfter;
    cDnnRunnerGeneratedAudio audio{};
    audio.synthesisMs = 77;
    LogCapture acoustic("wavGeneration");
    ASSERT_EQ(cDnnRunner_SynthesizeToBuffer(nullptr, model.get(), "_ .aabb _", &options, &audio), 1);
    EXPECT_EQ(audio.samples, nullptr);
    EXPECT_EQ(audio.sampleCount, 0);
    EXPECT_EQ(audio.sampleRate, 0);
    EXPECT_EQ(audio.synthesisMs, 77);
    EXPECT_EQ(acoustic.Text(), "") << "no waveform was made";
  }
}

// Two iterations run duration, acoustic, duration, acoustic, then report.
TEST(DnnSynthesis, IterationsRunThePassesInOrder) {
  ModelPtr model(loadVoice(paravocVoice(22050, {})));
  const int durationWidth = model->configurations[0]->label_dimension;
  const int acousticWidth = model->configurations[1]->label_dimension;
  ASSERT_NE(durationWidth, acousticWidth);
  LogCapture generation("nn_generation");
  UtteranceLabels labels{ReadPhonemesAsLabFromString("_ .aabb _", false, model->vowels)};
  Delivered d;
  GeneratorOutputHandler handler = capturing(d);
  testing::internal::CaptureStderr();
  Synth(*model, labels, "", handler, 2, false);
  const std::string err = testing::internal::GetCapturedStderr();
  std::string order;
  const std::string text = generation.Text();
  for (size_t at = text.find("Generating "); at != std::string::npos; at = text.find("Generating ", at + 1)) {
    const size_t line = text.find('\n', at);
    order += text.substr(at, line - at).find("_" + std::to_string(durationWidth) + "/") != std::string::npos ? "D" : "A";
  }
  EXPECT_EQ(order, "DADA") << text;
  EXPECT_EQ(d.calls, 2);
  EXPECT_NE(err.find("\x1b[1;34mbenchmark\x1b[0m] Number of iterations: 2"), std::string::npos) << err;
  EXPECT_NE(err.find("Average synthesis time to realtime ratio: "), std::string::npos) << err;
}

TEST(DnnSynthesis, OutputStepResamplesChangesTempoAndDenoises) {
  dnnfixture::VoiceSpec lpc;
  lpc.vocoder = "LPCVOX";
  lpc.acousticHidden = {8};
  lpc.defaultPhoneFrames = 20;
  ModelPtr lpcModel(loadVoice(lpc));
  EXPECT_STREQ(cDnnRunner_GetVocoderType(lpcModel.get()), "LPCVOX/LPCVOX");
  ModelPtr paravoc48(loadVoice(paravocVoice(48000, {{"aa", 20}, {"bb", 20}})));

  struct Case {
    const char* what;
    Model* model;
    uint8_t denoise;
    float speed, pitch;
    double expectedSeconds;  // of the audio
  };
  // 40 frames of 5 ms; LPCVOX makes 160 samples per pair of frames.
  const Case cases[] = {
      {"PARAVOC 48 kHz resampled", paravoc48.get(), 1, 1.0f, 1.0f, 0.195 + 1000.0 / 22050},
      {"LPCVOX denoised", lpcModel.get(), 1, 1.0f, 1.0f, 20 * 160 / 16000.0 + 1000.0 / 22050},
      {"LPCVOX plain", lpcModel.get(), 0, 1.0f, 1.0f, 20 * 160 / 16000.0 + 1000.0 / 22050},
      {"PARAVOC faster", paravoc48.get(), 1, 2.0f, 1.0f, 0.195 / 2 + 1000.0 / 22050},
      {"PARAVOC higher", paravoc48.get(), 1, 1.0f, 1.2f, 0.195 + 1000.0 / 22050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cDnnRunnerSynthesizeOptions options;
    cDnnRunner_CreateSynthesizeOptions(&options);
    options.denoise = c.denoise;
    options.speed = c.speed;
    options.pitch = c.pitch;
    cDnnRunnerGeneratedAudio audio{};
    ASSERT_EQ(cDnnRunner_SynthesizeToBuffer(nullptr, c.model, "_ .aabb _", &options, &audio), 1);
    EXPECT_EQ(audio.sampleRate, 22050);
    EXPECT_NEAR(audio.sampleCount / 22050.0, c.expectedSeconds, 0.06);
    EXPECT_TRUE(std::isfinite(audio.realTimeFactor));
    cDnnRunner_FreeGeneratedAudio(&audio);
  }

  // Denoising changes the sound, not only the length: the synthetic Lpcvox
  // output is noise-like, and the denoiser takes a share of its energy away
  // (about an eighth over this short call); a denoiser that did nothing would
  // leave it nearly unchanged.
  auto energyOf = [&](uint8_t denoise) {
    cDnnRunnerSynthesizeOptions options;
    cDnnRunner_CreateSynthesizeOptions(&options);
    options.denoise = denoise;
    cDnnRunnerGeneratedAudio audio{};
    EXPECT_EQ(cDnnRunner_SynthesizeToBuffer(nullptr, lpcModel.get(), "_ .aabb _", &options, &audio), 1);
    double energy = 0;
    for (int32_t i = 0; i < audio.sampleCount; ++i) energy += double(audio.samples[i]) * audio.samples[i];
    cDnnRunner_FreeGeneratedAudio(&audio);
    return energy;
  };
  const double plain = energyOf(0), denoised = energyOf(1);
  EXPECT_GT(plain, 0.0);
  EXPECT_LT(denoised, 0.95 * plain) << "plain " << plain << " denoised " << denoised;
}

// One synthesis still refuses a phoneme string beyond the bound, before any
// label work, with a text that says why; the interface speaks such a string
// in pieces instead (see LongPhonemeStringsAreSpokenAsOneResult), so the call
// succeeds. A waveform of silence, or of no samples at all, is a result like
// any other: the call succeeds and hands it out.
TEST(DnnSynthesis, OverlongInputIsRefusedAndSilentOrEmptyResultsAreReturned) {
  ModelPtr model(loadVoice(paravocVoice(22050, {})));
  std::string phonemes = "_ ";
  for (size_t i = 0; i < kMaxPhonesPerCall + 1; ++i) phonemes += i % 8 == 0 ? " .aa" : "bb";
  phonemes += " _";
  const std::string error = errorOf([&] { ReadPhonemesAsLabFromString(phonemes, false, model->vowels); });
  EXPECT_NE(error.find("phones is longer than the 2000 one synthesis takes"), std::string::npos) << error;

  // Lpcvox voices at the output rate, without denoising: the samples are
  // exactly what the vocoder wrote. One frame of 5 ms makes no Lpcvox frame
  // at all; two make one, which is all start-up silence.
  struct Case {
    int frames;
    int32_t samples;
  };
  for (const Case& c : {Case{1, 0}, Case{2, 160}}) {
    SCOPED_TRACE(c.frames);
    dnnfixture::VoiceSpec lpc;
    lpc.vocoder = "LPCVOX";
    lpc.sampleRate = 22050;
    lpc.acousticHidden = {8};
    lpc.defaultPhoneFrames = c.frames;
    ModelPtr lpcModel(loadVoice(lpc));
    ASSERT_NE(lpcModel, nullptr);
    cDnnRunnerSynthesizeOptions options;
    cDnnRunner_CreateSynthesizeOptions(&options);
    options.denoise = 0;
    cDnnRunnerGeneratedAudio audio{};
    audio.audioMs = 77;
    audio.realTimeFactor = 7.0f;
    ASSERT_EQ(errorOf([&] {
                EXPECT_EQ(cDnnRunner_SynthesizeToBuffer(nullptr, lpcModel.get(), "_ .aa _", &options, &audio), 1);
              }),
              "(no error)");
    EXPECT_NE(audio.samples, nullptr) << "an allocation, empty or not";
    EXPECT_EQ(audio.sampleCount, c.samples);
    EXPECT_EQ(audio.sampleRate, 22050);
    EXPECT_EQ(audio.bitsPerSample, 16);
    EXPECT_EQ(audio.audioMs, int32_t(float(c.samples) / 22050 * 1000.0f));
    if (c.samples == 0) {
      EXPECT_EQ(audio.realTimeFactor, 0.0f);
    }
    for (int32_t i = 0; i < audio.sampleCount; ++i) ASSERT_EQ(audio.samples[i], 0) << i;
    cDnnRunner_FreeGeneratedAudio(&audio);
  }
}

namespace {

size_t phonesIn(const std::string& phonemes, int width, bool spokenOnly) {
  const CPhones phones(phonemes, width);
  size_t n = 0;
  for (const std::string& s : phones.symbols) n += IsPhoneme(s) && !(spokenOnly && IsPause(s)) ? 1 : 0;
  return n;
}

// The phones of a string other than pauses, in order.
std::vector<std::string> spokenPhones(const std::string& phonemes, int width) {
  const CPhones phones(phonemes, width);
  std::vector<std::string> out;
  for (const std::string& s : phones.symbols)
    if (IsPhoneme(s) && !IsPause(s)) out.push_back(s);
  return out;
}

// Words of two-letter phones, a comma every `commaEvery` words (0: none).
std::string wordsOf(size_t phones, size_t phonesPerWord, size_t commaEvery) {
  static const char* const cycle[] = {"aa", "bb", "kk", "oo", "dd", "ee"};
  std::string text = "_";
  for (size_t i = 0, word = 0; i < phones; ++i) {
    if (i % phonesPerWord == 0) {
      if (word > 0 && commaEvery > 0 && word % commaEvery == 0) text += ",";
      text += " .";
      ++word;
    }
    text += cycle[i % 6];
  }
  return text + " _";
}

}  // namespace

// A string beyond one synthesis's bound is cut into pieces within it: at a
// pause when the piece has one in its later half, else at the last word
// boundary, else between phones (a stress mark going with the phone after
// it); a cut edge gets a pause, and the string's closing pause stays with
// its last words.
TEST(DnnSynthesis, LongPhonemeStringsAreCutAtPausesThenWordsThenPhones) {
  const std::vector<std::string> vowels = dnnfixture::Vowels(2);
  struct Case {
    const char* what;
    size_t maxPhones;
    std::string phonemes;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"within the bound", 6, "  _ .aabb, .kkoo _ ", {"_ .aabb, .kkoo _"}},
      {"at a late pause", 6, "_ .aabb, .kkoo .bbaa _", {"_ .aabb, _", "_ .kkoo .bbaa _"}},
      {"at a pause symbol, which opens the next piece", 6, "_ .aabb _ .kkoo .bbaa _",
       {"_ .aabb _", "_ .kkoo _", "_ .bbaa _"}},
      {"at a word boundary", 6, "_ .aabb .kkoo .bbaa _", {"_ .aabb _", "_ .kkoo .bbaa _"}},
      {"at a word after an early pause", 8, "_ .aa, .bbkk .oo .bbaa .kkoo _",
       {"_ .aa, .bbkk .oo _", "_ .bbaa .kkoo _"}},
      {"between phones", 6, "_ .aabbkkoobbaa _", {"_ .aabbkk _", "_ oobbaa _"}},
      {"before a stress mark", 6, "_ .aabbkk.oobb _", {"_ .aabbkk _", "_ .oobb _"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SplitPhonemesForSynthesis(c.phonemes, vowels, c.maxPhones), c.pieces);
  }
  EXPECT_THROW(SplitPhonemesForSynthesis("_ .aa _", vowels, 2), std::invalid_argument);

  // At the real bound, over strings with and without pauses and with one
  // word longer than a piece: no piece is beyond it, none is without a
  // spoken phone, and the spoken phones are all there, once, in order.
  const std::string strings[] = {wordsOf(5000, 5, 7), wordsOf(4500, 4, 0), wordsOf(kMaxPhonesPerCall * 2 + 5, 10000, 0)};
  for (const std::string& text : strings) {
    const std::vector<std::string> pieces = SplitPhonemesForSynthesis(text, vowels);
    ASSERT_GE(pieces.size(), 3u);
    std::vector<std::string> joined;
    for (const std::string& piece : pieces) {
      EXPECT_LE(phonesIn(piece, 2, false), kMaxPhonesPerCall) << piece.substr(0, 40);
      EXPECT_GT(phonesIn(piece, 2, true), 0u) << piece.substr(0, 40);
      EXPECT_EQ(piece.front(), '_');
      EXPECT_EQ(piece.back(), '_');
      for (std::string& p : spokenPhones(piece, 2)) joined.push_back(std::move(p));
    }
    EXPECT_TRUE(joined == spokenPhones(text, 2)) << "phones lost, repeated or reordered";
  }
}

// Through the interface a string beyond the bound is spoken in pieces whose
// audio follows one another as one result: every spoken phone has its frames
// (two frames of 5 ms make 160 Lpcvox samples, whatever the cuts), and the
// last words are heard at the end.
TEST(DnnSynthesis, LongPhonemeStringsAreSpokenAsOneResult) {
  // One worker thread: thousands of short parallel regions on a busy machine
  // would only add waiting, and the result does not depend on the count.
  struct OneThread {
    const int saved = omp_get_max_threads();
    OneThread() { omp_set_num_threads(1); }
    ~OneThread() { omp_set_num_threads(saved); }
  } oneThread;
  const std::string text = wordsOf(kMaxPhonesPerCall + 300, 5, 0);
  const size_t spoken = spokenPhones(text, 2).size();
  ASSERT_GT(phonesIn(text, 2, false), kMaxPhonesPerCall);

  dnnfixture::VoiceSpec lpc;
  lpc.vocoder = "LPCVOX";
  lpc.sampleRate = 22050;
  lpc.acousticHidden = {8};
  lpc.defaultPhoneFrames = 2;
  ModelPtr lpcModel(loadVoice(lpc));

  struct Case {
    const char* what;
    Model* model;
    long samples;
  };
  const Case cases[] = {{"LPCVOX", lpcModel.get(), long(spoken) * 160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cDnnRunnerSynthesizeOptions options;
    cDnnRunner_CreateSynthesizeOptions(&options);
    options.denoise = 0;
    cDnnRunnerGeneratedAudio audio{};
    ASSERT_EQ(errorOf([&] { cDnnRunner_SynthesizeToBuffer(nullptr, c.model, text.c_str(), &options, &audio); }),
              "(no error)");
    EXPECT_EQ(audio.sampleCount, c.samples);
    EXPECT_EQ(audio.sampleRate, 22050);
    EXPECT_EQ(audio.audioMs, int32_t(float(audio.sampleCount) / 22050 * 1000.0f));
    int tailPeak = 0;
    for (int32_t i = std::max(0, audio.sampleCount - 2000); i < audio.sampleCount; ++i)
      tailPeak = std::max(tailPeak, std::abs(int(audio.samples[i])));
    EXPECT_GT(tailPeak, 100) << "the last piece is heard";
    cDnnRunner_FreeGeneratedAudio(&audio);
  }
}

// An utterance of pauses only can come out shorter than the two frames the
// PARAVOC vocoder needs: one synthesis still fails on it, but the interface
// gives no samples and succeeds, as it does for an Lpcvox voice, so a
// sentence of punctuation never ends the text it belongs to.
TEST(DnnSynthesis, PausesTooShortForTheVocoderAreNoSamples) {
  ModelPtr model(loadVoice(paravocVoice(22050, {})));
  for (const char* phonemes : {"_ . _ . _", "_ _", "_ , _", "_ ; _", "_"}) {
    SCOPED_TRACE(phonemes);
    UtteranceLabels labels{ReadPhonemesAsLabFromString(phonemes, false, model->vowels)};
    Delivered d;
    GeneratorOutputHandler handler = capturing(d);
    const std::string direct = errorOf([&] { Synth(*model, labels, "", handler, 1, false); });
    EXPECT_NE(direct.find("has fewer than two frames"), std::string::npos) << direct;
    EXPECT_EQ(d.calls, 0);

    cDnnRunnerGeneratedAudio audio{};
    audio.realTimeFactor = 7.0f;
    ASSERT_EQ(errorOf([&] {
                EXPECT_EQ(cDnnRunner_SynthesizeToBuffer(nullptr, model.get(), phonemes, nullptr, &audio), 1);
              }),
              "(no error)");
    EXPECT_NE(audio.samples, nullptr) << "an allocation, empty or not";
    EXPECT_EQ(audio.sampleCount, 0);
    EXPECT_EQ(audio.sampleRate, 22050);
    EXPECT_EQ(audio.realTimeFactor, 0.0f);
    cDnnRunner_FreeGeneratedAudio(&audio);
  }
}

// Waveform values outside the 16-bit range are limited, NaN becomes 0.
TEST(DnnSynthesis, WaveformSamplesAreLimited) {
  struct Case {
    double y;
    int16_t expected;
  };
  const Case cases[] = {{0.5, 16383},       {-0.5, -16383},   {1.0, 32767},
                        {1.5, 32767},       {-1.0, -32767},   {-1.5, -32768},
                        {1e300, 32767},     {-1e300, -32768}, {std::numeric_limits<double>::quiet_NaN(), 0},
                        {std::numeric_limits<double>::infinity(), 32767}};
  for (const Case& c : cases) EXPECT_EQ(Dnn::Utils::CGenerate::ToSample(c.y), c.expected) << c.y;
}

TEST(DnnSynthesis, UnsupportedVocodersAndWarpingAreRefused) {
  Dnn::Configuration::CConfiguration cfg;
  GeneratorOutputHandler handler;
  for (const char* vocoder : {"paravoc", "Lpcvox", "STRAIGHT", ""}) {
    cfg.vocoder_type = vocoder;
    EXPECT_THROW(Dnn::Utils::CGenerate::GenerateWav({}, {}, cfg, handler), std::exception) << vocoder;
  }
  cfg.vocoder_type = "PARAVOC";
  cfg.samplerate = 16000;
  struct Case {
    picojson::value alpha;
    std::string expected;
  };
  const Case cases[] = {
      {picojson::value(0.42), "(no error)"},
      {picojson::value(std::string("Bark")), "(no error)"},
      {picojson::value(std::string("Mel")),
       "cfg.fwAlpha=Mel not implemented, the frequency warping coefficient 0.000000 cannot be deduced."},
      {picojson::value(), "\"type mismatch! call is<type>() before get<type>()\" && is<double>()"},
  };
  for (const Case& c : cases) {
    cfg.fw_alpha = c.alpha;
    EXPECT_EQ(errorOf([&] { EXPECT_EQ(Dnn::Utils::CGenerate::GenerateWav({}, {}, cfg, handler), 0); }), c.expected);
  }
  cfg.fw_alpha = picojson::value(std::string("Bark"));
  EXPECT_NEAR(Dnn::Utils::CGenerate::SettleAlpha(cfg), 0.575564f, 1e-5f);
  cfg.fw_alpha = picojson::value(std::string("ERB"));
  EXPECT_NEAR(Dnn::Utils::CGenerate::SettleAlpha(cfg), 0.671035f, 1e-5f);
}

// A PARAVOC voice whose fw_alpha names no scale, or is no JSON value at all,
// loads; its synthesis fails with the vocoder's own texts.
TEST(DnnSynthesis, UnusableWarpingOfAParavocVoiceFailsAtSynthesis) {
  const dnnfixture::Files files = dnnfixture::MakeVoice(paravocVoice(22050, {}));
  const std::string conf = "conf/test_synth_v.conf";
  struct Case {
    const char* value;
    std::string expected;
  };
  const Case cases[] = {
      {"\"Mel\"", "cfg.fwAlpha=Mel not implemented, the frequency warping coefficient 0.000000 cannot be deduced."},
      {"'Bark'", "\"type mismatch! call is<type>() before get<type>()\" && is<double>()"},
      {"\"ERB\"", "(no error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    dnnfixture::Files edited = files;
    std::string& text = edited.at(conf);
    const size_t at = text.find("fw_alpha = ");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 11, std::string(c.value) + "\n#");
    const std::string image = dnnfixture::ZipImage(edited);
    Model* raw = nullptr;
    ASSERT_EQ(errorOf([&] { cDnnRunner_CreateModelFromBuffer(&raw, image.data(), int32_t(image.size()), ""); }),
              "(no error)");
    ModelPtr model(raw);
    cDnnRunnerGeneratedAudio audio{};
    EXPECT_EQ(errorOf([&] { cDnnRunner_SynthesizeToBuffer(nullptr, model.get(), "_ .aa _", nullptr, &audio); }),
              c.expected);
    if (c.expected != "(no error)") {
      EXPECT_EQ(audio.samples, nullptr);
    }
    cDnnRunner_FreeGeneratedAudio(&audio);
  }
}

TEST(DnnSynthesis, ThreadSettingsAreGuarded) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(cDnnRunner_Initialize(), 1);
  for (int n : {0, -3, 1, 3, 1000}) EXPECT_EQ(cDnnRunner_OptimizeForNoOfThreads(n), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[dnn] Git revision: 306af870 ("), std::string::npos) << err;
  EXPECT_NE(err.find("[dnn] Optimize for 0, omp: "), std::string::npos) << err;
  EXPECT_NE(err.find("[dnn] Optimize for 1000, omp: "), std::string::npos) << err;
  EXPECT_EQ(err.find("eig: 0"), std::string::npos) << err;
}

// The denoising step works on whole 480-sample frames at 48 kHz and limits
// what the frame denoiser gives to the 16-bit range instead of wrapping it.
TEST(DnnSynthesis, DenoisingFramesAreWholeAndClamped) {
  struct Loud : IFrameDenoiser {
    int frames = 0;
    void processFrame(float* frame) override {
      ++frames;
      for (int i = 0; i < RNNoiseCleaner::kFrameSamples; ++i) frame[i] = frame[i] * 1000.0f + 0.25f;
    }
  };
  std::vector<short> samples(1600);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = short(8000 * std::sin(0.05 * double(i)));
  Loud loud;
  RNNoiseCleaner::process(samples, 16000, 22050, loud);
  EXPECT_GE(loud.frames, 10);  // 1600 samples at 16 kHz are 4800 at 48 kHz
  ASSERT_FALSE(samples.empty());
  int high = 0, low = 0;
  for (short s : samples) {
    high += s == 32767;
    low += s == -32768;
  }
  EXPECT_GT(high, 100) << "loud positive values stay at the top";
  EXPECT_GT(low, 100) << "loud negative values stay at the bottom";

  std::vector<short> empty;
  RNNoiseCleaner::process(empty, 16000, 22050, loud);
  EXPECT_TRUE(empty.empty());
}
