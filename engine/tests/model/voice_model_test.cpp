// The voice model over the three runtimes (synthetic DNN voices from the
// runner's generator, the Piper runtime's stand-in, TorchScript voices from
// scripted fixture modules): archives of each
// family in each form load in the background, synthesise to a buffer and as
// a stream, and unload; failed loads, prepopulated sentences and clips.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "DnnVoiceEntries.h"
#include "VoiceArchiveFixture.h"
#include "../../../lumivox_tts/tests/TorchScriptFixtures.h"
#include "cLumivox.h"
#include "cPiper.h"
#include "model/ClipCodec.h"
#include "model/cTalvexModelImpl.h"

using modeltest::ArchiveForm;
using talvexengine::BackgroundLoadingException;
using talvexengine::ModelAudio;
using talvexengine::StreamHandle;
using Entries = std::map<std::string, std::string>;

namespace {

// One row per voice family, read by the three tests that loop over families or pick one. The
// expected numbers must agree with what the row's own entries script: piper's 160 samples per
// phoneme and 16000 Hz also stand in its model.onnx.json, so change both together.
struct Family {
  const char* name;
  Entries entries;
  const char* phonemes;   // four phonemes in the family's input form
  const char* loggedType; // the engine type as the log shows it
  int sampleRate;
  // Read only where a stream is expected, so the dnn row, which has none, leaves it at zero. That
  // is why the buffer length has a field of its own and isn't worked out from this one.
  int samplesPerPhoneme;
  size_t bufferSamples;  // of the four phonemes
  bool streams;
  int phonemizerType;
  Entries failingEntries;  // the same voice scripted to fail its load
};

// Takes the base map by value, so the caller's map stays as it was. An entry in changed replaces
// one of the same name or is added; nothing can be removed this way.
Entries with(Entries entries, const Entries& changed) {
  for (const auto& [name, content] : changed) entries[name] = content;
  return entries;
}

// Builds new rows on each call and reads the bytes of a scripted module, so it must be called
// after SetUpTestSuite has prepared the modules. The order matters too: the gate test takes row 1
// as piper.
std::vector<Family> families() {
  return {
      {"dnn",
       // Four hidden layers of 1024 make the load take a while.
       with(modeltest::dnnVoiceEntries("voice1", {1024, 1024, 1024, 1024}), {{"lang", "he-IL"}}),
       "h e l o",
       "MRLN",
       22050,
       0,
       modeltest::dnnVoiceSamples(4),
       false,
       0,
       with(modeltest::dnnVoiceEntries("voice1"),
            {{"conf/test_synth_voice1.conf", "[Paths]\nwork = w\n[Labels]\nlabel_style = hts\n"}})},
      {"piper",
       {{"engine_type", " piper\n"},
        {"lang", "en-US"},
        {"model.onnx", "onnx"},
        {"model.onnx.json",
         R"({"audio":{"sample_rate":16000},"phoneme_type":"espeak","streaming":true,)"
         R"("standin":{"samples_per_phoneme":160,"part_phonemes":2}})"}},
       "1,20,33,2",
       "PIPR",
       16000,
       160,
       4 * 160,
       true,
       1,
       {{"engine_type", "piper"},
        {"model.onnx", "onnx"},
        {"model.onnx.json", R"({"standin":{"fail_load":"corrupt model"}})"}}},
      {"glowtts_melgan",
       {{"engine_type", "glowtts_melgan"},
        {"lang", "EN-au"},
        {"version", "3"},
        {"features", "with_streaming_support,with_options_parameter"},
        {"module.pt", torchscriptfixtures::bytes("lumivox_voice_120_slow_load")}},
       "h e l o",
       "LVX_RUN",
       22050,
       120,
       4 * 120,
       true,
       0,
       {{"engine_type", "glowtts_melgan"}, {"module.pt", "not a TorchScript module"}}},
  };
}

// Holds the Piper runtime's model load at a gate the test opens, and notes
// the thread the load ran on. Unarmed, the load passes straight through.
class PiperLoadGate {
public:
  // Limit of the waits below: far beyond any scheduler delay on a loaded
  // machine, so reaching it means a hang (or a load on the caller's thread).
  static constexpr auto kHangLimit = std::chrono::seconds(60);

  // A static local is built once even if two threads get here together, so the test thread and the
  // loader thread share one gate.
  static PiperLoadGate& instance() {
    static PiperLoadGate gate;
    return gate;
  }

  // Must come before loadModel. It also clears what the last round left: a stale open would let
  // the load straight through, and a stale reached would make waitReached return before the load
  // had started.
  void arm() {
    std::lock_guard<std::mutex> lock(mutex);
    armed = true;
    open = reached = timedOut = false;
    loadThread = std::thread::id();
  }

  // Called by the runtime's load: waits while armed and closed.
  void pass() {
    // The wait below needs a lock it can give up while sleeping; otherwise waitReached and release
    // could never take the mutex while a load is held here.
    std::unique_lock<std::mutex> lock(mutex);
    if (!armed) return;
    loadThread = std::this_thread::get_id();
    reached = true;
    changed.notify_all();
    // wait_for with a predicate returns the predicate's value at the end, so timedOut becomes true
    // only if the limit passes with the gate still closed. The load then goes on instead of
    // hanging, and the test sees the flag.
    timedOut = !changed.wait_for(lock, kHangLimit, [this] { return open; });
  }

  // True once a load has reached the gate (waits for it at most kHangLimit).
  bool waitReached() {
    std::unique_lock<std::mutex> lock(mutex);
    // Shares one condition variable with pass, which waits for open. Each side has its own
    // predicate, so a wake-up meant for the other only sends it back to sleep.
    return changed.wait_for(lock, kHangLimit, [this] { return reached; });
  }

  // Lets the held load go on and disarms the gate.
  void release() {
    {
      // Both flags change under one lock: open frees the load held now, and clearing armed lets
      // later loads pass without stopping. The notify comes after the lock is gone, so a woken
      // thread needn't wait for it. Calling this with no load held does no harm, which the scope
      // guard in the gate test relies on.
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
      armed = false;
    }
    changed.notify_all();
  }

  std::thread::id thread() {
    // The loader thread writes this field, so it is read under the lock. It holds a default id,
    // equal to no running thread, until a load reaches the armed gate.
    std::lock_guard<std::mutex> lock(mutex);
    return loadThread;
  }
  bool waitedTooLong() {
    std::lock_guard<std::mutex> lock(mutex);
    return timedOut;
  }

private:
  std::mutex mutex;
  std::condition_variable changed;
  bool armed = false;
  bool open = false;
  bool reached = false;
  bool timedOut = false;
  std::thread::id loadThread;
};

bool neverStop(void*) { return false; }
bool alwaysStop(void*) { return true; }

// Value initialisation zeroes the fields not named here, so useDenoiser starts at 0. Speed and
// pitch must be set, as zero would not mean normal, and the stop callback is set so that no test
// passes a null one.
cTalvexSynthesizeOptions defaultOptions() {
  cTalvexSynthesizeOptions o{};
  o.isStopRequested = neverStop;
  o.speed = 1.0f;
  o.pitch = 1.0f;
  return o;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every forwarding call of a model whose load failed.
const std::pair<const char*, std::function<void(cTalvexModelImpl&)>> kForwardingCalls[] = {
    {"isStreamSupported", [](cTalvexModelImpl& m) { m.isStreamSupported(); }},
    {"getPhonemizerType", [](cTalvexModelImpl& m) { m.getPhonemizerType(); }},
    {"canStreamChangeSpeed", [](cTalvexModelImpl& m) { m.canStreamChangeSpeed(); }},
    {"synthesizeToBuffer",
     [](cTalvexModelImpl& m) {
       auto o = defaultOptions();
       m.synthesizeToBuffer(nullptr, "a b", &o);
     }},
    {"startStream",
     [](cTalvexModelImpl& m) {
       auto o = defaultOptions();
       m.startStream(nullptr, "a b", &o);
     }},
    {"nextStream",
     [](cTalvexModelImpl& m) {
       // An empty handle is enough: a model that failed to load has to raise before it looks at
       // the handle. On a loaded model the same call returns a part that isn't ok, as the dnn
       // family shows below.
       StreamHandle h = talvexengine::emptyStreamHandle();
       m.nextStream(h);
     }},
    {"assertModelLoaded", [](cTalvexModelImpl& m) { m.assertModelLoaded(false); }},
};

}  // namespace

// The engine layer's calls come here first (this program's definition wins
// over the library's); the runtime's own one is the next in line.
extern "C" bool cPiper_CreateModelFromPath(cPiperModel** out, const char* path, const char* voiceName) {
  using Create = bool (*)(cPiperModel**, const char*, const char*);
  // RTLD_NEXT looks the name up in the objects after this one, which skips the definition here and
  // avoids endless recursion. The static keeps the result, so the lookup runs once.
  static const auto runtime = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "cPiper_CreateModelFromPath"));
  PiperLoadGate::instance().pass();
  // If no further definition is found, the pointer is null and the call reports a refused model
  // instead of jumping to address zero.
  return runtime != nullptr && runtime(out, path, voiceName);
}

// Modules and the TorchScript runtime are set up once for the suite, while googletest builds a new
// fixture object, and so a new temporary folder, for each test. Archive names therefore need to
// differ only within one test.
class VoiceModel : public ::testing::Test {
protected:
  // The TorchScript voices' modules, scripted in one run; their runtime
  // registers the stop operator they call (the engine API does this in its
  // initialisation).
  static void SetUpTestSuite() {
    torchscriptfixtures::prepare({"lumivox_voice_120_slow_load", "lumivox_voice_200_fail2", "lumivox_voice_50"});
    cLumivox_Initialize();
  }
  static void TearDownTestSuite() { cLumivox_Finalize(); }
  modeltest::TempFolder tmp;
};

// Runs three families in three archive forms, nine full life cycles: load, buffer, stream, unload,
// then a call on the unloaded model. The log is checked last, so it covers the whole cycle.
TEST_F(VoiceModel, EachFamilyInEachFormLoadsInBackgroundSynthesisesAndUnloads) {
  for (const auto& family : families()) {
    for (ArchiveForm form : {ArchiveForm::Folder, ArchiveForm::Zip, ArchiveForm::Dat}) {
      SCOPED_TRACE(std::string(family.name) + " as " + modeltest::formName(form));
      const std::string path = modeltest::writeArchive(
          tmp.path, std::string(family.name) + "_" + modeltest::formName(form), form, family.entries, "voice1");

      // Capturing starts before the model exists because the loader thread writes some of the
      // expected lines. googletest allows one stderr capture at a time, so each round must collect
      // its own before the next begins.
      testing::internal::CaptureStderr();
      cTalvexModelImpl model;
      cTalvexModelLoadOptions load{"voice1", true};
      // With a background load, true says only that the archive was accepted. Whether the runtime
      // took the model shows at the first forwarding call.
      ASSERT_TRUE(model.loadModel(path, &load));
      EXPECT_EQ(model.engineType, family.name);
      EXPECT_EQ(model.voiceName, "voice1");

      auto options = defaultOptions();
      // Called with no wait in between, on purpose: the call itself has to wait for the background
      // load. Piper's four phonemes at 160 samples each then give 640 samples.
      ModelAudio buffer = model.synthesizeToBuffer(nullptr, family.phonemes, &options);
      EXPECT_TRUE(buffer.ok);
      EXPECT_EQ(buffer.sampleRate, family.sampleRate);
      EXPECT_EQ(buffer.samples.size(), family.bufferSamples);
      EXPECT_EQ(size_t(buffer.fullSampleCount), family.bufferSamples);
      EXPECT_FALSE(buffer.finished);
      EXPECT_EQ(model.getPhonemizerType(), family.phonemizerType);
      EXPECT_EQ(model.isStreamSupported(), family.streams);
      EXPECT_EQ(model.canStreamChangeSpeed(), family.streams);

      StreamHandle stream = model.startStream(nullptr, family.phonemes, &options);
      if (family.streams) {
        ASSERT_TRUE(stream);
        size_t total = 0;
        int parts = 0;
        // The limit of 10 ends the loop if finished never comes. The counter also rises for the
        // last part, so it equals the number of parts received: piper makes two phonemes per part,
        // 320 and 320 samples, which gives 2 parts and 640 samples.
        for (bool finished = false; !finished && parts < 10; ++parts) {
          ModelAudio part = model.nextStream(stream);
          EXPECT_TRUE(part.ok);
          EXPECT_EQ(part.sampleRate, family.sampleRate);
          // Each part already carries the length of the whole sentence, not its own: 640 for piper
          // even while only 320 samples have arrived.
          EXPECT_EQ(part.fullSampleCount, 4 * family.samplesPerPhoneme);
          total += part.samples.size();
          finished = part.finished;
        }
        EXPECT_EQ(parts, 2);
        EXPECT_EQ(total, size_t(4 * family.samplesPerPhoneme));
      } else {
        EXPECT_FALSE(stream);
        // A family without streams gives an empty handle, and reading from it is no error. The
        // part is neither ok nor finished, so a loop that tests only finished would never end
        // here.
        ModelAudio part = model.nextStream(stream);
        EXPECT_FALSE(part.ok);
        EXPECT_FALSE(part.finished);
        EXPECT_TRUE(part.samples.empty());
      }
      // The handle came from this model's runtime, so it is dropped before the model is unloaded.
      stream.reset();
      model.unload();
      EXPECT_THROW(model.synthesizeToBuffer(nullptr, family.phonemes, &options), std::runtime_error);
      // A second unload has nothing left to free and must stay quiet, unlike synthesis, which
      // raises once the model is gone.
      EXPECT_NO_THROW(model.unload());
      const std::string log = testing::internal::GetCapturedStderr();
      EXPECT_TRUE(contains(log, "[talvex/model] Engine type: " + std::string(family.loggedType) + "\n")) << log;
      EXPECT_TRUE(contains(log, "[talvex/model] Loading model from path: " + path + "\n")) << log;
      EXPECT_TRUE(contains(log, "[talvex/bg] [model] Load in background\n")) << log;
      EXPECT_TRUE(contains(log, "[talvex/bg] [model] Load completed\n")) << log;
    }
  }
}

// Proves that loadModel returns early without relying on timing. The runtime's load is stopped at
// the gate, so if loadModel comes back at all before the limit, it did not wait for that load.
TEST_F(VoiceModel, BackgroundLoadReturnsWhileTheRuntimeLoadsOnTheLoaderThread) {
  const Family piper = families()[1];
  ASSERT_STREQ(piper.name, "piper");
  for (ArchiveForm form : {ArchiveForm::Folder, ArchiveForm::Zip, ArchiveForm::Dat}) {
    SCOPED_TRACE(modeltest::formName(form));
    const std::string path =
        modeltest::writeArchive(tmp.path, std::string("gated_") + modeltest::formName(form), form, piper.entries, "voice1");
    testing::internal::CaptureStderr();
    PiperLoadGate& gate = PiperLoadGate::instance();
    cTalvexModelImpl model;
    gate.arm();
    {
      // Opens the gate however this block ends, before the model's
      // destructor joins its loader thread.
      std::unique_ptr<PiperLoadGate, void (*)(PiperLoadGate*)> opener(&gate, [](PiperLoadGate* g) { g->release(); });
      cTalvexModelLoadOptions load{"voice1", true};
      ASSERT_TRUE(model.loadModel(path, &load));
      // The runtime's load cannot end before the gate opens below.
      EXPECT_FALSE(model.loader.waitLoadedFor(0)) << "loadModel waited for the runtime's load";
      // Has to come before the thread id is compared: the id is set only when the load reaches the
      // gate, and the default id would differ from this thread's and pass for nothing.
      ASSERT_TRUE(gate.waitReached()) << "the runtime's load never started";
      EXPECT_FALSE(gate.waitedTooLong()) << "the gate was held closed until the limit: loadModel did not return";
      EXPECT_NE(gate.thread(), std::this_thread::get_id()) << "the runtime's load ran on the caller's thread";
    }
    // The gate opened when the block above ended, but the load may still be running; this call
    // waits for its end and then reports the outcome.
    EXPECT_NO_THROW(model.assertModelLoaded(false));
    EXPECT_EQ(model.getPhonemizerType(), piper.phonemizerType);
    model.unload();
    testing::internal::GetCapturedStderr();
    if (HasFailure()) break;  // each further form would wait out the limit again
  }
}

// Each family fails once in the background and once synchronously. However the failure first
// shows, later calls must all raise the same exception, and unload must still work.
TEST_F(VoiceModel, FailedLoadMakesEveryForwardingCallRaiseAndUnloadStillSucceeds) {
  for (const auto& family : families()) {
    for (bool background : {true, false}) {
      SCOPED_TRACE(std::string(family.name) + (background ? " background" : " wait"));
      const std::string path = modeltest::writeArchive(
          tmp.path, std::string("fail_") + family.name + (background ? "_bg" : "_wait"), ArchiveForm::Zip,
          family.failingEntries, "voice1");
      testing::internal::CaptureStderr();
      {
        // The inner scope destroys the model, and with it the loader, before the captured log is
        // read.
        cTalvexModelImpl model;
        cTalvexModelLoadOptions load{nullptr, background};
        if (!background && std::string(family.name) == "dnn") {
          // The DNN runner reports a failed load by raising; a synchronous
          // load passes that on to the engine API.
          try {
            model.loadModel(path, &load);
            ADD_FAILURE() << "no exception";
          } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unsupported label style requested: hts");
          }
        } else {
          // True in spite of the failing entries. In the background the outcome isn't known yet,
          // and in a synchronous load the piper and glowtts_melgan refusals are kept in the loader
          // instead of being returned.
          ASSERT_TRUE(model.loadModel(path, &load));
        }
        // The calls run one after another on the same model, which also shows that the failure
        // stays: raising it once must not use it up.
        for (const auto& [name, call] : kForwardingCalls) {
          SCOPED_TRACE(name);
          try {
            call(model);
            ADD_FAILURE() << "no exception";
          } catch (const BackgroundLoadingException& e) {
            EXPECT_STREQ(e.what(), "loading failed");
          }
        }
        EXPECT_NO_THROW(model.unload());
        EXPECT_FALSE(model.impl);
      }
      const std::string log = testing::internal::GetCapturedStderr();
      EXPECT_TRUE(contains(log, "[talvex/bg] [model] Load failed\n")) << log;
    }
  }
}

// Both voices make 200 samples per phoneme, one phoneme per part, and are scripted to fail at part
// 2. So a stream gives one good part and then its end, while the buffer call on the same model
// still succeeds.
TEST_F(VoiceModel, StreamsTakeSpeedAndEndWhenAPartFails) {
  struct Case {
    const char* name;
    Entries entries;
    const char* phonemes;
    int samplesPerPhoneme;
  };
  const Case cases[] = {
      {"piper",
       {{"engine_type", "piper"},
        {"model.onnx", "x"},
        {"model.onnx.json",
         R"({"phoneme_type":"espeak","streaming":true,"standin":{"samples_per_phoneme":200,"part_phonemes":1,"fail_part":2}})"}},
       "5,6,7",
       200},
      {"lumivox",
       {{"engine_type", "glowtts_melgan"},
        {"features", "with_streaming_support,with_options_parameter"},
        {"module.pt", torchscriptfixtures::bytes("lumivox_voice_200_fail2")}},
       "a b c",
       200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = modeltest::writeArchive(tmp.path, std::string("speed_") + c.name, ArchiveForm::Folder,
                                                     c.entries, "");
    cTalvexModelImpl model;
    cTalvexModelLoadOptions load{nullptr, false};
    ASSERT_TRUE(model.loadModel(path, &load));
    auto options = defaultOptions();
    options.speed = 2.0f;
    StreamHandle stream = model.startStream(nullptr, c.phonemes, &options);
    ASSERT_TRUE(stream);
    ModelAudio first = model.nextStream(stream);
    EXPECT_FALSE(first.finished);
    // At speed 2 a phoneme of 200 samples shrinks to 100. The full count shrinks too: 3 * 200 / 2
    // = 300.
    EXPECT_EQ(first.samples.size(), size_t(c.samplesPerPhoneme / 2));
    EXPECT_EQ(first.fullSampleCount, 3 * c.samplesPerPhoneme / 2);
    ModelAudio failed = model.nextStream(stream);
    EXPECT_TRUE(failed.finished) << "a failing part must end the stream";
    EXPECT_TRUE(failed.samples.empty());
    // Buffer mode never hands the speed to the runtime.
    ModelAudio buffer = model.synthesizeToBuffer(nullptr, c.phonemes, &options);
    // With speed still at 2 in the options, the buffer holds all 3 * 200 = 600 samples.
    EXPECT_EQ(buffer.samples.size(), size_t(3 * c.samplesPerPhoneme));
    stream.reset();
    model.unload();
  }
}

// A refusal must leave three traces: the family's own error line, a failed loader and no
// completion line. The load is synchronous, so impl can be checked as soon as loadModel returns.
TEST_F(VoiceModel, RuntimeThatRefusesTheModelWritesItsFamilysErrorLine) {
  struct Case {
    const char* name;
    Entries entries;
    const char* errorLine;
  };
  const Case cases[] = {
      {"piper",
       {{"engine_type", "piper"}, {"model.onnx", "x"}, {"model.onnx.json", R"({"standin":{"fail_load":"bad"}})"}},
       "[talvex/model] Piper error\n"},
      {"lumivox",
       {{"engine_type", "glowtts_melgan"}, {"module.pt", "not a TorchScript module"}},
       "[talvex/model] Lumivox error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        modeltest::writeArchive(tmp.path, std::string("refuse_") + c.name, ArchiveForm::Folder, c.entries, "");
    testing::internal::CaptureStderr();
    {
      cTalvexModelImpl model;
      cTalvexModelLoadOptions load{nullptr, false};
      // The archive was read, so the create call succeeds; the loader holds the failure.
      ASSERT_TRUE(model.loadModel(path, &load));
      EXPECT_FALSE(model.impl);
      EXPECT_THROW(model.isStreamSupported(), BackgroundLoadingException);
      EXPECT_NO_THROW(model.unload());
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(log, c.errorLine)) << log;
    EXPECT_TRUE(contains(log, "[talvex/bg] [model] Load failed\n")) << log;
    EXPECT_FALSE(contains(log, "Model loading completed")) << log;
  }
}

TEST_F(VoiceModel, StopRequestsAndDenoiserReachTheRuntimesThatTakeThem) {
  const Entries lumivox{{"engine_type", "glowtts_melgan"},
                        {"features", "with_streaming_support,with_options_parameter"},
                        {"module.pt", torchscriptfixtures::bytes("lumivox_voice_50")}};
  Entries dnn = modeltest::dnnVoiceEntries("");
  // Without this entry the model has to fall back to the dnn family, which the engineType check
  // below confirms.
  dnn.erase("engine_type");
  cTalvexModelImpl lvx, dnnModel;
  cTalvexModelLoadOptions load{nullptr, false};
  ASSERT_TRUE(lvx.loadModel(modeltest::writeArchive(tmp.path, "stop_lvx", ArchiveForm::Folder, lumivox, ""), &load));
  ASSERT_TRUE(dnnModel.loadModel(modeltest::writeArchive(tmp.path, "stop_dnn", ArchiveForm::Folder, dnn, ""), &load));
  EXPECT_EQ(dnnModel.engineType, "dnn");  // no "engine_type" entry

  auto options = defaultOptions();
  options.isStopRequested = alwaysStop;
  // Started after both loads, so the log holds only what synthesis writes.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(lvx.synthesizeToBuffer(nullptr, "a b", &options).samples.empty());
  EXPECT_FALSE(lvx.startStream(nullptr, "a b", &options));
  // A stop is not an error: the result is ok but empty, so callers can't take ok to mean that
  // there is audio.
  ModelAudio stopped = dnnModel.synthesizeToBuffer(nullptr, "a b", &options);
  EXPECT_TRUE(stopped.ok);
  EXPECT_TRUE(stopped.samples.empty());
  // The stop has to be lifted first, or the denoiser call would come back empty too. Two phonemes
  // at 50 samples each then give the 100 expected.
  options.isStopRequested = neverStop;
  options.useDenoiser = 1;
  EXPECT_EQ(lvx.synthesizeToBuffer(nullptr, "a b", &options).samples.size(), 100u);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "[talvex/model_impl] Stop requested during init\n")) << log;
  EXPECT_TRUE(contains(log, "[talvex/model_impl] Denoiser: off\n")) << log;
  EXPECT_TRUE(contains(log, "[talvex/model_impl] Denoiser: on\n")) << log;
  lvx.unload();
  dnnModel.unload();
}

TEST_F(VoiceModel, ArchiveEntriesAreReadAsTheEngineNeedsThem) {
  struct Case {
    const char* name;
    Entries entries;
    bool supported;
    const char* engineType;
    const char* language;
    const char* line;  // a line the load writes
  };
  Entries dnnFiles = modeltest::dnnVoiceEntries("");
  dnnFiles.erase("engine_type");
  dnnFiles.erase("lang");
  // Hides the file's with function and works the other way round: insert keeps an entry that
  // already exists. The base must therefore lack engine_type and lang, which is why both were
  // erased above.
  auto with = [&](Entries extra) {
    Entries e = dnnFiles;
    e.insert(extra.begin(), extra.end());
    return e;
  };
  // The family is matched after trimming but with its case kept, so " piper\n" is accepted and
  // "Piper" refused, though both are logged as PIPR. A missing lang gives en_us, while an empty
  // one stays empty. A refused model keeps its engine type but gets no language.
  const Case cases[] = {
      {"no engine type, no lang", with({}), true, "dnn", "en_us", "[talvex/model] No lang\n"},
      {"piper between space and line break", with({{"engine_type", " piper\n"}, {"lang", "en"}}), true, "piper",
       "en_us", "[talvex/model] Engine type: PIPR\n"},
      {"capital Piper", with({{"engine_type", "Piper"}}), false, "Piper", "", "[talvex/model] Engine type: PIPR\n"},
      {"unknown family", with({{"engine_type", "wavenet"}}), false, "wavenet", "",
       "[talvex/model] Unsupported engine type\n"},
      {"EN-au", with({{"lang", " EN-au\n"}}), true, "dnn", "en_uk", "[talvex/model] Model lang: en_uk (EN-au)\n"},
      {"en-US", with({{"lang", "en-US"}}), true, "dnn", "en_us", "[talvex/model] Engine type: MRLN\n"},
      {"he-IL", with({{"lang", "he-IL"}}), true, "dnn", "he", "[talvex/model] Model lang: he (he-IL)\n"},
      {"no mapping", with({{"lang", "Fr-CA"}}), true, "dnn", "fr_ca", "[talvex/model] Model lang: fr_ca (Fr-CA)\n"},
      {"empty lang", with({{"lang", ""}}), true, "dnn", "", "[talvex/model] Model lang:  ()\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cTalvexModelImpl model;
    cTalvexModelLoadOptions load{nullptr, true};
    const std::string path =
        modeltest::writeArchive(tmp.path, "entries" + std::to_string(n++), ArchiveForm::Folder, c.entries, "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(model.loadModel(path, &load), c.supported);
    // Taken without waiting for the background load, so each expected line must already be written
    // when loadModel returns.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(model.engineType, c.engineType);
    EXPECT_EQ(model.voiceLanguage, c.language);
    EXPECT_EQ(contains(log, "Unsupported engine type"), !c.supported);
    EXPECT_TRUE(contains(log, c.line)) << log;
    EXPECT_TRUE(contains(log, "[talvex/model] Loading model from path: " + path + "\n")) << log;
    if (c.supported) model.unload();
  }
}

TEST_F(VoiceModel, FeaturesAndLookupKeepTheirPiecesAsWritten) {
  // Features are trimmed as a whole and then split at commas, so the second keeps its leading
  // space. A lookup line splits at its first tab: the sentence keeps its trailing space, the
  // phonemes lose the line ending. Lines without a tab or without phonemes are dropped, and a
  // repeated sentence takes the last value.
  const Entries entries = with(modeltest::dnnVoiceEntries("v"), {
      {"features", " use_smooth_phonemes, second\n"},
      {"prepopulated/lookup.txt",
       "Hello world\tHH AH\tL OW\n"
       "trailing \tT R\r\n"
       "no tab here\n"
       "onlytab\t\n"
       "Hello world\tOVERWRITTEN\n"
       "Good day\tG UH D\n"},
  });
  cTalvexModelImpl model;
  cTalvexModelLoadOptions load{nullptr, false};
  ASSERT_TRUE(model.loadModel(modeltest::writeArchive(tmp.path, "lookup", ArchiveForm::Zip, entries, "v"), &load));
  EXPECT_TRUE(model.features.count("use_smooth_phonemes"));
  EXPECT_TRUE(model.features.count(" second"));
  EXPECT_FALSE(model.features.count("second"));

  struct Case {
    const char* sentence;
    bool found;
    const char* phonemes;
  };
  const Case cases[] = {
      {"Hello world", true, "OVERWRITTEN"},
      {"Good day", true, "G UH D"},
      {"trailing ", true, "T R"},
      {"trailing", false, "untouched"},
      {"good day", false, "untouched"},
      {"no tab here", false, "untouched"},
      {"onlytab", false, "untouched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    // A marker value, so that a miss can be seen to leave the output string alone.
    std::string phonemes = "untouched";
    EXPECT_EQ(model.getPhonemesFromLookup(c.sentence, phonemes), c.found);
    EXPECT_EQ(phonemes, c.phonemes);
  }
  // Needs a model of its own, because in the table above the line with two tabs is overwritten by
  // a later one. Here the second tab stays in the value.
  cTalvexModelImpl twoTabs;
  ASSERT_TRUE(twoTabs.loadModel(
      modeltest::writeArchive(tmp.path, "twotabs", ArchiveForm::Folder,
                              with(modeltest::dnnVoiceEntries(""), {{"prepopulated/lookup.txt", "A b\tP1\tP2"}}), ""),
      &load));
  std::string phonemes;
  ASSERT_TRUE(twoTabs.getPhonemesFromLookup("A b", phonemes));
  EXPECT_EQ(phonemes, "P1\tP2");
  model.unload();
  twoTabs.unload();
}

TEST(VoiceModelNames, SanitizeAndClipNames) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Known names match in any case; an unknown one comes back unchanged.
  const Case sanitized[] = {{"glowtts_melgan", "LVX_RUN"}, {"dnn", "MRLN"}, {"piper", "PIPR"},
                            {"DNN", "MRLN"},              {"Piper", "PIPR"}, {"other", "other"}};
  for (const auto& c : sanitized) EXPECT_EQ(talvexengine::sanitize(c.input), c.expected) << c.input;

  // Each byte is written in hex with no separator: "a b" is 61, 20, 62. A byte of 0x80 or more is
  // widened as a negative number first, so 0xc3 becomes ffffffc3. Archives are searched by these
  // exact names, so the long form has to stay.
  const Case names[] = {{"hello", "68656c6c6f"}, {"\xc3\xa9", "ffffffc3ffffffa9"}, {"", ""}, {"a b", "612062"}};
  for (const auto& c : names) EXPECT_EQ(talvexengine::prepopulatedName(c.input), c.expected) << c.input;
}

namespace {

// A tone between two stretches of silence, so trimming has something to cut.
std::vector<int16_t> paddedTone(int rate, double toneSeconds, double silenceSeconds) {
  // At 22050 Hz with 0.5 s of tone and 0.2 s of silence, this gives 4410 + 11025 + 4410 = 19845
  // samples.
  const int pad = static_cast<int>(rate * silenceSeconds), len = static_cast<int>(rate * toneSeconds);
  std::vector<int16_t> s(static_cast<size_t>(pad), 0);
  for (int i = 0; i < len; ++i) s.push_back(static_cast<int16_t>(9000 * std::sin(2 * M_PI * 330.0 * i / rate)));
  s.insert(s.end(), static_cast<size_t>(pad), 0);
  return s;
}

}  // namespace

TEST_F(VoiceModel, PrepopulatedClipsAreFoundByTheirHexNameAndComeOutAt22050) {
  const std::string hello = talvexengine::prepopulatedName("h e l o");
  const std::string hi = talvexengine::prepopulatedName("h a i");
  const std::string wav = talvexengine::prepopulatedName("w a v");
  // 100 letters become a name of 200 hex digits. The table below asks for this sentence and for
  // one a letter longer, which has no clip.
  const std::string longest = talvexengine::prepopulatedName(std::string(100, 'a'));
  const std::string cut = talvexengine::prepopulatedName("c u t");
  const std::string flacClip = talvexengine::encodeFLAC(paddedTone(22050, 0.5, 0.2), 22050, 5);
  const Entries entries{
      {"engine_type", "glowtts_melgan"},
      {"module.pt", torchscriptfixtures::bytes("lumivox_voice_50")},
      {"prepopulated/" + hello + ".flac", flacClip},
      {"prepopulated/" + hi + ".aac", talvexengine::encodeAAC(paddedTone(44100, 0.5, 0.2), 44100, 96000, 2, 0)},
      {"prepopulated/" + hi + ".flac", "not reached: aac comes first"},
      {"prepopulated/" + wav + ".wav", "RIFF....WAVE"},
      {"prepopulated/" + wav + ".aac", ""},  // empty: the next format is tried
      {"prepopulated/" + longest + ".flac", flacClip},
      // Cut short inside its first frame: no audio, so the sentence is synthesised.
      {"prepopulated/" + cut + ".aac",
       talvexengine::encodeAAC(paddedTone(22050, 0.5, 0.2), 22050, 64000, 2, 0).substr(0, 7)},
  };
  for (ArchiveForm form : {ArchiveForm::Folder, ArchiveForm::Dat}) {
    SCOPED_TRACE(modeltest::formName(form));
    cTalvexModelImpl model;
    cTalvexModelLoadOptions load{nullptr, true};
    ASSERT_TRUE(model.loadModel(
        modeltest::writeArchive(tmp.path, std::string("clips_") + modeltest::formName(form), form, entries, "v"),
        &load));
    auto options = defaultOptions();

    struct Case {
      std::string phonemes;
      bool found;
    };
    // Underscores and spaces at the edges are stripped before the name is made, so "_ h e l o _"
    // finds the clip of "h e l o", and "_ _ _" has nothing left to look up. The whole name must
    // match: "h e l" doesn't find the longer sentence.
    const Case cases[] = {
        {"_ h e l o _", true},          {"h e l o", true},  {"  __h e l o", true}, {"_ h a i _", true},
        {"_ w a v _", false},           {"_ _ _", false},   {"", false},           {"h e l", false},
        {std::string(100, 'a'), true},  {std::string(101, 'a'), false}, {"_ c u t _", false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.phonemes);
      std::vector<int16_t> samples;
      int rate = 0;
      testing::internal::CaptureStderr();
      EXPECT_EQ(model.getPrepopulatedData(c.phonemes, &options, samples, rate), c.found);
      const std::string log = testing::internal::GetCapturedStderr();
      if (!c.found) continue;
      EXPECT_EQ(rate, 22050);
      // 0.5 s of tone plus at most a window and the margins on each side.
      EXPECT_GE(samples.size(), 11025u - 700u);
      // The limit is 11025 + 1762 + 1500 = 14287 samples. An untrimmed clip would have about
      // 19845, so this fails if the silence is left in. The 44100 Hz clip meets the same limits
      // only once it is brought down to 22050.
      EXPECT_LE(samples.size(), 11025u + 2 * 881u + 1500u);
      EXPECT_TRUE(contains(log, "[talvex/model] Prepopulated file: prepopulated/")) << log;
    }

    testing::internal::CaptureStderr();
    std::vector<int16_t> samples;
    int rate = 0;
    // The .wav entry is noticed but not decoded, and the .aac beside it is empty, so no format is
    // left and the call reports a miss.
    EXPECT_FALSE(model.getPrepopulatedData("w a v", &options, samples, rate));
    EXPECT_TRUE(contains(testing::internal::GetCapturedStderr(), "[talvex/model] WAV not supported\n"));

    std::vector<int16_t> normal, faster;
    ASSERT_TRUE(model.getPrepopulatedData("h e l o", &options, normal, rate));
    // The options belong to this round of the loop, so the next form starts at speed 1 again.
    options.speed = 1.2f;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(model.getPrepopulatedData("h e l o", &options, faster, rate));
    EXPECT_TRUE(contains(testing::internal::GetCapturedStderr(),
                         "[talvex/model] Changing prepopulated speed and pitch to 1.2/1.0\n"));
    // The allowance is 5% of the normal length: 12000 samples should become 10000, give or take
    // 600. A clip whose speed was not changed would be 2000 off and fail.
    EXPECT_NEAR(double(faster.size()), normal.size() / 1.2, normal.size() * 0.05);
    model.unload();
  }
}
