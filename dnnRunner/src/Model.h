// One loaded DNN voice: its duration and acoustic configurations and
// networks, the vowel symbols of its question set, its name and vocoder type.
// Opened from a folder, a ".zip", a ".dat" (zip under the model key's
// repeating XOR) or an archive image in memory. Read-only once loaded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "GenerateDnn.h"

namespace vfs {
class Root;
}

class Model {
public:
  // Loaders; on failure they raise (std::runtime_error, std::invalid_argument)
  // and leave the model without configurations, networks or vowels. The
  // archive is released on every way out.
  void loadModel(const std::string& path, const std::string& voiceName);
  void loadModel(const void* data, size_t size, const std::string& voiceName);
  void loadModel(vfs::Root& root, const std::string& voiceName);

  const std::string& getVoiceName() const { return voiceName; }
  const std::string& getVocoderType() const { return vocoderType; }

  std::string voiceName;
  std::string vocoderType;
  ConfigurationList configurations;
  NetworkList networks;
  std::vector<std::string> vowels;

private:
  void clear();
};

