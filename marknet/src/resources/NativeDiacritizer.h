// Restores the points of Hebrew text with the character-level TorchScript
// diacritisation model: the text's own points are removed, the model gives
// every character a point class, a shin class and three yes-or-no marks, and
// the points are written after each Hebrew letter. Runs on the CPU in 32-bit
// floats without gradients. Not thread-safe: callers serialise.
#pragma once

#include <caffe2/serialize/read_adapter_interface.h>
#include <torch/script.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CharTokenizer.h"
#include "ResourceFileRef.h"

namespace mkn {

// Hands a vfs file to the TorchScript loader. The file is neither owned nor
// opened or closed here.
class VFSReadAdapterInterface : public caffe2::serialize::ReadAdapterInterface {
public:
  explicit VFSReadAdapterInterface(vfs::File* file) : file_(file) {}
  size_t size() const override;
  size_t read(uint64_t pos, void* buf, size_t n, const char* what = "") const override;
  ~VFSReadAdapterInterface() override = default;

private:
  vfs::File* file_;
};

class NativeDiacritizer {
public:
  static constexpr int kMaxCharacters = 2046;
  static constexpr int kPointClasses = 29;
  static constexpr int kShinClasses = 2;
  static constexpr int kMarks = 3;

  bool load(ResourceFileRef& model, ResourceFileRef& tokenizerFile);
  // The text with the model's points; the text unchanged when nothing is
  // loaded, when it is too long, or when the model fails.
  std::string diacritize(const std::string& text);
  std::string applyPoints(const std::string& text, const std::vector<std::pair<int32_t, int32_t>>& offsets,
                          const std::vector<int>& pointClasses, const std::vector<int>& shinClasses,
                          const std::vector<int>& mark0, const std::vector<int>& mark1,
                          const std::vector<int>& mark2) const;

  torch::jit::Module module;
  CharTokenizer tokenizer;
  bool loaded = false;
};

// What each point class adds after a letter (class 1 is the "<MAT_LECT>"
// marker, which adds nothing), and what each shin class adds.
const std::vector<std::string>& nikudTable();
const std::vector<std::string>& shinTable();

// The process-wide diacritiser.
extern NativeDiacritizer diacritizer;
bool loadDiacritizer(ResourceFileRef& model, ResourceFileRef& tokenizerFile);
std::string diacritize(const std::string& text);

}  // namespace mkn
