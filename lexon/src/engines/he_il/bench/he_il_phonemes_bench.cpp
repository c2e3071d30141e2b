// Phonemised characters per second: a 5,000-character Hebrew text through
// the "he_il" engine (parsing, normalisation, dictionary, tagger, clitic
// prefixes, letter-to-sound, numbers, pauses) over the fixture resources.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "HeIlEngine.h"
#include "StringUtils.h"
#include "he_il_fixture.h"
#include "lexon_fixtures.h"

int main() {
  using namespace he_il_fixture;
  lexon_fixtures::ScratchDir dir;
  he_il_fixture::write(dir.path());
  auto engine = lexon::he_il::load(dir.path().string(), false);

  // Dictionary words, a word with two readings, clitic prefixes, words only
  // the letter-to-sound rules know, numbers, a date, a time, a Latin word.
  const std::u16string piece = kShalom + u" " + kOlam + u", " + kHu + u" " + kSefer + u" " + u"\u05D4" + kBayit +
                               u" \u05D5" + kShalom + u" \u05D0\u05D1\u05D2\u05D3 \u05D2\u05D3\u05D5\u05DC " + kToda +
                               u". 25 12/05/2023 14:30 data " + kKelev + u"! ";
  std::u16string text;
  while (text.size() < 5000) text += piece;
  text.resize(5000);
  const std::string utf8 = StringUtils::wstring_to_stringUTF8(text);

  const int rounds = 20;
  double best = 1e9;
  size_t phonemeBytes = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    phonemeBytes = engine->process(utf8).phonemes.size();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("he_il: %zu characters phonemised in %.2f ms (best of %d): %.0f characters/s (%zu phoneme bytes)\n",
              text.size(), best * 1000, rounds, text.size() / best, phonemeBytes);
  return 0;
}
