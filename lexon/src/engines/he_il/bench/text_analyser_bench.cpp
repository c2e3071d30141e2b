// Analysed characters per second: sentences, fragments and normalisation of
// a 5,000-character Hebrew text.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "CTTSEngine.h"

int main() {
  using namespace lexon::he_il;
  // A mix of Hebrew words, numbers, punctuation and a Latin word.
  const std::u16string piece =
      u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05D4\u05DE\u05D7\u05D9\u05E8 \u05D4\u05D5\u05D0 3.5$ "
      u"\u05D1-10:30 \u05E6\u05D4\"\u05DC test \u05D5\u05D2\u05DD 1,000 \u05E9\u05E7\u05DC\u05D9\u05DD! ";
  std::u16string text;
  while (text.size() < 5000) text += piece;
  text.resize(5000);

  CTTSEngine engine(48000, 1.0);
  std::vector<CSentenceFragment> fragments;
  const int rounds = 200;
  size_t tokens = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    engine.ParseText(text, fragments);
    tokens += fragments.size();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("analysed %zu characters x %d in %.3f s: %.0f characters/s (%zu fragments)\n", text.size(), rounds,
              seconds, text.size() * rounds / seconds, tokens / rounds);
  return 0;
}
