// Duration and acoustic decomposition of network outputs.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../LogCapture.h"
#include "Configuration.h"
#include "ParameterGeneration.h"
#include "vfs/vfs.h"

namespace fs = std::filesystem;

namespace {

using Dnn::MatrixFile;
using Dnn::MatrixRXf;
using Dnn::Configuration::CConfiguration;
using Dnn::Frontend::AcousticStreams;
using Dnn::Frontend::CParameterGeneration;

// The value written to log-F0 for frames without voicing. It lies far below any real log
// frequency.
constexpr float kUnvoiced = -1.0e10f;

MatrixFile File(const std::string& name, const MatrixRXf& data) { return MatrixFile{name, data}; }

// Records are not copyable; each helper makes a fresh one.
std::unique_ptr<CConfiguration> DurationConfiguration(int cmp) {
  // Held by pointer because the record cannot be copied, so each caller owns its own and may
  // change it freely.
  auto record = std::make_unique<CConfiguration>();
  CConfiguration& cfg = *record;
  // cmp is the column count the network output must have. Decomposition refuses any other width.
  cfg.cmp = cmp;
  cfg.stream_output_dims = {{"dur", cmp}};
  cfg.stream_file_extensions = {{"dur", ".dur"}, {"mgc", ".mgc"}};
  return record;
}

// PARAVOC with small streams: mgc 6 (D 2), vuv 1, lf0 3 (D 1), bap 3 (D 1): 13 columns.
std::unique_ptr<CConfiguration> AcousticConfiguration() {
  auto record = std::make_unique<CConfiguration>();
  CConfiguration& cfg = *record;
  cfg.vocoder_type = "PARAVOC";
  // The widths add up to 6 + 1 + 3 + 3 = 13, which is cmp. Taken in this order, mgc starts at
  // column 0, vuv at 6, lf0 at 7 and bap at 10, the columns AcousticOutput fills.
  cfg.stream_output_dims = {{"mgc", 6}, {"vuv", 1}, {"lf0", 3}, {"bap", 3}};
  cfg.cmp = 13;
  cfg.stream_file_extensions = {{"mgc", ".mgc"}, {"lf0", ".lf0"}, {"bap", ".bap"}};
  cfg.do_MLPG = true;
  cfg.silence_pattern = {"*-//+*"};
  return record;
}

// A generation with unit variances for the streams of AcousticConfiguration.
CParameterGeneration AcousticGeneration(bool enforceSilence) {
  // Each variance row is as wide as its whole stream, static and dynamic columns together. vuv has
  // none, since it is not generated as a stream.
  CParameterGeneration gen({"mgc", "bap", "lf0"}, enforceSilence);
  gen.m_variances["mgc"] = Dnn::Frontend::RowVector::Constant(6, 0.01f);
  gen.m_variances["lf0"] = Dnn::Frontend::RowVector::Constant(3, 0.01f);
  gen.m_variances["bap"] = Dnn::Frontend::RowVector::Constant(3, 0.01f);
  return gen;
}

// Network output of T frames: mgc static columns 1.0 and 2.0, vuv 1, lf0 static 5.0, bap static -3.
MatrixRXf AcousticOutput(int T) {
  // The dynamic columns stay 0, which agrees with static values that do not change over time. MLPG
  // therefore gives the constants back.
  MatrixRXf out = MatrixRXf::Zero(T, 13);
  out.col(0).setConstant(1.0f);
  out.col(1).setConstant(2.0f);
  out.col(6).setConstant(1.0f);
  out.col(7).setConstant(5.0f);
  out.col(10).setConstant(-3.0f);
  return out;
}

TEST(DurationDecomposition, RoundsToWholeFramesAndNamesTheResult) {
  MatrixRXf predicted(1, 5);
  // One value per rule: 0.4 and -3.2 are raised to the minimum of 1, the halves 1.5 and 2.5 round
  // up to 2 and 3 rather than to even, and 1e12 is capped at the largest int, which as a float is
  // 2147483648.
  predicted << 0.4f, 1.5f, 2.5f, -3.2f, 1e12f;
  std::vector<MatrixFile> in = {File("gen/utt1.cmp", predicted), File(".cmp", predicted)};
  std::vector<MatrixFile> out;
  const CParameterGeneration gen({"mgc"}, false);
  gen.DurationDecomposition(in, out, *DurationConfiguration(5));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].name, "gen/utt1.dur");
  // A name that is only a leading dot and letters has no extension to replace, so ".dur" is
  // appended.
  EXPECT_EQ(out[1].name, ".cmp.dur");
  const float expected[] = {1, 2, 3, 1, 2147483647.0f};
  ASSERT_EQ(out[0].data.cols(), 5);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(out[0].data(0, c), expected[c]) << c;

  // With more than five columns only the sixth is kept.
  MatrixRXf six(2, 6);
  // The sixth column holds 4.6 and 0.2, which become 5 and, by the minimum, 1. The nines must not
  // show up in the result.
  six << 9, 9, 9, 9, 9, 4.6f, 9, 9, 9, 9, 9, 0.2f;
  std::vector<MatrixFile> in6 = {File("a/b/c.x.cmp", six)};
  std::vector<MatrixFile> out6;
  gen.DurationDecomposition(in6, out6, *DurationConfiguration(6));
  ASSERT_EQ(out6[0].data.cols(), 1);
  EXPECT_EQ(out6[0].data(0, 0), 5.0f);
  EXPECT_EQ(out6[0].data(1, 0), 1.0f);
  // Only the last extension is replaced; ".x" stays part of the name.
  EXPECT_EQ(out6[0].name, "a/b/c.x.dur");

  // Errors: wrong width; more than one output stream raises instead of ending the process.
  std::vector<MatrixFile> wrong = {File("u.cmp", MatrixRXf::Zero(1, 4))};
  try {
    gen.DurationDecomposition(wrong, out, *DurationConfiguration(5));
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Assertion failed: features.cols() == cfg.cmpDim");
  }
  auto two = DurationConfiguration(5);
  // A second output stream beside "dur" is enough for the refusal.
  two->stream_output_dims["mgc"] = 3;
  LogCapture log("param_generation");
  EXPECT_THROW(gen.DurationDecomposition(in, out, *two), std::runtime_error);
  EXPECT_NE(log.Text().find("We don't support any additional features along with duration as of now."),
            std::string::npos);
}

TEST(AcousticDecomposition, StreamsVoicingAndNames) {
  const auto record = AcousticConfiguration();
  const CConfiguration& cfg = *record;
  const int T = 8;
  // Frame 2: vuv 0.49 -> unvoiced. Frame 3: vuv 0.5, log-F0 3.0 -> kept.
  // Frame 4: vuv 0.5, log-F0 2.9 (below log 20) -> unvoiced.
  MatrixRXf output = AcousticOutput(T);
  // Column 6 is vuv and column 7 the static log-F0. A frame is voiced when vuv is at least 0.5 and
  // log-F0 is not below log 20, about 2.996, so 3.0 just passes and 2.9 does not.
  output(2, 6) = 0.49f;
  output(3, 6) = 0.5f;
  output(4, 6) = 0.5f;
  output(3, 7) = 3.0f;
  output(4, 7) = 2.9f;
  std::vector<MatrixFile> in = {File("gen/utt1.cmp", output)};
  std::vector<std::vector<std::string>> labels(1);
  AcousticStreams out;

  // The voicing rule must give the same frames with and without MLPG; only the stream widths
  // differ.
  for (bool mlpg : {true, false}) {
    auto configured = AcousticConfiguration();
    configured->do_MLPG = mlpg;
    CParameterGeneration gen = AcousticGeneration(false);
    // Firm static log-F0 statistics keep MLPG close to the frame values.
    gen.m_variances["lf0"] << 1e-6f, 1.0f, 1.0f;
    // The call adds to the map it is given, so the results of the previous round are removed
    // first.
    out.clear();
    gen.AcousticDecomposition(labels, in, out, *configured);
    // The key is the file name without directory and extension, while the stream names keep the
    // directory.
    ASSERT_EQ(out.count("utt1"), 1u);
    auto& streams = out["utt1"];
    EXPECT_EQ(streams["wav"].name, "gen/utt1.wav");
    // The "wav" entry carries only the target name; its data stays empty here.
    EXPECT_EQ(streams["wav"].data.size(), 0);
    EXPECT_EQ(streams["mgc"].name, "gen/utt1.mgc");
    EXPECT_EQ(streams["lf0"].name, "gen/utt1.lf0");
    // vuv is used to decide voicing and is not handed on as a stream.
    EXPECT_EQ(streams.count("vuv"), 0u);
    const MatrixRXf& mgc = streams["mgc"].data;
    const MatrixRXf& lf0 = streams["lf0"].data;
    const MatrixRXf& bap = streams["bap"].data;
    ASSERT_EQ(mgc.rows(), T);
    // MLPG reduces a stream to its static columns, a third of the width: 6 to 2 for mgc and 3 to 1
    // for lf0. Without it the full width remains.
    ASSERT_EQ(mgc.cols(), mlpg ? 2 : 6);
    ASSERT_EQ(lf0.cols(), mlpg ? 1 : 3);
    EXPECT_NEAR(mgc(6, 0), 1.0f, 1e-4f);
    EXPECT_NEAR(mgc(6, 1), 2.0f, 1e-4f);
    EXPECT_NEAR(bap(6, 0), -3.0f, 1e-4f);
    EXPECT_EQ(lf0(2, 0), kUnvoiced) << mlpg;
    EXPECT_NEAR(lf0(3, 0), 3.0f, 1e-3f) << mlpg;
    EXPECT_EQ(lf0(4, 0), kUnvoiced) << mlpg;
    EXPECT_NEAR(lf0(6, 0), 5.0f, 1e-3f) << mlpg;
    if (!mlpg) {
      // Without MLPG all three columns stay; only column 0 receives the unvoiced value.
      EXPECT_EQ(lf0(2, 1), 0.0f);
      EXPECT_EQ(lf0(2, 2), 0.0f);
    }
  }

  // The same id twice: the later input's streams replace the earlier ones.
  std::vector<MatrixFile> twice = {File("gen/utt1.cmp", output), File("other/utt1.x", MatrixRXf(output * 2.0f))};
  out.clear();
  AcousticGeneration(false).AcousticDecomposition(labels, twice, out, cfg);
  EXPECT_EQ(out.size(), 1u);
  // Both inputs reduce to the id "utt1", so the directory in the name shows which one was kept.
  // Its values were doubled, hence 4 where the static column holds 2.
  EXPECT_EQ(out["utt1"]["mgc"].name, "other/utt1.mgc");
  EXPECT_NEAR(out["utt1"]["mgc"].data(5, 1), 4.0f, 1e-4f);

  // An empty stream list gives only the "wav" entry; lower-case vocoder names are not recognised.
  out.clear();
  CParameterGeneration none({}, false);
  none.AcousticDecomposition(labels, in, out, cfg);
  EXPECT_EQ(out["utt1"].size(), 1u);
  auto lowerRecord = AcousticConfiguration();
  CConfiguration& lower = *lowerRecord;
  lower.vocoder_type = "paravoc";
  out.clear();
  CParameterGeneration onlyMgc({"mgc"}, false);
  // The variances are borrowed from the full generation, because a listed stream without one
  // raises out_of_range, as the last check of this test shows.
  onlyMgc.m_variances = AcousticGeneration(false).m_variances;
  onlyMgc.AcousticDecomposition(labels, in, out, lower);  // no start columns: mgc read from column 0
  EXPECT_NEAR(out["utt1"]["mgc"].data(5, 0), 1.0f, 1e-4f);

  // Errors.
  std::vector<MatrixFile> narrow = {File("n.cmp", MatrixRXf::Zero(3, 12))};
  out.clear();
  try {
    AcousticGeneration(false).AcousticDecomposition(labels, narrow, out, cfg);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Assertion failed: features.cols() == cfg.cmpDim");
  }
  // The width is checked before anything is stored, so a refused input leaves not even a "wav"
  // entry.
  EXPECT_TRUE(out.empty());
  CParameterGeneration noVariance({"mgc"}, false);
  EXPECT_THROW(noVariance.AcousticDecomposition(labels, in, out, cfg), std::out_of_range);
}

TEST(AcousticDecomposition, EnforcedSilenceCoversLabelledFrames) {
  const auto record = AcousticConfiguration();
  const CConfiguration& cfg = *record;
  const int T = 120;
  std::vector<MatrixFile> in = {File("gen/utt1.cmp", AcousticOutput(T))};
  // 0 to 5000000 (100 ns units) is frames 0..99; the last range runs past the end and is clamped.
  std::vector<std::vector<std::string>> labels = {{"  0 5000000 x^sil-//+a=b  ", "", "5000000 5500000 a-b+c",
                                                   "5500000 99000000 q-//+r", "bad line"}};
  AcousticStreams out;
  // 5000000 units for 100 frames makes 50000 units, or 5 ms, per frame, so 5500000 is frame 110.
  // The empty line and "bad line" are skipped without an error.
  AcousticGeneration(true).AcousticDecomposition(labels, in, out, cfg);
  const MatrixRXf& bap = out["utt1"]["bap"].data;
  const MatrixRXf& lf0 = out["utt1"]["lf0"].data;
  const MatrixRXf& mgc = out["utt1"]["mgc"].data;
  for (int t = 0; t < T; ++t) {
    // The first and third labels contain "-//+" and the middle one does not, which leaves frames
    // 100 to 109 untouched.
    const bool silent = t < 100 || t >= 110;
    // Comparing two truth values checks both directions: silent frames must be overwritten and the
    // others must not be.
    EXPECT_EQ(bap(t, 0) == 0.0f, silent) << t;
    EXPECT_EQ(mgc(t, 1) == 0.0f, silent) << t;
    // Silence in lf0 is the unvoiced value, not 0, because 0 would be an ordinary log frequency.
    EXPECT_EQ(lf0(t, 0) == kUnvoiced, silent) << t;
  }
  EXPECT_EQ(labels[0][0], "0 5000000 x^sil-//+a=b");  // trimmed in place
}

TEST(SilencePattern, MatchesSubstringsWithoutTheStars) {
  const CParameterGeneration gen({}, false);
  struct Case {
    std::string label;
    std::vector<std::string> patterns;
    int expected;
  };
  // Stars are removed and the rest is searched for as plain text, so they are no wildcards:
  // "**a*c" becomes "ac", which "abc" does not contain. "*" leaves nothing to search for and
  // matches every label. One matching pattern is enough, and an empty list matches nothing.
  const Case cases[] = {
      {"x^sil-//+a", {"*-//+*"}, 1}, {"x^a-b+c", {"*-//+*"}, 0}, {"anything", {"*"}, 1}, {"anything", {"**"}, 1},
      {"abc", {}, 0},                {"abc", {"*z*", "b"}, 1},   {"abc", {"x", "**a*c"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(gen.CheckSilencePattern(c.label, c.patterns), c.expected) << c.label;
}

TEST(LoadCovariance, KeepsTheFirstWidthValues) {
  // The process id keeps test runs at the same time out of each other's directory.
  const fs::path dir = fs::path(TALVEX_BINARY_DIR) / "test-home" / ("dnn_params_var_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "var");
  auto write = [&](const std::string& name, std::vector<float> values) {
    std::ofstream out(dir / "var" / name, std::ios::binary);
    // The files are raw floats in the machine's byte order, with no header or count.
    out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
  };
  // Four values for a width of 3: the fourth must be ignored. The lf0 file below holds two and is
  // too short for the same width.
  write("mgc_3", {0.5f, 0.25f, 2.0f, 99.0f});
  write("lf0_3", {1.0f, 2.0f});
  vfs::Root root;
  root.AddLoader(new vfs::DiskLoader(), nullptr);
  // Mounted at the empty prefix, so "var/mgc_3" is looked up below dir.
  ASSERT_TRUE(root.Mount(dir.c_str(), ""));

  CParameterGeneration gen({"mgc"}, false);
  gen.LoadCovariance(root, {{"mgc", "var/mgc_3"}}, {{"mgc", 3}});
  ASSERT_EQ(gen.m_variances.at("mgc").size(), 3);
  EXPECT_EQ(gen.m_variances.at("mgc")[2], 2.0f);
  // Three different failures: a file with too few values and a file that does not exist raise
  // runtime_error, and a stream whose width is not listed raises out_of_range.
  EXPECT_THROW(gen.LoadCovariance(root, {{"lf0", "var/lf0_3"}}, {{"lf0", 3}}), std::runtime_error);
  EXPECT_THROW(gen.LoadCovariance(root, {{"bap", "var/bap_3"}}, {{"bap", 3}}), std::runtime_error);
  EXPECT_THROW(gen.LoadCovariance(root, {{"mgc", "var/mgc_3"}}, {{"lf0", 3}}), std::out_of_range);
  // The failed loads leave the variance loaded earlier in place.
  EXPECT_EQ(gen.m_variances.count("mgc"), 1u);
  fs::remove_all(dir);
}

}  // namespace
