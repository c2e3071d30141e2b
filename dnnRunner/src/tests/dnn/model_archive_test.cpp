// Loading a synthetic DNN voice through the runner's interface: every archive
// form, the voice-name rules and the refusals with their texts; a refused
// load leaves nothing loaded behind.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Model.h"
#include "cDnnRunner.h"
#include "runner_fixture.h"

using namespace runnertest;

namespace {

dnnfixture::VoiceSpec smallVoice(const std::string& name = "anna") {
  dnnfixture::VoiceSpec spec;
  spec.voiceName = name;
  spec.acousticHidden = {8};
  return spec;
}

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
  const std::string zip = dnnfixture::ZipImage(files), dat = dnnfixture::DatImage(files);
  dnnfixture::WriteFile(tmp.path() / "anna.zip", zip);
  dnnfixture::WriteFile(tmp.path() / "anna.dat", dat);
  dnnfixture::WriteFile(tmp.path() / "anna.tar.zip", zip);

  struct Case {
    const char* what;
    std::function<int(Model**)> load;
  };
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
  dnnfixture::WriteFile(tmp.path() / "voice.ZIP", zip);
  dnnfixture::WriteFile(tmp.path() / "voice.Dat", dnnfixture::DatImage(files));
  dnnfixture::WriteFile(tmp.path() / "voice.tar", zip);
  dnnfixture::WriteFile(tmp.path() / "broken.zip", "not a zip archive");
  dnnfixture::WriteFile(tmp.path() / "broken.dat", "not an enciphered zip archive");
  dnnfixture::WriteFile(tmp.path() / "anna.zip", zip);
  dnnfixture::Files nameless = files;
  nameless.erase("voice_name");
  dnnfixture::WriteFile(tmp.path() / "nameless.zip", dnnfixture::ZipImage(nameless));
  dnnfixture::Files padded = files;
  padded["voice_name"] = "  anna\n";
  dnnfixture::WriteFile(tmp.path() / "padded.zip", dnnfixture::ZipImage(padded));
  dnnfixture::Files unequal = files;
  std::string& questions = unequal["w/questions.hed"];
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
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->configurations.empty());
    cDnnRunner_FreeModel(model);
  }
}

TEST(DnnModelArchive, NullArgumentsRaiseAndFreeingNothingIsHarmless) {
  Model* model = nullptr;
  EXPECT_THROW(cDnnRunner_CreateModelFromPath(&model, nullptr, ""), std::logic_error);
  cDnnRunner_FreeModel(model);
  model = nullptr;
  EXPECT_THROW(cDnnRunner_CreateModelFromBuffer(&model, "PK\x03\x04", -1, ""), std::invalid_argument);
  cDnnRunner_FreeModel(model);
  testing::internal::CaptureStderr();
  cDnnRunner_FreeModel(nullptr);
  cDnnRunner_FreeEngine(nullptr);
  cDnnRunnerGeneratedAudio audio{};
  cDnnRunner_FreeGeneratedAudio(&audio);
  cDnnRunner_FreeGeneratedAudio(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Damaged voices are refused when they load, with a text that names the
// fault, instead of loading and synthesising silence; oversized entries are
// refused before they are read whole.
TEST(DnnModelArchive, DamagedVoicesAreRefusedAtLoad) {
  TempFolder tmp;
  const dnnfixture::Files files = dnnfixture::MakeVoice(smallVoice());
  const std::string conf = "conf/test_synth_anna.conf";
  auto withSetting = [&](const std::string& from, const std::string& to) {
    dnnfixture::Files damaged = files;
    std::string& text = damaged.at(conf);
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return damaged;
  };
  dnnfixture::Files nanWeights = files;
  {
    // The last four bytes are the output layer's last bias value.
    std::string& model = nanWeights.at("w/nnets_model/acoustic.model");
    const uint32_t nanBits = 0x7fc00000u;
    std::memcpy(&model[model.size() - 4], &nanBits, 4);
  }
  dnnfixture::Files paddedNetwork = files;
  paddedNetwork.at("w/nnets_model/acoustic.model") += std::string(1 << 20, '\0');
  dnnfixture::Files longName = files;
  longName["voice_name"] = "anna" + std::string(100000, ' ');
  dnnfixture::Files manyQuestions = files;
  {
    std::string& q = manyQuestions.at("w/questions.hed");
    for (int i = 0; i < 20001; ++i) q += "QS \"Q" + std::to_string(i) + "\" {*-zz+*}\n";
  }

  struct Case {
    const char* what;
    dnnfixture::Files files;
    std::string expected;  // part of the error text
  };
  const Case cases[] = {
      {"warping far outside (-1, 1)", withSetting("fw_alpha = ", "fw_alpha = 1e30\n#"), "Waveform:fw_alpha"},
      {"frame length not a number", withSetting("framelength = 1024", "framelength = abc"), "Waveform:framelength = abc"},
      {"frame length not a power of two", withSetting("framelength = 1024", "framelength = 1000"),
       "Waveform:framelength 1000"},
      {"sample rate zero", withSetting("samplerate = 48000", "samplerate = 0"), "Waveform:samplerate 0"},
      {"post-filter order beyond the frame", withSetting("minimum_phase_order = 511", "minimum_phase_order = 5000"),
       "Waveform:minimum_phase_order"},
      {"network weight not a number", nanWeights, ""},  // critical log line, empty message
      {"network file beyond its shape", paddedNetwork, ""},
      {"voice name beyond a setting's size", longName, "file too large (vfs)"},
      {"question file beyond its bound", manyQuestions, "question"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dnnfixture::WriteFile(tmp.path() / "damaged.zip", dnnfixture::ZipImage(c.files));
    const std::string error = loadPath(tmp.path() / "damaged.zip", "");
    EXPECT_NE(error, "(no error)");
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}
