/*
 * Checks CDecimal, a fixed-point number stored as a 64-bit count of its smallest decimal unit,
 * through its text form, arithmetic, comparisons and refusals. The number of decimals is static
 * state shared by all values, so it must be set with Initialize() before values are built or
 * printed. CDecimalTest sets six decimals for its tests, while the final test switches the setting
 * itself.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "CDecimal.h"

class CDecimalTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so a precision left behind by another test cannot leak
  // in.
  void SetUp() override { CDecimal::Initialize(6); }
};

TEST_F(CDecimalTest, TextFormHasExactlyPrecisionDecimals) {
  // Two arguments are whole units and raw fraction, one is the raw count: (1, 500000) is raw
  // 1500000, while 5LL is 0.000005.
  struct Case {
    CDecimal value;
    std::string text;
  } cases[] = {
      {CDecimal(0, 0), "0.000000"},
      {CDecimal(1, 500000), "1.500000"},
      {CDecimal(5LL), "0.000005"},
      {CDecimal(12, 0), "12.000000"},
      {CDecimal(-333333LL), "-0.333333"},
      {CDecimal(-1500000LL), "-1.500000"},
      {CDecimal(5000000000LL * 1000000LL), "5000000000.000000"},  // integer part beyond 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToString(), c.text) << c.value.Raw();
}

TEST_F(CDecimalTest, ArithmeticIsExactOrTruncating) {
  EXPECT_EQ(CDecimal(2, 600000) + CDecimal(0, 400000), CDecimal(3, 0));
  CDecimal sum;
  // Ten steps of 0.1 reach exactly 1 here, which binary doubles would miss.
  for (int i = 0; i < 10; ++i) sum += CDecimal(0, 100000);
  EXPECT_EQ(sum, CDecimal(1, 0));
  // In raw values, 1500000 * 1500000 / 1000000 = 2250000.
  EXPECT_EQ((CDecimal(1, 500000) * CDecimal(1, 500000)).ToString(), "2.250000");
  // The remainder is dropped; rounding would give 0.666667.
  EXPECT_EQ((CDecimal(2, 0) / CDecimal(3, 0)).ToString(), "0.666666");
  EXPECT_EQ((CDecimal(1, 0) / CDecimal(3, 0)).Raw(), 333333);
  EXPECT_EQ((CDecimal(-1, 0) / CDecimal(3, 0)).Raw(), -333333);  // toward zero
  EXPECT_EQ(CDecimal(3, 0) * CDecimal(0, 333333), CDecimal(0, 999999));
  EXPECT_EQ(CDecimal(1, 0) - CDecimal(0, 1), CDecimal(0, 999999));
  // Products beyond 64-bit intermediates still come out right.
  EXPECT_EQ((CDecimal(50000000, 0) * CDecimal(2, 0)).ToString(), "100000000.000000");
}

TEST_F(CDecimalTest, CompoundOperatorsStoreAndReturnCopies) {
  CDecimal a(1, 0);
  CDecimal returned = (a *= CDecimal(2, 0));
  EXPECT_EQ(a, CDecimal(2, 0));
  EXPECT_EQ(returned, a);
  a /= CDecimal(4, 0);
  EXPECT_EQ(a, CDecimal(0, 500000));
  a -= CDecimal(0, 500000);
  EXPECT_EQ(a, CDecimal());
}

TEST_F(CDecimalTest, ConstructorsAndComparisonsFollowRawValues) {
  EXPECT_EQ(CDecimal(1500000LL), CDecimal(1, 500000));
  EXPECT_GT(CDecimal(1, 0), CDecimal(0, 999999));
  EXPECT_LT(CDecimal(0, 999999), CDecimal(1, 0));
  EXPECT_LE(CDecimal(1, 0), CDecimal(1, 0));
  EXPECT_GE(CDecimal(1, 0), CDecimal(1, 0));
  EXPECT_NE(CDecimal(1, 0), CDecimal(1, 1));
  EXPECT_DOUBLE_EQ(CDecimal(1, 500000).ToDouble(), 1.5);
  // Both parts carry the sign: -1000000 - 250000 = -1250000 raw.
  EXPECT_DOUBLE_EQ(CDecimal(-1, -250000).ToDouble(), -1.25);
}

TEST_F(CDecimalTest, UnsafeOperationsThrowInsteadOfCrashing) {
  EXPECT_THROW(CDecimal(1, 0) / CDecimal(), std::domain_error);
  CDecimal a(1, 0);
  EXPECT_THROW(a /= CDecimal(), std::domain_error);
  // The failed division must leave its left operand unchanged.
  EXPECT_EQ(a, CDecimal(1, 0));
  // Even after dividing by the scale, this product is far beyond 64 bits.
  EXPECT_THROW(CDecimal(INT64_MAX) * CDecimal(INT64_MAX), std::overflow_error);
  // A scale of 10^19 does not fit in a signed 64-bit integer.
  EXPECT_THROW(CDecimal::Initialize(19), std::invalid_argument);
  EXPECT_THROW(CDecimal::Initialize(-1), std::invalid_argument);
  EXPECT_EQ(CDecimal::precision, 6);  // a refused setting changes nothing
}

TEST(CDecimalPrecision, ReinitialisingRescalesExistingRawValues) {
  CDecimal::Initialize(2);
  EXPECT_EQ(CDecimal::q, 100);
  CDecimal value(1, 5);
  EXPECT_EQ(value.ToString(), "1.05");
  CDecimal::Initialize(3);
  // The raw count stays 105 and only its reading changes: 105 / 100 is 1.05, 105 / 1000 is 0.105.
  EXPECT_EQ(value.ToString(), "0.105");
  CDecimal::Initialize(0);
  // With no decimals the text still ends in ".0".
  EXPECT_EQ(CDecimal(12LL).ToString(), "12.0");
}
