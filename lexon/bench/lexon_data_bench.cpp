// Letter-to-sound and part-of-speech tagging speed, on fixtures made here:
// a CRF model trained with CRFsuite on the tests' toy spelling, converting
// 10,000 words that are not among its training words, and a tagger with
// 20,000 trained features tagging sentences of 12 words.
// Usage: bench_lexon_data [runs]   (prints the best run of each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "G2P_CRF.h"
#include "data_utils.h"
#include "pos_tagger.h"
#include "lexon_fixtures.h"

namespace {

double seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Draws words of 3 to 10 letters until count of them are outside avoid. Duplicates within the
// result are possible. The minimum of 3 matters to the suffix features in main, which take a
// word's last three letters.
std::vector<std::string> randomWords(size_t count, std::mt19937& rng, const std::set<std::string>& avoid) {
  const std::string letters = "abcdefghilmnoprstuwx";
  std::uniform_int_distribution<size_t> length(3, 10), letter(0, letters.size() - 1);
  std::vector<std::string> words;
  while (words.size() < count) {
    std::string w;
    for (size_t n = length(rng); n > 0; --n) w += letters[letter(rng)];
    if (!avoid.count(w)) words.push_back(w);
  }
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  lexon_fixtures::ScratchDir dir;
  // The fixed seed repeats the same draws from run to run. All the data below shares this
  // generator, so an added or moved draw changes everything made after it.
  std::mt19937 rng(12345);

  // Letter to sound.
  std::vector<lexon_fixtures::TrainingWord> training;
  // Collects the training words so that randomWords can reject them; otherwise some timed words
  // could be ones the model was trained on.
  std::set<std::string> known;
  for (const auto& w : lexon_fixtures::toyWords()) {
    training.push_back(lexon_fixtures::spell(w));
    known.insert(w);
  }
  std::string model = lexon_fixtures::trainModel(training, (dir.path() / "g2p.crf").string());
  auto g2p = lexon::crf::G2P_CRF::create_from_memory(std::move(model));
  const auto words = randomWords(10000, rng, known);
  double best = 1e9;
  size_t letters = 0;
  for (int r = 0; r < runs; ++r) {
    auto start = std::chrono::steady_clock::now();
    // Restarted in each run, so the printed byte count is that of one pass and not the sum of all
    // runs.
    letters = 0;
    for (const auto& w : words) letters += g2p->process(w).size();
    best = std::min(best, seconds(start));
  }
  std::printf("letter-to-sound: %zu out-of-dictionary words in %.3f s = %.0f words/s (%zu phoneme bytes)\n",
              words.size(), best, words.size() / best, letters);

  // Tagger: 20,000 features over 12 tags, a tag dictionary of 1,000 words.
  const std::vector<std::string> tags = {"CC", "DT", "IN", "JJ", "MD", "NN", "NNS", "PRP", "RB", "VB", "VBD", "VBZ"};
  const auto vocabulary = randomWords(3000, rng, {});
  std::vector<lexon_fixtures::FeatureWeights> features;
  std::uniform_real_distribution<float> weight(-1.0f, 1.0f);
  std::uniform_int_distribution<size_t> pick(0, vocabulary.size() - 1), tagPick(0, tags.size() - 1);
  const char* names[] = {"i word ", "i-1 word ", "i+1 word ", "i suffix ", "i-1 tag+i word "};
  // The remainder f % 5 picks the template, giving 4,000 features to each of the five. For
  // example, f = 3 with the word "stone" gives "i suffix one", and f = 4 with the tag "NN" gives
  // "i-1 tag+i word NN stone".
  for (size_t f = 0; f < 20000; ++f) {
    const std::string& w = vocabulary[pick(rng)];
    std::string name = names[f % 5];
    if (f % 5 == 3) name += w.substr(w.size() - 3);
    else if (f % 5 == 4) name += tags[tagPick(rng)] + " " + w;
    else name += w;
    lexon_fixtures::FeatureWeights fw{name, {}};
    for (int k = 0; k < 4; ++k) fw.weights.push_back({tags[tagPick(rng)], weight(rng)});
    features.push_back(fw);
  }
  std::string tagdict;
  // Covers the first 1,000 of the 3,000 vocabulary entries, one "word, tab, tag" line each, while
  // the sentences draw from all 3,000.
  for (size_t i = 0; i < 1000; ++i) tagdict += vocabulary[i] + "\t" + tags[tagPick(rng)] + "\n";
  std::string classes;
  for (const auto& t : tags) classes += t + "\n";
  // The three tagger files must be in the "pos" folder before load is called with that name below.
  dir.write("pos/pos_tagger_weight.txt.bin", lexon_fixtures::taggerWeights(features));
  dir.write("pos/pos_tagger_tagdict.txt", tagdict);
  dir.write("pos/pos_tagger_classes.txt", classes);
  auto root = lexon::openArchive(dir.path().string());
  lexon::PosTagger tagger;
  tagger.load(root, "pos");

  // 1,000 sentences of 12 words make 12,000 words per run. Each starts with "The", the one
  // capitalised word, as the vocabulary is all lower case.
  std::vector<std::vector<std::string>> sentences(1000);
  for (auto& s : sentences)
    for (int k = 0; k < 12; ++k) s.push_back(k == 0 ? "The" : vocabulary[pick(rng)]);
  // Reset because best still holds the letter-to-sound time, which could be the smaller one and
  // would then be reported for the tagger.
  best = 1e9;
  size_t tagged = 0;
  for (int r = 0; r < runs; ++r) {
    auto start = std::chrono::steady_clock::now();
    tagged = 0;
    for (const auto& s : sentences) tagged += tagger.tag(s).size();
    best = std::min(best, seconds(start));
  }
  std::printf("tagger: %zu words in %.3f s = %.0f words/s\n", tagged, best, tagged / best);
  return 0;
}
