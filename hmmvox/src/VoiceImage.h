#pragma once
// Reads a voice's separate model files (big-endian densities, text decision
// trees and windows, the global-variance switch tree) and assembles the one
// voice image hts_engine loads: a text header and the data, densities in
// little-endian order, trees and windows rewritten in one plain form.
//
// Everything is checked while it is read, so hts_engine never meets a file it
// would reject or misread: a tree leaf past its density count, a node or
// question that does not exist, a stream the vocoder cannot use.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vfs {
class File;
}

namespace hmmvox {

struct VoiceImageSettings {
  uint64_t samplingRateHz = 48000;
  uint64_t framePeriod = 240;
  double alpha = 0.55;
  int gammaStage = 0;  // 0: gamma 0 (mel-cepstrum)
  bool logGain = true;
};

class VoiceImageBuilder {
 public:
  VoiceImageBuilder();
  ~VoiceImageBuilder();
  VoiceImageBuilder(const VoiceImageBuilder&) = delete;
  VoiceImageBuilder& operator=(const VoiceImageBuilder&) = delete;

  // Each returns true when the files were read and make sense (hts_engine's
  // 1 for true); false otherwise, with the reason on standard error. A null
  // file (missing from the archive) is a failure.
  bool loadDuration(vfs::File* pdf, vfs::File* tree);
  // Stream 0 spectrum, 1 log F0, 2 low-pass filter.
  bool loadParameter(vfs::File* pdf, vfs::File* tree, const std::vector<vfs::File*>& windows, int streamIndex,
                     bool msd);
  bool loadGv(vfs::File* pdf, vfs::File* tree, int streamIndex);
  bool loadGvSwitch(vfs::File* tree);

  // The voice image. Throws std::runtime_error when the parts do not fit
  // together (a stream or the durations missing, lengths that disagree).
  std::string build(const VoiceImageSettings& settings) const;

  struct Model;

 private:
  std::unique_ptr<Model> duration_;
  std::unique_ptr<Model> streams_[3];
  std::unique_ptr<Model> gv_[3];
  std::vector<std::string> gvOffPatterns_;
};

}  // namespace hmmvox
