/*
 * Does decimal arithmetic on a 64-bit integer that counts units of 1/q. Initialize sets the number
 * of decimal places for all values at once, so it has to run before values are made, multiplied,
 * divided or printed. Products and quotients pass through 128 bits and are narrowed back with a
 * range check.
 */
#include "CDecimal.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

int CDecimal::precision = 0;
// Ten to the power of precision, set together with it. Zero means that Initialize has not run,
// which scaleOrThrow relies on.
long long CDecimal::q = 0;

namespace {

long long scaleOrThrow() {
  if (CDecimal::q == 0) throw std::logic_error("CDecimal used before CDecimal::Initialize");
  return CDecimal::q;
}

long long narrowOrThrow(__int128 result) {
  if (result > INT64_MAX || result < INT64_MIN) throw std::overflow_error("CDecimal result out of range");
  return static_cast<long long>(result);
}

}  // namespace

void CDecimal::Initialize(int p) {
  // 10^18 is the largest power of ten that a signed 64-bit scale can hold.
  if (p < 0 || p > 18) throw std::invalid_argument("CDecimal precision must lie between 0 and 18");
  long long scale = 1;
  for (int i = 0; i < p; ++i) scale *= 10;
  precision = p;
  q = scale;
}

CDecimal::CDecimal(int whole, int fraction) : value(static_cast<long long>(whole) * q + fraction) {}

CDecimal CDecimal::operator+(const CDecimal& other) const {
  // Unsigned addition wraps on overflow, where signed addition would be undefined.
  return CDecimal(static_cast<long long>(static_cast<unsigned long long>(value) + static_cast<unsigned long long>(other.value)));
}

CDecimal CDecimal::operator-(const CDecimal& other) const {
  return CDecimal(static_cast<long long>(static_cast<unsigned long long>(value) - static_cast<unsigned long long>(other.value)));
}

CDecimal CDecimal::operator*(const CDecimal& other) const {
  long long scale = scaleOrThrow();
  // With two places, 1.50 * 2.25 is 150 * 225 = 33750; divided by 100 that is 337, or 3.37.
  __int128 product = static_cast<__int128>(value) * other.value;
  return CDecimal(narrowOrThrow(product / scale));  // __int128 division truncates toward zero
}

CDecimal CDecimal::operator/(const CDecimal& other) const {
  long long scale = scaleOrThrow();
  if (other.value == 0) throw std::domain_error("CDecimal division by zero");
  // Scaling first keeps the decimal places: with two, 1.00 / 3.00 is 100 * 100 / 300 = 33, or
  // 0.33.
  __int128 dividend = static_cast<__int128>(value) * scale;
  return CDecimal(narrowOrThrow(dividend / other.value));
}

CDecimal CDecimal::operator+=(const CDecimal& other) {
  *this = *this + other;
  return *this;
}

CDecimal CDecimal::operator-=(const CDecimal& other) {
  *this = *this - other;
  return *this;
}

CDecimal CDecimal::operator*=(const CDecimal& other) {
  *this = *this * other;
  return *this;
}

CDecimal CDecimal::operator/=(const CDecimal& other) {
  *this = *this / other;
  return *this;
}

std::string CDecimal::ToString() const {
  long long scale = scaleOrThrow();
  // The magnitude in unsigned arithmetic so that INT64_MIN is printable.
  unsigned long long magnitude =
      value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  unsigned long long whole = magnitude / static_cast<unsigned long long>(scale);
  unsigned long long fraction = magnitude % static_cast<unsigned long long>(scale);
  char buffer[64];
  // The sign is printed apart since whole may be 0: with two places, a value of -5 gives -0.05.
  snprintf(buffer, sizeof buffer, "%s%llu.%0*llu", value < 0 ? "-" : "", whole, precision, fraction);
  return buffer;
}

double CDecimal::ToDouble() const {
  std::string text = ToString();
  double result = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), result);
  return result;
}
