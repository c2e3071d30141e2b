#pragma once
// The small Hebrew resources of the tests, the benchmarks and
// lexon-make-fixture: the seven files of "lexon_resources/he_il/" in their
// stored formats (dictionary images, allophone set, letter-to-sound tree,
// part-of-speech manifest and model). The words are few and the readings
// made up; what matters is that every path of the engine has data to walk.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "he_dict_fixtures.h"
#include "he_fixtures.h"

namespace he_il_fixture {

// Words of the main dictionary (letters written by code point).
inline const std::u16string kShalom = u"\u05E9\u05DC\u05D5\u05DD";     // one reading
inline const std::u16string kOlam = u"\u05E2\u05D5\u05DC\u05DD";       // one reading
inline const std::u16string kSefer = u"\u05E1\u05E4\u05E8";            // NN, then VB
inline const std::u16string kBayit = u"\u05D1\u05D9\u05EA";            // NNT, then NN
inline const std::u16string kToda = u"\u05EA\u05D5\u05D3\u05D4";       // a reading of two words
inline const std::u16string kHu = u"\u05D4\u05D5\u05D0";               // one reading; tags what follows VB
inline const std::u16string kKelev = u"\u05DB\u05DC\u05D1";            // VB, then JJ: neither NN nor NNT

// Readings of the dictionary above.
inline const char* const kShalomReading = "Sa.lom";
inline const char* const kOlamReading = ".Ao#lam";
inline const char* const kSeferNoun = "se.fer";
inline const char* const kSeferVerb = "sa.far";
inline const char* const kBayitConstruct = "bet";
inline const char* const kBayitNoun = ".ba#yit";
inline const char* const kTodaReading = "to.da ra.ba";
inline const char* const kHuReading = "hu";
inline const char* const kKelevVerb = "ki.lev";
inline const char* const kKelevAdjective = "kal.bi";
// A Latin key whose reading holds every symbol the IPA table maps.
inline const char* const kAllSymbolsReading = "A#yM.rSZCJbdfgh";

inline std::string mainDictionary() {
  he_dict_fixtures::MainDictSpec dict;
  dict.tags = {u"NN", u"NNT", u"VB", u"JJ"};
  dict.words[kShalom] = {{1, 0, kShalomReading}};
  dict.words[kOlam] = {{1, 0, kOlamReading}};
  dict.words[kSefer] = {{1, 0, kSeferNoun}, {2, 2, kSeferVerb}};
  dict.words[kBayit] = {{1, 1, kBayitConstruct}, {1, 0, kBayitNoun}};
  dict.words[kToda] = {{1, 0, kTodaReading}};
  dict.words[kHu] = {{1, 0, kHuReading}};
  dict.words[kKelev] = {{1, 2, kKelevVerb}, {1, 3, kKelevAdjective}};
  dict.words[u"test"] = {{1, 0, ".test"}};
  dict.words[u"ipa"] = {{1, 0, kAllSymbolsReading}};
  return dict.write();
}

// Number readings, phoneme words made up from a few parts.
inline const char* const kFeminineUnits[10] = {".Ae#fes", ".Aa#xat", "Stay.im", "S.loS",  ".Aar#ba",
                                               "xa.meS",  ".SeS",    ".Se#va",  "S.mo#ne", ".te#Sa"};
inline const char* const kMasculineUnits[10] = {".Ae#fes",  "Ae.xad",  "Sna.yim", "S.lo#Sa", "Aar#ba.Aa",
                                                "xa#mi.Sa", "Si.Sa",   "Siv.Aa",  "Smo.na",  "tiS.Aa"};
inline const char* const kTens[10] = {"", ".Ae#ser", "Aes.rim", "Slo.Sim", "Aar#ba.Aim",
                                      "xa#mi.Sim", "Si.Sim", "Siv.Aim", "Smo.nim", "tiS.Aim"};

inline std::string numberReading(unsigned n, bool masculine) {
  const char* const* units = masculine ? kMasculineUnits : kFeminineUnits;
  if (n == 0) return units[0];
  std::vector<std::string> parts;
  if (n >= 1000) parts.push_back(n / 1000 == 1 ? std::string(".Ae#lef") : std::string(units[n / 1000]) + " Aa#la.fim");
  const unsigned h = n / 100 % 10, t = n / 10 % 10, u = n % 10;
  if (h != 0) parts.push_back(h == 1 ? std::string(".me#Aa") : std::string(units[h]) + " me.Aot");
  if (t == 1 && u != 0) {
    parts.push_back(std::string(units[u]) + " Aes.re");
  } else {
    if (t != 0) parts.push_back(kTens[t]);
    if (u != 0) parts.push_back(units[u]);
  }
  std::string out;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k != 0) out += ' ';
    if (k + 1 == parts.size() && k != 0) out += "ve#";
    out += parts[k];
  }
  return out;
}

inline std::string numbers(unsigned last, bool masculine) {
  std::vector<std::pair<uint16_t, std::string>> entries;
  for (unsigned n = masculine ? 1 : 0; n <= last; ++n)
    entries.emplace_back(static_cast<uint16_t>(n), numberReading(n, masculine));
  return he_dict_fixtures::numbersImage(entries);
}

// The phone inventory of the letter-to-sound output.
inline const char* const kAllophones =
    "<allophones name='he_il fixture' features='vlng ctype'>"
    "<silence ph='_' ctype='p'/>"
    "<vowel ph='a' vlng='s'/><vowel ph='e' vlng='s'/><vowel ph='i' vlng='s'/>"
    "<vowel ph='o' vlng='s'/><vowel ph='u' vlng='s'/>"
    "<consonant ph='b' ctype='s'/><consonant ph='d' ctype='s'/><consonant ph='g' ctype='s'/>"
    "<consonant ph='k' ctype='s'/><consonant ph='p' ctype='s'/><consonant ph='t' ctype='s'/>"
    "<consonant ph='f' ctype='f'/><consonant ph='s' ctype='f'/><consonant ph='v' ctype='f'/>"
    "<consonant ph='z' ctype='f'/><consonant ph='h' ctype='f'/><consonant ph='x' ctype='f'/>"
    "<consonant ph='ts' ctype='a'/><consonant ph='dZ' ctype='a'/>"
    "<consonant ph='l' ctype='l'/><consonant ph='r' ctype='r'/><consonant ph='j' ctype='r'/>"
    "<consonant ph='w' ctype='r'/><consonant ph='m' ctype='n'/><consonant ph='n' ctype='n'/>"
    "</allophones>";

// Letter -> phones of the tree ("" for the apostrophe and outside letters);
// an "a" at the end of a word is stressed ("a1").
inline const std::vector<std::pair<std::string, std::string>>& letterPhones() {
  static const std::vector<std::pair<std::string, std::string>> table = {
      {"a", "a"}, {"b", "b"}, {"c", "ts"}, {"d", "d"},  {"e", "e"}, {"f", "f"}, {"g", "g"},
      {"h", "h"}, {"i", "i"}, {"j", "dZ"}, {"k", "k"},  {"l", "l"}, {"m", "m"}, {"n", "n"},
      {"o", "o"}, {"p", "p"}, {"q", "k"},  {"r", "r"},  {"s", "s"}, {"t", "t"}, {"u", "u"},
      {"v", "v"}, {"w", "w"}, {"x", "x"},  {"y", "j"},  {"z", "z"}, {"'", ""}};
  return table;
}

// A tree over a window of one letter on each side: feature 1 (the letter)
// picks the leaf; for "a" a second question on feature 2 (the next letter)
// tells a final "a" from the others.
inline std::string letterToSoundTree() {
  using namespace he_fixtures;
  std::vector<std::string> letters{"null"};
  std::vector<std::string> predicted{"||", "|a1|"};
  for (const auto& [letter, phones] : letterPhones()) {
    letters.push_back(letter);
    if (phones.empty()) continue;
    const std::string value = "|" + phones + "|";
    bool known = false;
    for (const std::string& p : predicted) known = known || p == value;
    if (!known) predicted.push_back(value);
  }
  auto code = [](const std::vector<std::string>& values, const std::string& v) {
    for (size_t k = 0; k < values.size(); ++k)
      if (values[k] == v) return static_cast<int32_t>(k);
    throw std::logic_error("fixture value missing: " + v);
  };
  CartSpec cart;
  cart.properties = "lowercase=true\ncontext=1\nname=he_il fixture";
  cart.definition.byteFeatures = {
      {"letter-1", letters}, {"letter", letters}, {"letter+1", letters}, {"predicted-string", predicted}};
  // Leaves: 0 nothing, 1 stressed a, then one per letter in value order.
  cart.leaves.push_back({TextScore, {code(predicted, "||")}, {1.0f}});
  cart.leaves.push_back({TextScore, {code(predicted, "|a1|")}, {1.0f}});
  std::vector<int32_t> daughters{leafRef(0)};
  for (const auto& [letter, phones] : letterPhones()) {
    cart.leaves.push_back({TextScore, {code(predicted, "|" + phones + "|")}, {1.0f}});
    if (letter == "a") {
      daughters.push_back(nodeRef(1));
    } else {
      daughters.push_back(leafRef(static_cast<int32_t>(cart.leaves.size()) - 1));
    }
  }
  const int32_t plainA = leafRef(2);  // the leaf of "a", first in letterPhones()
  cart.nodes.push_back({1, ByteBranch, static_cast<uint32_t>(letters.size()), daughters});
  cart.nodes.push_back({2, ByteYesNo, 0u, {leafRef(1), plainA}});  // next letter "null": stressed
  return cart.write();
}

// The tagger: "default" favours NN, a previous word "hwa" favours VB.
inline std::string posModel() {
  he_fixtures::PosModelSpec model;
  model.outcomes = {"NN", "NNT", "VB", "JJ"};
  model.patterns = {"1 0", "1 2"};
  model.predicates = {"default", "p=hwa"};
  model.parameters = {1.0, 3.0};
  return model.write();
}

// The seven resources by file name.
inline std::map<std::string, std::string> resources() {
  return {
      {"major_dict.bin", mainDictionary()},
      {"numbers_M.bin", numbers(31, true)},
      {"numbers_F.bin", numbers(9999, false)},
      {"allophones.xml", kAllophones},
      {"lts-model.lts", letterToSoundTree()},
      {"pos-settings.properties", "context=2\n"},
      {"pos.model", posModel()},
  };
}

// Writes the resources below resources/lexon_resources/he_il/.
inline void write(const std::filesystem::path& resources) {
  const std::filesystem::path folder = resources / "lexon_resources" / "he_il";
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : he_il_fixture::resources()) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (folder / name).string());
  }
}

}  // namespace he_il_fixture
