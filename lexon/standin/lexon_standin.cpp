// STAND-IN for liblexon: the real text front end (language registry, language
// engines, resource archive) is built later and replaces this library under the
// same name (liblexon.so) without a change to its callers.
//
// What it keeps of the real interface: every exported function of lexon.h, the
// fifteen registered language names, name normalisation, enabling and
// disabling, the error codes, the one lock around phoneticize / normalise /
// process, and malloc'd results freed by lexon_Free / lexon_FreeOutput.
// What it fakes: phonemes come from a small table of known texts per language;
// any other text is spelled letter by letter (each letter or digit one
// phoneme, words separated by " _ "). A data path that contains
// "standin-broken" makes every language load fail (logged; the language stays
// unloaded), which stands for a damaged resource archive.
#include "lexon.h"

#include "StringUtils.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Names are stored in the form normaliseName produces, lower case with underscores, because
// lookups compare the normalised name exactly.
const char* const kLanguageNames[] = {
    "en_us", "en_us_ipa", "en_uk", "en_uk_ipa", "es_us", "es_us_ipa", "de", "de_ipa",
    "fr_fr_ipa", "fr_ca_ipa", "pt_br", "pt_br_ipa", "zh_cn", "he_il", "he_il_ipa"};

// (language, text) -> phoneme string. Texts are compared after trimming ASCII white space.
const std::map<std::pair<std::string, std::string>, std::string>& knownTexts() {
  // Built on the first call and kept for the life of the process. Keys match by exact language,
  // case and punctuation, so "Hello world." and "Hello world" need separate rows, and en_us_ipa
  // gets nothing from the en_us rows.
  static const std::map<std::pair<std::string, std::string>, std::string> table = {
      {{"en_us", "Hello world."}, "h ə l ˈoʊ _ w ˈɝ l d ."},
      {{"en_us", "Hello world"}, "h ə l ˈoʊ _ w ˈɝ l d"},
      {{"en_us", "How are you?"}, "h ˈaʊ _ ˈɑ r _ j ˈu ?"},
      {{"en_us", "Good morning."}, "g ˈʊ d _ m ˈɔ r n ɪ ŋ ."},
      {{"en_uk", "Hello world."}, "h ə l ˈəʊ _ w ˈɜː l d ."},
      {{"es_us", "Hola mundo."}, "ˈo l a _ m ˈu n d o ."},
      {{"de", "Hallo Welt."}, "h ˈa l o _ v ˈɛ l t ."},
      {{"he_il", "שלום עולם."}, "ʃ a l ˈo m _ ʔ o l ˈa m ."},
      {{"he_il_ipa", "שלום עולם."}, "ʃ a l ˈo m _ ʔ o l ˈa m ."},
  };
  return table;
}

// Not recursive: a produce callback that runs inside runLocked must not call another of the locked
// text functions.
std::mutex phoneticizeMutex;  // the library's one lock (phoneticize, normalise, process)
// Read by loadLanguage at the moment of loading, so a new path has no effect on languages that are
// already loaded.
std::string dataPath;         // last path given to lexon_InitializeEx
// Filled by lexon_InitializeEx and never emptied, which is why a language can be enabled again
// after lexon_Finalize.
std::set<std::string> registeredLanguages;
// A subset of registeredLanguages, since loadLanguage refuses unregistered names. The text
// functions work only for names in this set.
std::set<std::string> loadedLanguages;

std::string trimAscii(const std::string& text) {
  // The range [begin, end) shrinks from both sides: " Big cat! " has 10 bytes, begin stops at 1
  // and end at 9, leaving 8 bytes. For blank text begin meets end and the result is empty. The
  // casts matter because std::isspace is undefined for negative char values.
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Turns " EN-US " into "en_us". An unknown name passes through unchanged in meaning and is turned
// down later by the set lookups. A null name throws, so every caller wraps this in a try block and
// decides what null means for it.
std::string normaliseName(const char* language) {
  if (!language) throw std::logic_error("null language name");
  std::string name = trimAscii(language);
  for (char& c : name) {
    if (c == '-') c = '_';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

// Splits UTF-8 into code points as strings; invalid UTF-8 throws.
std::vector<std::string> utf8CodePoints(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the sequence length: 0xC9 >> 5 is 6, so two bytes. Stray
    // continuation bytes and values from 0xF8 up match no pattern and give 0.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // The bounds test comes before the continuation bytes are read, so a sequence cut off by the
    // end of the text throws instead of running past it.
    if (length == 0 || i + length > text.size()) throw std::runtime_error("invalid UTF-8");
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) throw std::runtime_error("invalid UTF-8");
    }
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

// A separator is written only when the next character arrives, so leading and trailing punctuation
// leave no mark and a run of spaces gives one boundary. "Big cat!" becomes "b i g _ c a t": the
// space sets pendingBoundary, the c writes " _ ", and the flag set by the final "!" is never used.
std::string spellOut(const std::string& text) {
  std::string result;
  // Stays true once the first character is written; it keeps leading spaces and punctuation from
  // counting as a boundary.
  bool wordOpen = false;
  bool pendingBoundary = false;
  for (const std::string& cp : utf8CodePoints(text)) {
    unsigned char c = static_cast<unsigned char>(cp[0]);
    if (cp.size() == 1 && (std::isspace(c) || std::ispunct(c))) {
      if (wordOpen) pendingBoundary = true;
      continue;
    }
    if (!result.empty()) result += pendingBoundary ? " _ " : " ";
    pendingBoundary = false;
    wordOpen = true;
    // Only single-byte characters are lowered; a multi-byte character is copied as it stands and
    // counts as one phoneme.
    result += cp.size() == 1 ? std::string(1, static_cast<char>(std::tolower(c))) : cp;
  }
  return result;
}

// A table hit returns at once; a miss is spelled out, where invalid UTF-8 throws. Empty text is no
// error: it gives an empty phoneme string. The language affects only the table lookup, not the
// spelling.
std::string phonemesOf(const std::string& language, const std::string& text) {
  std::string trimmed = trimAscii(text);
  auto found = knownTexts().find({language, trimmed});
  if (found != knownTexts().end()) return found->second;
  return spellOut(trimmed);
}

std::string normalisedTextOf(const std::string& text) {
  // Called for its exception alone; the split result is dropped.
  utf8CodePoints(text);  // validates
  std::string result = trimAscii(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

char* duplicate(const std::string& text) {
  // Must come from malloc, since callers release it through lexon_Free, which calls std::free. The
  // extra byte holds the terminator.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void loadLanguage(const std::string& name) {
  // Unknown and already loaded names both return silently, so repeated enabling is harmless.
  if (!registeredLanguages.count(name) || loadedLanguages.count(name)) return;
  if (dataPath.find("standin-broken") != std::string::npos) {
    std::fprintf(stderr, "[lexon] cannot load language %s: resources unreadable (%s)\n", name.c_str(),
                 dataPath.c_str());
    // Nothing is recorded about the failure: later text calls report LEXON_ERR_NOT_LOADED, and the
    // next enable tries again.
    return;
  }
  loadedLanguages.insert(name);
}

void setError(int* err, int value) {
  // The error pointer is optional for callers.
  if (err) *err = value;
}

// Common frame of the locked text functions: lookup, guard, copy.
template <typename Produce>
char* runLocked(const char* text, const char* language, int* err, Produce produce) {
  std::string name;
  try {
    // A null name ends here as LEXON_ERR_FAILED, before the lock is taken and before the loaded
    // check.
    name = normaliseName(language);
  } catch (const std::exception&) {
    setError(err, LEXON_ERR_FAILED);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(phoneticizeMutex);
  setError(err, LEXON_OK);
  // Checked before the text, so null text for a language that is not loaded reports
  // LEXON_ERR_NOT_LOADED, not LEXON_ERR_FAILED.
  if (!loadedLanguages.count(name)) {
    setError(err, LEXON_ERR_NOT_LOADED);
    return nullptr;
  }
  try {
    // Has to precede the std::string construction, which is undefined for a null pointer.
    if (!text) throw std::invalid_argument("null text");
    return duplicate(produce(name, std::string(text)));
  } catch (const std::exception&) {
    setError(err, LEXON_ERR_FAILED);
    return nullptr;
  }
}

// The UTF-16 entry points: the same call on the UTF-8 form of text (a lone
// surrogate becomes U+FFFD).
char* onUtf8Form(char* (*utf8Entry)(const char*, const char*, int*), const LEXON_CHAR16* text,
                 const char* language, int* err) {
  // Null is passed on rather than rejected here, so both encodings report the same error code for
  // the same name and load state.
  if (!text) return utf8Entry(nullptr, language, err);
  std::string utf8;
  try {
    utf8 = StringUtils::wstring_to_stringUTF8(text);
  } catch (const std::exception&) {
    setError(err, LEXON_ERR_FAILED);
    return nullptr;
  }
  return utf8Entry(utf8.c_str(), language, err);
}

}  // namespace

extern "C" {

LEXON_API void lexon_InitializeEx(const lexon_InitOptions* options) {
  try {
    // Set before the loading loop, because loadLanguage reads it. Null options or a null path
    // count as an empty path.
    dataPath = (options && options->dataPath) ? options->dataPath : "";
    for (const char* name : kLanguageNames) registeredLanguages.insert(name);
    if (options && options->loadAllLanguages) {
      // Loading changes loadedLanguages only, so the set being walked stays unmodified.
      for (const std::string& name : registeredLanguages) loadLanguage(name);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[lexon] initialisation failed: %s\n", e.what());
  }
}

LEXON_API void lexon_Initialize(const char* path) {
  // The 1 asks for all languages, so this entry loads everything, while lexon_InitializeEx leaves
  // that to its options.
  lexon_InitOptions options{1, path};
  lexon_InitializeEx(&options);
}

LEXON_API void lexon_InitializeOptions(lexon_InitOptions* options) {
  // Leaves dataPath untouched; the caller must set it before lexon_InitializeEx reads it.
  if (options) options->loadAllLanguages = 0;
}

LEXON_API void lexon_EnableLanguage(const char* language) {
  try {
    // Before initialisation no name is registered, so this has no effect and logs nothing.
    loadLanguage(normaliseName(language));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[lexon] cannot enable language: %s\n", e.what());
  }
}

LEXON_API void lexon_DisableLanguage(const char* language) {
  try {
    loadedLanguages.erase(normaliseName(language));
  } catch (const std::exception&) {
  }
}

LEXON_API void lexon_DisableAllLanguages(void) { loadedLanguages.clear(); }

// Registered names and the data path survive, so lexon_EnableLanguage works afterwards without a
// new initialisation.
LEXON_API void lexon_Finalize(void) { lexon_DisableAllLanguages(); }

LEXON_API bool lexon_IsLanguageSupported(const char* language) {
  try {
    // Tells about registration, not loading: a language that is disabled or failed to load is
    // still supported.
    return registeredLanguages.count(normaliseName(language)) != 0;
  } catch (const std::exception&) {
    return false;
  }
}

LEXON_API char* lexon_PhoneticizeUTF8(const char* text, const char* language, int* err) {
  return runLocked(text, language, err, [](const std::string& name, const std::string& t) { return phonemesOf(name, t); });
}

LEXON_API char* lexon_PhoneticizeUTF16(const LEXON_CHAR16* text, const char* language, int* err) {
  return onUtf8Form(lexon_PhoneticizeUTF8, text, language, err);
}

LEXON_API char* lexon_NormalizeUTF8(const char* text, const char* language, int* err) {
  // The name does not influence the result, but runLocked still requires that language to be
  // loaded.
  return runLocked(text, language, err, [](const std::string&, const std::string& t) { return normalisedTextOf(t); });
}

LEXON_API char* lexon_NormalizeUTF16(const LEXON_CHAR16* text, const char* language, int* err) {
  return onUtf8Form(lexon_NormalizeUTF8, text, language, err);
}

LEXON_API lexon_ProcessOutput* lexon_ProcessUTF8(const char* text, const lexon_ProcessOptions* options, int* err) {
  if (!options) {
    setError(err, LEXON_ERR_FAILED);
    return nullptr;
  }
  lexon_ProcessOutput* output = nullptr;
  // The callback builds the record as a side effect through the captured output and returns the
  // phonemes, which runLocked then copies.
  char* phonemes = runLocked(text, options->language, err, [&](const std::string& name, const std::string& t) {
    std::string normalized = normalisedTextOf(t);
    std::string result = phonemesOf(name, t);
    const std::pair<const char*, std::string> stages[] = {{"ep_original", trimAscii(t)},
                                                          {"ep_preprocessed", trimAscii(t)},
                                                          {"ep_engine", result},
                                                          {"ep_postprocessed", result}};
    // Starts with null pointers and a zero count so that lexon_FreeOutput can be called on a
    // record that is only partly built.
    auto* record = new lexon_ProcessOutput{nullptr, nullptr, 0, nullptr};
    try {
      record->normalized = duplicate(normalized);
      // The size must match the number of stages above; the trailing parentheses set the name and
      // text pointers to null.
      record->debug = new lexon_DebugItem[4]();
      for (const auto& stage : stages) {
        record->debug[record->debugCount].name = duplicate(stage.first);
        record->debug[record->debugCount].text = duplicate(stage.second);
        ++record->debugCount;
      }
    } catch (...) {
      lexon_FreeOutput(record);
      throw;
    }
    // Published only when complete; until then the catch block owns the record.
    output = record;
    return result;
  });
  if (!phonemes) {
    // A finished record can exist here if copying the phonemes failed after the callback returned.
    // In the other failures output is null, which lexon_FreeOutput accepts.
    lexon_FreeOutput(output);
    return nullptr;
  }
  output->phonemes = phonemes;
  return output;
}

LEXON_API void lexon_Free(const void* string) { std::free(const_cast<void*>(string)); }

LEXON_API void lexon_FreeOutput(lexon_ProcessOutput* output) {
  if (!output) return;
  std::free(output->phonemes);
  std::free(output->normalized);
  for (int32_t i = 0; i < output->debugCount; ++i) {
    std::free(output->debug[i].name);
    std::free(output->debug[i].text);
  }
  // The strings came from malloc and were freed above; the array and the record came from new, so
  // they need the matching delete forms.
  delete[] output->debug;
  delete output;
}

}  // extern "C"
