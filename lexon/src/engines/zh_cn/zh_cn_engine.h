#pragma once
// The Mandarin Chinese engine "zh_cn": normalised text and a phoneme string of
// pinyin syllables with tone letters (A to D), pauses "_".
//
//   auto engine = lexon::zh_cn::load("/path/to/resources.dat", myEnglishFactory);
//   lexon::EngineOutput out = engine->process("你好，世界");   // phonemes "niC haoC _ shiD jieD "
//
// The engine reads three files of the resource archive when it is made and
// only reads them afterwards. Text that is not Chinese goes to an American
// English engine (talvexbet output) that the Mandarin engine owns.
// Wide text inside the engine is UTF-16 (std::u16string, one element per code
// unit); the resource files and the engine's input and output are UTF-8.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "SuperStringU32.h"
#include "engines_manager.h"

namespace vfs {
class Root;
}

namespace lexon::zh_cn {

// One group per syllable position, each holding that position's alternative readings.
using Readings = std::vector<std::vector<std::u16string>>;

// Makes the English engine for a data path (talvexbet output); throws on failure.
using EnglishEngineFactory = std::function<std::unique_ptr<ILangEngine>(const std::string& dataPath)>;

class ZhCnEngine : public ILangEngine {
public:
  ~ZhCnEngine() override;
  EngineOutput process(const std::string& text) const override;
  // "、" and "，" part a list of numbers, where an ASCII comma may group thousands.
  bool keepsWideCommas() const override { return true; }

  std::unordered_map<std::u16string, Readings> phrase_readings;
  std::unordered_set<std::u16string> prefix_set;
  std::unordered_map<int, std::u16string> char_readings;  // key: UTF-16 unit; value: readings joined by ","
  std::map<SuperStringU32, char> phonemes_dict;
  std::unique_ptr<ILangEngine> en_engine;
};

// The American English engine (talvexbet) loaded from the same data path.
EnglishEngineFactory defaultEnglishFactory();

// A complete engine or an exception (missing file, bad UTF-8, bad pinyin key,
// English engine failure; an empty path: "data path must be provided").
std::unique_ptr<ZhCnEngine> load(const std::string& dataPath);
std::unique_ptr<ZhCnEngine> load(const std::string& dataPath, const EnglishEngineFactory& english);

// Registers "zh_cn" with the language registry.
void registerEngine();

std::unordered_map<std::u16string, Readings> read_phrase_readings(const std::shared_ptr<vfs::Root>& root);
std::unordered_map<int, std::u16string> read_char_readings(const std::shared_ptr<vfs::Root>& root);
std::unordered_set<std::u16string> get_prefix_set(const std::unordered_map<std::u16string, Readings>& phrases);
std::pair<std::u16string, std::u16string> wstr_split_once(const std::u16string& text, char16_t separator);
// Pieces between separators; a separator at the very end opens no piece
// ("x|" gives one piece, "x||y" three).
std::vector<std::u16string> split_pieces(const std::u16string& text, char16_t separator);
std::string postprocessPhonemes(std::string phonemes);

// ---- readings and phonemes -------------------------------------------------

// The whole text is one or more Han units.
bool is_hans(const std::u16string& text);
// Han runs cut by forward maximum matching over the phrases; other runs whole.
std::vector<std::u16string> segment(const ZhCnEngine& engine, const std::u16string& text);

class Pinyin {
public:
  explicit Pinyin(const ZhCnEngine* engine) : engine(engine) {}
  Readings _phrase_pinyin(const std::u16string& word) const;
  Readings handle_nopinyin(const std::u16string& text) const;

  const ZhCnEngine* engine;
};

std::vector<std::u16string> _remove_dup_items(const std::vector<std::u16string>& items);
Readings _remove_dup_and_empty(const Readings& lists);

std::u16string to_tone2(const std::u16string& pinyin);
std::u16string to_tone3(const std::u16string& pinyin);
std::u16string wstr_replace(const std::u16string& text, const std::u16string& from, const std::u16string& to);

SuperStringU32 phoneticize(const ZhCnEngine* engine, const SuperStringU32& normalized, EngineOutput& output);

}  // namespace lexon::zh_cn
