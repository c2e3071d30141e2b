// The exported lexon_ functions. Inside the library every failure is an
// exception; here each one becomes the function's error result and a log
// line, and nothing is allowed to leave a C export.
#include "entrypoint.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unicode/utf8.h>

#include "Log.h"
#include "StringUtils.h"
#include "SuperStringU32.h"
#include "engines/modules.h"
#include "engines/standin/standin_engine.h"
#include "engines_manager.h"
#include "lexon.h"

namespace lexon {

std::string dataPath;
std::mutex phoneticizeMutex;

namespace {

constexpr const char* kTag = "lexon";

// The stand-in engine's switch (tests only; see lexon.h).
constexpr const char* kStandinEngineVariable = "TALVEX_LEXON_STANDIN_ENGINE";

struct Replacement {
  const char* from;
  const char* to;
};

// In this order; each step works on the result of the one before.
const Replacement kPreprocessReplacements[] = {
    {"\u2013", "-"},  {"\u2014", "-"},  {"\u2010", "-"},  {"\u2011", "-"},  {"\u2012", "-"},  {"\u00AD", "-"},
    {"\u2015", "-"},  {"\u2053", "-"},  {"\u2212", "-"},  {"\u2018", "'"},  {"\u2019", "'"},  {"\u201A", "'"},
    {"\u201B", "'"},  {"\u2032", "'"},  {"\u02B9", "'"},  {"\u02BC", "'"},  {"\u02BB", "'"},  {"\u02BD", "'"},
    {"\u02BE", "'"},  {"\u02BF", "'"},  {"\u05F3", "'"},  {"\u3001", ","},  {"\uFF0C", ","},
};

// UTF-8 without leading and trailing white space (ICU's definition).
std::string stripped(const std::string& text) {
  return StringUtils::u32_to_u8(SuperStringU32(StringUtils::u8_to_u32(text)).strip());
}

char* duplicate(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void setError(int* err, int value) {
  if (err) *err = value;
}

const char* describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

std::string nameForLog(const char* language) {
  return language ? StringUtils::forConsole(std::string(language)) : std::string("(null)");
}

void registerAllLanguages() {
  en::registerEngine();
  es::registerEngine();
  de::registerEngine();
  fr_ca::registerEngine();
  pt::registerEngine();
  zh_cn::registerEngine();
  he_il::registerEngine();
  const char* standin = std::getenv(kStandinEngineVariable);
  if (standin && *standin) standin::registerEngine(standin);
}

// The engine for the name, or null when none is loaded under it. A null or
// ill-formed name raises.
ILangEngine* engineFor(const char* language) {
  if (!language) throw std::invalid_argument("null language name");
  return engines_manager::getEngine(language);
}

// Frame of the locked calls: lock, error 0, lookup (error 1), then run under a
// guard (error 2). run returns the malloc'd result.
template <typename Run>
auto lockedCall(const char* function, const char* language, int* err, Run run) -> decltype(run(nullptr)) {
  std::lock_guard<std::mutex> lock(phoneticizeMutex);
  setError(err, LEXON_OK);
  ILangEngine* engine = nullptr;
  try {
    engine = engineFor(language);
  } catch (...) {
    talvex::logLine(kTag, "%s: bad language name %s: %s", function, nameForLog(language).c_str(),
                    describe(std::current_exception()));
    setError(err, LEXON_ERR_FAILED);
    return nullptr;
  }
  if (!engine) {
    setError(err, LEXON_ERR_NOT_LOADED);
    return nullptr;
  }
  try {
    return run(engine);
  } catch (...) {
    talvex::logLine(kTag, "%s failed (%s): %s", function, nameForLog(language).c_str(),
                    describe(std::current_exception()));
    setError(err, LEXON_ERR_FAILED);
    return nullptr;
  }
}

// The text reaches the engine as given, well-formed or not: each engine
// decodes it its own way (strictly, with error 2, in most languages; the
// French and Hebrew engines skip or replace what is ill-formed). What comes
// back as phonemes must be well-formed: a stray continuation byte, a sequence
// cut short, an overlong form, a surrogate or a value above U+10FFFF there
// fails the call.
bool isWellFormedUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int64_t length = static_cast<int64_t>(text.size());
  int64_t at = 0;
  while (at < length) {
    UChar32 codePoint;
    U8_NEXT(bytes, at, length, codePoint);
    if (codePoint < 0) return false;
  }
  return true;
}

std::string requireText(const char* text) {
  if (!text) throw std::invalid_argument("null text");
  return std::string(text);
}

// The UTF-16 entry points: the same call on the UTF-8 form of the text (a lone
// surrogate becomes U+FFFD), converted before the lock is taken.
char* onUtf8Form(char* (*utf8Entry)(const char*, const char*, int*), const LEXON_CHAR16* text,
                 const char* language, int* err) {
  if (!text) return utf8Entry(nullptr, language, err);
  std::string utf8;
  try {
    utf8 = StringUtils::wstring_to_stringUTF8(std::u16string(text));
  } catch (...) {
    talvex::logLine(kTag, "UTF-16 text not converted: %s", describe(std::current_exception()));
    setError(err, LEXON_ERR_FAILED);
    return nullptr;
  }
  return utf8Entry(utf8.c_str(), language, err);
}

void freeOutput(lexon_ProcessOutput* output) {
  if (!output) return;
  std::free(output->phonemes);
  std::free(output->normalized);
  if (output->debug) {
    for (int32_t i = 0; i < output->debugCount; ++i) {
      std::free(output->debug[i].name);
      std::free(output->debug[i].text);
    }
  }
  delete[] output->debug;
  delete output;
}

// Every run of spaces becomes one space. A byte scan: runs of any length
// cost no stack.
std::string collapseSpaces(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == ' ' && at > 0 && text[at - 1] == ' ') continue;
    out += text[at];
  }
  return out;
}

// Every run of " _" pairs followed by a space becomes one " _ ", scanned left
// to right with the longest run taken at each place and the scan going on
// after it (as a regular-expression substitution of "( _)+ " by " _ " would).
std::string collapsePauses(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t at = 0;
  while (at < n) {
    size_t pairs = 0;
    while (at + 2 * pairs + 1 < n && text[at + 2 * pairs] == ' ' && text[at + 2 * pairs + 1] == '_') ++pairs;
    // The longest run of pairs with a space after it: all of them, or all
    // but the last (whose own first byte is that space).
    size_t taken = 0;
    if (pairs > 0) taken = (at + 2 * pairs < n && text[at + 2 * pairs] == ' ') ? pairs : pairs - 1;
    if (taken == 0) {
      out += text[at];
      ++at;
      continue;
    }
    out += " _ ";
    at += 2 * taken + 1;
  }
  return out;
}

}  // namespace

std::string preprocessText(const std::string& text) { return preprocessText(text, false); }

std::string preprocessText(const std::string& text, bool keepWideCommas) {
  std::string result = text;
  for (const Replacement& step : kPreprocessReplacements) {
    const bool wideComma = std::strcmp(step.from, "\u3001") == 0 || std::strcmp(step.from, "\uFF0C") == 0;
    if (keepWideCommas && wideComma) continue;
    result = StringUtils::replaceAll(result, step.from, step.to);
  }
  return result;
}

std::string postprocessPhonemes(const std::string& phonemes) {
  std::string result = StringUtils::trim(phonemes);
  result = StringUtils::replaceAll(result, "\u200D", "");
  if (!isWellFormedUtf8(result)) throw std::invalid_argument("engine output is not well-formed UTF-8");
  result = collapsePauses(collapseSpaces(result));
  return StringUtils::trim(result, "_ ");
}

}  // namespace lexon

using namespace lexon;

extern "C" {

LEXON_API void lexon_InitializeEx(const lexon_InitOptions* options) {
  try {
    lexon::dataPath = (options && options->dataPath) ? options->dataPath : "";
    registerAllLanguages();
    engines_manager::setDataPath(lexon::dataPath);
  } catch (...) {
    talvex::logLine(kTag, "initialisation failed: %s", describe(std::current_exception()));
    return;
  }
  if (!options || !options->loadAllLanguages) return;
  try {
    engines_manager::loadAllLanguages();
  } catch (...) {
    // The walk ends at the first language that fails; those loaded before it stay.
    talvex::logLine(kTag, "loading every language stopped: %s", describe(std::current_exception()));
  }
}

LEXON_API void lexon_Initialize(const char* path) {
  lexon_InitOptions options{};
  options.loadAllLanguages = 1;
  options.dataPath = path;
  lexon_InitializeEx(&options);
}

LEXON_API void lexon_InitializeOptions(lexon_InitOptions* options) {
  if (options) options->loadAllLanguages = 0;
}

LEXON_API void lexon_EnableLanguage(const char* language) {
  try {
    if (!language) throw std::invalid_argument("null language name");
    engines_manager::loadLanguage(language);
  } catch (...) {
    talvex::logLine(kTag, "language %s not loaded: %s", nameForLog(language).c_str(),
                    describe(std::current_exception()));
  }
}

LEXON_API void lexon_DisableLanguage(const char* language) {
  try {
    if (!language) throw std::invalid_argument("null language name");
    engines_manager::unloadLanguage(language);
  } catch (...) {
    talvex::logLine(kTag, "language %s not unloaded: %s", nameForLog(language).c_str(),
                    describe(std::current_exception()));
  }
}

LEXON_API void lexon_DisableAllLanguages(void) { engines_manager::unloadAllLanguages(); }

LEXON_API void lexon_Finalize(void) { engines_manager::unloadAllLanguages(); }

LEXON_API bool lexon_IsLanguageSupported(const char* language) {
  try {
    if (!language) throw std::invalid_argument("null language name");
    return engines_manager::isEngineSupported(language);
  } catch (...) {
    talvex::logLine(kTag, "language %s not supported: %s", nameForLog(language).c_str(),
                    describe(std::current_exception()));
    return false;
  }
}

LEXON_API char* lexon_PhoneticizeUTF8(const char* text, const char* language, int* err) {
  return lockedCall("phoneticize", language, err, [text](ILangEngine* engine) -> char* {
    const std::string cleaned = preprocessText(requireText(text), engine->keepsWideCommas());
    return duplicate(postprocessPhonemes(engine->process(cleaned).phonemes));
  });
}

LEXON_API char* lexon_PhoneticizeUTF16(const LEXON_CHAR16* text, const char* language, int* err) {
  return onUtf8Form(lexon_PhoneticizeUTF8, text, language, err);
}

LEXON_API char* lexon_NormalizeUTF8(const char* text, const char* language, int* err) {
  return lockedCall("normalize", language, err, [text](ILangEngine* engine) -> char* {
    const std::string cleaned = preprocessText(requireText(text), engine->keepsWideCommas());
    return duplicate(engine->process(cleaned).normalized);
  });
}

LEXON_API char* lexon_NormalizeUTF16(const LEXON_CHAR16* text, const char* language, int* err) {
  return onUtf8Form(lexon_NormalizeUTF8, text, language, err);
}

LEXON_API lexon_ProcessOutput* lexon_ProcessUTF8(const char* text, const lexon_ProcessOptions* options, int* err) {
  if (!options) {
    talvex::logLine(kTag, "process: no options");
    setError(err, LEXON_ERR_FAILED);
    return nullptr;
  }
  return lockedCall("process", options->language, err, [text](ILangEngine* engine) -> lexon_ProcessOutput* {
    const std::string original = requireText(text);
    const std::string cleaned = preprocessText(original, engine->keepsWideCommas());
    EngineOutput out = engine->process(cleaned);
    std::vector<std::tuple<std::string, std::string>> stages = std::move(out.debug);
    stages.insert(stages.begin(), {"ep_preprocessed", stripped(cleaned)});
    stages.insert(stages.begin(), {"ep_original", stripped(original)});
    stages.emplace_back("ep_engine", stripped(out.phonemes));
    const std::string phonemes = postprocessPhonemes(out.phonemes);
    stages.emplace_back("ep_postprocessed", stripped(phonemes));

    auto* record = new lexon_ProcessOutput{nullptr, nullptr, 0, nullptr};
    try {
      record->debug = new lexon_DebugItem[stages.size()]();
      for (const auto& [name, stageText] : stages) {
        lexon_DebugItem& item = record->debug[record->debugCount];
        ++record->debugCount;  // counted first, so a failed copy below is still freed
        item.name = duplicate(name);
        item.text = duplicate(stageText);
      }
      record->normalized = duplicate(out.normalized);
      record->phonemes = duplicate(phonemes);
    } catch (...) {
      freeOutput(record);
      throw;
    }
    return record;
  });
}

LEXON_API void lexon_Free(const void* string) { std::free(const_cast<void*>(string)); }

LEXON_API void lexon_FreeOutput(lexon_ProcessOutput* output) { freeOutput(output); }

}  // extern "C"
