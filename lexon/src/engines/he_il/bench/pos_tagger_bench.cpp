// Part-of-speech tagging speed: a 1,000-token text, tagged fragment by
// fragment (12 words each) with the beam search of width 3, over a model of
// realistic size (10,000 predicates, 50 outcomes) written by the test
// fixture writer and read back through the model reader.
// Usage: bench_pos_tagger [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CPOSModel.h"
#include "G2P/CBeamSearch.h"
#include "StringUtils.h"
#include "he_fixtures.h"

using namespace lexon::he_il;

namespace {

constexpr int kTokens = 1000;
constexpr int kPredicates = 10000;
constexpr int kOutcomes = 50;
constexpr int kFragmentWords = 12;

// Transliterated-looking words: lower-case letters with a few capitals,
// digits and hyphens, drawn from a vocabulary of 400.
std::vector<std::string> makeVocabulary(std::mt19937& random) {
  const std::string letters = "abgdhvzxtiklmnsypcqrwAEHX";
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) {
    std::string w;
    const int length = 2 + static_cast<int>(random() % 7);
    for (int j = 0; j < length; ++j) w += letters[random() % letters.size()];
    if (i % 37 == 0) w += "-" + w.substr(0, 2);
    if (i % 53 == 0) w += std::to_string(i);
    words.push_back(w);
  }
  return words;
}

std::string makeModel(const std::vector<std::vector<std::u16string>>& fragments, std::mt19937& random) {
  // The predicates the text really produces (with random earlier tags),
  // then made-up ones up to the model's size.
  const CPosContextFeatures generator;
  std::set<std::u16string> seen;
  std::vector<std::string> predicates;
  auto addPredicate = [&](const std::u16string& p) {
    if (static_cast<int>(predicates.size()) < kPredicates && seen.insert(p).second)
      predicates.push_back(StringUtils::wstring_to_stringUTF8(p));
  };
  for (const auto& words : fragments) {
    std::vector<std::u16string> tags;
    for (size_t i = 0; i < words.size(); ++i) {
      for (const std::u16string& p : generator.getContext(static_cast<int>(i), words, tags)) addPredicate(p);
      tags.push_back(u"T" + StringUtils::stringUTF8_to_wstring(std::to_string(random() % kOutcomes)));
    }
  }
  for (int i = 0; static_cast<int>(predicates.size()) < kPredicates; ++i)
    addPredicate(u"w=unseen" + StringUtils::stringUTF8_to_wstring(std::to_string(i)));

  he_fixtures::PosModelSpec spec;
  spec.correctionConstant = 24;
  spec.correctionParameter = 0.5;
  for (int o = 0; o < kOutcomes; ++o) spec.outcomes.push_back("T" + std::to_string(o));
  // 250 patterns of 40 predicates, each active for 2 to 16 outcomes.
  std::uniform_real_distribution<double> weight(-2.0, 2.0);
  const int perPattern = kPredicates / 250;
  for (int p = 0; p < 250; ++p) {
    std::vector<int> outcomes(kOutcomes);
    for (int o = 0; o < kOutcomes; ++o) outcomes[o] = o;
    std::shuffle(outcomes.begin(), outcomes.end(), random);
    outcomes.resize(2 + random() % 15);
    std::sort(outcomes.begin(), outcomes.end());
    std::string pattern = std::to_string(perPattern);
    for (int o : outcomes) pattern += " " + std::to_string(o);
    spec.patterns.push_back(pattern);
    for (int i = 0; i < perPattern; ++i)
      for (size_t k = 0; k < outcomes.size(); ++k) spec.parameters.push_back(weight(random));
  }
  // The reader gives the predicates to the patterns in order; shuffle them
  // so that a word's predicates fall into different patterns.
  std::shuffle(predicates.begin(), predicates.end(), random);
  for (const std::string& p : predicates) spec.predicates.push_back(p);
  return spec.write();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::mt19937 random(12345);
  const std::vector<std::string> vocabulary = makeVocabulary(random);
  std::vector<std::vector<std::u16string>> fragments;
  for (int t = 0; t < kTokens; ++t) {
    if (t % kFragmentWords == 0) fragments.emplace_back();
    fragments.back().push_back(StringUtils::stringUTF8_to_wstring(vocabulary[random() % vocabulary.size()]));
  }

  const std::string modelBytes = makeModel(fragments, random);
  const std::string manifest = "context=2\nlowercase=true\n";
  const auto loadStart = std::chrono::steady_clock::now();
  const CPOSModel model(he_fixtures::view(manifest), he_fixtures::view(modelBytes));
  const double loadMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count();
  CMaxEntPosTagger tagger(model.Model());

  std::vector<double> seconds;
  size_t tagged = 0;
  for (int run = 0; run < runs; ++run) {
    tagged = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& words : fragments) {
      const std::vector<CSequence> best = tagger.BeamSearch().bestSequences(1, words, -100000.0);
      if (!best.empty()) tagged += best[0].tags.size();
    }
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[seconds.size() / 2];
  std::printf("model: %d predicates, %d outcomes, %zu bytes, read in %.1f ms\n", kPredicates, kOutcomes,
              modelBytes.size(), loadMs);
  std::printf("text: %d tokens in %zu fragments, %zu tagged per run, %d runs\n", kTokens, fragments.size(), tagged,
              runs);
  std::printf("median %.2f ms per text, %.0f tagged tokens per second (best %.0f)\n", median * 1e3,
              static_cast<double>(tagged) / median, static_cast<double>(tagged) / seconds.front());
  return 0;
}
