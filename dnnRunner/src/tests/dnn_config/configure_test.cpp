/*
 * Runs Configure on small voice archives and checks the members it derives, the statistics it
 * loads and the messages it refuses with. The fixture installs recording builders for the whole
 * process before each test and removes them afterwards. Creating a CConfiguration already calls
 * the parameter generation builder, so the builders have to be in place before the record is made.
 * Configure then calls the label normaliser builder and, when DNNGEN is set, asks for a second
 * parameter generation. Each test compares the record's members with what the shared Calls object
 * noted down.
 */
#include "config_fixture.h"

using namespace dnnconfig;
using Dnn::Configuration::CConfiguration;
using Dnn::Configuration::ConfigurationBuilders;

namespace {

const char* kConf = "conf/test_synth_v.conf";
// The name is built from the joined output streams and their total dimension: the default streams
// sum to 259, while the single stream dur with 5 values leads to norm_info__dur_5_MVN.dat.
const std::string kNormInfo = "w/inter_module/norm_info__mgc_lf0_vuv_bap_259_MVN.dat";

// Stand-ins for the label normaliser and parameter generation: they record
// how Configure asked for them.
struct Calls {
  // One entry is added to generations per builder call, in call order: entry 0 comes from
  // constructing the record, entry 1 from Configure. The bool is the silence enforcement that was
  // asked for.
  int normalisers = 0;
  std::string questionFile;
  bool addFrameFeatures = false;
  std::string subphoneFeats;
  std::vector<std::pair<std::vector<std::string>, bool>> generations;
  std::map<std::string, std::string> varianceFiles;
  std::map<std::string, int32_t> outputDims;
};

class Configure : public testing::Test {
protected:
  void SetUp() override {
    calls_ = std::make_shared<Calls>();
    // The lambdas capture the shared pointer itself rather than the fixture, so the recorder stays
    // alive as long as any builder or returned object holds it.
    auto calls = calls_;
    ConfigurationBuilders b;
    b.labelNormaliser = [calls](vfs::Root&, const std::string& questions, bool frames, const std::string& subphone,
                                bool, int32_t& dimension) {
      ++calls->normalisers;
      calls->questionFile = questions;
      calls->addFrameFeatures = frames;
      calls->subphoneFeats = subphone;
      // The dimension is an output parameter from which Configure derives label_dimension and the
      // label file names. The normaliser returned is null, and Configure carries on with it.
      dimension = 416;
      return std::shared_ptr<Dnn::Frontend::CLinguisticBase>();
    };
    // The returned pointer shares ownership with the recorder but carries the type of a parameter
    // generation. No such object exists behind it, so it may be compared or passed on but not used
    // through its members.
    b.parameterGeneration = [calls](const std::vector<std::string>& streams, bool enforceSilence) {
      calls->generations.emplace_back(streams, enforceSilence);
      // Any non-null object will do: only the recorder looks at it.
      return std::shared_ptr<Dnn::Frontend::CParameterGeneration>(
          calls, reinterpret_cast<Dnn::Frontend::CParameterGeneration*>(calls.get()));
    };
    b.loadCovariance = [calls](Dnn::Frontend::CParameterGeneration&, vfs::Root&,
                               const std::map<std::string, std::string>& files,
                               const std::map<std::string, int32_t>& dims) {
      calls->varianceFiles = files;
      calls->outputDims = dims;
    };
    // The builders are process-wide state, so this must come before the test body creates its
    // first CConfiguration.
    Dnn::Configuration::SetConfigurationBuilders(b);
  }
  // Empty builders are put back so that no later test reaches this recorder.
  void TearDown() override { Dnn::Configuration::SetConfigurationBuilders({}); }

  // Archive and record live just for this call; the result is the message of the refusal, or "(no
  // error)" when Configure succeeds. The record is built outside errorOf, so an exception from its
  // constructor would not be turned into text.
  std::string configureError(const Files& files, ArchiveKind kind = ArchiveKind::Zip) {
    Archive archive(files, kind);
    CConfiguration cfg;
    return errorOf([&] { cfg.Configure(archive.root(), kConf, true); });
  }

  std::shared_ptr<Calls> calls_;
};

TEST_F(Configure, DefaultStreamsAndDerivedMembers) {
  // Both kinds of archive must lead to the same record. The recorder is cleared in place, because
  // the installed builders hold a pointer to this very object.
  for (ArchiveKind kind : {ArchiveKind::Folder, ArchiveKind::Zip}) {
    *calls_ = Calls{};
    // The 9 appended inputs are added to the normaliser's 416, which gives the label_dimension of
    // 425 checked below.
    Archive archive({{kConf, "[Paths]\nwork = w\n[Labels]\nappended_input_dim = 9\n"}}, kind);
    CConfiguration cfg;
    ASSERT_EQ(calls_->generations.size(), 1u);  // built with the record
    EXPECT_EQ(calls_->generations[0].first, (std::vector<std::string>{"mgc", "lf0", "bap"}));
    EXPECT_FALSE(calls_->generations[0].second);
    ASSERT_NE(cfg.parameter_generation, nullptr);
    const auto* builtWithRecord = cfg.parameter_generation.get();

    cfg.Configure(archive.root(), kConf, true);
    // The output dimensions add up to cmp: 180 + 3 + 1 + 75 = 259. For mgc, lf0 and bap the output
    // is three times the input, 60 to 180 for example; vuv counts as an output but has no input
    // entry or folder.
    EXPECT_EQ(cfg.stream_output_dims, (std::map<std::string, int32_t>{{"mgc", 180}, {"lf0", 3}, {"vuv", 1}, {"bap", 75}}));
    EXPECT_EQ(cfg.stream_input_dims, (std::map<std::string, int32_t>{{"mgc", 60}, {"lf0", 1}, {"bap", 25}}));
    EXPECT_EQ(cfg.stream_input_dirs.count("vuv"), 0u);
    EXPECT_EQ(cfg.stream_input_dirs.at("mgc"), "w/data/mgc");
    EXPECT_EQ(cfg.cmp, 259);
    // The "current" members keep the values of the last stream handled, here bap with 25 inputs
    // and 75 outputs.
    EXPECT_EQ(cfg.current_stream_dims, (std::pair<int32_t, int32_t>{25, 75}));
    EXPECT_EQ(cfg.current_stream_dir, "w/data/bap");
    EXPECT_EQ(cfg.inter_module_path, "w/inter_module");
    EXPECT_EQ(cfg.norm_info_path, kNormInfo);
    // Each variance file is named after its stream and that stream's output dimension, not the
    // input one, so lf0 gives lf0_3.
    EXPECT_EQ(cfg.stream_variance_files,
              (std::map<std::string, std::string>{{"mgc", "w/inter_module/var/mgc_180"},
                                                  {"lf0", "w/inter_module/var/lf0_3"},
                                                  {"vuv", "w/inter_module/var/vuv_1"},
                                                  {"bap", "w/inter_module/var/bap_75"}}));
    EXPECT_EQ(calls_->normalisers, 1);
    EXPECT_EQ(calls_->questionFile, "w/data/questions.hed");
    EXPECT_TRUE(calls_->addFrameFeatures);
    EXPECT_EQ(calls_->subphoneFeats, "full");
    EXPECT_EQ(cfg.label_dimension, 425);
    // The binary labels are named after the normaliser's own 416, whereas both no-silence paths
    // use the 425 that includes the appended inputs.
    EXPECT_EQ(cfg.binary_label_path, "w/data/binary_label_416");
    EXPECT_EQ(cfg.no_silence_label_path, "w/data/nn_no_silence_lab_425");
    EXPECT_EQ(cfg.no_silence_label_norm_path, "w/data/nn_no_silence_lab_norm_425");
    EXPECT_EQ(cfg.label_norm_stats.second, 0);
    EXPECT_EQ(cfg.output_norm_first.size(), 0);
    // Without DNNGEN nothing else is read and parameter generation stays as built.
    EXPECT_EQ(cfg.parameter_generation.get(), builtWithRecord);
    EXPECT_TRUE(calls_->varianceFiles.empty());
    EXPECT_EQ(cfg.xpath_file_name, "");
    EXPECT_EQ(cfg.spkit_tool_paths.size(), 13u);
    EXPECT_EQ(cfg.spkit_tool_paths.at("MGC2SP"), "tools/bin/SPKIT-3.9/mgc2sp");
    EXPECT_EQ(cfg.straight_tool_paths.at("SYNTHESIS_FFT"), "tools/bin/straight/synthesisFft");
    EXPECT_EQ(cfg.paravoc_tool_paths.at("SYNTHESIS"), "tools/bin/PARAVOC/synth");
    EXPECT_EQ(cfg.glotthmm_tool_paths.at("configFile_16"), "tools/bin/glotthmm/configDefault_16");
    EXPECT_EQ(cfg.glottdnn_tool_paths.at("SYNTHESIS"), "tools/bin/glottdnn/Synthesis");
    EXPECT_EQ(cfg.hmpd_tool_paths.at("SYNTHESIS"), "tools/bin/hmpd/synthesis.py");
    EXPECT_EQ(cfg.stream_file_extensions.size(), 24u);
    EXPECT_EQ(cfg.stream_file_extensions.at("seglf0"), ".lf0");
    EXPECT_EQ(cfg.stream_file_extensions.count("sp"), 0u);
    EXPECT_EQ(cfg.hyper_parameters.learning_rate, "0.0002");
    EXPECT_EQ(cfg.hyper_parameters.batch_size, "16");
    EXPECT_EQ(cfg.hyper_parameters.spare_text_1, "5");
    EXPECT_EQ(cfg.hyper_parameters.hidden_layer_size, std::vector<int>(6, 1024));
    EXPECT_EQ(cfg.hyper_parameters.hidden_layer_type, std::vector<std::string>(6, "TANH"));
    EXPECT_FALSE(cfg.sequential_training);
    EXPECT_FALSE(cfg.rnn_batch_training);
  }
}

TEST_F(Configure, OutputStatisticsAndParameterGeneration) {
  const std::string conf = "[Paths]\nwork = w\n[Processes]\nDNNGEN = True\nAcousticModel = True\n"
                           "[Labels]\nenforce_silence = True\n";
  // 260 floats are split into two halves of 130: values 0 to 129 go to the first vector and 130 to
  // 259 to the second. The halves follow from the file's size, not from the 259 of cmp.
  Archive archive({{kConf, conf}, {kNormInfo, floatBytes(260) /* 1,040 bytes */}}, ArchiveKind::Zip);
  CConfiguration cfg;
  cfg.Configure(archive.root(), kConf, false);
  ASSERT_EQ(cfg.output_norm_first.size(), 130);
  ASSERT_EQ(cfg.output_norm_second.size(), 130);
  EXPECT_EQ(cfg.output_norm_first(0), 0.0f);
  EXPECT_EQ(cfg.output_norm_first(129), 129.0f);
  EXPECT_EQ(cfg.output_norm_second(0), 130.0f);
  ASSERT_EQ(calls_->generations.size(), 2u);
  // This list is in the order of gen_wav_features, which differs from the mgc, lf0, bap used when
  // the record was constructed.
  EXPECT_EQ(calls_->generations[1].first, (std::vector<std::string>{"mgc", "bap", "lf0"}));
  EXPECT_TRUE(calls_->generations[1].second);
  EXPECT_EQ(calls_->varianceFiles, cfg.stream_variance_files);
  EXPECT_EQ(calls_->outputDims, cfg.stream_output_dims);

  // Odd sizes: halves of whole 8-byte pairs; below 8 bytes, nothing.
  struct Case { size_t bytes; Eigen::Index each; };
  // A pair is one float for each vector. 12 bytes hold one whole pair and the 4 left over are
  // ignored; 7 bytes hold none. An empty file still counts as found and gives empty vectors,
  // unlike a missing file, which is refused.
  for (const Case& c : {Case{12, 1}, Case{7, 0}, Case{0, 0}}) {
    Archive small({{kConf, "[Paths]\nwork = w\n[Processes]\nDNNGEN = True\n"}, {kNormInfo, floatBytes(4).substr(0, c.bytes)}},
                  ArchiveKind::Folder);
    CConfiguration r;
    r.Configure(small.root(), kConf, false);
    EXPECT_EQ(r.output_norm_first.size(), c.each) << c.bytes;
    EXPECT_EQ(r.output_norm_second.size(), c.each) << c.bytes;
  }
  // The duration pass gets a generation without silence enforcement or variances.
  calls_->generations.clear();
  // Clearing both makes entry 1 mean this record's Configure call again, and shows that any
  // variance files seen below come from the duration pass.
  calls_->varianceFiles.clear();
  // enforce_silence is set on purpose: with DurationModel the request must still arrive as false.
  // The 10 floats are two halves for the 5 values of dur.
  Archive duration({{kConf, "[Paths]\nwork = w\n[Processes]\nDNNGEN = True\nDurationModel = True\n"
                            "[Labels]\nenforce_silence = True\n[Streams]\noutput_features = ['dur']\n"},
                    {"w/inter_module/norm_info__dur_5_MVN.dat", floatBytes(10)}},
                   ArchiveKind::Zip);
  CConfiguration d;
  d.Configure(duration.root(), kConf, false);
  ASSERT_EQ(calls_->generations.size(), 2u);
  EXPECT_FALSE(calls_->generations[1].second);
  EXPECT_TRUE(calls_->varianceFiles.empty());
  EXPECT_EQ(d.cmp, 5);
}

TEST_F(Configure, LabelStatisticsWithNormlabAndTestList) {
  const std::string conf = "[Paths]\nwork = w\n[Processes]\nNORMLAB = True\nGenTestList = True\n";
  // 832 floats are two values for each of the 416 label dimensions. The second member of
  // label_norm_stats counts floats, not the 3,328 bytes of the file.
  Archive archive({{kConf, conf}, {"w/inter_module/label_norm_HTS_416.dat", floatBytes(832)}}, ArchiveKind::Folder);
  CConfiguration cfg;
  cfg.Configure(archive.root(), kConf, false);
  EXPECT_EQ(cfg.label_norm_stats.second, 832);
  EXPECT_EQ(cfg.label_norm_stats.first.cols(), 1);
  // The same configuration without the statistics file must fail, and the message names the path
  // that was looked up.
  EXPECT_EQ(configureError({{kConf, conf}}), "file doesn't exist: |w/inter_module/label_norm_HTS_416.dat|");
}

// Every case adds its settings to a minimal configuration and checks what Configure makes of them.
// A configured cmp does not survive: 999 is replaced by the sum of the listed streams, 186 for
// bark, pp and pc. inter_data has no influence on inter_module_path, which is derived from work.
TEST_F(Configure, CompletionRules) {
  struct Case { std::string extra; std::function<void(const CConfiguration&)> check; };
  const Case cases[] = {
      {"[Streams]\noutput_features = ['bark', 'pp']\n", [](const CConfiguration& c) {
         // bark and pp together make 183; the LPCVOX case further down lists pc as well and
         // reaches 186, so pc adds 3.
         EXPECT_EQ(c.cmp, 183);
         EXPECT_EQ(c.stream_input_dirs.at("pp"), "w/data/pp");
       }},
      {"[Architecture]\nhidden_layer_type = ['TANH', 'BLSTM']\n", [](const CConfiguration& c) {
         // One recurrent layer among others is enough to switch on sequential training. The result
         // is also written back to hyper_parameters, so both copies must agree.
         EXPECT_TRUE(c.sequential_training);
         EXPECT_TRUE(c.rnn_batch_training);
         EXPECT_EQ(c.batch_size, 16);
         EXPECT_TRUE(c.hyper_parameters.sequential_training);
       }},
      {"[Architecture]\nhidden_layer_type = ['TANH', 'blstm']\n", [](const CConfiguration& c) {
         // Layer names are compared with their case, so a lower-case blstm does not count as
         // recurrent.
         EXPECT_FALSE(c.sequential_training);
         EXPECT_FALSE(c.rnn_batch_training);
       }},
      {"[Architecture]\nhidden_layer_type = ['BLSTM']\nbatch_size = 64\n", [](const CConfiguration& c) {
         // Batched recurrent training limits the batch size: the default 16 stays, 64 is cut to
         // 25. use_high_batch_size lifts the limit, as the next case shows. The text in
         // hyper_parameters has to follow the reduced number.
         EXPECT_EQ(c.batch_size, 25);
         EXPECT_EQ(c.hyper_parameters.batch_size, "25");
       }},
      {"[Architecture]\nhidden_layer_type = ['BLSTM']\nbatch_size = 64\nuse_high_batch_size = True\n",
       [](const CConfiguration& c) { EXPECT_EQ(c.batch_size, 64); }},
      {"[Architecture]\nhidden_layer_type = ['LSTM']\nbatch_size = 1\n", [](const CConfiguration& c) {
         // Training is sequential here but not batched, unlike the BLSTM case above with its
         // default batch size of 16.
         EXPECT_TRUE(c.sequential_training);
         EXPECT_FALSE(c.rnn_batch_training);
       }},
      {"[Processes]\nVoiceConversion = True\n[Extensions]\ncmp_ext = .cmpx\n", [](const CConfiguration& c) {
         // With VoiceConversion the label extension is taken from cmp_ext, and silence removal is
         // turned off although its default is on.
         EXPECT_EQ(c.lab_ext, ".cmpx");
         EXPECT_FALSE(c.remove_silence_using_hts_labels);
       }},
      {"[Waveform]\nvocoder_type = LPCVOX\n[Outputs]\ncmp = 999\n[Streams]\noutput_features = ['bark', 'pp', 'pc']\n",
       [](const CConfiguration& c) { EXPECT_EQ(c.cmp, 186); }},
      {"[Waveform]\nvocoder_type = MAGPHASE\n[Streams]\noutput_features = ['lf0']\n",
       [](const CConfiguration& c) { EXPECT_EQ(c.stream_input_dirs.at("lf0"), "w/data/acousticFeats"); }},
      {"[Labels]\nprocess_labels_in_work_dir = True\n",
       [](const CConfiguration& c) { EXPECT_EQ(c.binary_label_path, "w/binary_label_416"); }},
      {"[Paths]\ninter_data = elsewhere\n",
       [](const CConfiguration& c) { EXPECT_EQ(c.inter_module_path, "w/inter_module"); }},
  };
  for (const Case& c : cases) {
    // The extra text follows the [Paths] section. The last case opens [Paths] a second time, and
    // work from the first one must still hold.
    Archive archive({{kConf, "[Paths]\nwork = w\n" + c.extra}}, ArchiveKind::Zip);
    CConfiguration cfg;
    cfg.Configure(archive.root(), kConf, false);
    // The checks are lambdas shared by one loop, so the trace is what tells which case a failure
    // belongs to.
    SCOPED_TRACE(c.extra);
    c.check(cfg);
  }
}

// Each case breaks one rule of an otherwise valid configuration, and the full message is compared.
// Stream names and label styles are case-sensitive: Mgc and hts are refused. An mgc output of 200
// is refused where the default 180, three times the 60 inputs, passes. An empty in_mgc_dir does
// not fall back to the default folder but counts as missing.
TEST_F(Configure, RefusalsCarryTheirMessage) {
  struct Case { std::string extra; std::string expected; };
  const Case cases[] = {
      {"[Streams]\noutput_features = ['Mgc']\n",
       "Mgc feature is not supported right now. Please change Configuration to support it"},
      {"[Outputs]\nmgc = 200\n", "The dimensionality setting for mgc feature is not correct!"},
      {"[Paths]\nin_mgc_dir =\n", "Please provide the path for mgc feature"},
      {"[Labels]\nlabel_style = hts\n", "Unsupported label style requested: hts"},
      {"[Labels]\nlabel_style = HTSDuration\n",
       "label style HTSDuration has no label normaliser; only \"HTS\" voices can be configured"},
      {"[Labels]\nlabel_style = composed\n",
       "label style composed has no label normaliser; only \"HTS\" voices can be configured"},
      {"[Architecture]\nswitch_to_keras = True\nswitch_to_tensorflow = True\n",
       "Please switch to either tensorflow or keras, but not both!!"},
      {"[Architecture]\nswitch_to_keras = True\n",
       "Architecture:switch_to_keras and switch_to_tensorflow are not supported when loading a voice"},
      {"[Architecture]\nswitch_to_tensorflow = True\n",
       "Architecture:switch_to_keras and switch_to_tensorflow are not supported when loading a voice"},
      {"[Processes]\nDNNGEN = True\n", "output statistics file " + kNormInfo + " not found"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(configureError({{kConf, "[Paths]\nwork = w\n" + c.extra}}), c.expected) << c.extra;
  // work is the relative path w, so a folder created by mistake would appear in the current
  // directory of the test process.
  EXPECT_FALSE(std::filesystem::exists("w")) << "a voice file must not create folders";
}

TEST_F(Configure, MissingBuildersAreReported) {
  // This undoes what SetUp installed. The text needs no label_style, because HTS is the default
  // and therefore the style named in the message.
  Dnn::Configuration::SetConfigurationBuilders({});
  EXPECT_EQ(configureError({{kConf, "[Paths]\nwork = w\n"}}),
            "no label normaliser is available to configure an \"HTS\" voice");
  // Without a builder the constructor must still succeed and leave the pointer null.
  CConfiguration cfg;
  EXPECT_EQ(cfg.parameter_generation, nullptr);
}

}  // namespace
