#pragma once
// Writes a small Mandarin resource folder in the engine's formats, for tests
// and the benchmark: lexon_resources/zh_cn/ with the phrases, the pinyin and
// the phoneme tables. The readings are a handful written for the tests, not a
// real dictionary.
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "StringUtils.h"

namespace zh_fixture {

inline void makeDirs(const std::string& path) {
  std::string partial;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!partial.empty()) mkdir(partial.c_str(), 0700);
    }
    if (i < path.size()) partial += path[i];
  }
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  makeDirs(path.substr(0, path.rfind('/')));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// (character, readings joined by ",") -> "<decimal code point>\t<readings>".
inline std::string pinyinLine(const std::string& character, const std::string& readings) {
  const std::u32string codePoints = StringUtils::u8_to_u32(character);
  return std::to_string(static_cast<unsigned long>(codePoints.at(0))) + "\t" + readings + "\n";
}

// Character readings of the fixture.
inline const std::vector<std::pair<std::string, std::string>>& characterReadings() {
  static const std::vector<std::pair<std::string, std::string>> readings = {
      {"你", "nǐ"},       {"好", "hǎo,hào"}, {"世", "shì"},  {"界", "jiè"},   {"中", "zhōng,zhòng"},
      {"国", "guó"},      {"人", "rén"},     {"吕", "lǚ"},   {"嗯", "ǹg,ń"},  {"呣", "m̄"},
      {"的", "de"},       {"甲", "jiǎ"},     {"乙", "yǐ"},   {"丙", "bǐng"},  {"丁", "dīng"},
      {"华", "huá"},      {"书", "shū"},     {"叹", "ǎ?"},   {"重", "zhòng,zhòng,chóng"},
      {"空", ""},         {"略", "lüè"},     {"欸", "ế"},    {"诶", "ê̌"},     {"一", "yī"},
      {"二", "èr"},       {"三", "sān"},     {"四", "sì"},   {"五", "wǔ"},    {"六", "liù"},
      {"七", "qī"},       {"八", "bā"},      {"九", "jiǔ"},  {"十", "shí"},   {"零", "líng"},
      {"百", "bǎi"},      {"千", "qiān"},    {"万", "wàn"},  {"年", "nián"},  {"月", "yuè"},
      {"日", "rì"},       {"点", "diǎn"},    {"两", "liǎng"}, {"个", "gè"},   {"是", "shì"},
      {"今", "jīn"},      {"天", "tiān"},    {"元", "yuán"}, {"我", "wǒ"},    {"们", "men"},
  };
  return readings;
}

// Phrase lines (phrase TAB groups joined by "|", alternatives by "-").
inline const std::vector<std::string>& phraseLines() {
  static const std::vector<std::string> lines = {
      "你好\tnǐ|hǎo",
      "世界\tshì|jiè",
      "中国\tzhōng|guó",
      "中国人\tzhōng|guó|rén",
      "甲乙\tjiǎ|yǐ",
      "乙丙\tyǐ|bǐng",
      "中华人民\tzhōng|huá|rén|mín",
      "重重\tchóng-zhòng|chóng",
      "今天\tjīn|tiān",
      "我们\twǒ|men",
  };
  return lines;
}

// Writes the three files below folder (created when missing) and returns folder.
inline std::string writeResources(const std::string& folder) {
  std::string pinyin;
  for (const auto& [character, readings] : characterReadings()) pinyin += pinyinLine(character, readings);
  std::string phrases;
  for (const std::string& line : phraseLines()) phrases += line + "\n";
  const std::string base = folder + "/lexon_resources/zh_cn/";
  writeFile(base + "zh_cn_pinyin.txt", pinyin);
  writeFile(base + "zh_cn_phrase_readings.txt", phrases);
  writeFile(base + "zh_cn_phonemes_dict.txt", "a\ta\nb\tb\nzh\tZ\n");
  return folder;
}

}  // namespace zh_fixture
