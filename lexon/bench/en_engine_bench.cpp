// Phonemised words per second of the American English engine over the fixture
// resource folder, in three workloads:
//   lexicon  words that all have a lexicon entry (letter-to-sound stage only);
//   model    distinct words missing from the lexicon, each read by the CRF
//            model once (letter-to-sound stage only);
//   process  the whole engine (normaliser and letter-to-sound) on lexicon words.
// Usage: bench_en_engine [words per round] [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engines/en/EnEngine.h"
#include "fixtures/en_es_fixture.h"

namespace {

namespace fx = lexon_fixtures::en_es;

// Lines of twelve words taken in turn from the list.
std::string makeText(const std::vector<std::string>& words, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += words[i % words.size()];
    text += (i + 1) % 12 == 0 ? "\n" : " ";
  }
  return text;
}

// Distinct lower-case pseudo-words (consonant, vowel, consonant, vowel, consonant).
std::vector<std::string> pseudoWords(size_t count) {
  const std::string consonants = "bdfgklmnprstvz", vowels = "aeiou";
  std::vector<std::string> words;
  for (size_t n = 0; words.size() < count; ++n) {
    size_t k = n;
    std::string w;
    for (int part = 0; part < 5; ++part) {
      const std::string& set = part % 2 ? vowels : consonants;
      w += set[k % set.size()];
      k /= set.size();
    }
    words.push_back(w);
  }
  return words;
}

template <typename Run>
void measure(const char* name, size_t words, int rounds, Run run) {
  double best = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = static_cast<double>(words) / seconds;
    if (rate > best) best = rate;
  }
  std::printf("%-8s %8zu words  best of %d rounds: %12.0f words/s\n", name, words, rounds, best);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  lexon_fixtures::ScratchDir dir;
  fx::writeEnglish(dir.path(), "en_us", false);
  auto engine = lexon::en::load_en_us(dir.path().string(), false);

  std::vector<std::string> known;
  for (const auto& w : fx::englishWords()) {
    std::string lower = w.key;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != "the" && lower != "mnd") known.push_back(lower);
  }
  const std::string lexiconText = makeText(known, count);
  const std::string missingText = makeText(pseudoWords(count), count);

  lexon::EngineOutput out;
  measure("lexicon", count, rounds, [&] { lexon::en::us::textToPhones(engine.get(), lexiconText, out); });
  measure("model", count, rounds, [&] { lexon::en::us::textToPhones(engine.get(), missingText, out); });
  measure("process", count, rounds, [&] { engine->process(lexiconText); });
  return 0;
}
