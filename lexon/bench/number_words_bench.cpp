// Cardinal readings of 100,000 random integers per language, two ways:
//   fresh   a converter built and filled for every call (getConverter, then
//           to_cardinal), as each reading once did;
//   shared  lexon::number_words, which reads the language's one converter.
// The two must give the same words; the program fails if they differ.
// Values: a digit count drawn uniformly from 1 to 12 (capped at the language's
// max_value), then a value of that many digits; fixed seed.
// Usage: bench_number_words [count]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "number_words.h"

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  const char* languages[] = {"en", "es", "de", "pt", "pt_br"};
  std::printf("%-6s %14s %14s %8s\n", "lang", "fresh conv/s", "shared conv/s", "speed-up");
  int failures = 0;
  for (const char* language : languages) {
    const unsigned long long maxValue = lexon::getConverter(language)->get_max_value();
    std::mt19937_64 random(20261217);
    std::uniform_int_distribution<int> digitCount(1, 12);
    std::vector<long long> values;
    values.reserve(count);
    while (values.size() < count) {
      unsigned long long top = 1;
      for (int d = digitCount(random); d > 0; --d) top *= 10;
      const unsigned long long value = std::uniform_int_distribution<unsigned long long>(0, top - 1)(random);
      if (value <= maxValue) values.push_back(static_cast<long long>(value));
    }

    size_t freshBytes = 0, sharedBytes = 0;
    std::vector<std::string> fresh(values.size());
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < values.size(); ++i) {
      fresh[i] = lexon::getConverter(language)->to_cardinal(values[i]);
      freshBytes += fresh[i].size();
    }
    const auto t1 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < values.size(); ++i) {
      const std::string words = lexon::number_words(language, values[i], "cardinal");
      sharedBytes += words.size();
      if (words != fresh[i]) ++failures;
    }
    const auto t2 = std::chrono::steady_clock::now();
    const double freshSeconds = std::chrono::duration<double>(t1 - t0).count();
    const double sharedSeconds = std::chrono::duration<double>(t2 - t1).count();
    std::printf("%-6s %14.0f %14.0f %7.1fx   (%zu / %zu bytes)\n", language, values.size() / freshSeconds,
                values.size() / sharedSeconds, freshSeconds / sharedSeconds, freshBytes, sharedBytes);
  }
  if (failures) std::printf("MISMATCHES: %d\n", failures);
  return failures ? 1 : 0;
}
