/*
 * Tags words by dictionary first and by a linear model where the dictionary gives no tag. load
 * must run before tag, because it fills the weights, the dictionary and the class set that tagging
 * reads. tag normalizes the sentence, pads it on both sides and walks it from left to right; for a
 * word the dictionary does not settle, _get_features turns the surroundings into string keys and
 * predict sums their weights into a score per tag. A chosen tag feeds the features of the next two
 * words, so words cannot be tagged out of order.
 */
#include "pos_tagger.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "StringUtils.h"
#include "data_utils.h"

namespace lexon {

// Two entries on each side let _get_features look two words back and two ahead at the edges of a
// sentence. tag also uses the START names as the tags before the first word.
const std::vector<std::string> START = {"-START-", "-START2-"};
const std::vector<std::string> END = {"-END-", "-END2-"};

namespace {

// Reads the weights file; every read is checked against the end of the data.
class WeightsReader {
public:
  // Keeps a reference, not a copy: the string must outlive the reader.
  explicit WeightsReader(const std::string& data) : data_(data) {}

  size_t remaining() const { return data_.size() - pos_; }

  uint8_t byte() {
    need(1, "length or count");
    return static_cast<uint8_t>(data_[pos_++]);
  }
  uint32_t u32() {
    need(4, "feature count");
    const auto* b = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
    pos_ += 4;
    // Unsigned bytes keep values above 127 from sign-extending. The bytes 2C 01 00 00 give 0x2C +
    // 0x100 = 300, whatever the byte order of the host.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  float f32() {
    // u32 would check the length too; checking here first makes the error name the weight.
    need(4, "weight");
    uint32_t bits = u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // A text cut at the end of the data; one starting past the end fails.
  std::string text(size_t length) {
    if (pos_ > data_.size()) throw std::out_of_range("pos tagger weights: name past the end of the data");
    // substr clips a length that runs too far and pos_ then stands at the end, so the count or
    // weight that load reads next throws.
    std::string result = data_.substr(pos_, length);
    pos_ += result.size();
    return result;
  }

private:
  void need(size_t bytes, const char* what) const {
    if (remaining() < bytes)
      throw std::out_of_range(std::string("pos tagger weights: truncated ") + what);
  }

  const std::string& data_;
  size_t pos_ = 0;
};

// Counts bytes, not characters, so a multi-byte character may be cut.
std::string suffix3(const std::string& s) { return s.size() <= 3 ? s : s.substr(s.size() - 3); }

}  // namespace

std::string PerceptronModel::predict(const FeatureBag& features) const {
  if (classes.empty()) throw std::runtime_error("pos tagger has no tag classes");
  std::map<std::string, float> scores;
  for (const auto& [key, count] : features) {
    if (count == 0) continue;
    auto feature = weights.find(key);
    if (feature == weights.end()) continue;
    // The bag is ordered, so a tag's weights are added in key order and float rounding does not
    // vary between runs.
    for (const auto& [tag, weight] : feature->second) scores[tag] += static_cast<float>(count) * weight;
  }
  auto scoreOf = [&scores](const std::string& tag) {
    auto it = scores.find(tag);
    return it == scores.end() ? 0.0f : it->second;
  };
  // A class that no feature mentions scores 0 and so beats negative sums. With DT unmentioned and
  // NN and VB both at 1.5, DT starts at 0, NN replaces it and VB takes the tie.
  auto best = classes.begin();
  float bestScore = scoreOf(*best);
  for (auto it = std::next(best); it != classes.end(); ++it) {
    // Ascending walk: an equal score moves the best to the later, greater tag.
    float score = scoreOf(*it);
    if (score >= bestScore) {
      best = it;
      bestScore = score;
    }
  }
  return *best;
}

void PosTagger::load(std::shared_ptr<vfs::Root>& root, const std::string& folder) {
  const std::string weightsPath = folder + "/pos_tagger_weight.txt.bin";
  vfs::File* file = root->GetFile(weightsPath.c_str());
  if (!file) throw std::runtime_error("file doesn't exist: |" + weightsPath + "|");
  const std::string data = talvex_vfs_loader::vfsReadFile(file, talvex_vfs_loader::EntryKind::Model);

  WeightsReader in(data);
  const uint32_t features = in.u32();
  // A feature record takes at least two bytes: the file bounds the reservation.
  model.weights.reserve(std::min<size_t>(features, in.remaining() / 2));
  for (uint32_t f = 0; f < features; ++f) {
    std::string name = in.text(in.byte());
    // A feature name that occurs twice shares one entry: its tags merge and the later weight wins.
    auto& tags = model.weights[std::move(name)];
    const uint8_t count = in.byte();
    tags.reserve(tags.size() + count);
    for (unsigned w = 0; w < count; ++w) {
      std::string tag = in.text(in.byte());
      tags[std::move(tag)] = in.f32();
    }
  }

  for (auto& row : loadVectorOfVectorsOfStrings(root, folder + "/pos_tagger_tagdict.txt", false)) {
    if (row.size() < 2) continue;
    // A repeated word keeps its last tag. The word is stored as written, so the lookup in tag is
    // case-sensitive.
    tagdict[row[0]] = std::move(row[1]);
  }
  for (auto& row : loadVectorOfVectorsOfStrings(root, folder + "/pos_tagger_classes.txt", false)) {
    if (row.empty()) continue;
    classes.insert(std::move(row[0]));
  }
  // predict reads this copy, not the tagger's own set. It is assigned last: after a first load
  // that threw, predict still finds no classes.
  model.classes = classes;
}

std::string PosTagger::normalize(const std::string& word) {
  const std::u32string chars = StringUtils::u8_to_u32(word);
  if (chars.empty()) return std::string();
  // The order of the tests decides: "1990-91" is !HYPHEN although it starts with digits, "1990" is
  // !YEAR and "12,000" is !DIGITS. A leading hyphen falls through, so "-" stays "-".
  if (chars.find(U'-') != std::u32string::npos && chars[0] != U'-') return "!HYPHEN";
  const bool allDigits = std::all_of(chars.begin(), chars.end(), [](char32_t c) { return u_isdigit(c) != 0; });
  if (allDigits && chars.size() == 4) return "!YEAR";
  if (u_isdigit(chars[0])) return "!DIGITS";
  std::u32string lower;
  lower.reserve(chars.size());
  for (char32_t c : chars) lower.push_back(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
  return StringUtils::u32_to_u8(lower);
}

FeatureBag PosTagger::_get_features(int i, const std::string& word, const std::vector<std::string>& context,
                                    const std::string& prev, const std::string& prev2) const {
  // Word i sits at i + 2 in the padded context. For n words the farthest read is index n + 3, the
  // last of n + 4 entries.
  const size_t j = static_cast<size_t>(i) + START.size();
  FeatureBag features;
  // The key texts, spaces included, must equal the names in the weights file: predict silently
  // skips a key it cannot find.
  auto add = [&features](std::string key) { ++features[std::move(key)]; };
  add("bias");
  // Suffix and first byte come from the word as given, while context holds normalized words:
  // "CATS" gives "i suffix ATS" but "i word cats".
  add("i suffix " + suffix3(word));
  add("i pref1 " + word.substr(0, 1));
  add("i-1 tag " + prev);
  add("i-2 tag " + prev2);
  add("i tag+i-2 tag " + prev + " " + prev2);
  add("i word " + context.at(j));
  add("i-1 tag+i word " + prev + " " + context.at(j));
  add("i-1 word " + context.at(j - 1));
  add("i-1 suffix " + suffix3(context.at(j - 1)));
  add("i-2 word " + context.at(j - 2));
  add("i+1 word " + context.at(j + 1));
  add("i+1 suffix " + suffix3(context.at(j + 1)));
  add("i+2 word " + context.at(j + 2));
  return features;
}

std::vector<std::tuple<std::string, std::string>> PosTagger::tag(const std::vector<std::string>& words) const {
  std::vector<std::string> context;
  context.reserve(words.size() + START.size() + END.size());
  context.insert(context.end(), START.begin(), START.end());
  for (const auto& word : words) context.push_back(normalize(word));
  context.insert(context.end(), END.begin(), END.end());

  std::vector<std::tuple<std::string, std::string>> tagged;
  tagged.reserve(words.size());
  std::string prev = START[0];
  std::string prev2 = START[1];
  for (size_t p = 0; p < words.size(); ++p) {
    const std::string& word = words[p];
    std::string tag;
    auto known = tagdict.find(word);
    if (known != tagdict.end()) tag = known->second;
    // An empty dictionary tag counts as unknown and goes to the model.
    if (tag.empty()) tag = model.predict(_get_features(static_cast<int>(p), word, context, prev, prev2));
    tagged.emplace_back(word, tag);
    // prev has to be handed on before it is overwritten; the result already holds its own copy of
    // tag.
    prev2 = std::move(prev);
    prev = std::move(tag);
  }
  return tagged;
}

}  // namespace lexon
