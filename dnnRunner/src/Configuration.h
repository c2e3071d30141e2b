// Configuration record of one pass (duration or acoustic) of a DNN voice.
//
// A voice has two records, read from "conf/test_dur_synth_<voice>.conf" and
// "conf/test_synth_<voice>.conf" in its archive. Each is created empty, filled
// once by Configure (INI reading, completion, label normaliser, statistics)
// on the loading thread, and then only read, without locks, by every stage
// of its pass. Records are held through std::shared_ptr by the voice model.
//
// Key-backed members bear the name of their INI key; the section is given in
// the comment above each group. Flags are true only for the exact text "True".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <picojson.h>

#include "Definitions.h"

namespace vfs {
class Root;
}

namespace Dnn::Frontend {
class CLinguisticBase;       // label normaliser (HTS style: CHTSLabelNormalisation)
class CParameterGeneration;  // stream splitting and parameter generation of a pass
}  // namespace Dnn::Frontend

namespace Dnn::Configuration {

// Builders of the parts a record owns whose classes live in other units of
// the runner (label front end, parameter generation). The voice loading code
// installs them once, before any record is configured; Configure refuses a
// record that needs a builder that is not installed.
struct ConfigurationBuilders {
  // The HTS label normaliser over the question file, and its feature
  // dimension through `dimension`.
  std::function<std::shared_ptr<Frontend::CLinguisticBase>(
      vfs::Root& root, const std::string& questionFile, bool addFrameFeatures, const std::string& subphoneFeats,
      bool binaryQuestionsOnly, int32_t& dimension)>
      labelNormaliser;
  // Parameter generation over the streams, with or without silence enforcement.
  std::function<std::shared_ptr<Frontend::CParameterGeneration>(const std::vector<std::string>& streams,
                                                                bool enforceSilence)>
      parameterGeneration;
  // Loads the variance file of each stream into a parameter generation.
  std::function<void(Frontend::CParameterGeneration& generation, vfs::Root& root,
                     const std::map<std::string, std::string>& varianceFiles,
                     const std::map<std::string, int32_t>& outputDims)>
      loadCovariance;
};
// Installs the builders (not thread-safe: call before voices load).
void SetConfigurationBuilders(ConfigurationBuilders builders);
const ConfigurationBuilders& GetConfigurationBuilders();

class CConfiguration {
public:
  // Training hyper-parameter block, filled by the completion step; the
  // network builder reads hidden_layer_size, hidden_layer_type and dropout_rate.
  struct HyperParams {
    std::string learning_rate;    // decimal text of Architecture.learning_rate
    std::string l2_reg;           // ... of L2_regularization
    std::string l1_reg;           // ... of L1_regularization
    std::string batch_size;       // ... of batch_size
    std::string training_epochs;  // ... of training_epochs
    std::string spare_text_1;     // "5"
    std::string hidden_activation;
    std::string output_activation;
    std::vector<int> hidden_layer_size;
    bool spare_flag = false;
    std::string spare_text_2;  // "10"
    std::string spare_text_3;  // "0.0001"
    float warmup_momentum = 0;
    float momentum = 0;
    int32_t warmup_epoch = 0;
    int32_t use_rprop = 0;
    std::string model_type;
    std::vector<std::string> hidden_layer_type;
    int32_t index_to_project = 0;
    int32_t projection_insize = 0;
    int32_t projection_outsize = 0;
    std::string initial_projection_distrib;
    std::vector<int> layers_with_projection_input;
    float projection_learning_rate_scaling = 0;
    bool sequential_training = false;
    float dropout_rate = 0;
  };

  // Empty record: texts, lists and maps empty, numbers zero, flags false,
  // fw_alpha null, no label normaliser; parameter_generation is built for
  // "mgc", "lf0", "bap" without silence enforcement when its builder is installed.
  CConfiguration();
  ~CConfiguration();
  CConfiguration(const CConfiguration&) = delete;
  CConfiguration& operator=(const CConfiguration&) = delete;

  // Loads the record from the named INI file of the archive: reading,
  // optional debug logging, completion, then the derived members and the
  // statistics files. Throws std::runtime_error (or std::logic_error for
  // list texts) on failure; the record is then unusable.
  void Configure(vfs::Root& root, const std::string& file, bool logging);
  // Reads the INI file into the key-backed members (with their defaults).
  void UserConfiguration(vfs::Root& root, const std::string& file);
  // Sets the logger with the empty name to debug level.
  void LoggingConfiguration();
  // Derives stream tables, tool paths and the hyper-parameter block.
  void CompleteConfiguration();
  // Does nothing.
  void InitialConfiguration();
  // Refuses (std::runtime_error naming the setting) a pass that makes a
  // waveform (GENWAV) when its vocoder would read a value it cannot work
  // with: a sample rate outside 8000 to 192000 Hz; for PARAVOC a frame
  // length that is not a power of two from 64 to 65536, an mgc width outside
  // 1 to framelength / 2 and a numeric fw_alpha outside (-1, 1); with
  // post-filtering on, also a post-filter order outside 0 to framelength - 1
  // and a coefficient outside 0 to 10. Settings that did not parse already
  // took their defaults. Called when a voice loads.
  void CheckWaveformSettings() const;

  // ---- Paths ----
  std::string work;  // required; base of every default folder below
  std::string data;
  std::string inter_data;
  std::string plot_dir;  // Paths: "plot"
  std::string inp_feat;
  std::string out_feat;
  std::string models;
  std::string stats;
  std::string gen;
  std::string pred_Feat;
  // ---- Utility ----
  bool plot = false;  // Utility: "plot"
  bool profile = false;
  // Utterance identifiers of the pass (model loading appends "output").
  std::vector<std::string> utterance_ids;

  // ---- Paths: data folders ----
  std::string GVDir;
  std::string in_stepw_dir;
  std::string in_mgc_dir;
  std::string in_lf0_dir;
  std::string in_bap_dir;
  std::string in_sp_dir;
  std::string in_seglf0_dir;
  std::string in_F0_dir;
  std::string in_Gain_dir;
  std::string in_HNR_dir;
  std::string in_LSF_dir;
  std::string in_LSFsource_dir;
  std::string in_f0_dir;
  std::string in_gain_dir;
  std::string in_hnr_dir;
  std::string in_lsf_dir;
  std::string in_slsf_dir;
  std::string in_pdd_dir;
  std::string in_bark_dir;
  std::string pp_input_dir;  // Paths: "in_bark_dir", default work/data/pp
  std::string pc_input_dir;  // Paths: "in_bark_dir", default work/data/pc
  std::string in_acous_feats_dir;

  // ---- Input-Output ----
  int32_t inp_dim = 0;
  int32_t out_dim = 0;
  std::string inp_file_ext;
  std::string out_file_ext;
  std::string inp_norm;
  std::string out_norm;
  // ---- Paths ----
  std::string in_seq_dur_dir;
  std::string in_dur_dir;
  std::string nn_norm_temp_dir;

  // ---- Labels ----
  bool process_labels_in_work_dir = false;
  std::string label_style;
  std::string label_type;
  std::string label_align;
  std::string question_file_name;
  std::string linguistic_file_name;
  std::vector<std::string> silence_pattern;
  std::string subphone_feats;
  // Additional feature name to dimension; always empty (a file naming
  // additional features is refused).
  std::map<std::string, int32_t> additional_feature_dims;
  std::string label_align_orig_const_rate;
  std::string xpath_file_name;
  std::string label_config;
  bool add_frame_features = false;
  bool fill_missing_values = false;
  std::string xpath_label_align;
  bool enforce_silence = false;
  bool remove_silence_using_binary_labels = false;
  bool remove_silence_using_hts_labels = false;
  bool precompile_xpaths = false;
  bool iterate_over_frames = false;
  int32_t appended_input_dim = 0;

  // ---- Data ----
  int32_t buffer_size = 0;
  int32_t train_file_number = 0;
  int32_t valid_file_number = 0;
  int32_t test_file_number = 0;

  // ---- Paths: logging and outside tools ----
  std::string log_path;
  std::string log_file;
  std::string log_config_file;
  std::string spkit;
  std::string straight;
  std::string paravoc;
  std::string glotthmm;
  std::string glottdnn;
  std::string hmpd;
  std::string magphase;

  // ---- Architecture ----
  std::string network_type;
  std::string model_type;
  std::vector<std::string> hidden_layer_type;
  std::string output_layer_type;
  bool sequential_training = false;
  bool rnn_batch_training = false;
  float dropout_rate = 0;
  bool switch_to_keras = false;
  bool switch_to_tensorflow = false;
  std::string scheme;
  int32_t index_to_project = 0;
  int32_t projection_insize = 0;
  int32_t projection_outsize = 0;
  std::string initial_projection_distrib;
  std::string projection_weights_output_dir;
  std::vector<int> layers_with_projection_input;
  float projection_learning_rate_scaling = 0;
  int32_t projection_epochs = 0;  // Architecture: "training_epochs", default 1
  std::string optimizer;
  std::string loss_function;
  std::string model_file_name;
  bool stateful = false;
  bool use_high_batch_size = false;
  int32_t training_algo = 0;
  int32_t merge_size = 0;
  int32_t seq_length = 0;
  int32_t bucket_range = 0;
  bool encoder_decoder = false;
  bool attention = false;
  bool cbhg = false;
  // ---- Data ----
  bool shuffle_data = false;
  // ---- Processes ----
  bool NORMDATA = false;
  bool TRAINMODEL = false;
  bool TESTMODEL = false;
  // ---- Architecture ----
  float learning_rate = 0;
  int32_t lr_decay = 0;
  float L2_regularization = 0;
  float L1_regularization = 0;
  int32_t batch_size = 0;
  int32_t training_epochs = 0;
  std::string hidden_activation;
  std::string output_activation;
  std::vector<int> hidden_layer_size;
  std::vector<int> private_hidden_sizes;
  std::vector<float> stream_weights;
  float private_l2_reg = 0;
  float warmup_momentum = 0;
  float momentum = 0;
  int32_t warmup_epoch = 0;
  int32_t mdn_component = 0;
  float var_floor = 0;
  bool beta_opt = false;
  float eff_sample_size = 0;
  float mean_log_det = 0;
  std::string start_from_trained_model;
  int32_t use_rprop = 0;
  bool use_lhuc = false;

  // ---- Outputs: stream dimensions (static, then with deltas "d...") ----
  int32_t mgc = 0;
  int32_t dmgc = 0;
  int32_t vuv = 0;
  int32_t lf0 = 0;
  int32_t dlf0 = 0;
  int32_t bap = 0;
  int32_t dbap = 0;
  // Total output dimension of the network (its output column count): after
  // completion the sum of the output dimensions of output_features.
  int32_t cmp = 0;
  int32_t stepw_dim = 0;
  int32_t temp_sp_dim = 0;
  int32_t seglf0_dim = 0;
  std::vector<float> delta_win;
  std::vector<float> acc_win;
  bool do_MLPG = false;
  int32_t F0 = 0;
  int32_t dF0 = 0;
  int32_t Gain = 0;
  int32_t dGain = 0;
  int32_t HNR = 0;
  int32_t dHNR = 0;
  int32_t LSF = 0;
  int32_t dLSF = 0;
  int32_t LSFsource = 0;
  int32_t dLSFsource = 0;
  int32_t f0 = 0;
  int32_t df0 = 0;
  int32_t gain = 0;
  int32_t dgain = 0;
  int32_t hnr = 0;
  int32_t dhnr = 0;
  int32_t lsf = 0;
  int32_t dlsf = 0;
  int32_t slsf = 0;
  int32_t dslsf = 0;
  int32_t pdd = 0;
  int32_t dpdd = 0;
  int32_t mag = 0;
  int32_t dmag = 0;
  int32_t real = 0;
  int32_t dreal = 0;
  int32_t imag = 0;
  int32_t dimag = 0;
  int32_t bark = 0;
  int32_t dbark = 0;
  int32_t pp = 0;
  int32_t dpp = 0;
  int32_t pc = 0;
  int32_t dpc = 0;
  int32_t seq_dur = 0;
  bool remove_silence_from_dur = false;
  int32_t dur = 0;
  std::string dur_feature_type;
  std::string dur_unit_size;
  std::string dur_feat_size;
  std::string output_feature_normalisation;  // "MVN" or "MINMAX"

  // ---- Streams ----
  bool multistream_switch = false;
  std::vector<std::string> output_features;   // network output streams, in column order
  std::vector<std::string> gen_wav_features;  // streams of parameter and waveform generation

  // ---- Waveform ----
  std::string vocoder_type;  // "PARAVOC" or "LPCVOX" on the synthesis path
  int32_t samplerate = 0;
  int32_t framelength = 0;
  int32_t frameshift = 0;
  int32_t sp_dim = 0;
  picojson::value fw_alpha;  // a number, or a string naming a scale; null when malformed
  float postfilter_coef = 0;
  int32_t minimum_phase_order = 0;
  bool use_cep_ap = false;
  bool do_post_filtering = false;
  bool apply_GV = false;
  std::string test_synth_dir;
  bool use_magphase_pf = false;

  // ---- Processes ----
  bool DurationModel = false;  // this record drives the duration pass
  bool AcousticModel = false;  // this record drives the acoustic pass
  bool VoiceConversion = false;
  bool GenTestList = false;
  bool NORMLAB = false;
  bool MAKEDUR = false;
  bool MAKECMP = false;
  bool NORMCMP = false;
  bool TRAINDNN = false;
  bool DNNGEN = false;
  bool GENWAV = false;
  bool CALMCD = false;
  bool NORMSTEP = false;
  bool GENBNFEA = false;

  // ---- Extensions ----
  std::string mgc_ext;
  std::string bap_ext;
  std::string lf0_ext;
  std::string cmp_ext;
  std::string lab_ext;
  std::string utt_ext;
  std::string stepw_ext;
  std::string sp_ext;
  std::string F0_ext;
  std::string Gain_ext;
  std::string HNR_ext;
  std::string LSF_ext;
  std::string LSFsource_ext;
  std::string f0_ext;
  std::string gain_ext;
  std::string hnr_ext;
  std::string lsf_ext;
  std::string slsf_ext;
  std::string pdd_ext;
  std::string mag_ext;
  std::string real_ext;
  std::string imag_ext;
  std::string dur_ext;
  std::string bark_ext;
  std::string pp_ext;
  std::string pc_ext;

  // ---- Set by the reader from other members ----
  std::string default_inp_feat_dir;  // work/interModule/nnNoSilenceLabNorm_425
  std::string default_out_feat_dir;  // work/interModule/nnNormMgcLf0VuvBap_187
  std::string stream_name_suffix;    // "_" + each output feature: "_mgc_lf0_vuv_bap"
  std::string layer_signature;       // model_type, "_" + each hidden type, "_" + output type

  // ---- Derived by the completion step ----
  std::map<std::string, std::string> spkit_tool_paths;
  std::map<std::string, std::string> straight_tool_paths;
  std::map<std::string, std::string> paravoc_tool_paths;
  std::map<std::string, std::string> glotthmm_tool_paths;
  std::map<std::string, std::string> glottdnn_tool_paths;
  std::map<std::string, std::string> hmpd_tool_paths;
  std::string network_json_path;                        // export branch only
  std::string network_h5_path;                          // export branch only
  std::map<std::string, int32_t> sequence_batch_params;  // export branch only
  std::map<std::string, std::string> stream_input_dirs;
  std::map<std::string, int32_t> stream_output_dims;  // stream -> output width (with deltas)
  std::map<std::string, int32_t> stream_input_dims;   // stream -> static width
  std::pair<int32_t, int32_t> current_stream_dims{0, 0};
  std::string current_stream_dir;
  std::map<std::string, std::string> stream_file_extensions;  // stream -> ".mgc" etc.
  HyperParams hyper_parameters;
  std::string input_norm_path;   // export branch only
  std::string output_norm_path;  // export branch only

  // ---- Derived by Configure ----
  std::string inter_module_path;  // work + "/inter_module"
  std::string norm_info_path;     // output statistics file
  int32_t label_dimension = 0;    // network input width
  std::shared_ptr<Frontend::CLinguisticBase> label_normaliser;  // style "HTS" only
  std::string binary_label_path;
  std::string no_silence_label_path;
  std::string no_silence_label_norm_path;
  Eigen::RowVectorXf output_norm_first;   // means (MVN) or minima (MINMAX)
  Eigen::RowVectorXf output_norm_second;  // standard deviations (MVN) or maxima (MINMAX)
  std::map<std::string, std::string> stream_variance_files;  // stream -> variance file
  // Parameter generation of this pass; Configure rebuilds it for the pass.
  std::shared_ptr<Frontend::CParameterGeneration> parameter_generation;
  // Input label statistics (one column) and their row count.
  std::pair<MatrixRXf, int32_t> label_norm_stats{MatrixRXf(), 0};
};

// Parses a list setting: single quotes become double quotes, the text is
// read as one JSON array whose elements must be of JSON kind TJson (string
// or double); numbers become float (rounded) or int (truncated). Throws
// std::logic_error for a null text and std::runtime_error for a malformed one.
template <class T, class TJson>
std::vector<T> ParseList(const char* text);

extern template std::vector<std::string> ParseList<std::string, std::string>(const char*);
extern template std::vector<float> ParseList<float, double>(const char*);
extern template std::vector<int> ParseList<int, double>(const char*);

}  // namespace Dnn::Configuration
