// Loading a synthetic DNN voice through the runner's interface: every archive
// form, the voice-name rules and the refusals with their texts; a refused
// load leaves nothing loaded behind.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "../../libDnn/tests/LogCapture.h"
#include "DeepRnn.h"
#include "Model.h"
#include "cDnnRunner.h"
#include "runner_fixture.h"

using namespace runnertest;
using Cfg = Dnn::Configuration::CConfiguration;

namespace {

// A single hidden layer of 8 units keeps building and loading the voice quick. Fields not set here
// keep the defaults of VoiceSpec.
dnnfixture::VoiceSpec smallVoice(const std::string& name = "anna") {
  dnnfixture::VoiceSpec spec;
  spec.voiceName = name;
  spec.acousticHidden = {8};
  return spec;
}

// Loads a voice and returns the error text, or "(no error)". The model passes to the caller, who
// must free it, only when `kept` is given and the load succeeded; otherwise it is freed here and
// `kept` is left untouched.
std::string loadPath(const fs::path& path, const std::string& name, Model** kept = nullptr) {
  Model* model = nullptr;
  std::string error = errorOf([&] { cDnnRunner_CreateModelFromPath(&model, path.c_str(), name.c_str()); });
  EXPECT_NE(model, nullptr);  // stored before loading, also on failure
  if (error != "(no error)") {
    EXPECT_TRUE(model->configurations.empty() && model->networks.empty() && model->vowels.empty());
  }
  if (kept && error == "(no error)")
    *kept = model;
  else
    cDnnRunner_FreeModel(model);
  return error;
}

}  // namespace

TEST(DnnModelArchive, LoadsFromFolderZipDatAndMemory) {
  TempFolder tmp;
  const dnnfixture::Files files = dnnfixture::MakeVoice(smallVoice());
  dnnfixture::WriteFolder(tmp.path() / "anna", files);
  // The table's functions capture these images and the folder by reference, so they have to
  // outlive the loop.
  const std::string zip = dnnfixture::ZipImage(files), dat = dnnfixture::DatImage(files);
  dnnfixture::WriteFile(tmp.path() / "anna.zip", zip);
  dnnfixture::WriteFile(tmp.path() / "anna.dat", dat);
  // The same bytes as anna.zip: a name with two extensions is judged by its last one.
  dnnfixture::WriteFile(tmp.path() / "anna.tar.zip", zip);

  struct Case {
    const char* what;
    std::function<int(Model**)> load;
  };
  // One voice in six forms, so the expectations below are the same for each. Some cases ask for
  // "anna" and others pass an empty name, which accepts whatever name the archive holds.
  const Case cases[] = {
      {"folder", [&](Model** m) { return cDnnRunner_CreateModelFromPath(m, (tmp.path() / "anna").c_str(), "anna"); }},
      {"zip", [&](Model** m) { return cDnnRunner_CreateModelFromPath(m, (tmp.path() / "anna.zip").c_str(), ""); }},
      {"dat", [&](Model** m) { return cDnnRunner_CreateModelFromPath(m, (tmp.path() / "anna.dat").c_str(), "anna"); }},
      {"tar.zip", [&](Model** m) { return cDnnRunner_CreateModelFromPath(m, (tmp.path() / "anna.tar.zip").c_str(), ""); }},
      {"zip image", [&](Model** m) { return cDnnRunner_CreateModelFromBuffer(m, zip.data(), int32_t(zip.size()), ""); }},
      {"dat image", [&](Model** m) { return cDnnRunner_CreateModelFromBuffer(m, dat.data(), int32_t(dat.size()), "anna"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model* model = nullptr;
    ASSERT_EQ(c.load(&model), 1);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(cDnnRunner_GetVoiceName(model), "anna");
    EXPECT_STREQ(cDnnRunner_GetVocoderType(model), "PARAVOC/PARAVOC");
    EXPECT_EQ(model->vowels, (std::vector<std::string>{"aa", "ee", "ii", "oo", "uu"}));
    // The order matters: configuration 0 is the duration pass and 1 the acoustic pass, and the
    // settings test below relies on index 1. The size is asserted first because the next lines
    // index into the list.
    ASSERT_EQ(model->configurations.size(), 2u);
    EXPECT_EQ(model->configurations[0]->utterance_ids, std::vector<std::string>{"output"});
    EXPECT_TRUE(model->configurations[0]->DurationModel);
    EXPECT_TRUE(model->configurations[1]->AcousticModel);
    ASSERT_EQ(model->networks.size(), 2u);
    cDnnRunner_FreeModel(model);
  }
}

TEST(DnnModelArchive, RefusalsCarryTheirTexts) {
  TempFolder tmp;
  const dnnfixture::Files files = dnnfixture::MakeVoice(smallVoice());
  const std::string zip = dnnfixture::ZipImage(files);
  // The content of the first three files is valid, so only the ending can be the reason for
  // refusing them. Endings in other letter case are not accepted.
  dnnfixture::WriteFile(tmp.path() / "voice.ZIP", zip);
  dnnfixture::WriteFile(tmp.path() / "voice.Dat", dnnfixture::DatImage(files));
  dnnfixture::WriteFile(tmp.path() / "voice.tar", zip);
  // Here it is the other way round: the ending is accepted and the content is what fails. Zip and
  // dat each have their own text.
  dnnfixture::WriteFile(tmp.path() / "broken.zip", "not a zip archive");
  dnnfixture::WriteFile(tmp.path() / "broken.dat", "not an enciphered zip archive");
  dnnfixture::WriteFile(tmp.path() / "anna.zip", zip);
  dnnfixture::Files nameless = files;
  nameless.erase("voice_name");
  dnnfixture::WriteFile(tmp.path() / "nameless.zip", dnnfixture::ZipImage(nameless));
  dnnfixture::Files padded = files;
  // White space around the stored name is not part of it: the cases below load this archive as
  // "anna" and refuse "ANNA".
  padded["voice_name"] = "  anna\n";
  dnnfixture::WriteFile(tmp.path() / "padded.zip", dnnfixture::ZipImage(padded));
  dnnfixture::Files unequal = files;
  std::string& questions = unequal["w/questions.hed"];
  // Shortens the first vowel from "aa" to "a". The first vowel sets the expected length, so the
  // error names the next one, "ee", and speaks of length 1. The 7 is the length of the text
  // searched for.
  questions.replace(questions.find("{*-aa+*"), 7, "{*-a+*");
  dnnfixture::WriteFile(tmp.path() / "unequal.zip", dnnfixture::ZipImage(unequal));
  dnnfixture::Files noNetwork = files;
  noNetwork.erase("w/nnets_model/acoustic.model");
  dnnfixture::WriteFile(tmp.path() / "nonet.zip", dnnfixture::ZipImage(noNetwork));

  struct Case {
    const char* file;
    const char* name;
    std::string expected;
  };
  // Texts are compared whole. A requested name is compared case-sensitively with the stored one,
  // so "Anna" does not open the voice "anna".
  const Case cases[] = {
      {"voice.ZIP", "", "file should be a .zip or .dat archive"},
      {"voice.Dat", "", "file should be a .zip or .dat archive"},
      {"voice.tar", "", "file should be a .zip or .dat archive"},
      {"missing.zip", "", "model path should be a regular file or directory"},
      {"broken.zip", "", "ERROR adding embedded archive"},
      {"broken.dat", "", "unable to add archive"},
      {"anna.zip", "Anna", "invalid archive voice name"},
      {"padded.zip", "ANNA", "invalid archive voice name"},
      {"nameless.zip", "", "unable to open file"},
      {"unequal.zip", "", "Vowel \"ee\" in provided questions file not of length 1 as the vowels before it."},
      {"nonet.zip", "", ""},  // critical log line, empty message
      {"padded.zip", "anna", "(no error)"},
      {"padded.zip", "", "(no error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as '" + c.name + "'");
    EXPECT_EQ(loadPath(tmp.path() / c.file, c.name), c.expected);
  }

  // Images in memory: too short, or neither zip nor enciphered zip.
  const struct {
    // Three bytes are too few to tell the format. Eight bytes that begin with the zip signature PK
    // 03 04 are taken as a zip and fail there, while other content is tried as an enciphered
    // archive and gives that route's text.
    std::string image;
    std::string expected;
  } images[] = {{"PK\x03", "invalid model"}, {std::string("PK\x03\x04junk", 8), "ERROR adding embedded archive"},
                {"garbage!", "unable to add archive"}};
  for (const auto& c : images) {
    Model* model = nullptr;
    EXPECT_EQ(errorOf([&] {
                cDnnRunner_CreateModelFromBuffer(&model, c.image.data(), int32_t(c.image.size()), "");
              }),
              c.expected);
    // As with paths, the model is stored even when loading fails, so the caller still has to free
    // it.
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->configurations.empty());
    cDnnRunner_FreeModel(model);
  }
}

TEST(DnnModelArchive, NullArgumentsRaiseAndFreeingNothingIsHarmless) {
  Model* model = nullptr;
  // The type is part of the check: std::logic_error is not a std::runtime_error, so a null path is
  // told apart from the refusals above, which raise the latter.
  EXPECT_THROW(cDnnRunner_CreateModelFromPath(&model, nullptr, ""), std::logic_error);
  // Freed whether or not the failed call stored a model, since freeing null is allowed, as checked
  // below.
  cDnnRunner_FreeModel(model);
  model = nullptr;
  // The data starts with a valid zip signature, so the negative size is the only thing to object
  // to.
  EXPECT_THROW(cDnnRunner_CreateModelFromBuffer(&model, "PK\x03\x04", -1, ""), std::invalid_argument);
  cDnnRunner_FreeModel(model);
  // Captured so that the test also fails if freeing nothing prints a message.
  testing::internal::CaptureStderr();
  cDnnRunner_FreeModel(nullptr);
  cDnnRunner_FreeEngine(nullptr);
  cDnnRunnerGeneratedAudio audio{};
  cDnnRunner_FreeGeneratedAudio(&audio);
  cDnnRunner_FreeGeneratedAudio(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

namespace {

// The voice's files with the first occurrence of `from` in one of them
// replaced by `to`.
dnnfixture::Files edited(dnnfixture::Files files, const std::string& name, const std::string& from,
                         const std::string& to) {
  // The set arrives by value, so the caller's files stay as they were and can be edited again for
  // the next case. An unknown file name throws from at().
  std::string& text = files.at(name);
  const size_t at = text.find(from);
  // Without this check, a setting that the fixture no longer writes would leave the file unedited
  // and the case would test a sound voice unnoticed.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return files;
}

// Bytes that do not compress, as a real file's tail would not.
std::string noise(size_t count, uint32_t seed) {
  // The same seed gives the same bytes on each run, so a failure can be repeated.
  std::string bytes(count, '\0');
  for (char& c : bytes) {
    // Unsigned arithmetic wraps at 2^32, which is well defined. The top byte is used because the
    // low bits of such a generator repeat after short periods.
    seed = seed * 1664525u + 1013904223u;
    c = char(seed >> 24);
  }
  return bytes;
}

// The samples of one synthesis of the phoneme string, or the error text.
std::string synthesise(Model* model, const char* phonemes, std::vector<int16_t>* samples = nullptr) {
  // Returns the error text like loadPath. The samples are copied out before the audio is freed, so
  // `samples` remains valid afterwards; it is left alone when no audio came back.
  cDnnRunnerSynthesizeOptions options;
  cDnnRunner_CreateSynthesizeOptions(&options);
  cDnnRunnerGeneratedAudio audio{};
  const std::string error = errorOf([&] { cDnnRunner_SynthesizeToBuffer(nullptr, model, phonemes, &options, &audio); });
  if (samples && audio.samples) samples->assign(audio.samples, audio.samples + audio.sampleCount);
  // A call that reports success but yields no samples counts as a failure, so callers need to
  // compare only the text.
  if (error == "(no error)" && audio.sampleCount <= 0) ADD_FAILURE() << "no samples";
  cDnnRunner_FreeGeneratedAudio(&audio);
  return error;
}

}  // namespace

// Damaged voices are refused when they load, with a text that names the
// fault: values the vocoder cannot work with, weights that are not finite
// numbers and sets beyond the resource bounds. A file that cannot be read
// whole within the limit of its kind fails with "unable to open file"; the
// log line says which file and why.
TEST(DnnModelArchive, DamagedVoicesAreRefusedAtLoad) {
  TempFolder tmp;
  const dnnfixture::Files files = dnnfixture::MakeVoice(smallVoice());
  const std::string conf = "conf/test_synth_anna.conf";
  // Several cases replace "fw_alpha = " by a new value, a line break and "#". The old value then
  // stands behind the "#" on a line of its own, where it no longer counts.
  auto withSetting = [&](const std::string& from, const std::string& to) { return edited(files, conf, from, to); };
  dnnfixture::Files nanWeights = files;
  {
    // The last four bytes are the output layer's last bias value.
    std::string& model = nanWeights.at("w/nnets_model/acoustic.model");
    // The bit pattern of a quiet NaN in a 32-bit float, written as bits because the model file is
    // held as raw bytes.
    const uint32_t nanBits = 0x7fc00000u;
    std::memcpy(&model[model.size() - 4], &nanBits, 4);
  }
  dnnfixture::Files nameless = files;
  nameless.erase("voice_name");
  dnnfixture::Files longName = files;
  // Trimmed, this would still be the valid name "anna", so the size of 100004 bytes is the only
  // reason to refuse it.
  longName["voice_name"] = "anna" + std::string(100000, ' ');
  dnnfixture::Files manyQuestions = files;
  {
    std::string& q = manyQuestions.at("w/questions.hed");
    // The 20001 added questions exceed the bound of 20000 by themselves, however many the fixture
    // already has. Each gets its own name, so duplicates cannot be the cause.
    for (int i = 0; i < 20001; ++i) q += "QS \"Q" + std::to_string(i) + "\" {*-zz+*}\n";
  }

  struct Case {
    const char* what;
    dnnfixture::Files files;
    std::string expected;  // the whole error text, or a part of it when `exact` is false
    bool exact;
    std::string logged;    // part of the "load_models" log, when not empty
  };
  // Partial matches are used where the text goes on after the name of the setting. The case with
  // the empty message has to be exact, because an empty text is found in any string.
  const Case cases[] = {
      {"warping far outside (-1, 1)", withSetting("fw_alpha = ", "fw_alpha = 1e30\n#"), "Waveform:fw_alpha", false, ""},
      {"frame length not a power of two", withSetting("framelength = 1024", "framelength = 1000"),
       "Waveform:framelength 1000", false, ""},
      {"sample rate zero", withSetting("samplerate = 48000", "samplerate = 0"), "Waveform:samplerate 0", false, ""},
      {"post-filter order beyond the frame", withSetting("minimum_phase_order = 511", "minimum_phase_order = 5000"),
       "Waveform:minimum_phase_order", false, ""},
      {"network weight not a number", nanWeights, "", true, ""},  // critical log line, empty message
      {"voice name beyond a setting's size", longName, "unable to open file", true,
       "unable to open file voice_name: file too large (vfs)"},
      {"no voice name", nameless, "unable to open file", true, "unable to open file voice_name: not in the voice"},
      {"question file beyond its bound", manyQuestions, "The question set has more than 20000 questions", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same file, which works because the previous model has been freed by
    // then.
    dnnfixture::WriteFile(tmp.path() / "damaged.zip", dnnfixture::ZipImage(c.files));
    // Set up before the load so that the lines written during it are captured.
    LogCapture log("load_models");
    const std::string error = loadPath(tmp.path() / "damaged.zip", "");
    // Needed for the partial matches: a voice that loads should be reported as such and not just
    // as a missing text.
    EXPECT_NE(error, "(no error)");
    if (c.exact) {
      EXPECT_EQ(error, c.expected);
    } else {
      EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    if (!c.logged.empty()) {
      EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
    }
  }
}

// Only values the voice's own vocoder reads on the synthesis path are
// checked at load. A numeric value that does not parse (empty, trailing
// characters) takes the key's default, with a warning naming the key.
TEST(DnnModelArchive, SettingsAreCheckedOnlyWhereTheVocoderReadsThem) {
  TempFolder tmp;
  const dnnfixture::Files paravoc = dnnfixture::MakeVoice(smallVoice());
  dnnfixture::VoiceSpec lpcSpec = smallVoice();
  lpcSpec.vocoder = "LPCVOX";
  // The same voice with the other vocoder, to show that a setting refused for PARAVOC is let
  // through when LPCVOX does not read it.
  const dnnfixture::Files lpcvox = dnnfixture::MakeVoice(lpcSpec);
  const std::string conf = "conf/test_synth_anna.conf";
  auto paravocWith = [&](const std::string& from, const std::string& to) { return edited(paravoc, conf, from, to); };
  auto lpcvoxWith = [&](const std::string& from, const std::string& to) { return edited(lpcvox, conf, from, to); };

  struct Case {
    const char* what;
    dnnfixture::Files files;
    std::string warning;  // part of a warning of the "configuration" logger, when not empty
    std::function<void(const Cfg&)> check;
  };
  // The frame length cases can tell the default from the file's value, because the file has 1024
  // and the default is 4096. For the post-filter coefficient both are 1.4, so the text "1.2x"
  // serves to show that the leading 1.2 is not taken. The LPCVOX cases check the type that
  // fw_alpha is parsed to: number, string or null.
  const Case cases[] = {
      {"frame length not a number", paravocWith("framelength = 1024", "framelength = abc"),
       "Waveform:framelength has a value that is not a number (abc); using the default 4096",
       [](const Cfg& c) { EXPECT_EQ(c.framelength, 4096); }},
      {"frame length empty", paravocWith("framelength = 1024", "framelength ="), "Waveform:framelength",
       [](const Cfg& c) { EXPECT_EQ(c.framelength, 4096); }},
      {"frame length with trailing characters", paravocWith("framelength = 1024", "framelength = 1024 samples"),
       "Waveform:framelength", [](const Cfg& c) { EXPECT_EQ(c.framelength, 4096); }},
      {"post-filter coefficient with trailing characters", paravocWith("postfilter_coef = 1.4", "postfilter_coef = 1.2x"),
       "Waveform:postfilter_coef has a value that is not a number (1.2x); using the default 1.4",
       [](const Cfg& c) { EXPECT_FLOAT_EQ(c.postfilter_coef, 1.4f); }},
      {"frame shift never read", paravocWith("framelength = 1024", "framelength = 1024\nframeshift = 0"), "",
       [](const Cfg& c) { EXPECT_EQ(c.frameshift, 0); }},
      {"frame shift not a number", paravocWith("framelength = 1024", "framelength = 1024\nframeshift = five"),
       "Waveform:frameshift", [](const Cfg& c) { EXPECT_EQ(c.frameshift, 5); }},
      {"post-filter order unused without post-filtering",
       edited(paravocWith("minimum_phase_order = 511", "minimum_phase_order = 5000"), conf,
              "do_post_filtering = True", "do_post_filtering = False"),
       "",
       [](const Cfg& c) { EXPECT_FALSE(c.do_post_filtering); }},
      {"waveform settings of the duration pass, which makes no waveform",
       edited(paravoc, "conf/test_dur_synth_anna.conf", "[Waveform]\n",
              "[Waveform]\nsamplerate = 0\nframelength = 1000\nfw_alpha = 7\n"),
       "", [](const Cfg& c) { EXPECT_EQ(c.samplerate, 48000); }},
      {"LPCVOX warping far outside (-1, 1)", lpcvoxWith("fw_alpha = ", "fw_alpha = 1e30\n#"), "",
       [](const Cfg& c) { EXPECT_TRUE(c.fw_alpha.is<double>()); }},
      {"LPCVOX warping that names no scale", lpcvoxWith("fw_alpha = ", "fw_alpha = \"Mel\"\n#"), "",
       [](const Cfg& c) { EXPECT_TRUE(c.fw_alpha.is<std::string>()); }},
      {"LPCVOX warping that is no JSON value", lpcvoxWith("fw_alpha = ", "fw_alpha = Mel\n#"), "",
       [](const Cfg& c) { EXPECT_TRUE(c.fw_alpha.is<picojson::null>()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dnnfixture::WriteFile(tmp.path() / "voice.zip", dnnfixture::ZipImage(c.files));
    LogCapture log("configuration");
    Model* model = nullptr;
    // The model is kept for the checks below, so this loop has to free it.
    ASSERT_EQ(loadPath(tmp.path() / "voice.zip", "", &model), "(no error)");
    if (!c.warning.empty()) {
      EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
    }
    // Index 1 is the acoustic pass. In the case that edits the duration pass, the sample rate here
    // must still be 48000, untouched by the zero in the other file.
    c.check(*model->configurations[1]);
    // Loading is not enough: each accepted voice also has to speak, which shows that the odd value
    // does no harm further on.
    EXPECT_EQ(synthesise(model, "_ .aa _"), "(no error)");
    cDnnRunner_FreeModel(model);
  }
}

// Bytes after a network file's last layer record are ignored: the voice
// loads from a zip or a folder, its networks predict what the networks of
// the plain voice predict, and it speaks as long.
TEST(DnnModelArchive, NetworkFileBytesAfterTheLastLayerAreIgnored) {
  TempFolder tmp;
  const dnnfixture::Files files = dnnfixture::MakeVoice(smallVoice());
  dnnfixture::Files padded = files;
  // 3 << 20 is 3145728 bytes, far more than the small network itself. The duration file gets a
  // short tail from another seed, so both networks are covered with tails of different size.
  padded.at("w/nnets_model/acoustic.model") += noise(3 << 20, 1);
  padded.at("w/nnets_model/duration.model") += noise(1000, 2);
  dnnfixture::WriteFile(tmp.path() / "plain.zip", dnnfixture::ZipImage(files));
  dnnfixture::WriteFile(tmp.path() / "padded.zip", dnnfixture::ZipImage(padded));
  dnnfixture::WriteFolder(tmp.path() / "padded", padded);

  // Stays loaded through the whole loop because its networks supply the expected predictions.
  Model* plain = nullptr;
  ASSERT_EQ(loadPath(tmp.path() / "plain.zip", "", &plain), "(no error)");
  std::vector<int16_t> expected;
  ASSERT_EQ(synthesise(plain, "_ .aabb _", &expected), "(no error)");
  // ParameterPrediction takes a stop check; this one lets it run to the end.
  const std::function<bool()> neverStop = [] { return false; };
  for (const char* form : {"padded.zip", "padded"}) {
    SCOPED_TRACE(form);
    Model* model = nullptr;
    ASSERT_EQ(loadPath(tmp.path() / form, "anna", &model), "(no error)");
    for (size_t n = 0; n < 2; ++n) {
      const auto& network = *model->networks[n];
      // Seven random rows, as wide as the network's input. Both networks get the same matrix, so a
      // difference can only come from what was loaded.
      Dnn::MatrixRXf input = Dnn::MatrixRXf::Random(7, network.nIn);
      const Dnn::MatrixRXf want = plain->networks[n]->ParameterPrediction(input, neverStop);
      const Dnn::MatrixRXf got = network.ParameterPrediction(input, neverStop);
      // Compared exactly, without tolerance: equal weights and equal input must give the same
      // numbers, so a single weight changed by the tail would show.
      EXPECT_TRUE(got == want) << "network " << n;
    }
    std::vector<int16_t> samples;
    EXPECT_EQ(synthesise(model, "_ .aabb _", &samples), "(no error)");
    // Only the lengths are compared for the audio; the predictions above are what is held to exact
    // equality.
    EXPECT_EQ(samples.size(), expected.size());
    cDnnRunner_FreeModel(model);
  }
  cDnnRunner_FreeModel(plain);
}
