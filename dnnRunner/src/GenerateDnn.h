// The synthesis pipeline of a DNN voice: building a voice's two pass
// configurations and networks, the in-memory file lists that pass data from
// stage to stage, the network pass and one whole synthesis pass.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Configuration.h"
#include "Definitions.h"

namespace vfs {
class Root;
}
namespace Dnn::Models {
class CDeepRecurrentNetwork;
}

using ConfigurationList = std::vector<std::shared_ptr<Dnn::Configuration::CConfiguration>>;
using NetworkList = std::vector<std::shared_ptr<const Dnn::Models::CDeepRecurrentNetwork>>;
// One entry per utterance: its full-context label lines.
using UtteranceLabels = std::vector<std::vector<std::string>>;

// Installs the builders through which configurations get their label
// normaliser and parameter generation. Idempotent and thread-safe; every
// voice load calls it first.
void InstallRunnerBuilders();

// The duration configuration ("conf/test_dur_synth_<voice>.conf"), then the
// acoustic one ("conf/test_synth_<voice>.conf"), each configured completely.
// The third argument is not read.
ConfigurationList EnvSetup(vfs::Root& root, const std::string& voiceName, const std::string& globalSettings);
// One network per configuration, filled from nnets_model/<model_file_name>.model
// under the configuration's work folder.
NetworkList LoadNnetsModels(vfs::Root& root, const ConfigurationList& configurations);

// Named empty matrices directory + "/" + id + extension, one per id.
std::vector<Dnn::MatrixFile> PrepareFilePathList2(const std::vector<std::string>& ids, const std::string& directory,
                                                  const std::string& extension);
// The same names as text; with createDirectory the directory is created on disk.
std::vector<std::string> PrepareFilePathList(const std::vector<std::string>& ids, const std::string& directory,
                                             const std::string& extension, bool createDirectory);
// Stems of the paths (a/b/utt1.lab gives utt1).
std::vector<std::string> ExtractFileIdList(const std::vector<std::string>& paths);
// outputDirectory + "/" + last element of each path.
std::vector<std::string> MakeOutputFileList(const std::string& outputDirectory, const std::vector<std::string>& paths);
// Stream name -> the first dimension values of its variance file.
std::map<std::string, Eigen::RowVectorXf> LoadCovariance(vfs::Root& root, const std::map<std::string, std::string>& files,
                                                         const std::map<std::string, int32_t>& dimensions);

// Runs the network over every input (each must have inputDimension columns)
// into the output at the same position; stops after the utterance in which
// stop answered true, leaving that output and later ones as they were.
void DnnGeneration(std::vector<Dnn::MatrixFile>& inputs, const Dnn::Models::CDeepRecurrentNetwork& network,
                   int32_t inputDimension, int32_t outputDimension, std::vector<Dnn::MatrixFile>& outputs,
                   const std::function<bool()>& stop);

// One pass over the utterances, as the configuration's process switches say:
// the duration pass rewrites labels with predicted durations (result 0); the
// acoustic pass ends in waveform generation (its result). -1 when a stop was
// seen right after the network pass.
int32_t MainFunctionSynth(const Dnn::Configuration::CConfiguration& cfg,
                          const Dnn::Models::CDeepRecurrentNetwork& network, UtteranceLabels& labels,
                          const std::string& labelOutputName, GeneratorOutputHandler& handler, bool dumpFeatures);
