#pragma once
// The language registry: factories by name, the loaded engine of each loaded
// language, and the data path handed to every factory.
//
//   lexon::engines_manager::registerEngine("xx", [](const std::string& path) { return makeEngine(path); });
//   lexon::engines_manager::setDataPath("/path/to/resources.dat");
//   lexon::engines_manager::loadLanguage(" XX ");                 // names are normalised
//   lexon::EngineOutput out = lexon::engines_manager::getEngine("xx")->process("text");
//
// Nothing here is locked: callers serialise every registry operation against
// each other and against every use of an engine obtained from getEngine.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "SuperStringU32.h"

namespace lexon {

// What an engine returns for one text.
struct EngineOutput {
  std::string normalized;  // UTF-8; empty for engines that do not normalise
  std::string phonemes;    // UTF-8, before the library-wide clean-up
  std::vector<std::tuple<std::string, std::string>> debug;  // (stage name, stage text) in order

  // Appends a stage; its text is stored as UTF-8 without leading and trailing white space.
  void addDebugOutput(const char* name, const SuperStringU32& text);
};

// One language engine. process is called by one caller at a time.
class ILangEngine {
public:
  virtual ~ILangEngine() = default;
  // text: UTF-8, already cleaned by preprocessText.
  virtual EngineOutput process(const std::string& text) const = 0;
  // Whether preprocessText leaves the ideographic and full-width commas ("、"
  // and "，") for the engine, which tells them from the ASCII comma itself.
  virtual bool keepsWideCommas() const { return false; }
};

using LanguageFactory = std::function<std::unique_ptr<ILangEngine>(const std::string& dataPath)>;

class engines_manager {
public:
  static void setDataPath(std::string path);
  // Lower case (ICU simple mapping), "-" read as "_", surrounding white space
  // removed. Ill-formed UTF-8 raises std::range_error.
  static std::string normalizeLanguage(const std::string& name);
  // Stores (or replaces) the factory under the name exactly as given: only a
  // name already in normal form can be reached.
  static void registerEngine(const std::string& name, LanguageFactory factory);
  // Creates the engine of a registered name that is not loaded yet; a
  // factory's exception passes to the caller and nothing is stored.
  static void loadLanguage(const std::string& name);
  static void unloadLanguage(const std::string& name);
  static void unloadAllLanguages();
  // loadLanguage for every registered name in byte order; the first factory
  // that raises ends the walk (the engines loaded before it stay).
  static void loadAllLanguages();
  // The loaded engine, or null; valid until that language is unloaded.
  static ILangEngine* getEngine(const std::string& name);
  static bool isEngineSupported(const std::string& name);

private:
  static std::string dataPath_;
  static std::map<std::string, LanguageFactory> languageFactories;
  static std::map<std::string, std::unique_ptr<ILangEngine>> loadedLanguages;
};

}  // namespace lexon
