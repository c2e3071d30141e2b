/*
 * Prepares a voice and runs its utterances through the networks. EnvSetup and LoadNnetsModels give
 * lists in the same order, and InstallRunnerBuilders has to run before them so that configurations
 * get their normaliser and parameter generation. MainFunctionSynth then takes one configuration
 * with its network: labels become numeric matrices, lose their silence, are scaled, pass through
 * DnnGeneration, are denormalised, and end as rewritten labels or as streams for the waveform. The
 * matrix lists it builds share one order, so position i belongs to utterance i throughout.
 */
#include "GenerateDnn.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "BinaryIOCollection.h"
#include "DnnStringUtils.h"
#include "DeepRnn.h"
#include "FrontendBuilders.h"
#include "Generate.h"
#include "LabelModification.h"
#include "LabelNormalisation.h"
#include "MeanVarianceNorm.h"
#include "MinMaxNormalisation.h"
#include "ParameterGeneration.h"
#include "SilenceRemover.h"
#include "vfs/vfs.h"

using Dnn::MatrixFile;
using Dnn::Configuration::CConfiguration;

namespace {

std::string joinPath(const std::string& a, const std::string& b) {
  return (std::filesystem::path(a) / std::filesystem::path(b)).string();
}

// Builds the composed-label front end, which this runner does not have.
class LabelComposerGuard {
public:
  // Declaring an object is enough to abort the pass: the constructor throws, so the code after the
  // declaration is not reached.
  LabelComposerGuard() { throw std::runtime_error("LabelComposer is needed after all :("); }
};

}  // namespace

void InstallRunnerBuilders() {
  static std::once_flag once;
  // call_once blocks concurrent callers until the first has finished, so none goes on with half
  // the builders set. If the lambda throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    // Starts from the current set and replaces two members, so builders set elsewhere survive the
    // write-back below.
    Dnn::Configuration::ConfigurationBuilders builders = Dnn::Configuration::GetConfigurationBuilders();
    builders.parameterGeneration = [](const std::vector<std::string>& streams, bool enforceSilence) {
      return std::make_shared<Dnn::Frontend::CParameterGeneration>(streams, enforceSilence);
    };
    builders.loadCovariance = [](Dnn::Frontend::CParameterGeneration& generation, vfs::Root& root,
                                 const std::map<std::string, std::string>& files,
                                 const std::map<std::string, int32_t>& dimensions) {
      generation.LoadCovariance(root, std::unordered_map<std::string, std::string>(files.begin(), files.end()),
                                std::unordered_map<std::string, int>(dimensions.begin(), dimensions.end()));
    };
    Dnn::Configuration::SetConfigurationBuilders(builders);
    Dnn::Frontend::InstallLabelNormaliserBuilder();  // keeps the two above
  });
}

ConfigurationList EnvSetup(vfs::Root& root, const std::string& voiceName, const std::string& /*globalSettings*/) {
  Dnn::GetLogger("set_env")->info("Building two python cfg object...");
  const std::string durationFile = "conf/test_dur_synth_" + voiceName + ".conf";
  const std::string acousticFile = "conf/test_synth_" + voiceName + ".conf";
  // Fixed positions: 0 for duration, 1 for acoustic. LoadNnetsModels puts each network at the
  // index of its configuration, so the order here decides both lists.
  ConfigurationList list{std::make_shared<CConfiguration>(), std::make_shared<CConfiguration>()};
  list[0]->Configure(root, durationFile, true);
  list[1]->Configure(root, acousticFile, true);
  return list;
}

NetworkList LoadNnetsModels(vfs::Root& root, const ConfigurationList& configurations) {
  auto logger = Dnn::GetLogger("load_models");
  NetworkList networks(configurations.size());
  for (size_t i = 0; i < configurations.size(); ++i) {
    const CConfiguration& cfg = *configurations[i];
    const std::string name = joinPath(joinPath(cfg.work, "nnets_model"), cfg.model_file_name) + ".model";
    vfs::File* file = root.GetFile(name.c_str());
    if (!file) {
      logger->critical("Can't find model file {}.", name);
      throw std::runtime_error("");
    }
    // Without a label normaliser the input width is built from parts: feature widths 3 and 2 with
    // an appended_input_dim of 9 give 14.
    int32_t additional = 0;
    for (const auto& entry : cfg.additional_feature_dims) additional += entry.second;
    // The normaliser's width plus the appended inputs: the configuration's label dimension.
    const int32_t inputDimension = cfg.label_normaliser ? cfg.label_dimension : additional + cfg.appended_input_dim;
    auto network = std::make_shared<Dnn::Models::CDeepRecurrentNetwork>(
        inputDimension, cfg.hyper_parameters.hidden_layer_size, cfg.cmp, cfg.hyper_parameters.hidden_layer_type,
        cfg.hidden_activation, cfg.output_layer_type, cfg.hyper_parameters.dropout_rate, cfg.optimizer,
        cfg.rnn_batch_training, "MMSE");
    network->LoadFromFile(file);
    networks[i] = network;
  }
  return networks;
}

std::vector<MatrixFile> PrepareFilePathList2(const std::vector<std::string>& ids, const std::string& directory,
                                             const std::string& extension) {
  std::vector<MatrixFile> list;
  list.reserve(ids.size());
  for (const auto& id : ids) list.push_back(MatrixFile{directory + "/" + id + extension, Dnn::MatrixRXf()});
  return list;
}

std::vector<std::string> PrepareFilePathList(const std::vector<std::string>& ids, const std::string& directory,
                                             const std::string& extension, bool createDirectory) {
  if (createDirectory && !std::filesystem::is_directory(directory)) std::filesystem::create_directories(directory);
  std::vector<std::string> list;
  for (const auto& id : ids) list.push_back(directory + "/" + id + extension);
  return list;
}

std::vector<std::string> ExtractFileIdList(const std::vector<std::string>& paths) {
  std::vector<std::string> ids;
  // stem drops only the last extension: a/b/utt1.x.lab gives utt1.x.
  for (const auto& p : paths) ids.push_back(std::filesystem::path(p).stem().string());
  return ids;
}

std::vector<std::string> MakeOutputFileList(const std::string& outputDirectory, const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(outputDirectory + "/" + std::filesystem::path(p).filename().string());
  return out;
}

std::map<std::string, Eigen::RowVectorXf> LoadCovariance(vfs::Root& root, const std::map<std::string, std::string>& files,
                                                         const std::map<std::string, int32_t>& dimensions) {
  std::map<std::string, Eigen::RowVectorXf> result;
  for (const auto& [stream, file] : files) {
    const Dnn::MatrixRXf values = Dnn::IOFuncs::CBinaryIOCollection::LoadBinaryFile(root, file, 1);
    // at throws std::out_of_range for a stream that has a file but no dimension. A file may hold
    // more values than d, and the surplus is ignored: with d = 3 and five rows, rows 0 to 2 are
    // kept.
    const int32_t d = dimensions.at(stream);
    if (d < 0 || values.rows() < d)
      throw std::runtime_error("variance file " + file + " holds fewer than " + std::to_string(d) + " values");
    Eigen::RowVectorXf row(d);
    for (int32_t k = 0; k < d; ++k) row(k) = values(k, 0);
    result[stream] = row;
  }
  return result;
}

void DnnGeneration(std::vector<MatrixFile>& inputs, const Dnn::Models::CDeepRecurrentNetwork& network,
                   int32_t inputDimension, int32_t /*outputDimension*/, std::vector<MatrixFile>& outputs,
                   const std::function<bool()>& stop) {
  auto logger = Dnn::GetLogger("nn_generation");
  Dnn::GetLogger("plotting");
  logger->debug("Starting dnnGeneration");
  const size_t n = inputs.size();
  if (outputs.size() < n) throw std::runtime_error("fewer network outputs than inputs");
  for (size_t i = 0; i < n; ++i) {
    logger->info("Generating {:4d} of {:4d}: {}", i + 1, n, inputs[i].name);
    // An input still empty, as PrepareFilePathList2 leaves it, has no columns and fails here
    // unless the expected width is zero.
    if (inputs[i].data.cols() != inputDimension) throw std::runtime_error("Assertion failed: testSetX.cols() == nIns");
    Dnn::MatrixRXf prediction = network.ParameterPrediction(inputs[i].data, stop);
    // ParameterPrediction is given the same stop, so after a stop its result cannot be taken as
    // complete and is dropped. The function returns normally; the caller has to ask stop itself to
    // tell this from success.
    if (stop()) return;
    outputs[i].data = std::move(prediction);
    logger->debug("Saved to {}", outputs[i].name);
  }
}

int32_t MainFunctionSynth(const CConfiguration& cfg, const Dnn::Models::CDeepRecurrentNetwork& network,
                          UtteranceLabels& labels, const std::string& labelOutputName, GeneratorOutputHandler& handler,
                          bool dumpFeatures) {
  auto logger = Dnn::GetLogger("main");
  if (!cfg.GenTestList)
    throw std::runtime_error("only test-list synthesis is supported (Processes: GenTestList = True)");
  // The statistics file is tied to style and width: style HTS with a label_dimension of 425 reads
  // label_norm_HTS_425.dat.
  const std::string labelNormFile =
      joinPath(cfg.inter_module_path, "label_norm_" + cfg.label_style + "_" + std::to_string(cfg.label_dimension) + ".dat");

  const std::vector<std::string> ids = cfg.utterance_ids;
  // Three stages of the same labels, matched by position: numeric form, form without silence, and
  // scaled form. Only the last goes to the network.
  std::vector<MatrixFile> binaryLabels = PrepareFilePathList2(ids, cfg.binary_label_path, cfg.lab_ext);
  std::vector<MatrixFile> noSilence = PrepareFilePathList2(ids, cfg.no_silence_label_path, cfg.lab_ext);
  std::vector<MatrixFile> normalised = PrepareFilePathList2(ids, cfg.no_silence_label_norm_path, cfg.lab_ext);

  if (cfg.NORMLAB && cfg.label_style == "HTS") {
    logger->info("Preparing label data (input) using standard HTS style labels");
    if (!cfg.label_normaliser) throw std::runtime_error("the configuration has no label normaliser");
    // Fills binaryLabels, which RemoveSilence then reads together with the text labels to fill
    // noSilence; the scaling below picks one of the two.
    cfg.label_normaliser->PerformNormalisation(labels, binaryLabels, cfg.label_type);
    Dnn::Frontend::CSilenceRemover remover(cfg.label_dimension, cfg.silence_pattern, cfg.label_type,
                                           cfg.add_frame_features, cfg.subphone_feats);
    remover.RemoveSilence(binaryLabels, labels, noSilence);
    // The limits are passed empty and come from LoadMinMaxValues, so that call has to precede
    // NormaliseData.
    Dnn::Frontend::CMinMaxNormalisation minMax(cfg.label_dimension, 0.01f, 0.99f, Eigen::RowVectorXf(),
                                               Eigen::RowVectorXf(), {});
    minMax.LoadMinMaxValues(cfg, labelNormFile);
    // With enforce_silence the silent frames stay in the network input; otherwise the network sees
    // only what RemoveSilence left.
    if (cfg.enforce_silence)
      minMax.NormaliseData(binaryLabels, normalised);
    else
      minMax.NormaliseData(noSilence, normalised);
  }
  if (cfg.NORMLAB && cfg.label_style == "composed") {
    logger->info("Preparing label data (input) using \"composed\" style labels");
    LabelComposerGuard composer;
  }

  const std::string genDirectory = cfg.test_synth_dir;
  // Filled only by the acoustic branch below and read by GenerateWav; it stays empty when that
  // branch is skipped.
  Dnn::Frontend::AcousticStreams streams;
  if (cfg.DNNGEN) {
    logger->info("Generating from {}", network.networkType);
    std::vector<MatrixFile> generated = PrepareFilePathList2(ids, genDirectory, cfg.cmp_ext);
    // normalised is filled only by the HTS branch above, so generation needs NORMLAB and the HTS
    // style. Otherwise its matrices are empty and DnnGeneration throws on the column check for a
    // nonzero label_dimension.
    DnnGeneration(normalised, network, cfg.label_dimension, cfg.cmp, generated, handler.IsStopRequested);
    // DnnGeneration returns without an error on a stop, leaving outputs unfilled. Without this
    // test, empty matrices would go into denormalisation.
    if (handler.IsStopRequested()) return -1;

    logger->debug("Denormalising generated output using method {}", cfg.output_feature_normalisation);
    if (cfg.output_feature_normalisation == "MVN") {
      Dnn::Frontend::CMeanVarianceNorm mvn(cfg.cmp);
      mvn.FeatureDenormalisation(generated, generated, cfg.output_norm_first, cfg.output_norm_second);
    } else if (cfg.output_feature_normalisation == "MINMAX") {
      Dnn::Frontend::CMinMaxNormalisation minMax(cfg.cmp, 0.01f, 0.99f, cfg.output_norm_first, cfg.output_norm_second,
                                                 {});
      minMax.DenormaliseData(generated, generated);
    } else {
      logger->critical("Denormalising method {} is not supported!", cfg.output_feature_normalisation);
      throw std::runtime_error("");
    }

    if (cfg.AcousticModel) {
      if (!cfg.parameter_generation) throw std::runtime_error("the configuration has no parameter generation");
      cfg.parameter_generation->AcousticDecomposition(labels, generated, streams, cfg);
      if (dumpFeatures) {
        std::string message = "Acoustic features dumped to: ";
        for (const auto& id : ids) {
          for (const auto& [streamName, file] : streams[id]) {
            if (streamName == "wav") continue;
            const std::string fileName = id + "." + streamName;
            // The name has no folder, so the file lands in the working directory. The content is
            // bare floats in the machine's byte order with no header; a reader has to know the
            // stream's width.
            std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
            if (out)
              out.write(reinterpret_cast<const char*>(file.data.data()),
                        static_cast<std::streamsize>(file.data.size() * sizeof(float)));
            message += fileName + ", ";
          }
          // Blanks go first: the text ends in a comma and a space, and trimming commas first would
          // stop at the space.
          Trim(message);
          Trim(message, ',');
          logger->info("{}", message);
        }
      }
    }
    if (cfg.DurationModel) {
      std::vector<MatrixFile> durations;
      Dnn::Frontend::CParameterGeneration durationGeneration(cfg.gen_wav_features, false);
      durationGeneration.DurationDecomposition(generated, durations, cfg);
      Dnn::Frontend::CHTSLabelModification modification(cfg.silence_pattern, cfg.label_type);
      // Changes labels in place, which is how the durations leave this function: a following
      // acoustic pass has to be given the same object.
      modification.ModifyDurationLabels(labels, durations, labelOutputName);
    }
  }

  if (cfg.GENWAV) {
    logger->info("Reconstructing waveform(s)");
    return Dnn::Utils::CGenerate::GenerateWav(streams, ids, cfg, handler);
  }
  return 0;
}
