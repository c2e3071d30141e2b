// lpcvox_weights: writes the weights file the library embeds.
//
//   lpcvox_weights --synthetic SEED OUT   the synthetic generator's weights
//   lpcvox_weights --check IN OUT         a trained file, checked as the
//                                         library parses it, copied to OUT
// Exits 1 (with the reason) when IN is not a valid weights file.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "model.h"
#include "synthetic_weights.h"

namespace {

bool writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lpcvox_weights --synthetic SEED OUT | --check IN OUT\n");
    return 2;
  }
  const std::string mode = argv[1];
  try {
    std::vector<uint8_t> image;
    if (mode == "--synthetic") {
      image = lpcvox_synthetic::makeWeightsImage(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    } else if (mode == "--check") {
      image = lpc__read_weights_file(argv[2]);
    } else {
      std::fprintf(stderr, "lpcvox_weights: unknown mode %s\n", argv[1]);
      return 2;
    }
    lpc__check_weights_image(image.data(), image.size());
    if (!writeAll(argv[3], image)) {
      std::fprintf(stderr, "lpcvox_weights: cannot write %s\n", argv[3]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lpcvox_weights: %s: %s\n", argv[2], e.what());
    return 1;
  }
  return 0;
}
