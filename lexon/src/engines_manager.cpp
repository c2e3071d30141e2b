/*
 * Keeps three process-wide statics through which a language name leads to an engine. Registration
 * stores a factory, loading runs it with the current data path and stores the engine, and lookup
 * hands out a borrowed pointer. The path is read only when a factory runs, so it has to be set
 * before loading; a later change leaves loaded engines as they are.
 */
#include "engines_manager.h"

#include <unicode/uchar.h>

#include <stdexcept>
#include <utility>

#include "StringUtils.h"

namespace lexon {

std::string engines_manager::dataPath_;
std::map<std::string, LanguageFactory> engines_manager::languageFactories;
std::map<std::string, std::unique_ptr<ILangEngine>> engines_manager::loadedLanguages;

void EngineOutput::addDebugOutput(const char* name, const SuperStringU32& text) {
  debug.emplace_back(name, StringUtils::u32_to_u8(text.strip()));
}

void engines_manager::setDataPath(std::string path) { dataPath_ = std::move(path); }

std::string engines_manager::normalizeLanguage(const std::string& name) {
  // Works on code points so that letters outside ASCII are lowered too: " PT-BR " becomes "pt_br".
  std::u32string codePoints = StringUtils::u8_to_u32(name);
  for (char32_t& c : codePoints) {
    if (c == U'-') c = U'_';
    c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  }
  return StringUtils::u32_to_u8(SuperStringU32(std::move(codePoints)).strip());
}

void engines_manager::registerEngine(const std::string& name, LanguageFactory factory) {
  languageFactories[name] = std::move(factory);
}

void engines_manager::loadLanguage(const std::string& name) {
  const std::string key = normalizeLanguage(name);
  // A repeated load keeps the existing engine, so pointers from getEngine stay valid.
  if (loadedLanguages.count(key)) return;
  auto factory = languageFactories.find(key);
  if (factory == languageFactories.end()) return;
  std::unique_ptr<ILangEngine> engine = factory->second(dataPath_);
  // Checked before storing, so null from getEngine can only mean "not loaded".
  if (!engine) throw std::runtime_error("no engine created for language: " + key);
  loadedLanguages[key] = std::move(engine);
}

void engines_manager::unloadLanguage(const std::string& name) { loadedLanguages.erase(normalizeLanguage(name)); }

void engines_manager::unloadAllLanguages() { loadedLanguages.clear(); }

void engines_manager::loadAllLanguages() {
  for (const auto& entry : languageFactories) loadLanguage(entry.first);
}

ILangEngine* engines_manager::getEngine(const std::string& name) {
  auto found = loadedLanguages.find(normalizeLanguage(name));
  return found == loadedLanguages.end() ? nullptr : found->second.get();
}

bool engines_manager::isEngineSupported(const std::string& name) {
  return languageFactories.count(normalizeLanguage(name)) != 0;
}

}  // namespace lexon
