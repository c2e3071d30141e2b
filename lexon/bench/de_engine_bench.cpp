// German letter-to-sound speed: a 1,000-word line whose words are all in the
// lexicon, all the same unknown word, or all different unknown words. The CRF
// model runs once per distinct unknown word of a call, so the second line
// should cost about as little as the first and the third much more.
// Prints milliseconds per line and words per second on one thread.
// Usage: bench_de_engine [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engines/de/de_engine.h"
#include "lexon_fixtures.h"

namespace {

std::string line(const std::vector<std::string>& words, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += (i ? " " : "") + words[i % words.size()];
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  const size_t wordsPerLine = 1000;
  lexon_fixtures::ScratchDir dir;
  std::vector<lexon_fixtures::TrainingWord> training;
  for (const std::string& word : lexon_fixtures::toyWords()) training.push_back(lexon_fixtures::spell(word));
  std::string model = lexon_fixtures::trainModel(training, (dir.path() / "de_crf.crf").string());

  lexon::de::DeEngine engine;
  engine.crf = lexon::crf::G2P_CRF::create_from_memory(std::move(model));
  engine.lexicon = std::make_shared<lexon::CombinedLexicon>();
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> known, distinct;
  for (const std::string& word : lexon_fixtures::toyWords()) {
    rows.push_back({word, lexon_fixtures::spoken(lexon_fixtures::spell(word))});
    known.push_back(word);
  }
  engine.lexicon->lexicons.push_back(lexon::VectorLexicon::load(rows));
  // Unknown words: a toy word with a letter pattern appended, all different.
  for (size_t i = 0; i < wordsPerLine; ++i)
    distinct.push_back(known[i % known.size()] + std::string(1, static_cast<char>('a' + i / known.size() % 26)) +
                       std::string(1, static_cast<char>('a' + i / (known.size() * 26) % 26)));

  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"lexicon words", line(known, wordsPerLine)},
      {"one unknown word repeated", line({"shipbox"}, wordsPerLine)},
      {"distinct unknown words", line(distinct, wordsPerLine)},
  };
  size_t outBytes = 0;
  for (const Case& c : cases) {
    lexon::EngineOutput warm;
    outBytes += lexon::de::textToPhones(&engine, c.text, warm).size();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
      lexon::EngineOutput output;
      outBytes += lexon::de::textToPhones(&engine, c.text, output).size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-28s %8.2f ms per %zu-word line, %10.0f words/s\n", c.what, 1e3 * seconds / rounds, wordsPerLine,
                wordsPerLine * rounds / seconds);
  }
  return outBytes > 0 ? 0 : 1;
}
