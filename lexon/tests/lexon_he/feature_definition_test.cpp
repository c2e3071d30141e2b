// Feature definitions as stored in tree files, their value tables, feature
// vectors and the float decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "G2P/BigEndianReader.h"
#include "G2P/CFeatureDefinition.h"
#include "he_fixtures.h"

using namespace lexon::he_il;
using namespace he_fixtures;

namespace {

// Builds feature definitions and damaged variants as bytes, reads them back through
// BigEndianReader, and compares the counts, names, weights, value tables and error messages. Specs
// go through write() to become bytes and through readDefinition() to become a CFeatureDefinition;
// errorOf() turns a failure into text that can be compared. Features share one numbering across
// the three kinds: byte-valued first, then short-valued, then continuous. Feature vectors follow
// the same numbering, and float decoding is checked on its own from bit patterns.
CFeatureDefinition readDefinition(const std::string& bytes, size_t* consumed = nullptr) {
  BigEndianReader in(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  CFeatureDefinition definition(in);
  if (consumed != nullptr) *consumed = in.position();
  return definition;
}

std::string write(const FeatureDefinitionSpec& spec) {
  BigEndianWriter out;
  spec.write(out);
  return out.bytes;
}

// Returns the exception's message so that tests can compare exact wording; the exception's type is
// not checked. Anything not derived from std::exception passes through to the test framework.
template <typename F>
std::string errorOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  // Differs from the messages expected here, so a call that wrongly succeeds fails the comparison.
  return "no error";
}

}  // namespace

// The twelve bytes are three 32-bit counts, for byte, short and continuous features, each zero.
TEST(FeatureDefinition, EmptyDefinitionIsTwelveBytesWithoutFeatures) {
  const std::string bytes = write({});
  ASSERT_EQ(bytes.size(), 12u);
  size_t consumed = 0;
  // The extra bytes show that reading stops at the definition's end, leaving the reader placed for
  // whatever comes next.
  const CFeatureDefinition definition = readDefinition(bytes + "tail", &consumed);
  EXPECT_EQ(consumed, 12u);
  EXPECT_EQ(definition.GetNumberOfFeatures(), 0);
  EXPECT_EQ(errorOf([&] { definition.GetNumberOfValues(0); }),
            "The feature is not a byte-valued or short-valued feature");
}

TEST(FeatureDefinition, ReadsEveryKindOfFeatureInOrder) {
  FeatureDefinitionSpec spec;
  spec.byteFeatures = {{"letter", {"null", "a", "b"}, 2.5f}, {"none", {}}};
  spec.shortFeatures = {{"phone", {"", "x=y", "line\nbreak"}}};
  spec.continuousFeatures = {{"duration", "linear", 0.25f}};
  // The bytes are a temporary that is gone after this statement, so the definition must not keep
  // pointers into them.
  const CFeatureDefinition d = readDefinition(write(spec));

  EXPECT_EQ(d.GetNumberOfByteFeatures(), 2);
  EXPECT_EQ(d.GetNumberOfShortFeatures(), 1);
  EXPECT_EQ(d.GetNumberOfContinuousFeatures(), 1);
  EXPECT_EQ(d.FeatureNames()["letter"], 0);
  // Two byte features take 0 and 1, so the first short feature is 2 and the continuous one 3.
  EXPECT_EQ(d.FeatureNames()["phone"], 2);
  EXPECT_EQ(d.FeatureNames()["duration"], 3);
  // Weights follow the same numbering; the two features given no weight in the spec come out as
  // 1.0.
  EXPECT_EQ(d.FeatureWeights(), (std::vector<float>{2.5f, 1.0f, 1.0f, 0.25f}));
  EXPECT_EQ(d.ContinuousWeightFunctions(), std::vector<std::string>{"linear"});
  EXPECT_EQ(d.GetNumberOfValues(0), 3);
  EXPECT_EQ(d.GetNumberOfValues(1), 0);
  EXPECT_EQ(d.GetNumberOfValues(2), 3);
  EXPECT_EQ(d.GetFeatureValueAsByte(0, "b"), 2);
  EXPECT_EQ(d.GetFeatureValueAsString(0, 1), "a");
  // An empty text, an equals sign and a line break are ordinary values and must come back
  // unchanged.
  EXPECT_EQ(d.GetFeatureValueAsString(2, 0), "");
  EXPECT_EQ(d.GetFeatureValueAsString(2, 1), "x=y");
  EXPECT_EQ(d.GetFeatureValueAsString(2, 2), "line\nbreak");

  struct Case {
    std::function<void()> call;
    std::string message;
  };
  // Feature 2 is short-valued and 3 is continuous, so these calls use existing features of the
  // wrong kind as well as the invalid index -1. An unknown name throws, where std::map's
  // operator[] would insert it.
  const Case cases[] = {
      {[&] { d.GetFeatureValueAsByte(0, "z"); }, "No byte value known for the specified string"},
      {[&] { d.GetFeatureValueAsByte(2, "x=y"); }, "The requested feature is not a byte-valued feature"},
      {[&] { d.GetFeatureValueAsByte(-1, "a"); }, "The requested feature is not a byte-valued feature"},
      {[&] { d.GetFeatureValueAsString(3, 0); }, "The requested feature is not a byte-valued or short-valued feature"},
      {[&] { d.GetNumberOfValues(3); }, "The feature is not a byte-valued or short-valued feature"},
      {[&] { d.FeatureNames()["missing"]; }, "No int value known for the specified string"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.call), c.message);
}

TEST(FeatureDefinition, ByteCodesAbove127NeverIndexBackwards) {
  FeatureDefinitionSpec spec;
  ValuedFeature many{"many", {}};
  for (int i = 0; i < 200; ++i) many.values.push_back("v" + std::to_string(i));
  spec.byteFeatures = {many};
  spec.shortFeatures = {{"few", {"p", "q"}}};
  const CFeatureDefinition d = readDefinition(write(spec));

  EXPECT_EQ(d.GetNumberOfValues(0), 200);
  // Text to code works over the full unsigned range, but code to text stops at 127: 199 as a
  // signed 8-bit value is 199 - 256 = -57.
  EXPECT_EQ(d.GetFeatureValueAsByte(0, "v199"), 199);
  EXPECT_EQ(d.GetFeatureValueAsString(0, 127), "v127");
  // Read back as signed 8-bit, codes 128 and above are negative: refused
  // instead of reading before the table.
  for (int code : {128, 199, 255, -1}) EXPECT_THROW(d.GetFeatureValueAsString(0, code), std::out_of_range) << code;
  // With two values, 2 is the first code past the end. 40000 is out of range both as it stands and
  // as a signed 16-bit value, -25536.
  for (int code : {2, -1, 40000}) EXPECT_THROW(d.GetFeatureValueAsString(1, code), std::out_of_range) << code;
}

TEST(FeatureDefinition, BadCountsAndShortDataAreRefusedBeforeAllocating) {
  FeatureDefinitionSpec spec;
  spec.byteFeatures = {{"letter", {"null", "a"}}};
  spec.shortFeatures = {{"phone", {"p"}}};
  spec.continuousFeatures = {{"duration", "f"}};
  const std::string full = write(spec);
  // Tries each proper prefix, so a cut inside a count, weight or text must give the same error and
  // never a half-filled definition.
  for (size_t cut = 0; cut < full.size(); ++cut)
    EXPECT_EQ(errorOf([&] { readDefinition(full.substr(0, cut)); }), "Read Error") << cut;

  struct Case {
    std::string bytes;
    std::string message;
  };
  const std::string lengthMessage = "cannot create std::vector larger than max_size()";
  // Without these bytes the data could run out first and give "Read Error", hiding the check under
  // test.
  const std::string padding(16, '\0');  // enough for the record the count promises
  // A negative count gives the length message, while a positive count larger than the remaining
  // data gives "Read Error".
  const Case cases[] = {
      {BigEndianWriter().int32(-1).bytes, lengthMessage},
      {BigEndianWriter().int32(0).int32(-2).int32(0).bytes, lengthMessage},
      {BigEndianWriter().int32(0).int32(0).int32(-3).bytes, lengthMessage},
      // A count far beyond the bytes that follow.
      {BigEndianWriter().int32(0x7FFFFFFF).bytes, "Read Error"},
      {BigEndianWriter().int32(0).int32(0x7FFFFFFF).bytes, "Read Error"},
      {BigEndianWriter().int32(0).int32(1).float32(1).text("s").int16(32000).bytes, "Read Error"},
      // A text count with the top bit set.
      {BigEndianWriter().int32(1).float32(1).int16(-5).bytes + padding, lengthMessage},
      {BigEndianWriter().int32(1).floatBits(0x7F800000).bytes + padding, "The number is positive infinity"},
      {BigEndianWriter().int32(1).floatBits(0xFF800000).bytes + padding, "The number is negative infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf([&] { readDefinition(c.bytes); }), c.message);
}

TEST(FeatureDefinition, FloatsDecodeFromTheirBitPatterns) {
  struct Case {
    uint32_t bits;
    float value;
  };
  // For example, 0xBF000000 has the sign bit set, exponent 126 and no fraction: -(2^(126-127)) =
  // -0.5. The table also holds the smallest subnormal and the largest finite float; equality is
  // exact, without tolerance.
  const Case cases[] = {
      {0x3F800000, 1.0f},  {0xBF000000, -0.5f},        {0x00000000, 0.0f},
      {0x00000001, std::ldexp(1.0f, -149)}, {0x7F7FFFFF, 3.4028234663852886e38f}, {0x40490FDB, 3.14159274f},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeFloatBits(c.bits), c.value) << std::hex << c.bits;
}

TEST(FeatureVector, UnitIndexMustNotBeNegativeAndReadsAreChecked) {
  // Zero is the lowest unit index accepted, even with no features at all.
  EXPECT_NO_THROW(CFeatureVector({}, {}, {}, 0));
  EXPECT_EQ(errorOf([] { CFeatureVector({}, {}, {}, -1); }),
            "The unit index can't be negative or null when instanciating a new feature vector.");

  // Numbered as in a definition: bytes are 0 and 1, the short is 2 and the continuous value is 3.
  // The getters take these overall numbers, not positions within their own kind.
  const CFeatureVector v({7, 8}, {-3}, {0.5f}, 4);
  EXPECT_EQ(v.GetUnitIndex(), 4);
  EXPECT_EQ(v.GetByteFeature(1), 8);
  EXPECT_EQ(v.GetShortFeature(2), -3);
  EXPECT_EQ(v.GetContinuousFeature(3), 0.5f);
  // Each getter is tried just outside its own range, so a neighbouring kind's number must throw
  // instead of reading another table.
  for (int f : {-1, 2, 3}) EXPECT_THROW(v.GetByteFeature(f), std::runtime_error) << f;
  for (int f : {1, 3}) EXPECT_THROW(v.GetShortFeature(f), std::runtime_error) << f;
  for (int f : {2, 4}) EXPECT_THROW(v.GetContinuousFeature(f), std::runtime_error) << f;
}
