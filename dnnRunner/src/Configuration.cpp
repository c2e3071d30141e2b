/*
 * Turns a voice's INI text into the members of CConfiguration and the values derived from them.
 * Configure drives the path: UserConfiguration reads the file, expands its references and fills
 * the members through Reader, CompleteConfiguration adjusts them and derives stream sizes and
 * network parameters, and Configure then builds paths, the label normaliser and, for generation
 * runs, the output statistics. The factories for the normaliser and for parameter generation come
 * from a process-wide set that has to be installed beforehand. Later steps read what earlier ones
 * wrote, so their order is fixed. A number that does not parse falls back to its default, while
 * other unusable settings raise.
 */
#include "Configuration.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <locale.h>
#include <stdexcept>

// Values are taken as bytes, without character conversion.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION  // the templates are instantiated here, not taken from a library
#include <SimpleIni.h>

#include "BinaryIOCollection.h"
#include "DnnStringUtils.h"
#include "talvex_vfs_loader.h"
#include "vfs/vfs.h"

namespace Dnn::Configuration {

namespace {

using Ini = CSimpleIniA;  // section and key names matched without regard to case

// The one set of factories shared by the process, created on first use. SetConfigurationBuilders
// replaces it as a whole; a configuration constructed before that gets no default parameter
// generation, and Configure refuses an "HTS" voice while the normaliser factory is empty.
ConfigurationBuilders& builders() {
  static ConfigurationBuilders instance;
  return instance;
}

std::shared_ptr<spdlog::logger> configLogger() { return GetLogger("configuration"); }

// Logs a critical line and raises the same text.
[[noreturn]] void fail(const std::string& message) {
  // The text is passed as an argument, not as the format, because it can contain braces taken from
  // the voice's own settings.
  configLogger()->critical("{}", message);
  throw std::runtime_error(message);
}

// Follows the rules of std::filesystem: join("/v", "data") gives "/v/data", an empty first part
// leaves the second alone, and an absolute second part replaces the first.
std::string join(const std::string& a, const std::string& b) {
  return (std::filesystem::path(a) / std::filesystem::path(b)).string();
}

// The whole content of an opened file, within the size limit of its kind.
std::string vfsReadFromOpened(vfs::File& file, talvex_vfs_loader::EntryKind kind) {
  return talvex_vfs_loader::vfsReadFile(&file, kind);
}

// Bounds of reference expansion: a value that still holds references after
// this many replacements, or grows beyond this size, refers to itself.
constexpr int kMaxReplacementsPerValue = 1000;
constexpr size_t kMaxExpandedValueBytes = 1 << 20;

// Numbers are read the way the INI reader reads them, whatever the process
// locale says about the decimal point.
locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Typed access to one parsed document. It keeps only a reference, so the document has to outlive
// it, and it should be created after the references are expanded because it returns values as they
// stand.
class Reader {
public:
  explicit Reader(Ini& ini) : ini_(ini) {}

  // A key that is present with an empty value counts as present. The same distinction holds in
  // text(), where an empty value is returned as it is and the fallback serves only a missing key.
  bool has(const char* section, const char* key) const { return ini_.GetValue(section, key, nullptr) != nullptr; }

  std::string text(const char* section, const char* key, const std::string& fallback) const {
    const char* v = ini_.GetValue(section, key, nullptr);
    return v ? std::string(v) : fallback;
  }

  // Decimal, or hexadecimal after 0x/0X; the whole value must be a number of
  // fewer than 64 characters within the 32-bit range. Anything else present
  // (empty, trailing characters, too long) is no error: the default is used
  // and a warning names the key.
  int32_t integer(const char* section, const char* key, int32_t fallback) const {
    const char* v = ini_.GetValue(section, key, nullptr);
    if (!v) return fallback;
    if (!*v || std::strlen(v) >= 64) return unparsed(section, key, v, std::to_string(fallback), fallback);
    char* end = nullptr;
    // strtol sets errno only on failure, so a value left over from an earlier call would make a
    // good number look out of range.
    errno = 0;
    long value;
    // The prefix is handled here so that base 10 can be used for everything else: "0x1F" gives 31,
    // while "010" gives 10 and is not taken as octal. A bare "0x" is caught separately because
    // nothing would be left to convert.
    if (v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
      if (!v[2]) return unparsed(section, key, v, std::to_string(fallback), fallback);
      value = std::strtol(v + 2, &end, 16);
    } else {
      value = std::strtol(v, &end, 10);
    }
    // The end pointer must have reached the terminator, which turns "25ms" into the default. The
    // limits are compared as well because long can be wider than 32 bits: 3000000000 then converts
    // without ERANGE but does not fit.
    if (!end || *end || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
      return unparsed(section, key, v, std::to_string(fallback), fallback);
    return static_cast<int32_t>(value);
  }

  // The whole value must parse as a double of fewer than 64 characters;
  // otherwise as for integer().
  float real(const char* section, const char* key, double fallback) const {
    const char* v = ini_.GetValue(section, key, nullptr);
    const float byDefault = static_cast<float>(fallback);
    if (!v) return byDefault;
    if (!*v || std::strlen(v) >= 64) return unparsed(section, key, v, fmt::format("{}", fallback), byDefault);
    char* end = nullptr;
    // Under a locale with a decimal comma the plain strtod would stop at the point of "0.77".
    // Texts such as "nan" and "inf" also parse as numbers here, so code that needs a finite value
    // has to test for it, as CheckWaveformSettings does.
    const double value = strtod_l(v, &end, cLocale());
    if (!end || *end) return unparsed(section, key, v, fmt::format("{}", fallback), byDefault);
    return static_cast<float>(value);
  }

  bool flag(const char* section, const char* key, const char* fallback) const {
    const char* v = ini_.GetValue(section, key, fallback);
    // Only the exact spelling "True" counts. "true", "1" or "yes" give false, even for a key whose
    // fallback is "True".
    return std::string(v) == "True";
  }

  std::vector<std::string> texts(const char* section, const char* key, const char* fallback) const {
    // The fallback is list text as well and takes the same way through ParseList. Unlike a bad
    // number, a malformed list in the file raises and ends the loading.
    return ParseList<std::string, std::string>(ini_.GetValue(section, key, fallback));
  }
  std::vector<int> ints(const char* section, const char* key, const char* fallback) const {
    return ParseList<int, double>(ini_.GetValue(section, key, fallback));
  }
  std::vector<float> reals(const char* section, const char* key, const char* fallback) const {
    return ParseList<float, double>(ini_.GetValue(section, key, fallback));
  }

private:
  template <class T>
  static T unparsed(const char* section, const char* key, const char* value, const std::string& shown, T fallback) {
    // The value is shown cut short: the line names the key, not the content.
    std::string text(value, ::strnlen(value, 64));
    configLogger()->warn("{}:{} has a value that is not a number ({}); using the default {}", section, key, text,
                         shown);
    return fallback;
  }

  Ini& ini_;
};

}  // namespace

void SetConfigurationBuilders(ConfigurationBuilders b) { builders() = std::move(b); }
const ConfigurationBuilders& GetConfigurationBuilders() { return builders(); }

// Expands "%(name)s" references of every value in place (own section first,
// then "DEFAULT"); an unknown name stops the expansion of that value.
void InterpolateStrings(Ini& document) {
  Ini::TNamesDepend sections;
  document.GetAllSections(sections);
  for (const auto& sectionEntry : sections) {
    const std::string section = sectionEntry.pItem;
    Ini::TNamesDepend keyEntries;
    document.GetAllKeys(section.c_str(), keyEntries);
    std::vector<std::string> keys;
    // The entries point into the document's own storage. The names are copied so that they do not
    // depend on it while SetValue changes the document below.
    for (const auto& k : keyEntries) keys.emplace_back(k.pItem);
    for (const std::string& key : keys) {
      std::string value = document.GetValue(section.c_str(), key.c_str(), "");
      bool replaced = false;
      int replacements = 0;
      size_t p = 0;
      for (;;) {
        const size_t open = value.find("%(", p);
        if (open == std::string::npos) break;
        const size_t close = value.find(")s", open + 2);
        if (close == std::string::npos) break;
        // For "%(work)s/data" open is 0 and close is 6, so the name is the 4 characters from
        // position 2. With work set to "/v", the 8 characters of the reference are replaced and
        // the value becomes "/v/data".
        const std::string name = value.substr(open + 2, close - open - 2);
        const char* found = document.GetValue(section.c_str(), name.c_str(), nullptr);
        if (!found) found = document.GetValue("DEFAULT", name.c_str(), nullptr);
        // The scan ends here, so references further right in the same value stay unexpanded too;
        // replacements already made are still stored.
        if (!found) break;
        // Both limits are tested before the next replacement. They are what ends a value such as a
        // = %(a)s, which would otherwise reproduce itself forever.
        if (++replacements > kMaxReplacementsPerValue || value.size() > kMaxExpandedValueBytes)
          fail("configuration value " + section + ":" + key + " refers to itself or nests references too deeply");
        value.replace(open, close + 2 - open, found);
        replaced = true;
        // The search resumes at the start of the inserted text, not after it, so references inside
        // a referenced value are expanded as well.
        p = open;
        if (p >= value.size()) break;
      }
      // Written back at once, so that values handled later pick up the expanded text.
      if (replaced) document.SetValue(section.c_str(), key.c_str(), value.c_str());
    }
  }
}

CConfiguration::CConfiguration() {
  // Gives a new configuration a parameter generation for three streams, if the factory is
  // installed. Configure replaces it only when DNNGEN is set together with AcousticModel or
  // DurationModel.
  if (builders().parameterGeneration) parameter_generation = builders().parameterGeneration({"mgc", "lf0", "bap"}, false);
}

CConfiguration::~CConfiguration() = default;

void CConfiguration::LoggingConfiguration() { GetLogger("")->set_level(spdlog::level::debug); }

void CConfiguration::InitialConfiguration() {}

// Reads, parses and expands the file, then assigns the members from it with a built-in default for
// each missing key. With an empty file name it returns at once and leaves the members as they are.
// Some defaults are built from members assigned further up, so the assignments cannot be reordered
// freely.
void CConfiguration::UserConfiguration(vfs::Root& root, const std::string& file) {
  auto log = configLogger();
  if (file.empty()) {
    log->warn("No user configuration file provided; using only built-in default settings");
    return;
  }
  vfs::File* f = root.GetFile(file.c_str());
  if (!f) {
    log->critical("user configuration file {} not found", file);
    throw std::runtime_error("user configuration file not found");
  }
  if (!f->open("rb")) throw std::runtime_error("unable to open file");
  std::string bytes;
  try {
    bytes = vfsReadFromOpened(*f, talvex_vfs_loader::EntryKind::Setting);
  } catch (...) {
    // The file was opened here, so it is closed here before the exception goes on; the normal path
    // closes it below.
    f->close();
    throw;
  }
  f->close();
  // A UTF-8 byte order mark is removed so that the parser's input begins with the first real
  // character of the text.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);

  // With multi-key off a key holds one value, so a later line for the same key in a section
  // replaces the earlier one. With multi-line off a value ends with its line.
  Ini ini(/*isUtf8=*/false, /*multiKey=*/false, /*multiLine=*/false);
  if (ini.LoadData(bytes.data(), bytes.size()) != SI_OK) {
    log->critical("Error reading user configuration file {}", file);
    throw std::runtime_error("error reading user configuration file");
  }
  log->debug("Successfully read and parsed user configuration file {}", file);
  // Has to come before the first read: Reader does no expansion of its own, and a path such as
  // "%(work)s/gen" would otherwise be used literally.
  InterpolateStrings(ini);
  const Reader r(ini);

  // A work folder set before the call takes precedence over the file, which lets the caller decide
  // where the voice lives. Without one the key is mandatory, because the default paths below are
  // built on it.
  if (work.empty()) {
    if (!r.has("Paths", "work")) fail("Paths:work has no value!");
    work = r.text("Paths", "work", "");
  }
  const std::string& W = work;
  const std::string I = join(W, "interModule");
  data = join(W, "data");
  gen = join(W, "gen");
  models = join(W, "nnets_model");
  stats = join(W, "stats");
  default_inp_feat_dir = join(I, "nnNoSilenceLabNorm_425");
  default_out_feat_dir = join(I, "nnNormMgcLf0VuvBap_187");

  // The value computed above serves as the fallback, so a missing key keeps it. The same pattern
  // is used for models, stats and gen.
  data = r.text("Paths", "data", data);
  inter_data = r.text("Paths", "inter_data", I);
  plot_dir = r.text("Paths", "plot", "");
  inp_feat = r.text("Paths", "inp_feat", default_inp_feat_dir);
  out_feat = r.text("Paths", "out_feat", default_out_feat_dir);
  models = r.text("Paths", "models", models);
  stats = r.text("Paths", "stats", stats);
  gen = r.text("Paths", "gen", gen);
  // Falls back to gen as the file has set it, not to the built-in folder, and so has to follow the
  // line above.
  pred_Feat = r.text("Paths", "pred_Feat", gen);
  plot = r.flag("Utility", "plot", "False");
  profile = r.flag("Utility", "profile", "False");

  // These defaults are built on work, not on data. With work "/v" and data overridden as "/d",
  // in_mgc_dir still defaults to "/v/data/mgc"; a voice that moves its data folder has to set
  // these keys one by one.
  GVDir = r.text("Paths", "GVDir", join(W, "data/GV"));
  in_stepw_dir = r.text("Paths", "in_stepw_dir", join(W, "data/stepw"));
  in_mgc_dir = r.text("Paths", "in_mgc_dir", join(W, "data/mgc"));
  in_lf0_dir = r.text("Paths", "in_lf0_dir", join(W, "data/lf0"));
  in_bap_dir = r.text("Paths", "in_bap_dir", join(W, "data/bap"));
  in_sp_dir = r.text("Paths", "in_sp_dir", join(W, "data/sp"));
  in_seglf0_dir = r.text("Paths", "in_seglf0_dir", join(W, "data/lf03"));
  in_F0_dir = r.text("Paths", "in_F0_dir", join(W, "data/F0"));
  in_Gain_dir = r.text("Paths", "in_Gain_dir", join(W, "data/Gain"));
  in_HNR_dir = r.text("Paths", "in_HNR_dir", join(W, "data/HNR"));
  in_LSF_dir = r.text("Paths", "in_LSF_dir", join(W, "data/LSF"));
  in_LSFsource_dir = r.text("Paths", "in_LSFsource_dir", join(W, "data/LSFsource"));
  in_f0_dir = r.text("Paths", "in_f0_dir", join(W, "data/f0"));
  in_gain_dir = r.text("Paths", "in_gain_dir", join(W, "data/gain"));
  in_hnr_dir = r.text("Paths", "in_hnr_dir", join(W, "data/hnr"));
  in_lsf_dir = r.text("Paths", "in_lsf_dir", join(W, "data/lsf"));
  in_slsf_dir = r.text("Paths", "in_slsf_dir", join(W, "data/slsf"));
  in_bark_dir = r.text("Paths", "in_bark_dir", join(W, "data/bark"));
  pp_input_dir = r.text("Paths", "in_bark_dir", join(W, "data/pp"));
  pc_input_dir = r.text("Paths", "in_bark_dir", join(W, "data/pc"));
  in_pdd_dir = r.text("Paths", "in_pdd_dir", join(W, "data/pdd"));
  in_acous_feats_dir = r.text("Paths", "in_acous_feats_dir", join(W, "data/acousticFeats"));

  inp_dim = r.integer("Input-Output", "inp_dim", 425);
  out_dim = r.integer("Input-Output", "out_dim", 187);
  inp_file_ext = r.text("Input-Output", "inp_file_ext", ".lab");
  out_file_ext = r.text("Input-Output", "out_file_ext", ".cmp");
  inp_norm = r.text("Input-Output", "inp_norm", "MINMAX");
  out_norm = r.text("Input-Output", "out_norm", "MINMAX");
  in_seq_dur_dir = r.text("Paths", "in_seq_dur_dir", join(W, "data/S2SDur"));
  in_dur_dir = r.text("Paths", "in_dur_dir", join(W, "data/dur"));
  nn_norm_temp_dir = r.text("Paths", "nn_norm_temp_dir", join(W, "data/stepHidden9"));

  process_labels_in_work_dir = r.flag("Labels", "process_labels_in_work_dir", "False");
  label_style = r.text("Labels", "label_style", "HTS");
  label_type = r.text("Labels", "label_type", "stateAlign");
  label_align = r.text("Labels", "label_align", join(W, "data/labelStateAlign"));
  question_file_name = r.text("Labels", "question_file_name", join(W, "data/questions.hed"));
  linguistic_file_name = r.text("Labels", "linguistic_file_name", join(W, "data/hedFeats.txt"));
  silence_pattern = r.texts("Labels", "silence_pattern", "['*-//+*']");
  subphone_feats = r.text("Labels", "subphone_feats", "full");
  // The mere presence of the key is refused, even with an empty value.
  if (r.has("Labels", "additional_features"))
    throw std::runtime_error("Assertion failed: !cfgparser.GetValue(\"Labels\", \"additional_features\")");
  label_align_orig_const_rate = r.text("Labels", "label_align_orig_const_rate", join(W, "data/label_state_align"));
  xpath_file_name = r.text("Labels", "xpath_file_name", join(W, "data/xml_labels/xpaths.txt"));
  label_config = r.text("Labels", "label_config", "configuration/examplelabelconfigfile.py");
  add_frame_features = r.flag("Labels", "add_frame_features", "True");
  fill_missing_values = r.flag("Labels", "fill_missing_values", "False");
  xpath_label_align = r.text("Labels", "xpath_label_align", join(W, "data/label_state_align"));
  enforce_silence = r.flag("Labels", "enforce_silence", "False");
  remove_silence_using_binary_labels = r.flag("Labels", "remove_silence_using_binary_labels", "False");
  remove_silence_using_hts_labels = r.flag("Labels", "remove_silence_using_hts_labels", "True");
  precompile_xpaths = r.flag("Labels", "precompile_xpaths", "True");
  iterate_over_frames = r.flag("Labels", "iterate_over_frames", "True");
  appended_input_dim = r.integer("Labels", "appended_input_dim", 0);

  buffer_size = r.integer("Data", "buffer_size", 200000);
  train_file_number = r.integer("Data", "train_file_number", 0);
  valid_file_number = r.integer("Data", "valid_file_number", 0);
  test_file_number = r.integer("Data", "test_file_number", 0);

  log_path = r.text("Paths", "log_path", join(W, "log"));
  log_file = r.text("Paths", "log_file", "");
  log_config_file = r.text("Paths", "log_config_file", "configuration/exampleloggingconfigfile.conf");
  spkit = r.text("Paths", "spkit", "tools/bin/SPKIT-3.9");
  straight = r.text("Paths", "straight", "tools/bin/straight");
  paravoc = r.text("Paths", "paravoc", "tools/bin/PARAVOC");
  glotthmm = r.text("Paths", "glotthmm", "tools/bin/glotthmm");
  glottdnn = r.text("Paths", "glottdnn", "tools/bin/glottdnn");
  hmpd = r.text("Paths", "hmpd", "tools/bin/hmpd");
  magphase = r.text("Paths", "magphase", "tools/bin/magphase/src");

  // The type names in this section are kept as written. Later comparisons are exact, so "lstm" is
  // not recognised as a recurrent layer where "LSTM" is.
  network_type = r.text("Architecture", "network_type", "RNN");
  model_type = r.text("Architecture", "model_type", "DNN");
  hidden_layer_type = r.texts("Architecture", "hidden_layer_type", "['TANH', 'TANH', 'TANH', 'TANH', 'TANH', 'TANH']");
  output_layer_type = r.text("Architecture", "output_layer_type", "LINEAR");
  sequential_training = r.flag("Architecture", "sequential_training", "False");
  rnn_batch_training = r.flag("Architecture", "rnn_batch_training", "False");
  dropout_rate = r.real("Architecture", "dropout_rate", 0.0);
  switch_to_keras = r.flag("Architecture", "switch_to_keras", "False");
  switch_to_tensorflow = r.flag("Architecture", "switch_to_tensorflow", "False");
  scheme = r.text("Architecture", "scheme", "stagewise");
  index_to_project = r.integer("Architecture", "index_to_project", 0);
  projection_insize = r.integer("Architecture", "projection_insize", 10000);
  projection_outsize = r.integer("Architecture", "projection_outsize", 10);
  initial_projection_distrib = r.text("Architecture", "initial_projection_distrib", "gaussian");
  projection_weights_output_dir = r.text("Architecture", "projection_weights_output_dir", "some_path");
  layers_with_projection_input = r.ints("Architecture", "layers_with_projection_input", "[0]");
  projection_learning_rate_scaling = r.real("Architecture", "projection_learning_rate_scaling", 1.0);
  projection_epochs = r.integer("Architecture", "training_epochs", 1);
  optimizer = r.text("Architecture", "optimizer", "sgd");
  loss_function = r.text("Architecture", "loss_function", "mse");
  model_file_name = r.text("Architecture", "model_file_name", "feed_forward_6_tanh");
  stateful = r.flag("Architecture", "stateful", "False");
  use_high_batch_size = r.flag("Architecture", "use_high_batch_size", "False");
  training_algo = r.integer("Architecture", "training_algo", 1);
  merge_size = r.integer("Architecture", "merge_size", 1);
  seq_length = r.integer("Architecture", "seq_length", 200);
  bucket_range = r.integer("Architecture", "bucket_range", 100);
  encoder_decoder = r.flag("Architecture", "encoder_decoder", "False");
  attention = r.flag("Architecture", "attention", "False");
  cbhg = r.flag("Architecture", "cbhg", "False");
  shuffle_data = r.flag("Data", "shuffle_data", "True");
  NORMDATA = r.flag("Processes", "NORMDATA", "False");
  TRAINMODEL = r.flag("Processes", "TRAINMODEL", "False");
  TESTMODEL = r.flag("Processes", "TESTMODEL", "False");
  learning_rate = r.real("Architecture", "learning_rate", 0.0002);
  lr_decay = r.integer("Architecture", "lr_decay", -1);
  L2_regularization = r.real("Architecture", "L2_regularization", 0.00001);
  L1_regularization = r.real("Architecture", "L1_regularization", 0.0);
  batch_size = r.integer("Architecture", "batch_size", 16);
  training_epochs = r.integer("Architecture", "training_epochs", 25);
  hidden_activation = r.text("Architecture", "hidden_activation", "tanh");
  output_activation = r.text("Architecture", "output_activation", "linear");
  // Takes a round trip: CompleteConfiguration copies this list into hyper_parameters and Configure
  // copies it back, so a change made to the record in between would win.
  hidden_layer_size = r.ints("Architecture", "hidden_layer_size", "[1024, 1024, 1024, 1024, 1024, 1024]");
  private_hidden_sizes = r.ints("Architecture", "private_hidden_sizes", "[1024]");
  stream_weights = r.reals("Architecture", "stream_weights", "[1.0]");
  private_l2_reg = r.real("Architecture", "private_l2_reg", 0.00001);
  warmup_momentum = r.real("Architecture", "warmup_momentum", 0.3);
  momentum = r.real("Architecture", "momentum", 0.9);
  warmup_epoch = r.integer("Architecture", "warmup_epoch", 5);
  mdn_component = r.integer("Architecture", "mdn_component", 1);
  var_floor = r.real("Architecture", "var_floor", 0.01);
  beta_opt = r.flag("Architecture", "beta_opt", "False");
  eff_sample_size = r.real("Architecture", "eff_sample_size", 0.8);
  mean_log_det = r.real("Architecture", "mean_log_det", -100.0);
  start_from_trained_model = r.text("Architecture", "start_from_trained_model", "_");
  use_rprop = r.integer("Architecture", "use_rprop", 0);
  use_lhuc = r.flag("Architecture", "use_lhuc", "False");

  // The default of "cmp" depends on the vocoder and on dbark, dpp, dpc, so
  // those are read first.
  vocoder_type = r.text("Waveform", "vocoder_type", "STRAIGHT");
  mgc = r.integer("Outputs", "mgc", 60);
  dmgc = r.integer("Outputs", "dmgc", 180);
  vuv = r.integer("Outputs", "vuv", 1);
  lf0 = r.integer("Outputs", "lf0", 1);
  dlf0 = r.integer("Outputs", "dlf0", 3);
  bap = r.integer("Outputs", "bap", 25);
  dbap = r.integer("Outputs", "dbap", 75);
  stepw_dim = r.integer("Outputs", "stepw_dim", 55);
  temp_sp_dim = r.integer("Outputs", "temp_sp_dim", 1025);
  seglf0_dim = r.integer("Outputs", "seglf0_dim", 7);
  delta_win = r.reals("Outputs", "delta_win", "[-0.5, 0.0, 0.5]");
  acc_win = r.reals("Outputs", "acc_win", "[1.0, -2.0, 1.0]");
  do_MLPG = r.flag("Outputs", "do_MLPG", "True");
  // Key names are matched without regard to case, so F0 and f0 below read the same entry, as do
  // Gain and gain, HNR and hnr, LSF and lsf and their d-forms. A value given for one spelling
  // reaches both members.
  F0 = r.integer("Outputs", "F0", 1);
  dF0 = r.integer("Outputs", "dF0", 3);
  Gain = r.integer("Outputs", "Gain", 1);
  dGain = r.integer("Outputs", "dGain", 3);
  HNR = r.integer("Outputs", "HNR", 5);
  dHNR = r.integer("Outputs", "dHNR", 15);
  LSF = r.integer("Outputs", "LSF", 30);
  dLSF = r.integer("Outputs", "dLSF", 90);
  LSFsource = r.integer("Outputs", "LSFsource", 10);
  dLSFsource = r.integer("Outputs", "dLSFsource", 30);
  f0 = r.integer("Outputs", "f0", 1);
  df0 = r.integer("Outputs", "df0", 3);
  gain = r.integer("Outputs", "gain", 1);
  dgain = r.integer("Outputs", "dgain", 3);
  hnr = r.integer("Outputs", "hnr", 5);
  dhnr = r.integer("Outputs", "dhnr", 15);
  lsf = r.integer("Outputs", "lsf", 30);
  dlsf = r.integer("Outputs", "dlsf", 90);
  slsf = r.integer("Outputs", "slsf", 10);
  dslsf = r.integer("Outputs", "dslsf", 30);
  pdd = r.integer("Outputs", "pdd", 25);
  dpdd = r.integer("Outputs", "dpdd", 75);
  mag = r.integer("Outputs", "mag", 60);
  dmag = r.integer("Outputs", "dmag", 180);
  real = r.integer("Outputs", "real", 45);
  dreal = r.integer("Outputs", "dreal", 135);
  imag = r.integer("Outputs", "imag", 45);
  dimag = r.integer("Outputs", "dimag", 135);
  bark = r.integer("Outputs", "bark", 60);
  dbark = r.integer("Outputs", "dbark", 180);
  pp = r.integer("Outputs", "pp", 1);
  dpp = r.integer("Outputs", "dpp", 3);
  pc = r.integer("Outputs", "pc", 1);
  dpc = r.integer("Outputs", "dpc", 3);
  // With the default sizes this is 180 + 3 + 3 = 186 for LPCVOX and 259 otherwise. The value is
  // provisional: CompleteConfiguration sets cmp to 0 and adds up the streams actually listed.
  cmp = r.integer("Outputs", "cmp", vocoder_type == "LPCVOX" ? dbark + dpp + dpc : 259);
  seq_dur = r.integer("Outputs", "seq_dur", 1);
  remove_silence_from_dur = r.flag("Outputs", "remove_silence_from_dur", "True");
  dur = r.integer("Outputs", "dur", 5);
  dur_feature_type = r.text("Outputs", "dur_feature_type", "numerical");
  dur_unit_size = r.text("Outputs", "dur_unit_size", "phoneme");
  dur_feat_size = r.text("Outputs", "dur_feat_size", "phoneme");
  output_feature_normalisation = r.text("Outputs", "output_feature_normalisation", "MVN");

  multistream_switch = r.flag("Streams", "multistream_switch", "False");
  output_features = r.texts("Streams", "output_features", "['mgc','lf0', 'vuv', 'bap']");
  gen_wav_features = r.texts("Streams", "gen_wav_features", "['mgc', 'bap', 'lf0']");

  samplerate = r.integer("Waveform", "samplerate", 48000);
  framelength = r.integer("Waveform", "framelength", 4096);
  frameshift = r.integer("Waveform", "frameshift", 5);
  sp_dim = r.integer("Waveform", "sp_dim", 2049);
  {
    // Kept as a JSON value because the setting may be a number or a text. 0.77 parses as a number;
    // a text needs its double quotes, since a bare word is malformed JSON.
    const std::string alpha = r.text("Waveform", "fw_alpha", "0.77");
    fw_alpha = picojson::value();
    const std::string error = picojson::parse(fw_alpha, alpha);
    // Reading goes on: the PARAVOC vocoder refuses what is left at synthesis.
    if (!error.empty()) log->error("Waveform:fw_alpha has malformed value {}: {}", alpha, error);
  }
  postfilter_coef = r.real("Waveform", "postfilter_coef", 1.4);
  minimum_phase_order = r.integer("Waveform", "minimum_phase_order", 2047);
  use_cep_ap = r.flag("Waveform", "use_cep_ap", "True");
  do_post_filtering = r.flag("Waveform", "do_post_filtering", "True");
  apply_GV = r.flag("Waveform", "apply_GV", "False");
  test_synth_dir = r.text("Waveform", "test_synth_dir", "test_synthesis/wav");
  use_magphase_pf = r.flag("Waveform", "use_magphase_pf", "True");

  DurationModel = r.flag("Processes", "DurationModel", "False");
  AcousticModel = r.flag("Processes", "AcousticModel", "False");
  VoiceConversion = r.flag("Processes", "VoiceConversion", "False");
  GenTestList = r.flag("Processes", "GenTestList", "False");
  NORMLAB = r.flag("Processes", "NORMLAB", "False");
  MAKEDUR = r.flag("Processes", "MAKEDUR", "False");
  MAKECMP = r.flag("Processes", "MAKECMP", "False");
  NORMCMP = r.flag("Processes", "NORMCMP", "False");
  TRAINDNN = r.flag("Processes", "TRAINDNN", "False");
  DNNGEN = r.flag("Processes", "DNNGEN", "False");
  GENWAV = r.flag("Processes", "GENWAV", "False");
  CALMCD = r.flag("Processes", "CALMCD", "False");
  NORMSTEP = r.flag("Processes", "NORMSTEP", "False");
  GENBNFEA = r.flag("Processes", "GENBNFEA", "False");

  mgc_ext = r.text("Extensions", "mgc_ext", ".mgc");
  bap_ext = r.text("Extensions", "bap_ext", ".bap");
  lf0_ext = r.text("Extensions", "lf0_ext", ".lf0");
  cmp_ext = r.text("Extensions", "cmp_ext", ".cmp");
  lab_ext = r.text("Extensions", "lab_ext", ".lab");
  utt_ext = r.text("Extensions", "utt_ext", ".utt");
  stepw_ext = r.text("Extensions", "stepw_ext", ".stepw");
  sp_ext = r.text("Extensions", "sp_ext", ".sp");
  F0_ext = r.text("Extensions", "F0_ext", ".F0");
  Gain_ext = r.text("Extensions", "Gain_ext", ".Gain");
  HNR_ext = r.text("Extensions", "HNR_ext", ".HNR");
  LSF_ext = r.text("Extensions", "LSF_ext", ".LSF");
  LSFsource_ext = r.text("Extensions", "LSFsource_ext", ".LSFsource");
  f0_ext = r.text("Extensions", "f0_ext", ".f0");
  gain_ext = r.text("Extensions", "gain_ext", ".gain");
  hnr_ext = r.text("Extensions", "hnr_ext", ".hnr");
  lsf_ext = r.text("Extensions", "lsf_ext", ".lsf");
  slsf_ext = r.text("Extensions", "slsf_ext", ".slsf");
  pdd_ext = r.text("Extensions", "pdd_ext", ".pdd");
  mag_ext = r.text("Extensions", "mag_ext", ".mag");
  real_ext = r.text("Extensions", "real_ext", ".real");
  imag_ext = r.text("Extensions", "imag_ext", ".imag");
  dur_ext = r.text("Extensions", "dur_ext", ".dur");
  bark_ext = r.text("Extensions", "bark_ext", ".bark");
  pp_ext = r.text("Extensions", "pp_ext", ".pp");
  pc_ext = r.text("Extensions", "pc_ext", ".pc");

  // Cleared first so that a repeated read does not append to the old suffix. The default features
  // give "_mgc_lf0_vuv_bap", leading underscore included, and this text becomes part of the
  // statistics file name in Configure.
  stream_name_suffix.clear();
  for (const std::string& feature : output_features) stream_name_suffix += "_" + feature;
  // With the defaults this becomes "DNN", then "_TANH" six times, then "_LINEAR".
  layer_signature = model_type;
  for (const std::string& type : hidden_layer_type) layer_signature += "_" + type;
  layer_signature += "_" + output_layer_type;
}

// Compares the settings with fixed ranges and raises on the first that is outside. Configure does
// not call it, and it relies on values read by UserConfiguration, so it has to be called
// separately after them.
void CConfiguration::CheckWaveformSettings() const {
  // Only what the voice's own vocoder reads on the synthesis path is checked,
  // and only where a value would crash it, run it out of bounds, make its
  // work unbounded or overflow its arithmetic into silence. A pass that
  // makes no waveform reads none of these. The
  // frame period is fixed at 5 ms, so frameshift is never read; fw_alpha
  // strings and the vocoder type are refused by the vocoder itself, with its
  // own texts, when it runs.
  if (!GENWAV) return;
  if (samplerate < 8000 || samplerate > 192000)
    fail("Waveform:samplerate " + std::to_string(samplerate) + " is outside 8000 to 192000 Hz");
  if (vocoder_type != "PARAVOC") return;
  // A power of two has a single bit set, so 4096 & 4095 is 0 while 5000 & 4999 is not. Zero would
  // pass that test but is excluded by the lower limit. The checks below use framelength as a bound
  // and therefore come after this one.
  if (framelength < 64 || framelength > 65536 || (framelength & (framelength - 1)) != 0)
    fail("Waveform:framelength " + std::to_string(framelength) + " is not a power of two from 64 to 65536");
  // For a framelength of 4096 the permitted range is 1 to 2048.
  if (mgc < 1 || mgc > framelength / 2) fail("Outputs:mgc " + std::to_string(mgc) + " is outside 1 to framelength / 2");
  // Warping is undefined outside (-1, 1).
  if (fw_alpha.is<double>()) {
    const double alpha = fw_alpha.get<double>();
    if (!std::isfinite(alpha) || std::fabs(alpha) >= 1.0) fail("Waveform:fw_alpha is not a warping coefficient in (-1, 1)");
  }
  // The two remaining settings matter only to post-filtering, so a voice that turns it off may
  // leave them at values that would not fit its frame length.
  if (!do_post_filtering) return;
  // The default order 2047 fits a framelength of 2048 or more. A voice with 1024 has to lower it
  // or switch post-filtering off.
  if (minimum_phase_order < 0 || minimum_phase_order >= framelength)
    fail("Waveform:minimum_phase_order " + std::to_string(minimum_phase_order) + " is outside 0 to framelength - 1");
  // The finite test is needed in its own right: every comparison with NaN is false, so the two
  // range tests alone would let it through.
  if (!std::isfinite(postfilter_coef) || postfilter_coef < 0.0f || postfilter_coef > 10.0f)
    fail("Waveform:postfilter_coef is outside 0 to 10");
}

// Derives what depends on several settings at once and refuses combinations that cannot be used.
// It works on members already filled and overwrites some of them, such as sequential_training,
// batch_size, cmp and lab_ext. The copy into hyper_parameters comes near the end so that it takes
// the adjusted values.
void CConfiguration::CompleteConfiguration() {
  auto log = configLogger();

  spkit_tool_paths.clear();
  // Only path texts are composed here, and nothing checks that the tools exist. With the default
  // spkit folder, "X2X" maps to "tools/bin/SPKIT-3.9/x2x".
  for (const auto& [key, name] : std::initializer_list<std::pair<const char*, const char*>>{
           {"X2X", "x2x"}, {"MERGE", "merge"}, {"BCP", "bcp"}, {"MLPG", "mlpg"}, {"MGC2SP", "mgc2sp"},
           {"VSUM", "vsum"}, {"VSTAT", "vstat"}, {"SOPR", "sopr"}, {"VOPR", "vopr"}, {"FREQT", "freqt"},
           {"C2ACR", "c2acr"}, {"MC2B", "mc2b"}, {"B2MC", "b2mc"}})
    spkit_tool_paths[key] = join(spkit, name);
  straight_tool_paths = {{"SYNTHESIS_FFT", join(straight, "synthesisFft")}, {"BNDAP2AP", join(straight, "bndap2ap")}};
  paravoc_tool_paths = {{"SYNTHESIS", join(paravoc, "synth")}, {"ANALYSIS", join(paravoc, "analysis")}};
  glotthmm_tool_paths = {{"SYNTHESIS", join(glotthmm, "Synthesis")},
                         {"configFile", join(glotthmm, "configDefault_48")},
                         {"configFile_16", join(glotthmm, "configDefault_16")}};
  glottdnn_tool_paths = {{"SYNTHESIS", join(glottdnn, "Synthesis")},
                         {"configFile", join(glottdnn, "configDefault_48")},
                         {"configFile_16", join(glottdnn, "configDefault_16")}};
  hmpd_tool_paths = {{"SYNTHESIS", join(hmpd, "synthesis.py")}};

  // Overrides both settings even where the file gives them explicitly: voice conversion takes its
  // input from files with the cmp extension instead of label files.
  if (VoiceConversion) {
    remove_silence_using_hts_labels = false;
    lab_ext = cmp_ext;
  }
  static const char* const recurrentTypes[] = {"RNN", "LSTM", "GRU", "BLSTM", "SLSTM", "SGRU", "BSLSTM"};
  // A single recurrent layer is enough, and it overrules a False in the file. This has to be
  // settled before the batch size is looked at below.
  for (const std::string& type : hidden_layer_type)
    if (std::find(std::begin(recurrentTypes), std::end(recurrentTypes), type) != std::end(recurrentTypes))
      sequential_training = true;

  // Exporting networks for keras or tensorflow creates folders on disk; a
  // voice being loaded never does that, so such a file is refused.
  if (switch_to_keras && switch_to_tensorflow) fail("Please switch to either tensorflow or keras, but not both!!");
  if (switch_to_keras || switch_to_tensorflow)
    fail("Architecture:switch_to_keras and switch_to_tensorflow are not supported when loading a voice");

  // With an LSTM layer, a batch size of 16 or 50 stays and 64 becomes 25, unless
  // use_high_batch_size is set. In all of these cases rnn_batch_training is switched on, whatever
  // the file says. A batch size of 1 changes nothing.
  if (sequential_training && batch_size > 1) {
    rnn_batch_training = true;
    if (batch_size > 50 && !use_high_batch_size) {
      log->info("Reducing the batch size from {} to 25", batch_size);
      batch_size = 25;
    }
  }

  log->debug("Setting up output features");
  // Restarted from 0 and summed over the output sizes of the listed streams. The default features
  // give 180 for mgc, 3 for lf0, 1 for vuv and 75 for bap, together 259.
  cmp = 0;
  for (const std::string& feature : output_features) {
    log->debug(" {}", feature);
    int32_t inDimension = 0, outDimension = 0;
    std::string inDirectory;
    // Collects the three values of a branch in one call, so that the chain below reads as a table:
    // input size, output size, input folder.
    auto set = [&](int32_t in, int32_t out, const std::string& dir) {
      inDimension = in;
      outDimension = out;
      inDirectory = dir;
    };
    const std::string& f = feature;
    // The vuv entry has input size 0 and no folder: it gets an output size but no input entry, and
    // the folder check below does not apply to it. For MAGPHASE the lf0 files are expected in the
    // same folder as mag, real and imag. A feature not in the chain ends the loading.
    if (f == "mgc") set(mgc, dmgc, in_mgc_dir);
    else if (f == "bap") set(bap, dbap, in_bap_dir);
    else if (f == "lf0") set(lf0, dlf0, vocoder_type == "MAGPHASE" ? in_acous_feats_dir : in_lf0_dir);
    else if (f == "vuv") set(0, 1, "");
    else if (f == "stepw") set(stepw_dim, stepw_dim, in_stepw_dir);
    else if (f == "sp") set(sp_dim, sp_dim, in_sp_dir);
    else if (f == "seglf0") set(seglf0_dim, seglf0_dim, in_seglf0_dir);
    else if (f == "F0") set(F0, dF0, in_F0_dir);
    else if (f == "Gain") set(Gain, dGain, in_Gain_dir);
    else if (f == "HNR") set(HNR, dHNR, in_HNR_dir);
    else if (f == "LSF") set(LSF, dLSF, in_LSF_dir);
    else if (f == "LSFsource") set(LSFsource, dLSFsource, in_LSFsource_dir);
    else if (f == "f0") set(f0, df0, in_f0_dir);
    else if (f == "gain") set(gain, dgain, in_gain_dir);
    else if (f == "hnr") set(hnr, dhnr, in_hnr_dir);
    else if (f == "lsf") set(lsf, dlsf, in_lsf_dir);
    else if (f == "slsf") set(slsf, dslsf, in_slsf_dir);
    else if (f == "pdd") set(pdd, dpdd, in_pdd_dir);
    else if (f == "mag") set(mag, dmag, in_acous_feats_dir);
    else if (f == "real") set(real, dreal, in_acous_feats_dir);
    else if (f == "imag") set(imag, dimag, in_acous_feats_dir);
    else if (f == "dur") set(dur, dur, in_dur_dir);
    else if (f == "bark") set(bark, dbark, in_bark_dir);
    else if (f == "pp") set(pp, dpp, pp_input_dir);
    else if (f == "pc") set(pc, dpc, pc_input_dir);
    else fail(f + " feature is not supported right now. Please change Configuration to support it");
    // These two members are overwritten on each pass and hold the values of the last listed
    // feature once the loop is done.
    current_stream_dims = {inDimension, outDimension};
    current_stream_dir = inDirectory;
    log->info("  inDimension: {}", inDimension);
    log->info("  outDimension : {}", outDimension);
    log->info("  inDirectory : {}", inDirectory);
    if (inDimension > 0) {
      stream_input_dims[f] = inDimension;
      if (inDirectory.empty()) fail("Please provide the path for " + f + " feature");
      // The output of a stream may not be smaller than its input. For mgc the defaults are 60 and
      // 180; stepw, sp, seglf0 and dur use one size for both and always satisfy this.
      if (outDimension < inDimension) fail("The dimensionality setting for " + f + " feature is not correct!");
      stream_input_dirs[f] = inDirectory;
    }
    if (outDimension > 0) {
      // Configure names the variance files from this map, one for each stream with an output size.
      stream_output_dims[f] = outDimension;
      cmp += outDimension;
    }
  }

  // Assigned as a whole, so nothing is left over from an earlier run. seglf0 has no extension
  // setting of its own and shares the one of lf0.
  stream_file_extensions = {
      {"mgc", mgc_ext},     {"lf0", lf0_ext},   {"bap", bap_ext},   {"stepw", stepw_ext},
      {"cmp", cmp_ext},     {"seglf0", lf0_ext}, {"F0", F0_ext},     {"Gain", Gain_ext},
      {"HNR", HNR_ext},     {"LSF", LSF_ext},   {"LSFsource", LSFsource_ext}, {"f0", f0_ext},
      {"gain", gain_ext},   {"hnr", hnr_ext},   {"lsf", lsf_ext},   {"slsf", slsf_ext},
      {"pdd", pdd_ext},     {"mag", mag_ext},   {"real", real_ext}, {"imag", imag_ext},
      {"bark", bark_ext},   {"pp", pp_ext},     {"pc", pc_ext},     {"dur", dur_ext}};

  // fmt writes the shortest text that reads back as the same float, so 0.0002 stays "0.0002";
  // std::to_string would give "0.000200".
  auto decimal = [](float v) { return fmt::format("{}", v); };
  HyperParams& h = hyper_parameters;
  // The record is reset before it is filled, so a field not assigned below holds its initial value
  // and not one from an earlier run.
  h = HyperParams{};
  h.learning_rate = decimal(learning_rate);
  h.l2_reg = decimal(L2_regularization);
  h.l1_reg = decimal(L1_regularization);
  h.batch_size = std::to_string(batch_size);
  h.training_epochs = std::to_string(training_epochs);
  h.spare_text_1 = "5";
  h.hidden_activation = hidden_activation;
  h.output_activation = output_activation;
  h.hidden_layer_size = hidden_layer_size;
  h.spare_flag = false;
  h.spare_text_2 = "10";
  h.spare_text_3 = "0.0001";
  h.warmup_momentum = warmup_momentum;
  h.momentum = momentum;
  h.warmup_epoch = warmup_epoch;
  h.use_rprop = use_rprop;
  h.model_type = model_type;
  h.hidden_layer_type = hidden_layer_type;
  h.index_to_project = index_to_project;
  h.projection_insize = projection_insize;
  h.projection_outsize = projection_outsize;
  h.initial_projection_distrib = initial_projection_distrib;
  h.layers_with_projection_input = layers_with_projection_input;
  h.projection_learning_rate_scaling = projection_learning_rate_scaling;
  h.sequential_training = sequential_training;
  h.dropout_rate = dropout_rate;

  // The style decides which description of the input features applies: the HTS styles use the
  // question file and drop the xpath file, "composed" does the reverse. Clearing the unused name
  // keeps later code from picking it up. Another style is refused.
  if (label_style == "HTS" || label_style == "HTSDuration")
    xpath_file_name.clear();
  else if (label_style == "composed")
    question_file_name.clear();
  else
    fail("Unsupported label style requested: " + label_style);
}

// Runs the whole configuration for one voice and leaves the object ready for use. A failure in any
// step is raised and leaves the members assigned up to that point, so an object that failed here
// should be discarded. The debug level takes effect only after the file has been read; messages
// from the reading itself follow the level set before.
void CConfiguration::Configure(vfs::Root& root, const std::string& file, bool logging) {
  auto log = configLogger();
  UserConfiguration(root, file);
  if (logging) LoggingConfiguration();
  CompleteConfiguration();
  log->debug("Configuration completed");
  hidden_layer_size = hyper_parameters.hidden_layer_size;

  inter_module_path = work + "/inter_module";
  // Both the stream suffix and the final cmp go into the name, which is why this has to wait for
  // CompleteConfiguration. With the default streams and MVN the file is
  // "norm_info__mgc_lf0_vuv_bap_259_MVN.dat"; the double underscore comes from the suffix and has
  // to match the name in the voice.
  norm_info_path = join(inter_module_path, "norm_info_" + stream_name_suffix + "_" + std::to_string(cmp) + "_" +
                                               output_feature_normalisation + ".dat");

  // Only "HTS" voices have a label normaliser; the folders below and the
  // network's input width depend on it.
  label_dimension = 0;
  // Narrower than the check in CompleteConfiguration: "HTSDuration" and "composed" pass there and
  // are refused here.
  if (label_style != "HTS")
    fail("label style " + label_style + " has no label normaliser; only \"HTS\" voices can be configured");
  const auto& make = builders().labelNormaliser;
  if (!make) fail("no label normaliser is available to configure an \"HTS\" voice");
  int32_t normaliserDimension = 0;
  // The factory reports the number of values it produces through its last argument, which starts
  // at 0. It needs question_file_name, which CompleteConfiguration keeps for this style.
  label_normaliser = make(root, question_file_name, add_frame_features, subphone_feats, true, normaliserDimension);
  int32_t additional = 0;
  for (const auto& entry : additional_feature_dims) additional += entry.second;
  // If the normaliser reports 420, the additional features add up to 3 and appended_input_dim is
  // 2, the network input is 425 values wide.
  label_dimension = additional + normaliserDimension + appended_input_dim;
  log->info("Input label dimension is {}", label_dimension);

  const std::string labelFolder = process_labels_in_work_dir ? work : data;
  // This folder is named after the normaliser's own size, the two below after the full input
  // width. In the example above that gives "binary_label_420" and "nn_no_silence_lab_425".
  binary_label_path = join(labelFolder, "binary_label_" + std::to_string(normaliserDimension));
  no_silence_label_path = join(labelFolder, "nn_no_silence_lab_" + std::to_string(label_dimension));
  no_silence_label_norm_path = join(labelFolder, "nn_no_silence_lab_norm_" + std::to_string(label_dimension));

  // Emptied first, so that without both flags no statistics from an earlier run remain. The file
  // is loaded as a single column, which makes the frame count beside the matrix equal to the
  // number of values in it.
  label_norm_stats = {MatrixRXf(), 0};
  if (NORMLAB && GenTestList)
    label_norm_stats = IOFuncs::CBinaryIOCollection::LoadBinaryFileFrame(
        root, join(inter_module_path, "label_norm_" + label_style + "_" + std::to_string(label_dimension) + ".dat"),
        1);

  const std::string varianceFolder = join(inter_module_path, "var");
  stream_variance_files.clear();
  // For the default mgc stream this gives the path "var/mgc_180" below inter_module_path. The
  // names are only composed here; the covariance loading further down receives them.
  for (const auto& [stream, dimension] : stream_output_dims)
    stream_variance_files[stream] = join(varianceFolder, stream + "_" + std::to_string(dimension));

  // The output statistics and the parameter generation are needed only for generating, so a pass
  // without DNNGEN does not require the file to exist.
  if (DNNGEN) {
    vfs::File* f = root.GetFile(norm_info_path.c_str());
    if (!f) fail("output statistics file " + norm_info_path + " not found");
    if (!f->open("rb")) fail("unable to open output statistics file " + norm_info_path);
    std::string bytes;
    try {
      bytes = vfsReadFromOpened(*f, talvex_vfs_loader::EntryKind::Table);
    } catch (const std::exception& e) {
      // Closed before fail(), which does not return.
      f->close();
      fail("unable to read output statistics file " + norm_info_path + ": " + e.what());
    }
    f->close();
    // The file holds two float arrays of equal length one after the other, so each index takes 8
    // bytes. A file of 1,496 bytes gives n = 187: the first array starts at byte 0, the second at
    // byte 748.
    const size_t n = bytes.size() / 8;
    output_norm_first.resize(static_cast<Eigen::Index>(n));
    output_norm_second.resize(static_cast<Eigen::Index>(n));
    if (n) {
      std::memcpy(output_norm_first.data(), bytes.data(), n * sizeof(float));
      std::memcpy(output_norm_second.data(), bytes.data() + n * sizeof(float), n * sizeof(float));
    }
    if (AcousticModel || DurationModel) {
      const auto& b = builders();
      // Tested before either factory is called, since calling an empty one would end in an error
      // without a useful text. The covariance loader is required for acoustic models only.
      if (!b.parameterGeneration || (AcousticModel && !b.loadCovariance))
        fail("no parameter generation is available to configure this voice");
      if (AcousticModel) {
        parameter_generation = b.parameterGeneration(gen_wav_features, enforce_silence);
        // Depends on the variance file names and the stream sizes collected above, so this block
        // cannot move ahead of them.
        b.loadCovariance(*parameter_generation, root, stream_variance_files, stream_output_dims);
      }
      // Duration models need no covariance data and do not use enforce_silence. With both model
      // flags set, this object replaces the acoustic one.
      if (DurationModel) parameter_generation = b.parameterGeneration(gen_wav_features, false);
    }
  }
}

namespace {

// Converts one JSON element to the list's element type. ParseList has already checked the JSON
// type, which get() needs to be correct. A new element type needs its own specialisation here.
template <class T>
T convertElement(const picojson::value& value);

template <>
std::string convertElement<std::string>(const picojson::value& value) {
  return value.get<std::string>();
}

template <>
float convertElement<float>(const picojson::value& value) {
  return static_cast<float>(value.get<double>());
}

template <>
int convertElement<int>(const picojson::value& value) {
  // JSON numbers arrive as doubles, and the fraction is cut toward zero: 3.9 gives 3 and -3.9
  // gives -3. The range test below is written as a negation so that NaN, for which both
  // comparisons are false, is refused as well.
  const double d = std::trunc(value.get<double>());
  // Outside the int range a conversion would be undefined: refuse it.
  if (!(d >= static_cast<double>(std::numeric_limits<int>::min()) &&
        d <= static_cast<double>(std::numeric_limits<int>::max())))
    throw std::runtime_error("list value out of the integer range");
  return static_cast<int>(d);
}

}  // namespace

// T is the element type returned and TJson the type the JSON parser holds, which is double for
// both int and float lists. Lists may be written in the Python manner with single quotes, and "[]"
// gives an empty vector.
template <class T, class TJson>
std::vector<T> ParseList(const char* text) {
  // Building a std::string from a null pointer is undefined, so that case is turned into an
  // exception first.
  if (!text) throw std::logic_error("basic_string::_M_construct null not valid");
  std::string json(text);
  // Turns ['mgc','lf0'] into ["mgc","lf0"], which JSON accepts. The replacement covers the whole
  // text, so an apostrophe inside an element would end that element early.
  std::replace(json.begin(), json.end(), '\'', '"');
  picojson::value dataValue;
  const std::string error = picojson::parse(dataValue, json);  // text after the value is ignored
  if (!error.empty()) throw std::runtime_error("JSON parse error: " + error);
  if (!dataValue.is<picojson::array>())
    throw std::runtime_error("Assertion failed: dataValue.is<picojson::array>()");
  std::vector<T> list;
  for (const picojson::value& value : dataValue.get<picojson::array>()) {
    // One element of the wrong type refuses the whole list: [1, "a"] raises instead of giving a
    // shortened result.
    if (!value.is<TJson>()) throw std::runtime_error("Assertion failed: value.is<TJson>()");
    list.push_back(convertElement<T>(value));
  }
  return list;
}

// The template body is visible only in this source file, so other files can link only to the
// combinations instantiated here. A new combination needs a line of its own.
template std::vector<std::string> ParseList<std::string, std::string>(const char*);
template std::vector<float> ParseList<float, double>(const char*);
template std::vector<int> ParseList<int, double>(const char*);

}  // namespace Dnn::Configuration
