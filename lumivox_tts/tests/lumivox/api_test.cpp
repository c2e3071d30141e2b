// libLumivox through its exports, with voice archives (folder, zip, dat)
// around TorchScript modules scripted for the test: loading, batch synthesis
// through each form of "forward", streams with and without a speed change,
// stop requests and the log lines.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <torch/version.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../../engine/tests/model/VoiceArchiveFixture.h"
#include "../TorchScriptFixtures.h"
#include "cLumivox.h"

using modeltest::ArchiveForm;
using Entries = std::map<std::string, std::string>;

namespace {

const ArchiveForm kForms[] = {ArchiveForm::Folder, ArchiveForm::Zip, ArchiveForm::Dat};

bool answerTrue(void*) { return true; }
bool answerFalse(void*) { return false; }

// Copies the samples, so they can still be compared after the record is freed; a null array gives
// an empty vector.
std::vector<int16_t> samplesOf(const cLumivoxGeneratedAudio& audio) {
  if (!audio.samples) return {};
  return std::vector<int16_t>(audio.samples, audio.samples + audio.sampleCount);
}

// Lets expected samples be written as plain ints without a cast for each one.
std::vector<int16_t> ids(std::initializer_list<int> values) { return std::vector<int16_t>(values.begin(), values.end()); }

// Joins pieces of an expected result; the first operand is taken by value, so the caller's vector
// stays unchanged.
std::vector<int16_t> operator+(std::vector<int16_t> a, const std::vector<int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// The library is initialised once for the suite and one engine is shared, while each test gets its
// own fixture object and so its own temporary folder. Tests build an archive with voice(), open it
// with load() and run it with synthesize(); the last two capture standard error so that the log
// lines can be compared.
class LumivoxApi : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Naming all modules here scripts the missing ones in a single Python run; otherwise the first
    // use of each module would start the interpreter again.
    torchscriptfixtures::prepare({"lumivox_echo4", "lumivox_echo6", "lumivox_echo_options", "lumivox_five_inputs",
                                  "lumivox_silent", "lumivox_float_result", "lumivox_strided_result",
                                  "lumivox_wide_result", "lumivox_raises_stopped", "lumivox_voice_120",
                                  "lumivox_voice_200_fail2", "lumivox_speed_probe", "lumivox_speed_probe_no_overlap",
                                  "lumivox_speed_probe_long_tail"});
    // The version line is written during initialisation, so the capture has to start before the
    // call.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(cLumivox_Initialize());
    const std::string log = testing::internal::GetCapturedStderr();
    char expected[64];
    // The expected numbers come from the torch headers the test is compiled with, so a library
    // running on another torch release fails here.
    snprintf(expected, sizeof expected, "[LVX_RUN] ptv: %d.%d.%d\n", TORCH_VERSION_MAJOR, TORCH_VERSION_MINOR,
             TORCH_VERSION_PATCH);
    EXPECT_EQ(log, expected);
    cLumivox_CreateEngine(&engine);
  }
  static void TearDownTestSuite() {
    cLumivox_FreeEngine(engine);
    cLumivox_Finalize();
  }

  // A voice archive around a fixture module plus the given entries.
  std::string voice(const std::string& stem, ArchiveForm form, const std::string& module, Entries entries = {},
                    const std::string& archiveName = "voice1") {
    // An empty module name leaves "module.pt" to the entries, which may give other content or none
    // at all.
    if (!module.empty()) entries["module.pt"] = torchscriptfixtures::bytes(module);
    return modeltest::writeArchive(tmp.path, stem, form, entries, archiveName);
  }

  // Keeps the log in loadLog for the caller. A failure is recorded without ending the test and
  // gives null, so callers assert on the result before using it.
  cLumivoxModel* load(const std::string& path, const char* name = "") {
    cLumivoxModel* model = nullptr;
    testing::internal::CaptureStderr();
    const bool ok = cLumivox_CreateModelFromPath(&model, path.c_str(), name);
    loadLog = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok) << loadLog;
    return ok ? model : nullptr;
  }

  static cLumivoxSynthesizeOptions defaults() {
    cLumivoxSynthesizeOptions options;
    cLumivox_CreateSynthesizeOptions(&options);
    return options;
  }

  // One batch call; log holds what it wrote to standard error.
  bool synthesize(cLumivoxModel* model, const char* phonemes, const cLumivoxSynthesizeOptions& options,
                  cLumivoxGeneratedAudio& audio, std::string& log) {
    // Filled with a non-zero pattern, so a field the library forgets to clear or set shows up in
    // the checks. Samples from an earlier call must have been freed by then, as the pointer is
    // overwritten.
    std::memset(&audio, 0x5a, sizeof audio);
    testing::internal::CaptureStderr();
    const bool ok = cLumivox_SynthesizeToBuffer(engine, model, phonemes, &options, &audio);
    log = testing::internal::GetCapturedStderr();
    return ok;
  }

  // Static because the suite set-up creates it before any fixture object exists.
  static inline cLumivoxEngine* engine = nullptr;
  modeltest::TempFolder tmp;
  std::string loadLog;
};

TEST_F(LumivoxApi, LoadsArchivesWithTheirOptionalEntries) {
  struct Case {
    const char* what;
    Entries entries;
    const char* lang;
    bool streams;
    const char* versionLine;
  };
  // The feature cases show that names are split at commas and compared untrimmed: a space or line
  // break next to a name makes it a different name, while empty names between commas do no harm.
  // The language keeps its line break, hence the second one in the expected log.
  const Case cases[] = {
      {"module only", {}, "en_us", false, "[LVX_RUN] version: 3\n[LVX_RUN] lang: en_us\n"},
      {"both features, kept line break in lang",
       {{"features", "with_streaming_support,with_options_parameter"}, {"lang", "he_il\n"}, {"version", "7"}},
       "he_il\n", true, "[LVX_RUN] version: 7\n[LVX_RUN] lang: he_il\n\n"},
      {"space after the comma", {{"features", "with_streaming_support, with_options_parameter"}}, "en_us", false,
       nullptr},
      {"line break after the last name", {{"features", "with_options_parameter,with_streaming_support\n"}}, "en_us",
       false, nullptr},
      {"empty features between commas", {{"features", ",with_streaming_support,,with_options_parameter,"}}, "en_us",
       true, nullptr},
      {"one feature only", {{"features", "with_streaming_support"}}, "en_us", false, nullptr},
  };
  int n = 0;
  for (ArchiveForm form : kForms) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " as " + modeltest::formName(form));
      // The counter gives each archive its own stem, so no case reads what an earlier one wrote.
      cLumivoxModel* model = load(voice("load" + std::to_string(++n), form, "lumivox_echo4", c.entries));
      ASSERT_NE(model, nullptr);
      EXPECT_STREQ(cLumivox_GetVoiceLang(model), c.lang);
      EXPECT_EQ(cLumivox_IsStreamSupported(model), c.streams);
      // A folder carries no voice name, so the empty name passed by load() stays empty; zip and
      // dat report the one they were written with.
      EXPECT_STREQ(cLumivox_GetVoiceName(model), form == ArchiveForm::Folder ? "" : "voice1");
      // Null marks the cases that are only about features, where the log is not compared.
      if (c.versionLine) {
        EXPECT_EQ(loadLog, c.versionLine);
      }
      cLumivox_FreeModel(model);
    }
  }
  // A given name: a folder takes it, an archive must carry it.
  cLumivoxModel* named = load(voice("named", ArchiveForm::Folder, "lumivox_echo4"), "given");
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(cLumivox_GetVoiceName(named), "given");
  cLumivox_FreeModel(named);
  // Freeing a null model must be harmless.
  cLumivox_FreeModel(nullptr);
}

TEST_F(LumivoxApi, FailedLoadsLogTheReasonAndLeaveTheHandle) {
  struct Case {
    const char* what;
    std::string path;
    const char* name;
    std::string line;
  };
  const std::string missing = (tmp.path / "nowhere.zip").string();
  // The last line stops after the prefix because the rest of the message comes from the
  // TorchScript loader.
  const Case cases[] = {
      {"no module", voice("nomodule", ArchiveForm::Zip, "", {{"lang", "en_us"}}), "",
       "[LVX_RUN] error loading the model: unable to open module file (vfs)\n"},
      {"missing path", missing, "", "[LVX_RUN] error loading the model: file doesn't exist: |" + missing + "|\n"},
      {"other archive name", voice("othername", ArchiveForm::Dat, "lumivox_echo4"), "voice2",
       "[LVX_RUN] error loading the model: invalid archive voice name\n"},
      {"not a module", voice("garbage", ArchiveForm::Folder, "", {{"module.pt", "not a TorchScript module"}}), "",
       "[LVX_RUN] error loading the model: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A made-up address that is never dereferenced; finding it unchanged shows that a failed load
    // does not write the handle.
    cLumivoxModel* sentinel = reinterpret_cast<cLumivoxModel*>(0x1234);
    cLumivoxModel* model = sentinel;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cLumivox_CreateModelFromPath(&model, c.path.c_str(), c.name));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(model, sentinel);
    // rfind with position 0 can only match at the start, so this is a prefix test; full lines and
    // the shortened one go through the same check.
    EXPECT_EQ(log.rfind(c.line, 0), 0u) << log;
    EXPECT_EQ(log.back(), '\n');
  }
}

TEST_F(LumivoxApi, OptionsDefaultsAndFreeingAreSafe) {
  cLumivoxSynthesizeOptions options;
  // The pattern makes every field start out wrong, so a default that is not written cannot pass by
  // luck.
  std::memset(&options, 0xa5, sizeof options);
  cLumivox_CreateSynthesizeOptions(&options);
  ASSERT_NE(options.isStopRequested, nullptr);
  EXPECT_FALSE(options.isStopRequested(nullptr));
  EXPECT_EQ(options.userData, nullptr);
  EXPECT_EQ(options.denoise, 1);
  EXPECT_EQ(options.denoiserLevel, 0.0f);
  EXPECT_EQ(options.streamSubFrameSize, 0);
  EXPECT_EQ(options.streamOverlap, 0.0f);
  EXPECT_EQ(options.speed, 0.0f);

  cLumivoxGeneratedAudio audio{};
  cLumivox_FreeGeneratedAudio(&audio);
  // The second call finds the null pointer and must do nothing.
  cLumivox_FreeGeneratedAudio(&audio);
  EXPECT_EQ(audio.samples, nullptr);
  cLumivox_FreeStream(nullptr);

  // Missing arguments are failures, not crashes.
  cLumivoxModel* model = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(cLumivox_CreateModelFromPath(&model, nullptr, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[LVX_RUN] error loading the model: no model path\n");
  // The voice supports streaming, so the refusals below can only come from the null arguments and
  // not from missing features.
  model = load(voice("nulls", ArchiveForm::Folder, "lumivox_voice_120",
                     {{"features", "with_streaming_support,with_options_parameter"}}));
  ASSERT_NE(model, nullptr);
  std::string log;
  // A null phoneme string is an internal error with a log line, unlike a stop, which is silent.
  EXPECT_FALSE(synthesize(model, nullptr, options, audio, log));
  EXPECT_EQ(log, "[LVX_RUN] internal error\n");
  EXPECT_EQ(audio.samples, nullptr);
  // Starts as a non-null dummy to show that a failed stream start sets the handle to null, whereas
  // a failed model load leaves it alone.
  cLumivoxStream* stream = reinterpret_cast<cLumivoxStream*>(0x1);
  EXPECT_FALSE(cLumivox_StreamInit(engine, model, nullptr, &options, &stream));
  EXPECT_EQ(stream, nullptr);
  EXPECT_FALSE(cLumivox_StreamInit(engine, model, "a", nullptr, &stream));
  int32_t finished = 0;
  EXPECT_FALSE(cLumivox_StreamNextBuffer(nullptr, &audio, &finished));
  cLumivox_FreeModel(model);

  cLumivoxEngine* second = nullptr;
  // EXPECT_EQ takes its arguments by reference, so second is read after the call has filled it.
  EXPECT_EQ(cLumivox_CreateEngine(&second), second);
  EXPECT_NE(second, nullptr);
  cLumivox_FreeEngine(second);
}

TEST_F(LumivoxApi, BatchCallsEachForwardFormWithItsInputs) {
  // The echo modules answer ids, length, then what else they were given.
  const std::vector<int16_t> hi = ids({4, 45, 46, 5});
  struct Case {
    const char* what;
    const char* module;
    Entries entries;
    int32_t denoise;
    float level;
    int32_t subFrames;
    float overlap;
    std::vector<int16_t> expected;
  };
  // The options rows show how fields travel: level 0.5 comes back as 500 and overlap 0.75 as 750.
  // Left at 0, the level and the sub-frame size come back as -1 and the overlap as 250.
  const Case cases[] = {
      {"four inputs", "lumivox_echo4", {}, 0, 0, 0, 0, hi + ids({4, 667})},
      {"six inputs, denoise on", "lumivox_echo6", {}, 1, 0, 0, 0, hi + ids({4, 667, 1, 100})},
      {"six inputs, denoise off", "lumivox_echo6", {}, 0, 0, 0, 0, hi + ids({4, 667, 0, 100})},
      {"options, defaults", "lumivox_echo_options", {{"features", "with_options_parameter"}}, 1, 0, 0, 0,
       hi + ids({4, 2, 1, -1, -1, 250})},
      {"options, all given", "lumivox_echo_options", {{"features", "with_options_parameter"}}, 0, 0.5f, 32, 0.75f,
       hi + ids({4, 4, 0, 500, 32, 750})},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (ArchiveForm form : {ArchiveForm::Folder, ArchiveForm::Zip}) {
      SCOPED_TRACE(std::string(c.what) + " as " + modeltest::formName(form));
      cLumivoxModel* model = load(voice("batch" + std::to_string(++n), form, c.module, c.entries));
      ASSERT_NE(model, nullptr);
      auto options = defaults();
      options.denoise = c.denoise;
      options.denoiserLevel = c.level;
      options.streamSubFrameSize = c.subFrames;
      options.streamOverlap = c.overlap;
      options.speed = 2.0f;  // never read in batch
      cLumivoxGeneratedAudio audio;
      std::string log;
      ASSERT_TRUE(synthesize(model, "hi", options, audio, log)) << log;
      EXPECT_EQ(log, "");
      EXPECT_EQ(samplesOf(audio), c.expected);
      EXPECT_EQ(audio.sampleCount, static_cast<int32_t>(c.expected.size()));
      // A batch call delivers everything at once, so the full count equals the record's own count.
      EXPECT_EQ(audio.fullSampleCount, audio.sampleCount);
      EXPECT_EQ(audio.sampleRate, 22050);
      EXPECT_EQ(audio.bitsPerSample, 16);
      EXPECT_EQ(audio.audioMs, 0);  // below one millisecond
      EXPECT_GE(audio.synthesisMs, 0);
      cLumivox_FreeGeneratedAudio(&audio);
      EXPECT_EQ(audio.samples, nullptr);
      cLumivox_FreeModel(model);
    }
  }
}

TEST_F(LumivoxApi, BatchResultsOfEveryShapeAreCopiedSafely) {
  struct Case {
    const char* module;
    const char* phonemes;
    bool ok;
    std::vector<int16_t> expected;
    const char* log;
  };
  // The last two rows must log an error: defaults() never asks for a stop, so whatever these
  // modules raise cannot be taken for one.
  const Case cases[] = {
      {"lumivox_silent", "a b", true, {}, ""},
      {"lumivox_float_result", "ab", true, ids({1, 2, 3, 4}), ""},        // converted to 16 bits
      {"lumivox_strided_result", "ab", true, ids({0, 2, 4, 6}), ""},      // made contiguous
      {"lumivox_wide_result", "ab", true, ids({1, 1}), ""},               // first dimension counts
      {"lumivox_five_inputs", "ab", false, {}, "[LVX_RUN] internal error\n"},
      {"lumivox_raises_stopped", "ab", false, {}, "[LVX_RUN] internal error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    cLumivoxModel* model = load(voice(c.module, ArchiveForm::Folder, c.module));
    ASSERT_NE(model, nullptr);
    cLumivoxGeneratedAudio audio;
    std::string log;
    EXPECT_EQ(synthesize(model, c.phonemes, defaults(), audio, log), c.ok);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(samplesOf(audio), c.expected);
    EXPECT_EQ(audio.sampleCount, static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(audio.fullSampleCount, audio.sampleCount);
    // No samples is still a success: the array is null, and the real-time factor is 0 rather than
    // the result of a division by zero.
    if (c.ok && c.expected.empty()) {
      EXPECT_EQ(audio.samples, nullptr);
      EXPECT_EQ(audio.audioMs, 0);
      EXPECT_EQ(audio.realTimeFactor, 0.0f);
    }
    // The record was filled with a pattern before the call, so zeros here prove that it was
    // cleared on the failure path.
    if (!c.ok) {
      EXPECT_EQ(audio.samples, nullptr);
      EXPECT_EQ(audio.sampleRate, 0);
    }
    cLumivox_FreeGeneratedAudio(&audio);
    cLumivox_FreeModel(model);
  }
}

TEST_F(LumivoxApi, StopRequestsEndCallsQuietlyWhileTheModuleAsks) {
  const Entries streaming{{"features", "with_streaming_support,with_options_parameter"}};
  cLumivoxModel* echo = load(voice("stop_echo", ArchiveForm::Zip, "lumivox_echo4"));
  cLumivoxModel* voiceModel = load(voice("stop_voice", ArchiveForm::Folder, "lumivox_voice_120", streaming));
  ASSERT_NE(echo, nullptr);
  ASSERT_NE(voiceModel, nullptr);
  auto stopping = defaults();
  stopping.isStopRequested = answerTrue;

  // Runs with and without the streaming features, so both ways of calling "forward" meet the stop
  // operator.
  for (cLumivoxModel* model : {echo, voiceModel}) {
    cLumivoxGeneratedAudio audio;
    std::string log;
    EXPECT_FALSE(synthesize(model, "a b", stopping, audio, log));
    // The empty log is what tells a stop from a failure, as both return false.
    EXPECT_EQ(log, "");
    EXPECT_EQ(audio.samples, nullptr);
    EXPECT_EQ(audio.sampleCount, 0);
    EXPECT_EQ(audio.fullSampleCount, 0);
    // The next call, with nobody asking to stop, runs normally.
    auto going = defaults();
    // Repeats the call on the same model to show that neither the stop flag nor the old options
    // leak into the next call.
    going.isStopRequested = answerFalse;
    EXPECT_TRUE(synthesize(model, "a b", going, audio, log)) << log;
    EXPECT_GT(audio.sampleCount, 0);
    cLumivox_FreeGeneratedAudio(&audio);
  }

  // A stop while the stream starts: false, no stream, no log line.
  cLumivoxStream* stream = reinterpret_cast<cLumivoxStream*>(0x1);
  testing::internal::CaptureStderr();
  // Uses the voice with both features, so the refusal comes from the stop request and not from
  // missing stream support.
  EXPECT_FALSE(cLumivox_StreamInit(engine, voiceModel, "a b", &stopping, &stream));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(stream, nullptr);

  // Once started, a stream is not stopped by the operator: the caller stops
  // asking for buffers.
  auto options = defaults();
  ASSERT_TRUE(cLumivox_StreamInit(engine, voiceModel, "h e l o", &options, &stream));
  // Changed only after the stream has started; the next buffer must still arrive in full.
  options.isStopRequested = answerTrue;
  cLumivoxGeneratedAudio audio;
  int32_t finished = 0;
  EXPECT_TRUE(cLumivox_StreamNextBuffer(stream, &audio, &finished));
  // One step of 4 frames with 60 samples each.
  EXPECT_EQ(audio.sampleCount, 240);
  cLumivox_FreeGeneratedAudio(&audio);
  cLumivox_FreeStream(stream);
  cLumivox_FreeModel(echo);
  cLumivox_FreeModel(voiceModel);
}

TEST_F(LumivoxApi, StreamsDeliverTheWholeUtteranceInSteps) {
  const Entries streaming{{"features", "with_streaming_support,with_options_parameter"}};
  // 4 words of 2 frames, 60 samples per frame, 4 frames per step; frame k
  // (from 1) sounds as the value 1000 k.
  std::vector<int16_t> expected;
  // 8 frames of 60 samples make 480 values, from 1000 to 8000, so a lost, repeated or swapped
  // frame changes the comparison.
  for (int frame = 1; frame <= 8; ++frame) expected.insert(expected.end(), 60, static_cast<int16_t>(1000 * frame));
  for (ArchiveForm form : kForms) {
    // Speed 0 and speed 1 both mean no change and must give the same audio and no log line.
    for (float speed : {0.0f, 1.0f}) {
      SCOPED_TRACE(std::string(modeltest::formName(form)) + " speed " + std::to_string(speed));
      cLumivoxModel* model =
          load(voice(std::string("stream_") + modeltest::formName(form), form, "lumivox_voice_120", streaming));
      ASSERT_NE(model, nullptr);
      auto options = defaults();
      options.speed = speed;
      cLumivoxStream* stream = nullptr;
      testing::internal::CaptureStderr();
      ASSERT_TRUE(cLumivox_StreamInit(engine, model, "h e l o", &options, &stream));
      std::vector<int16_t> all;
      std::vector<int32_t> counts;
      int32_t finished = 0;
      // The limit of 10 steps ends the test when a stream never reports finished.
      for (int step = 0; step < 10 && !finished; ++step) {
        cLumivoxGeneratedAudio audio;
        std::memset(&audio, 0x5a, sizeof audio);
        ASSERT_TRUE(cLumivox_StreamNextBuffer(stream, &audio, &finished));
        // Every step reports the length of the whole utterance, not its own 240 samples.
        EXPECT_EQ(audio.fullSampleCount, 480);
        EXPECT_EQ(audio.sampleRate, 22050);
        EXPECT_EQ(audio.bitsPerSample, 16);
        // 240 / 22050 s is 10.88 ms, rounded down.
        EXPECT_EQ(audio.audioMs, 10);  // 240 samples
        counts.push_back(audio.sampleCount);
        const auto part = samplesOf(audio);
        all.insert(all.end(), part.begin(), part.end());
        cLumivox_FreeGeneratedAudio(&audio);
      }
      // The capture spans the start and all steps, so a line from any of them would show.
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      // Exactly two steps: finished has to come with the last samples and not with an extra empty
      // buffer.
      EXPECT_EQ(counts, (std::vector<int32_t>{240, 240}));
      EXPECT_EQ(all, expected);
      cLumivox_FreeStream(stream);
      cLumivox_FreeModel(model);
    }
  }
}

TEST_F(LumivoxApi, SpeedStretchesTheMelBeforeTheFirstBuffer) {
  const Entries streaming{{"features", "with_streaming_support,with_options_parameter"}};
  // The probe answers the mel's second channel (frames numbered from 1) and
  // then the frame count the library left in the state.
  auto range = [](int first, int last, int step) {
    std::vector<int16_t> v;
    for (int x = first; x <= last; x += step) v.push_back(static_cast<int16_t>(x));
    return v;
  };
  // Nearest-neighbour stretching at speed 0.5 shows each frame twice, which this builds.
  auto repeatEach = [](const std::vector<int16_t>& v) {
    std::vector<int16_t> out;
    for (auto x : v) out.insert(out.end(), {x, x});
    return out;
  };
  struct Case {
    const char* module;
    float speed;
    std::vector<int16_t> expected;
    int32_t expectedSamples;  // frames x hop 3
    const char* log;
  };
  // At speed 0.5 the 64 frames before the overlap become 128, then the first 16 of those (1 1 2 2
  // up to 8 8) are appended. Overlap frames are not counted, so the state holds 128 and the
  // expected samples are 128 x 3 = 384. At speed 1 the mel stays at 80 frames and the count at 64.
  const Case cases[] = {
      // 80 frames, 16 of them overlap: 64 stretched to 32, then the first 16 again.
      {"lumivox_speed_probe", 2.0f, range(1, 63, 2) + range(1, 31, 2) + ids({32}), 96,
       "[LVX_RUN] Changing speed to 2.00\n"},
      {"lumivox_speed_probe", 0.5f, repeatEach(range(1, 64, 1)) + repeatEach(range(1, 8, 1)) + ids({128}), 384,
       "[LVX_RUN] Changing speed to 0.50\n"},
      {"lumivox_speed_probe", 1.0f, range(1, 80, 1) + ids({64}), 192, ""},
      // no overlap: nothing dropped, nothing appended
      {"lumivox_speed_probe_no_overlap", 2.0f, range(1, 79, 2) + ids({40}), 120, "[LVX_RUN] Changing speed to 2.00\n"},
      // an overlap longer than the mel takes the whole mel
      {"lumivox_speed_probe_long_tail", 2.0f, ids({0}), 0, "[LVX_RUN] Changing speed to 2.00\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " speed " + std::to_string(c.speed));
    cLumivoxModel* model = load(voice(c.module, ArchiveForm::Folder, c.module, streaming));
    ASSERT_NE(model, nullptr);
    auto options = defaults();
    options.speed = c.speed;
    cLumivoxStream* stream = nullptr;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(cLumivox_StreamInit(engine, model, "a", &options, &stream));
    // Checked before the first buffer is requested, so the speed change must belong to the stream
    // start.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    cLumivoxGeneratedAudio audio;
    int32_t finished = 0;
    ASSERT_TRUE(cLumivox_StreamNextBuffer(stream, &audio, &finished));
    // The probe answers everything in one step, so one buffer holds the complete result.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(samplesOf(audio), c.expected);
    EXPECT_EQ(audio.fullSampleCount, c.expectedSamples);
    cLumivox_FreeGeneratedAudio(&audio);
    cLumivox_FreeStream(stream);
    cLumivox_FreeModel(model);
  }
}

TEST_F(LumivoxApi, StreamsRefuseModelsWithoutTheFeaturesAndReportFailedSteps) {
  // The module itself can stream; only the missing feature name makes the library refuse it.
  cLumivoxModel* batchOnly = load(voice("batch_only", ArchiveForm::Folder, "lumivox_voice_120",
                                        {{"features", "with_options_parameter"}}));
  ASSERT_NE(batchOnly, nullptr);
  auto options = defaults();
  cLumivoxStream* stream = reinterpret_cast<cLumivoxStream*>(0x1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(cLumivox_StreamInit(engine, batchOnly, "a b", &options, &stream));
  // A refusal is reported by the return value alone.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(stream, nullptr);
  cLumivox_FreeModel(batchOnly);

  // 200 samples per word, one frame (100 samples) per step; step 2 fails.
  cLumivoxModel* failing = load(voice("failing", ArchiveForm::Zip, "lumivox_voice_200_fail2",
                                      {{"features", "with_streaming_support,with_options_parameter"}}));
  ASSERT_NE(failing, nullptr);
  options.speed = 2.0f;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(cLumivox_StreamInit(engine, failing, "a b c", &options, &stream));
  cLumivoxGeneratedAudio audio;
  // A value the library does not write itself: the successful step must replace it with 0, and the
  // failing one must leave it.
  int32_t finished = 7;
  ASSERT_TRUE(cLumivox_StreamNextBuffer(stream, &audio, &finished));
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(audio.sampleCount, 100);
  // 3 words of 2 frames are 6 frames, halved to 3 at speed 2, and 3 x 100 samples give 300.
  EXPECT_EQ(audio.fullSampleCount, 300);  // 6 frames at speed 2
  cLumivox_FreeGeneratedAudio(&audio);
  finished = 7;
  EXPECT_FALSE(cLumivox_StreamNextBuffer(stream, &audio, &finished));
  EXPECT_EQ(finished, 7);
  // The record still held the freed first buffer's fields, so the failing step has to clear them
  // itself.
  EXPECT_EQ(audio.samples, nullptr);
  EXPECT_EQ(audio.sampleCount, 0);
  EXPECT_EQ(audio.fullSampleCount, 0);
  // The capture began before the stream start, so the speed line is the only output and the failed
  // step adds none.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[LVX_RUN] Changing speed to 2.00\n");
  cLumivox_FreeStream(stream);
  cLumivox_FreeModel(failing);
}

TEST_F(LumivoxApi, SecondInitializeKeepsTheStopOperatorWorking) {
  testing::internal::CaptureStderr();
  // The suite set-up has already initialised the library, so this call meets a stop operator that
  // is registered and must not register it twice.
  EXPECT_TRUE(cLumivox_Initialize());
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[LVX_RUN] ptv: ", 0), 0u);
  cLumivoxModel* model = load(voice("again", ArchiveForm::Folder, "lumivox_echo4"));
  ASSERT_NE(model, nullptr);
  auto stopping = defaults();
  stopping.isStopRequested = answerTrue;
  cLumivoxGeneratedAudio audio;
  std::string log;
  // Shows that the operator still reaches the current options after the repeated call; the run
  // after it shows that normal synthesis works too.
  EXPECT_FALSE(synthesize(model, "a", stopping, audio, log));
  EXPECT_EQ(log, "");
  EXPECT_TRUE(synthesize(model, "a", defaults(), audio, log)) << log;
  cLumivox_FreeGeneratedAudio(&audio);
  cLumivox_FreeModel(model);
}

TEST_F(LumivoxApi, LibraryExportsExactlyItsCFunctions) {
  // The environment variable takes precedence over the build folder compiled into the test, so the
  // test can run against another output folder.
  const char* bin = std::getenv("TALVEX_BIN_DIR");
  const std::string path = (bin ? std::string(bin) : std::string(TALVEX_BINARY_DIR) + "/bin") + "/libLumivox.so";
  // RTLD_NOLOAD gives a handle only when this file is already in the process, so the copy the test
  // is using gets inspected. A different path fails at the assertion below instead of loading a
  // second copy.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name :
       {"cLumivox_Initialize", "cLumivox_Finalize", "cLumivox_CreateEngine", "cLumivox_FreeEngine",
        "cLumivox_CreateModelFromPath", "cLumivox_FreeModel", "cLumivox_GetVoiceName", "cLumivox_GetVoiceLang",
        "cLumivox_IsStreamSupported", "cLumivox_CreateSynthesizeOptions", "cLumivox_SynthesizeToBuffer",
        "cLumivox_FreeGeneratedAudio", "cLumivox_StreamInit", "cLumivox_StreamNextBuffer", "cLumivox_FreeStream"})
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  // The library's own C++ names stay inside it.
  EXPECT_EQ(dlsym(library, "_ZN11lumivox_tts10stopKernelEl"), nullptr);
  // These are C++ mangled names written out by hand; after a rename in the library they must be
  // updated, or the lookup returns null without proving anything.
  EXPECT_EQ(dlsym(library, "_ZN11lumivox_tts14currentOptionsE"), nullptr);
  // dlopen added a reference even with RTLD_NOLOAD; this gives it back, and the library stays
  // loaded for the suite tear-down.
  dlclose(library);
}
