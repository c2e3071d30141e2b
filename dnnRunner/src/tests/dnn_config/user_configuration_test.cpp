/*
 * Checks how UserConfiguration turns the text of a .conf file into the members of a record:
 * defaults, number and flag rules, references between keys, and failures. Most tests pass a text
 * and a check to readBoth, which reads it from a folder and from a zip, so anything that happens
 * during reading, such as a log line, happens twice. No builders are installed here. The derived
 * values that Configure adds are outside these tests.
 */
#include "config_fixture.h"

#include "../../libDnn/tests/LogCapture.h"

#include <clocale>
#include <cstdlib>

using namespace dnnconfig;
using Dnn::Configuration::CConfiguration;

namespace {

const char* kConf = "conf/test_synth_v.conf";

// Reads one configuration text from a folder archive and from a zip archive
// and hands both records to the check.
template <class Check>
void readBoth(const std::string& text, Check check) {
  // A fresh record per archive keeps values of the first read from hiding something the second one
  // missed.
  for (ArchiveKind kind : {ArchiveKind::Folder, ArchiveKind::Zip}) {
    Archive archive({{kConf, text}}, kind);
    CConfiguration cfg;
    cfg.UserConfiguration(archive.root(), kConf);
    // The check is the same code for both archives, so the trace shows which of them failed.
    SCOPED_TRACE(kind == ArchiveKind::Folder ? "folder archive" : "zip archive");
    check(cfg);
  }
}

TEST(UserConfiguration, WorkAloneGivesEveryDefault) {
  // work is the one key without a default. The paths checked here are built from it, so changing
  // it moves the whole tree.
  readBoth("[Paths]\nwork = voice/work\n", [](const CConfiguration& c) {
    EXPECT_EQ(c.work, "voice/work");
    EXPECT_EQ(c.data, "voice/work/data");
    EXPECT_EQ(c.inter_data, "voice/work/interModule");
    EXPECT_EQ(c.inp_feat, "voice/work/interModule/nnNoSilenceLabNorm_425");
    EXPECT_EQ(c.out_feat, "voice/work/interModule/nnNormMgcLf0VuvBap_187");
    EXPECT_EQ(c.gen, "voice/work/gen");
    EXPECT_EQ(c.pred_Feat, "voice/work/gen");
    EXPECT_EQ(c.question_file_name, "voice/work/data/questions.hed");
    EXPECT_EQ(c.in_mgc_dir, "voice/work/data/mgc");
    EXPECT_EQ(c.in_seglf0_dir, "voice/work/data/lf03");
    EXPECT_EQ(c.pp_input_dir, "voice/work/data/pp");
    EXPECT_EQ(c.in_seq_dur_dir, "voice/work/data/S2SDur");
    EXPECT_EQ(c.label_style, "HTS");
    EXPECT_EQ(c.label_type, "stateAlign");
    EXPECT_EQ(c.silence_pattern, (std::vector<std::string>{"*-//+*"}));
    EXPECT_EQ(c.subphone_feats, "full");
    EXPECT_TRUE(c.add_frame_features);
    EXPECT_TRUE(c.remove_silence_using_hts_labels);
    EXPECT_FALSE(c.enforce_silence);
    EXPECT_EQ(c.inp_dim, 425);
    EXPECT_EQ(c.buffer_size, 200000);
    EXPECT_EQ(c.hidden_layer_type, std::vector<std::string>(6, "TANH"));
    EXPECT_EQ(c.hidden_layer_size, std::vector<int>(6, 1024));
    EXPECT_EQ(c.model_file_name, "feed_forward_6_tanh");
    // This 1 applies while training_epochs is absent. Once that key is given, projection_epochs
    // follows it, as the 10 in the next test shows.
    EXPECT_EQ(c.projection_epochs, 1);
    EXPECT_EQ(c.training_epochs, 25);
    EXPECT_EQ(c.batch_size, 16);
    EXPECT_FLOAT_EQ(c.learning_rate, 0.0002f);
    EXPECT_EQ(c.lr_decay, -1);
    EXPECT_EQ(c.start_from_trained_model, "_");
    EXPECT_EQ(c.vocoder_type, "STRAIGHT");
    // 259 is the sum of the default streams: mgc 180, lf0 3, vuv 1 and bap 75.
    EXPECT_EQ(c.cmp, 259);
    EXPECT_EQ(c.dmgc, 180);
    EXPECT_EQ(c.dimag, 135);
    EXPECT_EQ(c.delta_win, (std::vector<float>{-0.5f, 0.0f, 0.5f}));
    EXPECT_TRUE(c.do_MLPG);
    EXPECT_EQ(c.output_feature_normalisation, "MVN");
    EXPECT_EQ(c.output_features, (std::vector<std::string>{"mgc", "lf0", "vuv", "bap"}));
    EXPECT_EQ(c.gen_wav_features, (std::vector<std::string>{"mgc", "bap", "lf0"}));
    EXPECT_EQ(c.samplerate, 48000);
    // The type is asserted first because get<double>() on a JSON value of another type would fail
    // by itself.
    ASSERT_TRUE(c.fw_alpha.is<double>());
    EXPECT_DOUBLE_EQ(c.fw_alpha.get<double>(), 0.77);
    EXPECT_FLOAT_EQ(c.postfilter_coef, 1.4f);
    EXPECT_EQ(c.test_synth_dir, "test_synthesis/wav");
    EXPECT_FALSE(c.DNNGEN);
    EXPECT_EQ(c.LSFsource_ext, ".LSFsource");
    EXPECT_EQ(c.cmp_ext, ".cmp");
    // The suffix joins the output features with underscores, and the signature lists the six
    // hidden layers followed by the output layer.
    EXPECT_EQ(c.stream_name_suffix, "_mgc_lf0_vuv_bap");
    EXPECT_EQ(c.layer_signature, "DNN_TANH_TANH_TANH_TANH_TANH_TANH_LINEAR");
    EXPECT_TRUE(c.utterance_ids.empty());
  });
}

TEST(UserConfiguration, ValueReadingRules) {
  // The text starts with a UTF-8 byte order mark, which must not spoil the first line. Both ; and
  // # start comments, and section and key names are matched without regard to case: [paths] and
  // WORK set Paths:work.
  const std::string text =
      "\xEF\xBB\xBF"
      "; comment\n# another\n"
      "[paths]\nWORK = w\n"
      "in_bark_dir = shared/bark\n"
      "[Utility]\nplot = true\nprofile = True\n"
      "[Labels]\nenforce_silence = TRUE\nadd_frame_features = 1\nfill_missing_values = yes\n"
      "remove_silence_using_hts_labels = False\nsubphone_feats = coarse\nsubphone_feats = minimal_phoneme\n"
      "[Input-Output]\ninp_dim = 12abc\nout_dim = 0x20\n"
      "[Architecture]\ntraining_epochs = 10\ndropout_rate = 0.25\nbatch_size =\n"
      "hidden_layer_size = [512, 256.9]\n"
      "[Data]\ntrain_file_number = 0X10\nvalid_file_number = 0x\n";
  readBoth(text, [](const CConfiguration& c) {
    EXPECT_EQ(c.work, "w");
    EXPECT_EQ(c.in_bark_dir, "shared/bark");
    // in_bark_dir is given but the folders for pp and pc are not, so both take over its value.
    EXPECT_EQ(c.pp_input_dir, "shared/bark");
    EXPECT_EQ(c.pc_input_dir, "shared/bark");
    // A flag is true for the exact text True and false for other spellings: true, TRUE, 1 and yes
    // all read as false. add_frame_features shows that this is not a fallback to the default,
    // which would be true.
    EXPECT_FALSE(c.plot);
    EXPECT_TRUE(c.profile);
    EXPECT_FALSE(c.enforce_silence);
    EXPECT_FALSE(c.add_frame_features);
    EXPECT_FALSE(c.fill_missing_values);
    EXPECT_FALSE(c.remove_silence_using_hts_labels);
    EXPECT_EQ(c.subphone_feats, "minimal_phoneme");  // a repeated key keeps its last value
    // 12abc is rejected as a whole instead of being read as 12, so the default 425 applies.
    EXPECT_EQ(c.inp_dim, 425);
    // Hexadecimal is accepted with either prefix: 0x20 is 32, and 0X10 below is 16.
    EXPECT_EQ(c.out_dim, 32);
    EXPECT_EQ(c.train_file_number, 16);
    EXPECT_EQ(c.valid_file_number, 0);
    EXPECT_EQ(c.training_epochs, 10);
    EXPECT_EQ(c.projection_epochs, 10);
    EXPECT_FLOAT_EQ(c.dropout_rate, 0.25f);
    EXPECT_EQ(c.batch_size, 16);  // an empty value takes the default
    // List elements are read as reals and truncated, so 256.9 becomes 256.
    EXPECT_EQ(c.hidden_layer_size, (std::vector<int>{512, 256}));
  });
}

// A numeric value that does not parse is no error: the key's default is
// used and a warning names the key. Values that parse, and absent keys, are
// not mentioned.
TEST(UserConfiguration, NumbersThatDoNotParseTakeTheDefaultWithAWarning) {
  const std::string text =
      "[Paths]\nwork = w\n"
      "[Input-Output]\ninp_dim = 12abc\nout_dim = 0x20\n"
      "[Waveform]\nframelength =\nsamplerate = 22050\npostfilter_coef = 1.5.1\nminimum_phase_order = 0x\n"
      "frameshift = " + std::string(64, '1') + "\n";
  // The capture has to exist before the reads, or their warnings would be missed.
  LogCapture log("configuration");
  readBoth(text, [](const CConfiguration& c) {
    EXPECT_EQ(c.inp_dim, 425);
    EXPECT_EQ(c.out_dim, 32);
    EXPECT_EQ(c.framelength, 4096);
    EXPECT_EQ(c.samplerate, 22050);
    EXPECT_FLOAT_EQ(c.postfilter_coef, 1.4f);
    EXPECT_EQ(c.minimum_phase_order, 2047);
    // 64 digits do not fit an integer; the value counts as unreadable and is neither wrapped nor
    // clamped.
    EXPECT_EQ(c.frameshift, 5);
  });
  const std::string logged = log.Text();
  for (const std::string& line : std::vector<std::string>{
           "Input-Output:inp_dim has a value that is not a number (12abc); using the default 425\n",
        "Waveform:framelength has a value that is not a number (); using the default 4096\n",
        "Waveform:postfilter_coef has a value that is not a number (1.5.1); using the default 1.4\n",
        "Waveform:minimum_phase_order has a value that is not a number (0x); using the default 2047\n",
        "Waveform:frameshift has a value that is not a number (" + std::string(64, '1') +
            "); using the default 5\n"}) {
    size_t count = 0;
    // The search goes on one character after each hit, so every occurrence is counted. The
    // expected lines include key, rejected text and default, which ties each warning to its cause.
    for (size_t at = logged.find(line); at != std::string::npos; at = logged.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 2u) << line << "in\n" << logged;  // once per archive
  }
  // out_dim and samplerate parsed, and the text value in Paths is not a number to begin with, so
  // none of them may appear.
  for (const char* quiet : {"out_dim", "samplerate", "Paths:"})
    EXPECT_EQ(logged.find(quiet), std::string::npos) << quiet << " in\n" << logged;
}

TEST(UserConfiguration, CmpDefaultFollowsTheVocoder) {
  // With LPCVOX the default is computed from other keys: dbark = 100 and dpc = 7 give 110, that is
  // 100 + 7 + 3. Other vocoders use 259, and an explicit cmp is kept as written at this stage.
  readBoth("[Paths]\nwork=w\n[Waveform]\nvocoder_type=LPCVOX\n", [](const CConfiguration& c) { EXPECT_EQ(c.cmp, 186); });
  readBoth("[Paths]\nwork=w\n[Waveform]\nvocoder_type=LPCVOX\n[Outputs]\ndbark=100\ndpc=7\n",
           [](const CConfiguration& c) { EXPECT_EQ(c.cmp, 110); });
  readBoth("[Paths]\nwork=w\n[Waveform]\nvocoder_type=PARAVOC\n", [](const CConfiguration& c) { EXPECT_EQ(c.cmp, 259); });
  readBoth("[Paths]\nwork=w\n[Outputs]\ncmp=7\n", [](const CConfiguration& c) { EXPECT_EQ(c.cmp, 7); });
}

TEST(UserConfiguration, ReferencesExpand) {
  // %(name)s is replaced by the value of that key in the same section or in [DEFAULT]. stats leads
  // to data, which leads to base, so it ends as y/x. An unknown name such as nowhere stays in the
  // text unchanged and is no error.
  const std::string text =
      "[DEFAULT]\nroot = /voices\n"
      "[Paths]\nwork = %(root)s/w\nbase = y\ndata = %(base)s/x\ngen = %(nowhere)s/x\n"
      "stats = %(data)s\nmodels = %(root)s%(base)s\n";
  readBoth(text, [](const CConfiguration& c) {
    EXPECT_EQ(c.work, "/voices/w");
    EXPECT_EQ(c.data, "y/x");
    EXPECT_EQ(c.gen, "%(nowhere)s/x");
    EXPECT_EQ(c.stats, "y/x");  // whichever of data and stats is expanded first
    EXPECT_EQ(c.models, "/voicesy");
  });
}

TEST(UserConfiguration, ReferenceCyclesAreRefused) {
  // The three texts are a key naming itself, two keys naming each other, and a self-reference with
  // text around it. The last grows with every replacement, so waiting for the value to stop
  // changing would not end.
  for (const std::string text : {"[Paths]\nwork = %(work)s\n", "[Paths]\nwork = w\ndata = %(gen)s\ngen = %(data)s\n",
                                 "[Paths]\nwork = a%(work)sb\n"}) {
    Archive archive({{kConf, text}}, ArchiveKind::Zip);
    CConfiguration cfg;
    const std::string error = errorOf([&] { cfg.UserConfiguration(archive.root(), kConf); });
    EXPECT_NE(error.find("refers to itself or nests references too deeply"), std::string::npos) << text;
  }
}

TEST(UserConfiguration, FwAlphaIsAJsonValue) {
  readBoth("[Paths]\nwork=w\n[Waveform]\nfw_alpha = \"Bark\"\n", [](const CConfiguration& c) {
    ASSERT_TRUE(c.fw_alpha.is<std::string>());
    EXPECT_EQ(c.fw_alpha.get<std::string>(), "Bark");
  });
  readBoth("[Paths]\nwork=w\n[Waveform]\nfw_alpha = 'Bark'\nsamplerate = 22050\n", [](const CConfiguration& c) {
    // Unlike the list values, this one gets no quote replacement, and 'Bark' is not valid JSON.
    // Reading must continue, which samplerate on the following line proves.
    EXPECT_TRUE(c.fw_alpha.is<picojson::null>());  // logged, not fatal
    EXPECT_EQ(c.samplerate, 22050);
  });
}

TEST(UserConfiguration, RealsIgnoreTheProcessLocale) {
  // With a decimal comma in force, the C library's number functions stop at the point and would
  // read 1.25 as 1.
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (!german) {
    // Build a German locale below the test home when none is installed.
    const std::string dir = std::string(TALVEX_BINARY_DIR) + "/test-home/locale";
    fs::create_directories(dir);
    if (!fs::exists(dir + "/de_DE.UTF-8"))
      std::system(("timeout 60 localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1").c_str());
    // glibc looks for locales in LOCPATH, so it must be set before setlocale is tried again.
    setenv("LOCPATH", dir.c_str(), 1);
    german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  }
  if (!german) GTEST_SKIP() << "no locale with a decimal comma available";
  // Without this check the test could pass under a locale that still uses the decimal point.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  readBoth("[Paths]\nwork=w\n[Waveform]\npostfilter_coef = 1.25\n[Outputs]\ndelta_win = [-0.5, 0.25]\n",
           [](const CConfiguration& c) {
             EXPECT_FLOAT_EQ(c.postfilter_coef, 1.25f);
             EXPECT_EQ(c.delta_win, (std::vector<float>{-0.5f, 0.25f}));
           });
  // The locale belongs to the whole process; putting C back keeps the comma out of later tests.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(UserConfiguration, FailuresAndTheirTexts) {
  struct Case { std::string text; std::string expected; };
  // The additional_features case fails because the key is present at all, even with an empty
  // value.
  const Case cases[] = {
      {"[Labels]\nlabel_style = HTS\n", "Paths:work has no value!"},
      {"[Paths]\nwork = w\n[Labels]\nadditional_features = \n",
       "Assertion failed: !cfgparser.GetValue(\"Labels\", \"additional_features\")"},
      {"[Paths]\nwork = w\n[Architecture]\nhidden_layer_size = ['1024']\n", "Assertion failed: value.is<TJson>()"},
      {"[Paths]\nwork = w\n[Streams]\noutput_features = 'mgc'\n", "Assertion failed: dataValue.is<picojson::array>()"},
      {"[Paths]\nwork = w\n[Streams]\noutput_features = ['mgc'\n", "JSON parse error: syntax error at line 1 near: "},
  };
  for (const Case& c : cases) {
    Archive archive({{kConf, c.text}}, ArchiveKind::Zip);
    CConfiguration cfg;
    EXPECT_EQ(errorOf([&] { cfg.UserConfiguration(archive.root(), kConf); }), c.expected) << c.text;
  }
  Archive archive({{kConf, "[Paths]\nwork=w\n"}}, ArchiveKind::Folder);
  CConfiguration cfg;
  EXPECT_EQ(errorOf([&] { cfg.UserConfiguration(archive.root(), "conf/missing.conf"); }),
            "user configuration file not found");
  // An empty file name is not an error, unlike a missing file: the call returns without reading.
  // inp_dim stays 0 instead of 425, so not even the defaults are filled in.
  EXPECT_EQ(errorOf([&] { cfg.UserConfiguration(archive.root(), ""); }), "(no error)");
  EXPECT_TRUE(cfg.work.empty());
  EXPECT_EQ(cfg.inp_dim, 0);
}

// A file that announces more bytes than it delivers.
class ShortFile : public vfs::MemFile {
public:
  ShortFile(const char* name, std::string* bytes) : vfs::MemFile(name, bytes->data(), bytes->size()) {}
  // Just the announced size is changed; reads still come from the real buffer, so they end 100
  // bytes early.
  int64_t size() override { return vfs::MemFile::size() + 100; }
};

TEST(UserConfiguration, ShortReadIsAnError) {
  // Declared before root, so the bytes are destroyed after the root whose file points to them.
  std::string bytes = "[Paths]\nwork = w\n";
  vfs::Root root;
  auto* dir = new vfs::MemDir("");
  dir->add(new ShortFile("short.conf", &bytes));
  root.AddVFSDir(dir, "");
  // This proves the file is found, so the error below comes from the short read and not from a
  // failed lookup.
  ASSERT_NE(root.GetFile("short.conf"), nullptr);
  CConfiguration cfg;
  EXPECT_EQ(errorOf([&] { cfg.UserConfiguration(root, "short.conf"); }), "unable to read file (vfs)");
}

}  // namespace
