/*
 * Tests the weights image format from three sides: the synthetic generator's output and its bound
 * layer shapes, the refusal of damaged images, and reading from disk. Small helpers walk the
 * image's tables to find byte offsets, so a test can corrupt one field of a fresh copy. The
 * fixture builds a seed 5 image before each test and unbinds afterwards, because binding changes
 * state that outlives a test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "lpcvox_internal.h"
#include "synthetic_weights.h"

namespace {

// Reads little-endian: bytes 60 01 00 00 (hex) give 352. The top byte is cast first because a
// uint8_t promotes to int, where shifting 128 or more by 24 would not fit.
uint32_t u32At(const std::vector<uint8_t>& b, size_t pos) {
  return b[pos] | b[pos + 1] << 8 | b[pos + 2] << 16 | static_cast<uint32_t>(b[pos + 3]) << 24;
}
void putU32(std::vector<uint8_t>& b, size_t pos, uint32_t v) {
  for (int i = 0; i < 4; i++) b[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offset of the header (name length field) of the named table.
size_t tableOffset(const std::vector<uint8_t>& image, const std::string& name) {
  // Tables start after a 12-byte header whose bytes 8 to 11 hold the table count.
  size_t pos = 12;
  while (pos < image.size()) {
    const uint32_t len = u32At(image, pos);
    const std::string here(reinterpret_cast<const char*>(&image[pos + 4]), len);
    if (here == name) return pos;
    // A table is a name length, the name, two 4-byte fields (the second is the value count) and 4
    // bytes per value. For "gru_b_bias", 10 characters, the count is at pos + 18 and the values
    // start at pos + 22. Lengths are followed as found, so look offsets up before damaging them.
    pos += 4 + len + 8 + 4 * static_cast<size_t>(u32At(image, pos + 4 + len + 4));
  }
  throw std::runtime_error("no table " + name);
}

size_t valuesOffset(const std::vector<uint8_t>& image, const std::string& name) {
  const size_t pos = tableOffset(image, name);
  return pos + 4 + u32At(image, pos) + 8;
}

// Returns the refusal's message, or an empty string once the image is bound. Other exception types
// pass through and fail the test.
std::string rejection(const std::vector<uint8_t>& image) {
  try {
    lpc__bind_weights_image(image.data(), image.size());
    return "";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

class WeightsFile : public ::testing::Test {
 protected:
  void SetUp() override { image = lpcvox_synthetic::makeWeightsImage(5); }
  void TearDown() override { lpc__unbind_weights(); }
  std::vector<uint8_t> image;
};

TEST_F(WeightsFile, SyntheticGeneratorIsDeterministicAndHasTheLayerShapes) {
  EXPECT_EQ(image, lpcvox_synthetic::makeWeightsImage(5));
  EXPECT_NE(image, lpcvox_synthetic::makeWeightsImage(6));
  ASSERT_EQ(rejection(image), "");
  const lpc__model* m = lpc__active_model();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lpc__feature_conv1.input_count, 102);
  EXPECT_EQ(m->lpc__feature_conv1.kernel_size, 3);
  EXPECT_EQ(m->lpc__gru_a_dense_feature.neuron_count, 1152);
  EXPECT_EQ(m->lpc__sparse_gru_a.neuron_count, 384);
  EXPECT_EQ(m->lpc__gru_b.input_count, 512);
  EXPECT_EQ(m->lpc__dual_fc.channel_count, 2);
  // 72 groups, 2765 blocks of 7 to 100 per group, sorted unique columns, zero diagonals.
  const int* idx = m->lpc__sparse_gru_a.idx;
  const float* w = m->lpc__sparse_gru_a.recurrent_weights;
  int blocks = 0;
  for (int g = 0; g < 72; g++) {
    // Each group in idx is a count followed by that many columns, while w moves on 16 weights per
    // block and runs across groups without a reset.
    const int count = *idx++;
    EXPECT_GE(count, 7);
    EXPECT_LE(count, 100);
    // Starting at -1 lets column 0 come first.
    int previous = -1;
    for (int k = 0; k < count; k++, w += 16) {
      const int column = *idx++;
      EXPECT_GT(column, previous);
      previous = column;
      // The 72 groups of 16 rows make 1152 rows, three stacked 384 x 384 matrices, so the
      // remainder gives the row within its matrix. Group 25, r = 3 is row 403, whose diagonal is
      // column 19.
      for (int r = 0; r < 16; r++)
        if ((16 * g + r) % 384 == column) {
          EXPECT_EQ(w[r], 0.0f);
        }
    }
    blocks += count;
  }
  EXPECT_EQ(blocks, 2765);
  // Layer A's bias is shared by its two halves.
  EXPECT_EQ(std::memcmp(m->lpc__sparse_gru_a.bias, m->lpc__gru_a_dense_feature.bias, 2304 * sizeof(float)), 0);
}

TEST_F(WeightsFile, DamagedImagesAreRefusedAndLeaveTheBoundWeights) {
  ASSERT_EQ(rejection(image), "");
  // The pointer must stay the same after every refused image.
  const lpc__model* before = lpc__active_model();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  {
    auto b = image;
    b[0] = 'X';
    cases.push_back({"magic", b});
  }
  {
    auto b = image;
    b.resize(b.size() - 3);
    cases.push_back({"truncated values", b});
  }
  {
    auto b = image;
    b.push_back(0);
    cases.push_back({"trailing byte", b});
  }
  {
    auto b = image;
    putU32(b, 8, u32At(b, 8) - 1);  // last table seen as trailing bytes
    cases.push_back({"table count", b});
  }
  {
    auto b = image;
    const size_t pos = tableOffset(b, "gru_b_bias");
    putU32(b, pos + 4 + u32At(b, pos) + 4, 95);
    cases.push_back({"wrong size", b});
  }
  {
    auto b = image;
    const size_t pos = tableOffset(b, "gru_b_bias");
    b[pos + 4] = 'X';  // renamed: unknown table, and gru_b_bias missing
    cases.push_back({"unknown name", b});
  }
  {
    auto b = image;
    const size_t pos = tableOffset(b, "gru_b_bias");
    // Since pos is at least 12, adding this length in 32 bits would wrap: 12 + 4 + 0xFFFFFFF0
    // gives 0.
    putU32(b, pos, 0xFFFFFFF0u);
    cases.push_back({"huge name length", b});
  }
  {
    auto b = image;
    const size_t pos = tableOffset(b, "gru_b_bias");
    // Four bytes per value makes 0x1FFFFFFFC bytes, which needs more than 32 bits.
    putU32(b, pos + 4 + u32At(b, pos) + 4, 0x7FFFFFFFu);
    cases.push_back({"huge count", b});
  }
  {
    auto b = image;
    const size_t values = valuesOffset(b, "sparse_gru_a_recurrent_weights_idx");
    // Value 0 is the first group's count, so its first column is value 1; valid columns are 0 to
    // 383.
    putU32(b, values + 4, 384);  // first column out of range
    cases.push_back({"column out of range", b});
  }
  {
    auto b = image;
    const size_t values = valuesOffset(b, "sparse_gru_a_recurrent_weights_idx");
    putU32(b, values + 8, u32At(b, values + 4));  // repeated column
    cases.push_back({"repeated column", b});
  }
  {
    auto b = image;
    const size_t values = valuesOffset(b, "sparse_gru_a_recurrent_weights_idx");
    // The raised count also makes the next group's count read as a column, shifting all that
    // follows.
    putU32(b, values, u32At(b, values) + 1);  // one more block than there are weights
    cases.push_back({"block count", b});
  }
  {
    auto b = image;
    const size_t values = valuesOffset(b, "sparse_gru_a_recurrent_weights_idx");
    putU32(b, values, 0xFFFFFFFFu);  // negative count
    cases.push_back({"negative count", b});
  }
  for (const Case& c : cases) {
    EXPECT_NE(rejection(c.bytes), "") << c.what;
    EXPECT_EQ(lpc__active_model(), before) << c.what;
  }
}

// The build reads the weights file it embeds with the same checks; a folder
// or a missing file is refused with a reason.
TEST_F(WeightsFile, ReadingAFileChecksWhatItIs) {
  std::string pattern = testing::TempDir() + "lpcvox_weights_XXXXXX";
  char* path = pattern.data();
  // mkstemp overwrites the six X characters in place, hence the writable buffer, and creates the
  // file.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(lpcvox_synthetic::writeWeightsFile(path, 5));
  const std::vector<uint8_t> read = lpc__read_weights_file(path);
  EXPECT_EQ(read, image);
  EXPECT_NO_THROW(lpc__check_weights_image(read.data(), read.size()));
  EXPECT_THROW(lpc__check_weights_image(read.data(), read.size() - 1), std::runtime_error);
  EXPECT_THROW(lpc__read_weights_file("/nonexistent/lpcvox.weights"), std::runtime_error);
  EXPECT_THROW(lpc__read_weights_file(testing::TempDir().c_str()), std::runtime_error);
  std::remove(path);
}

}  // namespace
