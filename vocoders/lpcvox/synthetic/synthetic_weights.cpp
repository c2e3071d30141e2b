/*
 * Builds a complete weights image in memory from one random generator and can save it to a file.
 * Every table is a header followed by little-endian values, appended in a fixed order. All tables
 * draw from the same generator, so adding, resizing or moving one changes the values of those
 * after it. The table count is known only at the end and is then patched into the file header.
 */
#include "synthetic_weights.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace lpcvox_synthetic {
namespace {

// xorshift32: deterministic on every platform.
struct Random {
  // Must not be zero: the shifts and xors would then return zero forever.
  uint32_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  float uniform(float amplitude) {  // in [-amplitude, amplitude)
    // The top 24 bits convert to float exactly, so the scaled value reaches at most 1 - 2^-23
    // before the amplitude is applied and never rounds up to 1.
    return amplitude * (static_cast<float>(next() >> 8) * (2.0f / 16777216.0f) - 1.0f);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

struct Writer {
  std::vector<uint8_t> bytes;
  uint32_t tables = 0;
  void u32(uint32_t v) {
    // Bytes go out lowest first by shifting, so the image is the same whatever the host's byte
    // order.
    for (int i = 0; i < 4; i++) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // A table starts with the name's length, the name without a terminator, the type (0 for floats,
  // 1 for integers) and the number of elements, not bytes.
  void header(const char* name, uint32_t type, size_t count) {
    u32(static_cast<uint32_t>(std::strlen(name)));
    bytes.insert(bytes.end(), name, name + std::strlen(name));
    u32(type);
    u32(static_cast<uint32_t>(count));
    tables++;
  }
  void floats(const char* name, const std::vector<float>& values) {
    header(name, 0, values.size());
    for (float v : values) {
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      u32(bits);
    }
  }
  void ints(const char* name, const std::vector<int32_t>& values) {
    header(name, 1, values.size());
    for (int32_t v : values) u32(static_cast<uint32_t>(v));
  }
};

std::vector<float> uniformTable(Random& rng, size_t count, float amplitude) {
  std::vector<float> v(count);
  for (float& x : v) x = rng.uniform(amplitude);
  return v;
}

}  // namespace

std::vector<uint8_t> makeWeightsImage(uint32_t seed) {
  // Seed 0 is replaced because the generator cannot leave a zero state.
  Random rng{seed ? seed : 0x9e3779b9u};
  Writer w;
  // The last four bytes hold the place of the table count.
  w.bytes = {'L', 'P', 'C', 'V', 'O', 'X', 'W', '1', 0, 0, 0, 0};
  // Dividing by the square root of the input count keeps output sizes similar across layers: 16
  // inputs give weights up to 0.25, 384 inputs about 0.051.
  auto dense = [&](const char* name, size_t inputs, size_t outputs) {
    w.floats(name, uniformTable(rng, inputs * outputs, 1.0f / std::sqrt(static_cast<float>(inputs))));
  };
  w.floats("embed_pitch_weights", uniformTable(rng, 256 * 64, 0.5f));
  w.floats("feature_conv1_bias", uniformTable(rng, 128, 0.1f));
  dense("feature_conv1_weights", 306, 128);
  w.floats("feature_conv2_bias", uniformTable(rng, 128, 0.1f));
  dense("feature_conv2_weights", 384, 128);
  w.floats("feature_dense1_bias", uniformTable(rng, 128, 0.1f));
  dense("feature_dense1_weights", 128, 128);
  w.floats("feature_dense2_bias", uniformTable(rng, 128, 0.1f));
  dense("feature_dense2_weights", 128, 128);
  // Layer A's full bias, shared by the dense feature layer and the sparse GRU.
  const std::vector<float> gruABias = uniformTable(rng, 2304, 0.1f);
  w.floats("gru_a_dense_feature_bias", gruABias);
  dense("gru_a_dense_feature_weights", 128, 1152);
  w.floats("gru_a_embed_sig_weights", uniformTable(rng, 256 * 1152, 0.05f));
  w.floats("gru_a_embed_pred_weights", uniformTable(rng, 256 * 1152, 0.05f));
  w.floats("gru_a_embed_exc_weights", uniformTable(rng, 256 * 1152, 0.05f));
  w.floats("sparse_gru_a_bias", gruABias);
  w.floats("sparse_gru_a_recurrent_weights_diag", uniformTable(rng, 1152, 0.2f));

  // 72 groups of 16 rows holding 2765 blocks in all, 7 to 100 per group.
  constexpr int kGroups = 72;
  constexpr int kBlocks = 2765;
  // Each group starts at the minimum, which uses 504 blocks and leaves 2261 to hand out at random.
  // A full group just causes another draw; the loop ends because 72 groups could take 7200.
  std::vector<int> counts(kGroups, 7);
  int remaining = kBlocks - 7 * kGroups;
  while (remaining > 0) {
    const int g = rng.below(kGroups);
    if (counts[g] < 100) {
      counts[g]++;
      remaining--;
    }
  }
  std::vector<int32_t> idx;
  std::vector<float> blocks;
  for (int g = 0; g < kGroups; g++) {
    // A column already taken moves on to the next free one, so the group gets exactly its count of
    // distinct columns. Scanning the flags afterwards lists them in increasing order without a
    // sort.
    std::vector<bool> used(384, false);
    for (int k = 0; k < counts[g]; k++) {
      int column = rng.below(384);
      while (used[column]) column = (column + 1) % 384;
      used[column] = true;
    }
    idx.push_back(counts[g]);
    const float amplitude = 1.0f / std::sqrt(static_cast<float>(counts[g]));
    for (int column = 0; column < 384; column++) {
      if (!used[column]) continue;
      idx.push_back(column);
      for (int m = 0; m < 16; m++) {
        const int row = 16 * g + m;  // row of the 1152-row matrix
        // The diagonals of the three gates live in their own table, so a block that crosses one
        // holds zero there and the weight is not counted twice. Row 400 belongs to the second gate
        // and meets its diagonal at column 16.
        const bool onDiagonal = row % 384 == column;
        blocks.push_back(onDiagonal ? 0.0f : rng.uniform(amplitude));
      }
    }
  }
  while (idx.size() % 8 != 0) idx.push_back(0);  // padding, as trained files carry
  w.floats("sparse_gru_a_recurrent_weights", blocks);
  // 72 counts and 2765 columns make 2837 entries, which three zeros pad to 2840.
  w.ints("sparse_gru_a_recurrent_weights_idx", idx);

  w.floats("gru_b_bias", uniformTable(rng, 96, 0.1f));
  dense("gru_b_weights", 512, 48);
  dense("gru_b_recurrent_weights", 16, 48);
  w.floats("dual_fc_bias", uniformTable(rng, 512, 0.5f));
  dense("dual_fc_weights", 16, 512);
  w.floats("dual_fc_factor", uniformTable(rng, 512, 2.0f));
  w.floats("ceps_codebook1", uniformTable(rng, 1024 * 17, 1.0f));
  w.floats("ceps_codebook2", uniformTable(rng, 1024 * 17, 0.3f));
  w.floats("ceps_codebook3", uniformTable(rng, 1024 * 17, 0.1f));
  w.floats("ceps_codebook_diff4", uniformTable(rng, 4096 * 18, 0.3f));
  // Must follow the last table, since each header call raises the count.
  for (int i = 0; i < 4; i++) w.bytes[8 + i] = static_cast<uint8_t>(w.tables >> (8 * i));
  return w.bytes;
}

bool writeWeightsFile(const std::string& path, uint32_t seed) {
  const std::vector<uint8_t> image = makeWeightsImage(seed);
  std::FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) return false;
  const bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  // Buffered data may fail to reach the disk only at closing, so that result counts too. Closing
  // comes first in the expression so that a short write still releases the file.
  return std::fclose(f) == 0 && ok;
}

}  // namespace lpcvox_synthetic
