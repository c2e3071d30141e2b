#pragma once
// English part-of-speech tagger: an averaged-perceptron classifier whose
// weights, tag dictionary and tag set are read from the resources archive.
//
//   lexon::PosTagger tagger;
//   tagger.load(root, "lexon_resources/en_us/pos");   // once
//   for (auto& [word, tag] : tagger.tag({"The", "cat", "sat"})) use(word, tag);
//
// Files below the folder: "/pos_tagger_weight.txt.bin" (binary, little-endian:
// u32 feature count; per feature u8 name length, name, u8 weight count, then
// per weight u8 tag length, tag, f32 weight), "/pos_tagger_tagdict.txt" (word
// TAB tag) and "/pos_tagger_classes.txt" (one tag per line).
// After load the tagger is read-only: concurrent tag calls are safe.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "talvex_vfs_loader.h"

namespace lexon {

extern const std::vector<std::string> START;  // "-START-", "-START2-"
extern const std::vector<std::string> END;    // "-END-", "-END2-"

// Feature key ("name arg1 arg2 ...") -> count.
using FeatureBag = std::map<std::string, int>;

class PerceptronModel {
public:
  // The tag of the greatest score among classes; a tie goes to the greatest
  // tag name. Keys are looked up as the bytes they are. Throws
  // std::runtime_error when there are no classes.
  std::string predict(const FeatureBag& features) const;

  std::unordered_map<std::string, std::unordered_map<std::string, float>> weights;
  std::set<std::string> classes;
};

class PosTagger {
public:
  // Reads the weights, the tag dictionary and the classes below folder.
  // Throws std::runtime_error "file doesn't exist: |<path>|" for a missing
  // file and std::out_of_range for truncated weights.
  void load(std::shared_ptr<vfs::Root>& root, const std::string& folder);

  // One (word, tag) per word, in order.
  std::vector<std::tuple<std::string, std::string>> tag(const std::vector<std::string>& words) const;

  // "!HYPHEN", "!YEAR", "!DIGITS" or the word in lower case. Throws
  // std::range_error on a word that is not UTF-8.
  static std::string normalize(const std::string& word);

  FeatureBag _get_features(int i, const std::string& word, const std::vector<std::string>& context,
                           const std::string& prev, const std::string& prev2) const;

  PerceptronModel model;
  std::map<std::string, std::string> tagdict;
  std::set<std::string> classes;
};

}  // namespace lexon
