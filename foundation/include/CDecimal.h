#pragma once
// Decimal fixed-point number: a signed 64-bit count of units of 10^-p, where
// the number of decimal places p is one process-wide setting.
//
//   CDecimal::Initialize(6);          // once at start-up, before other threads use the type
//   CDecimal a(1, 500000);            // 1.5
//   CDecimal b = a * a;               // 2.25 (products and quotients truncate toward zero)
//   std::string s = b.ToString();     // "2.250000"
//
// Sums and differences are exact (wrapping is the caller's limit: raw values
// stay within 64 bits). Products and quotients are computed with a 128-bit
// intermediate; a quotient by zero, use before Initialize, or a result
// outside 64 bits throws instead of failing silently.
#include <cstdint>
#include <string>

class CDecimal {
 public:
  // Number of decimal places p (0 until Initialize) and the scale 10^p.
  static int precision;
  static long long q;

  // Sets p (0..18; otherwise std::invalid_argument). Existing values keep
  // their raw integers and are read with the new scale.
  static void Initialize(int p);

  CDecimal() : value(0) {}
  CDecimal(const CDecimal& other) = default;
  // raw is already scaled: CDecimal(5) is 0.000005 when p = 6.
  CDecimal(long long raw) : value(raw) {}
  // whole * 10^p + fraction; fraction counts units of 10^-p, so (1, 5) is
  // 1.000005 and (1, 500000) is 1.5 when p = 6.
  CDecimal(int whole, int fraction);
  virtual ~CDecimal() = default;

  CDecimal& operator=(const CDecimal& other) = default;

  CDecimal operator+(const CDecimal& other) const;
  CDecimal operator-(const CDecimal& other) const;
  // raw = (a * b) / q, truncated toward zero. Throws std::overflow_error when
  // the result does not fit 64 bits, std::logic_error before Initialize.
  CDecimal operator*(const CDecimal& other) const;
  // raw = (a * q) / b, truncated toward zero. Throws std::domain_error for a
  // zero divisor, otherwise as operator*.
  CDecimal operator/(const CDecimal& other) const;

  // Store the result in the left operand and return a copy of it.
  CDecimal operator+=(const CDecimal& other);
  CDecimal operator-=(const CDecimal& other);
  CDecimal operator*=(const CDecimal& other);
  CDecimal operator/=(const CDecimal& other);

  bool operator==(const CDecimal& other) const { return value == other.value; }
  bool operator!=(const CDecimal& other) const { return value != other.value; }
  bool operator<(const CDecimal& other) const { return value < other.value; }
  bool operator<=(const CDecimal& other) const { return value <= other.value; }
  bool operator>(const CDecimal& other) const { return value > other.value; }
  bool operator>=(const CDecimal& other) const { return value >= other.value; }

  // Integer digits, '.', exactly p fraction digits ("1.500000", "0.000005");
  // a negative value gets one leading '-' ("-0.333333"). With p = 0 the
  // fraction field is one "0" ("12.0").
  // Throws std::logic_error before Initialize.
  std::string ToString() const;
  // ToString read back as a double (independent of the C locale).
  double ToDouble() const;

  // The raw value (the number times 10^p).
  long long Raw() const { return value; }

 private:
  long long value;
};
