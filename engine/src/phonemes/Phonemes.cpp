/*
 * Turns text into the phoneme input a voice needs, choosing the source by phonemizer type. Type 1
 * goes straight to espeak-ng; type 0 asks the caller's hook first and, if that declines, switches
 * liblexon to the voice language through backgroundLoader and then calls it under
 * phonemesEngineMutex. Warm-ups and requests share phonemeEngineLoaded and loadedLanguage under
 * that mutex, so a repeated language costs no second load. initialize has to run first because it
 * gives liblexon its data path, and finalize waits for the loader before it shuts liblexon down.
 */
#include "phonemes/Phonemes.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include "Log.h"
#include "StringUtils.h"
#include "lexon.h"
#include "model/cTalvexModelImpl.h"
#include "phonemes/EspeakPhonemizer.h"

namespace talvexengine::phonemes {

std::string dataPath;
std::string loadedLanguage;
bool phonemeEngineLoaded = false;
bool allLanguagesPreloaded = false;
std::recursive_mutex phonemesEngineMutex;
BackgroundLoader backgroundLoader("phonemes");

namespace {

constexpr const char* kTag = "talvex/phonemes";

// Whether the loader has been given a load: assertLoaded on a loader that never
// started one would wait for ever.
std::atomic<bool> loaderUsed{false};

void loadLanguageOnCallingThread(const std::string& language) {
  loaderUsed = true;
  backgroundLoader.loadWait([language] {
    loadPhonemesEngine(language);
    // True even for an unsupported language, which raises nothing; generatePhonemes_inner
    // therefore tests phonemeEngineLoaded itself afterwards.
    return true;
  });
}

}  // namespace

void fixLangName(std::string& language) {
  if (language == "he") language = "he_il";
}

void initialize(const std::string& resourcesPath, bool preloadAll) {
  std::lock_guard<std::recursive_mutex> lock(phonemesEngineMutex);
  dataPath = resourcesPath;
  if (preloadAll) {
    talvex::logLine(kTag, "Preloading all languages...");
    allLanguagesPreloaded = true;
  }
  lexon_InitOptions options{};
  options.loadAllLanguages = preloadAll ? 1 : 0;
  // Points into the global dataPath, not the parameter, so the characters outlive this call.
  options.dataPath = dataPath.c_str();
  lexon_InitializeEx(&options);
}

void finalize() {
  // The wait comes before the lock: the warm-up takes the same mutex on the loader thread, so
  // waiting while holding it would deadlock.
  if (loaderUsed) backgroundLoader.assertLoaded(true);  // joins a warm-up still running
  std::lock_guard<std::recursive_mutex> lock(phonemesEngineMutex);
  lexon_Finalize();
}

void unloadPhonemeEngine() {
  std::lock_guard<std::recursive_mutex> lock(phonemesEngineMutex);
  if (phonemeEngineLoaded) {
    lexon_DisableAllLanguages();
    talvex::logLine(kTag, "Deinitialized lexon languages");
  }
  phonemeEngineLoaded = false;
}

void loadPhonemesEngine(const std::string& language) {
  std::lock_guard<std::recursive_mutex> lock(phonemesEngineMutex);
  // This path does not set phonemeEngineLoaded, which is why generatePhonemes_inner accepts either
  // flag.
  if (allLanguagesPreloaded) return;
  if (phonemeEngineLoaded && loadedLanguage == language) return;
  // Unloading comes before the support check, so asking for an unsupported language also drops the
  // one enabled until now.
  if (phonemeEngineLoaded) unloadPhonemeEngine();
  if (lexon_IsLanguageSupported(language.c_str())) {
    talvex::logLine(kTag, "Initializing lexon language %s", language.c_str());
    lexon_EnableLanguage(language.c_str());
    loadedLanguage = language;
    phonemeEngineLoaded = true;
    talvex::logLine(kTag, "Phoneme engine ready");
  } else {
    talvex::logLine(kTag, "Invalid language: %s", language.c_str());
  }
}

void warmupEngineInBackground(std::string language) {
  fixLangName(language);
  loaderUsed = true;
  // The language is captured by value because the load may run after this function has returned.
  backgroundLoader.loadInBackground([language] {
    loadPhonemesEngine(language);
    return true;
  });
}

std::string generatePhonemes_inner(const std::string& language, const std::string& text,
                                   const cTalvexPhoneticizerOptions* options) {
  if (options && options->phoneticize && options->freeResult) {
    char* hookResult = nullptr;
    if (options->phoneticize(language.c_str(), text.c_str(), &hookResult, options->userData)) {
      // A hook that answers true must supply a string; one that answers false falls through to
      // liblexon.
      if (hookResult == nullptr) throw std::logic_error("basic_string::_M_construct null not valid");
      std::string phonemes(hookResult);
      options->freeResult(hookResult);
      return phonemes;
    }
  }

  // Joins a warm-up still running, then loads on this thread.
  loadLanguageOnCallingThread(language);
  backgroundLoader.assertLoaded(false);

  std::lock_guard<std::recursive_mutex> lock(phonemesEngineMutex);
  if (!phonemeEngineLoaded && !allLanguagesPreloaded) return std::string();
  int error = 0;
  char* result = lexon_PhoneticizeUTF8(text.c_str(), language.c_str(), &error);
  if (result == nullptr) return std::string();
  std::string phonemes(result);
  lexon_Free(result);
  return phonemes;
}

std::string generatePhonemes(const std::string& voiceLanguage, int phonemizerType, const std::string& text,
                             const cTalvexPhoneticizerOptions* options, bool smooth) {
  if (phonemizerType == 1) {
    std::vector<unsigned int> ids = espeak_wrapper_Phoneticize(text.c_str());
    return StringUtils::join_int(",", ids);
  }
  if (phonemizerType != 0) return std::string();

  std::string language = voiceLanguage;
  fixLangName(language);
  std::string raw = generatePhonemes_inner(language, text, options);
  talvex::logLine(kTag, "Raw phonemes: %s", StringUtils::forConsole(raw).c_str());

  std::string phonemes = StringUtils::trim(raw);
  // Tested after trimming, so a blank result gives the empty string and not a bare frame of two
  // underscores.
  if (phonemes.empty()) return std::string();
  if (smooth) {
    talvex::logLine(kTag, "Smoothing phonemes...");
    // Smoothing removes only the marks, not the spaces around them: "a # b" keeps both spaces and
    // ends up as "_ a  b _".
    phonemes = StringUtils::replaceAll(phonemes, ".", "");
    phonemes = StringUtils::replaceAll(phonemes, "#", "");
  }
  return "_ " + phonemes + " _";
}

std::string generatePhonemes(cTalvexModelImpl* model, const std::string& text,
                             const cTalvexPhoneticizerOptions* options, bool smooth) {
  if (model == nullptr) throw std::invalid_argument("no model");
  std::string language = model->voiceLanguage;
  // Waits for the model's load; a failed load raises "loading failed".
  int phonemizerType = model->getPhonemizerType();
  return generatePhonemes(language, phonemizerType, text, options, smooth);
}

}  // namespace talvexengine::phonemes
