#pragma once
// Fixture makers of the lexon tests, benchmarks and the fixture generator: a scratch resources
// folder, ".lexdict" and tagger-weight files, and small letter-to-sound
// models trained on the spot with CRFsuite's own trainer.
#include <crfsuite_api.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "G2P_CRF.h"
#include "StringUtils.h"

namespace lexon_fixtures {

// A folder under the temporary directory, removed with the object.
class ScratchDir {
public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lexon-data-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes bytes to the relative path, creating folders.
  std::string write(const std::string& relative, const std::string& bytes) const {
    auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + full.string());
    return full.string();
  }

private:
  std::filesystem::path path_;
};

inline void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

inline void putShort(std::string& out, const std::string& text) {
  out.push_back(static_cast<char>(static_cast<uint8_t>(text.size())));
  out += text;
}

// A ".lexdict" image: the count, then (key, value) records.
inline std::string lexdict(uint32_t count, const std::vector<std::pair<std::string, std::string>>& records) {
  std::string out;
  putU32(out, count);
  for (const auto& [key, value] : records) {
    putShort(out, key);
    putShort(out, value);
  }
  return out;
}

struct FeatureWeights {
  std::string feature;
  std::vector<std::pair<std::string, float>> weights;
};

// A tagger weights image (feature count, then the feature records).
inline std::string taggerWeights(const std::vector<FeatureWeights>& features) {
  std::string out;
  putU32(out, static_cast<uint32_t>(features.size()));
  for (const auto& f : features) {
    putShort(out, f.feature);
    out.push_back(static_cast<char>(f.weights.size()));
    for (const auto& [tag, weight] : f.weights) {
      putShort(out, tag);
      uint32_t bits;
      std::memcpy(&bits, &weight, sizeof bits);
      putU32(out, bits);
    }
  }
  return out;
}

// One training word: its UTF-16 units and, per unit, the phoneme text (UTF-8)
// that unit produces ("" or "_" for none, "|" between several).
struct TrainingWord {
  std::u16string word;
  std::vector<std::string> phonemes;
};

class QuietTrainer : public CRFSuite::Trainer {
public:
  void message(const std::string&) override {}
};

// Trains a first-order CRF on the words with the converter's own attributes
// and labels, writes the model to path and returns its bytes.
inline std::string trainModel(const std::vector<TrainingWord>& words, const std::string& path,
                              int iterations = 150) {
  QuietTrainer trainer;
  for (const auto& w : words) {
    CRFSuite::ItemSequence items;
    CRFSuite::StringList labels;
    for (size_t i = 0; i < w.word.size(); ++i) {
      items.push_back(lexon::crf::grapheme2features(w.word, static_cast<int>(i), true, true, 3, 3));
      std::string phonemes = w.phonemes.at(i);
      labels.push_back(lexon::crf::encode_string(StringUtils::stringUTF8_to_wstring(phonemes)));
    }
    trainer.append(items, labels, 0);
  }
  if (!trainer.select("lbfgs", "crf1d")) throw std::runtime_error("CRFsuite: lbfgs not available");
  trainer.set("max_iterations", std::to_string(iterations));
  trainer.set("c2", "0.01");
  if (trainer.train(path, -1) != 0) throw std::runtime_error("CRFsuite training failed");
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A toy spelling: every letter has one sound, "h" after "s" or "c" is silent
// and turns the pair into "S", "x" gives two phonemes, "e" at the end is silent.
inline TrainingWord spell(const std::string& word) {
  TrainingWord w{std::u16string(word.begin(), word.end()), {}};
  for (size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    const char next = i + 1 < word.size() ? word[i + 1] : 0;
    const char before = i > 0 ? word[i - 1] : 0;
    std::string p;
    if ((c == 's' || c == 'c') && next == 'h') p = "S";
    else if (c == 'h' && (before == 's' || before == 'c')) p = "_";
    else if (c == 'x') p = "k|s";
    else if (c == 'e' && i + 1 == word.size() && i > 0) p = "_";
    else if (c == 'c') p = "k";
    else p = std::string(1, c);
    w.phonemes.push_back(p);
  }
  return w;
}

// The phoneme string spell gives.
inline std::string spoken(const TrainingWord& w) {
  std::string out;
  for (const auto& p : w.phonemes) {
    size_t start = 0;
    while (true) {
      size_t bar = p.find('|', start);
      std::string piece = p.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      if (piece != "_") out += piece;
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  return out;
}

inline const std::vector<std::string>& toyWords() {
  static const std::vector<std::string> words = {
      "cat", "hat", "ship", "shop", "chat", "chip", "fox", "box", "taxi", "mate", "made", "bone",
      "cone", "hose", "shine", "chase", "cash", "dash", "fish", "wish", "much", "such", "hex", "wax",
      "sat", "set", "sit", "hot", "hit", "home", "hope", "pose", "time", "tone", "note", "cut",
      "cup", "cab", "bat", "tab", "lip", "pal", "lab", "sax", "mix", "six", "ox", "he"};
  return words;
}

}  // namespace lexon_fixtures
