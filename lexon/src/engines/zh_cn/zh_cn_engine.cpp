// The Mandarin engine: loading of its dictionaries and the order of its steps.
#include "engines/zh_cn/zh_cn_engine.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "StringUtils.h"
#include "data_utils.h"
#include "engines/en/EnEngine.h"
#include "engines/zh_cn/zh_cn_text.h"

namespace lexon::zh_cn {

namespace {

const char* const kPhrasesFile = "lexon_resources/zh_cn/zh_cn_phrase_readings.txt";
const char* const kPinyinFile = "lexon_resources/zh_cn/zh_cn_pinyin.txt";
const char* const kPhonemesFile = "lexon_resources/zh_cn/zh_cn_phonemes_dict.txt";

// One line per line of the UTF-8 file, stripped of surrounding white space
// (a final line feed opens no line; blank lines are kept).
std::vector<SuperStringU32> readLines(vfs::Root& root, const char* path) {
  std::vector<SuperStringU32> lines;
  for (std::u32string& line : loadVectorOfStringsU(root.GetFile(path), true)) lines.emplace_back(std::move(line));
  return lines;
}

}  // namespace

ZhCnEngine::~ZhCnEngine() {
  // The English engine goes first; the tables follow in reverse order of declaration.
  en_engine.reset();
}

// Splits at the first separator only, so "a\tb\tc" gives "a" and "b\tc". Without a separator the
// whole text becomes the first part and the second is empty.
std::pair<std::u16string, std::u16string> wstr_split_once(const std::u16string& text, char16_t separator) {
  const size_t at = text.find(separator);
  if (at == std::u16string::npos) return {text, std::u16string()};
  return {text.substr(0, at), text.substr(at + 1)};
}

// An empty text gives no pieces, while a leading separator gives an empty first piece ("|x" gives
// "" and "x").
std::vector<std::u16string> split_pieces(const std::u16string& text, char16_t separator) {
  std::vector<std::u16string> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::u16string::npos) end = text.size();
    pieces.push_back(text.substr(start, end - start));
    // When no separator was left, end is text.size(), so this steps past the end and stops the
    // loop.
    start = end + 1;
  }
  return pieces;
}

// The value nests two levels: "a-b|c" becomes {{a, b}, {c}}, with "|" between groups and "-"
// inside one. A line with no value still enters its phrase, with no groups.
std::unordered_map<std::u16string, Readings> read_phrase_readings(const std::shared_ptr<vfs::Root>& root) {
  std::unordered_map<std::u16string, Readings> phrases;
  for (const SuperStringU32& line : readLines(*root, kPhrasesFile)) {
    auto [key, value] = wstr_split_once(line.str_w(), u'\t');
    Readings groups;
    if (!value.empty()) {
      for (const std::u16string& part : split_pieces(value, u'|')) groups.push_back(split_pieces(part, u'-'));
    }
    // Assignment makes the last of several lines with the same key win.
    phrases[key] = std::move(groups);
  }
  return phrases;
}

std::unordered_map<int, std::u16string> read_char_readings(const std::shared_ptr<vfs::Root>& root) {
  std::unordered_map<int, std::u16string> readings;
  for (const SuperStringU32& line : readLines(*root, kPinyinFile)) {
    auto [key, value] = wstr_split_once(line.str_w(), u'\t');
    // The key is a number written in decimal. std::stoi throws on a blank or non-numeric one, and
    // that exception ends the whole load.
    readings[std::stoi(StringUtils::wstring_to_stringUTF8(key))] = value;
  }
  return readings;
}

// A key of three units adds its first one, two and three units. Whole phrases are therefore
// members too, and finding a text here doesn't prove that it is a phrase; phrase_readings decides
// that.
std::unordered_set<std::u16string> get_prefix_set(const std::unordered_map<std::u16string, Readings>& phrases) {
  std::unordered_set<std::u16string> prefixes;
  for (const auto& entry : phrases) {
    const std::u16string& key = entry.first;
    for (size_t n = 1; n <= key.size(); ++n) prefixes.insert(key.substr(0, n));
  }
  return prefixes;
}

std::string postprocessPhonemes(std::string phonemes) { return phonemes; }

EnglishEngineFactory defaultEnglishFactory() {
  return [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> { return en::load_en_us(dataPath, false); };
}

std::unique_ptr<ZhCnEngine> load(const std::string& dataPath) { return load(dataPath, defaultEnglishFactory()); }

std::unique_ptr<ZhCnEngine> load(const std::string& dataPath, const EnglishEngineFactory& english) {
  std::shared_ptr<vfs::Root> root = openArchive(dataPath);
  auto engine = std::make_unique<ZhCnEngine>();
  engine->phrase_readings = read_phrase_readings(root);
  engine->char_readings = read_char_readings(root);
  // Derived from phrase_readings, so it must come after that table is filled and be rebuilt if the
  // phrases change.
  engine->prefix_set = get_prefix_set(engine->phrase_readings);
  for (const SuperStringU32& line : readLines(*root, kPhonemesFile)) {
    const std::vector<SuperStringU32> columns = line.split(SuperStringU32("\t"));
    // A line without exactly two columns is skipped, whereas a bad key in the pinyin file throws.
    if (columns.size() != 2) continue;
    const std::u32string& value = columns[1];
    // Only the first code point of the value counts, and the map keeps its low byte; an empty
    // value is stored as the character 0.
    const char32_t first = value.empty() ? 0 : value.front();
    engine->phonemes_dict[columns[0]] = static_cast<char>(first & 0xFF);
  }
  engine->en_engine = english(dataPath);
  // Turns a null result from the factory into an exception, so an engine that load returns has its
  // English engine.
  if (!engine->en_engine) throw std::runtime_error("language engine not built: en_us");
  return engine;
}

EngineOutput ZhCnEngine::process(const std::string& text) const {
  EngineOutput output;
  const SuperStringU32 normalized = normalize(this, SuperStringU32(StringUtils::u8_to_u32(text)));
  output.normalized = StringUtils::u32_to_u8(normalized);
  // Reads back the UTF-8 text just stored, so the phonemes come from the same normalized text the
  // caller receives. The phonemes field is set after this call and replaces whatever the call left
  // there.
  const SuperStringU32 phonemes =
      phoneticize(this, SuperStringU32(StringUtils::u8_to_u32(output.normalized)), output);
  output.phonemes = StringUtils::u32_to_u8(phonemes);
  return output;
}

void registerEngine() {
  // The dictionaries are read when this lambda runs, and a failure in load reaches whoever called
  // it.
  engines_manager::registerEngine("zh_cn", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    return load(dataPath);
  });
}

}  // namespace lexon::zh_cn
