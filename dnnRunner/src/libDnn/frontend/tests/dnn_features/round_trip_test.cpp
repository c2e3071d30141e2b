// The front end as the two synthesis passes use it, on a small voice folder:
// configurations with the installed label-normaliser builder, label-only
// lines, duration features without silence, input normalisation, a duration
// network output made here, denormalisation, durations written into the
// labels, then acoustic features of exactly the predicted frames.
#include <cmath>

#include "Configuration.h"
#include "FrontendBuilders.h"
#include "HtsConverter.h"
#include "LabelModification.h"
#include "LabelNormalisation.h"
#include "MeanVarianceNorm.h"
#include "MinMaxNormalisation.h"
#include "SilenceRemover.h"
#include "frontend_fixture.h"

using namespace frontendtest;
using Dnn::MatrixFile;
using Dnn::MatrixRXf;
using Dnn::Configuration::CConfiguration;

namespace {

const char* kQuestions =
    "QS \"C-Vowel\" {*-e+*,*-o+*}\n"
    "QS \"C-Sil\" {*-pau+*}\n"
    "QS \"L-Vowel\" {*^e-*,*^o-*}\n"
    "CQS \"Syl\" {/B:(\\d+)-}\n";

const char* kDurationConf =
    "[Paths]\nwork = w\n"
    "[Labels]\nlabel_style = HTS\nlabel_type = state_align\nquestion_file_name = w/questions.hed\n"
    "silence_pattern = ['*-pau+*']\nsubphone_feats = none\nadd_frame_features = False\n"
    "[Streams]\noutput_features = ['dur']\n"
    "[Outputs]\ndur = 5\noutput_feature_normalisation = MVN\n"
    "[Processes]\nDurationModel = True\nNORMLAB = True\nGenTestList = True\nDNNGEN = True\n";

const char* kAcousticConf =
    "[Paths]\nwork = w\n"
    "[Labels]\nlabel_style = HTS\nlabel_type = state_align\nquestion_file_name = w/questions.hed\n"
    "silence_pattern = ['*-pau+*']\nsubphone_feats = full\nadd_frame_features = True\n"
    "[Processes]\nAcousticModel = True\nNORMLAB = True\nGenTestList = True\n";

const std::vector<float> kStateMeans = {2, 3, 4, 3, 2};

std::map<std::string, std::string> voiceFiles() {
  std::vector<float> durationStats = kStateMeans;  // means, then deviations
  durationStats.insert(durationStats.end(), {1, 1, 1, 1, 1});
  const std::vector<float> durationLabelStats = {0, 0, 0, -1, 1, 1, 1, 5};
  std::vector<float> acousticLabelStats(26, 0.0f);
  acousticLabelStats[3] = -1;
  const float maxima[] = {1, 1, 1, 5, 1, 1, 50, 5, 5, 100, 1, 1, 1};
  for (int c = 0; c < 13; ++c) acousticLabelStats[13 + static_cast<size_t>(c)] = maxima[c];
  return {{"conf/test_dur_synth_v.conf", kDurationConf},
          {"conf/test_synth_v.conf", kAcousticConf},
          {"w/questions.hed", kQuestions},
          {"w/inter_module/norm_info__dur_5_MVN.dat", floatBytes(durationStats)},
          {"w/inter_module/label_norm_HTS_4.dat", floatBytes(durationLabelStats)},
          {"w/inter_module/label_norm_HTS_13.dat", floatBytes(acousticLabelStats)}};
}

class RoundTrip : public testing::Test {
protected:
  void SetUp() override {
    Dnn::Configuration::ConfigurationBuilders builders;
    // Parameter generation belongs to another part of the runner; the
    // duration pass only needs its builder to exist here.
    builders.parameterGeneration = [](const std::vector<std::string>&, bool) {
      return std::shared_ptr<Dnn::Frontend::CParameterGeneration>();
    };
    Dnn::Configuration::SetConfigurationBuilders(builders);
    Dnn::Frontend::InstallLabelNormaliserBuilder();
  }
  void TearDown() override { Dnn::Configuration::SetConfigurationBuilders({}); }
};

// Input side of a pass: features, silence removal, min-max normalisation.
std::vector<MatrixFile> passInputs(CConfiguration& cfg, const std::vector<std::vector<std::string>>& labels,
                                   size_t* rowsBeforeSilenceRemoval) {
  std::vector<MatrixFile> features = {{"utt.lab", MatrixRXf()}};
  cfg.label_normaliser->PerformNormalisation(labels, features, cfg.label_type);
  *rowsBeforeSilenceRemoval = static_cast<size_t>(features[0].data.rows());
  std::vector<MatrixFile> noSilence = {{"utt.nosil", MatrixRXf()}};
  Dnn::Frontend::CSilenceRemover remover(cfg.label_dimension, cfg.silence_pattern, cfg.label_type,
                                         cfg.add_frame_features, cfg.subphone_feats);
  remover.RemoveSilence(features, labels, noSilence);
  std::vector<MatrixFile> normalised = {{"utt.norm", MatrixRXf()}};
  Dnn::Frontend::CMinMaxNormalisation minMax(cfg.label_dimension, 0.01f, 0.99f, Eigen::RowVectorXf(),
                                             Eigen::RowVectorXf(), {});
  minMax.LoadMinMaxValues(cfg, "label_norm");
  minMax.NormaliseData(noSilence, normalised);
  return normalised;
}

}  // namespace

TEST_F(RoundTrip, LabelsToDurationsToAcousticFeatures) {
  VoiceFolder voice(voiceFiles());
  CConfiguration durationCfg, acousticCfg;
  durationCfg.Configure(voice.root(), "conf/test_dur_synth_v.conf", false);
  acousticCfg.Configure(voice.root(), "conf/test_synth_v.conf", false);
  ASSERT_EQ(durationCfg.label_dimension, 4);
  ASSERT_EQ(acousticCfg.label_dimension, 13);
  ASSERT_EQ(durationCfg.cmp, 5);

  std::vector<std::vector<std::string>> labels = {
      ReadPhonemesAsLabFromString("_ h.e l o, w o r l d _", true, {"e", "o"})};
  ASSERT_EQ(labels[0].size(), 11u);  // two pauses and nine phones

  // Duration pass.
  size_t rows = 0;
  std::vector<MatrixFile> durationInput = passInputs(durationCfg, labels, &rows);
  EXPECT_EQ(rows, 11u);
  ASSERT_EQ(durationInput[0].data.rows(), 9);
  ASSERT_EQ(durationInput[0].data.cols(), 4);
  EXPECT_GE(durationInput[0].data.minCoeff(), 0.01f - 1e-6f);
  EXPECT_LE(durationInput[0].data.maxCoeff(), 0.99f + 1e-6f);
  EXPECT_TRUE(durationInput[0].data.col(1).isConstant(0.01f));  // no pause is left

  // The network's output in its normalised scale: phone k, state s.
  std::vector<MatrixFile> generated = {{"utt.cmp", MatrixRXf(9, 5)}};
  for (int k = 0; k < 9; ++k)
    for (int s = 0; s < 5; ++s) generated[0].data(k, s) = 0.5f * static_cast<float>((k + s) % 3 - 1);
  Dnn::Frontend::CMeanVarianceNorm mvn(durationCfg.cmp);
  mvn.FeatureDenormalisation(generated, generated, durationCfg.output_norm_first, durationCfg.output_norm_second);
  // Frames: rounded halves away from zero, at least one.
  std::vector<MatrixFile> durations = {{"utt.dur", MatrixRXf(9, 5)}};
  int64_t expectedFrames = 0;
  for (int k = 0; k < 9; ++k) {
    for (int s = 0; s < 5; ++s) {
      const float frames = std::max(1.0f, std::round(generated[0].data(k, s)));
      EXPECT_EQ(frames, std::round(kStateMeans[static_cast<size_t>(s)] + 0.5f * static_cast<float>((k + s) % 3 - 1)));
      durations[0].data(k, s) = frames;
      expectedFrames += static_cast<int64_t>(frames);
    }
  }
  Dnn::Frontend::CHTSLabelModification modifier(durationCfg.silence_pattern, durationCfg.label_type);
  modifier.ModifyDurationLabels(labels, durations, "");
  ASSERT_EQ(labels[0].size(), 55u);
  EXPECT_EQ(labels[0][0].substr(0, 13), "0 600000 x^x-");
  EXPECT_EQ(labels[0][4].substr(labels[0][4].size() - 3), "[6]");

  // Acoustic pass on the rewritten lines: every frame, then the speech frames.
  std::vector<MatrixFile> acousticInput = passInputs(acousticCfg, labels, &rows);
  EXPECT_EQ(rows, static_cast<size_t>(expectedFrames + 2 * 5 * 12));  // each pause state lasts 12 frames
  ASSERT_EQ(acousticInput[0].data.rows(), expectedFrames);
  ASSERT_EQ(acousticInput[0].data.cols(), 13);
  EXPECT_TRUE(acousticInput[0].data.col(1).isConstant(0.01f));
  // The first speech frame is the first frame of "h": state 1 of its phone.
  const float stateColumn = acousticInput[0].data(0, 7);
  EXPECT_NEAR(stateColumn, (1.0f - 0.0f) * (0.98f / 5.0f) + 0.01f, 1e-6f);
}

TEST_F(RoundTrip, BuilderKeepsOtherBuildersAndReportsErrors) {
  EXPECT_TRUE(static_cast<bool>(Dnn::Configuration::GetConfigurationBuilders().parameterGeneration));
  EXPECT_TRUE(static_cast<bool>(Dnn::Configuration::GetConfigurationBuilders().labelNormaliser));
  std::map<std::string, std::string> files = voiceFiles();
  files.erase("w/questions.hed");
  VoiceFolder noQuestions(files);
  CConfiguration cfg;
  // Without a question file the set is empty: the input dimension is 0, and
  // the voice has no label statistics of that width.
  EXPECT_EQ(errorOf([&] { cfg.Configure(noQuestions.root(), "conf/test_synth_v.conf", false); }),
            "file doesn't exist: |w/inter_module/label_norm_HTS_0.dat|");
  ASSERT_NE(cfg.label_normaliser, nullptr);
  EXPECT_EQ(cfg.label_dimension, 0);
  files = voiceFiles();
  std::string conf = kAcousticConf;
  conf.replace(conf.find("subphone_feats = full"), 21, "subphone_feats = Full");
  files["conf/test_synth_v.conf"] = conf;
  VoiceFolder badMode(files);
  CConfiguration other;
  EXPECT_EQ(errorOf([&] { other.Configure(badMode.root(), "conf/test_synth_v.conf", false); }),
            "Unknown value for subphoneFeats: Full");
}
