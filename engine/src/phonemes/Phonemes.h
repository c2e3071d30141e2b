// Phoneme generation: the phoneme input a voice model expects for a text.
//   phonemizer type 0: a phoneme string of liblexon's alphabet (from liblexon in
//     the voice language, or from the caller's phoneticizer hook), trimmed,
//     optionally smoothed and framed as "_ " ... " _";
//   phonemizer type 1: Piper-convention ids from espeak-ng, as "1,0,20,0,2";
//   any other type: the empty string.
// The unit also keeps at most one liblexon language enabled (switching unloads
// every enabled language first) and can load a voice's language ahead of use
// on the "phonemes" background loader (the warm-up).
//
// Thread rules: the engine API's request thread calls everything here; the
// loader thread runs warm-up loads. phonemesEngineMutex serialises every
// liblexon call of this unit (initialisation and finalisation included) with
// loadedLanguage and phonemeEngineLoaded. Any other code of the process that
// calls liblexon (the host's HMM voices) takes phonemesEngineMutex around its
// calls, so they never overlap a language load or unload of this unit.
#pragma once

#include <mutex>
#include <string>

#include "model/BackgroundLoader.h"
#include "talvex_engine.h"

namespace talvexengine::phonemes {

// Resource archive path given to initialize, passed to liblexon.
extern std::string dataPath;
// The liblexon language this unit enabled last.
extern std::string loadedLanguage;
// True while loadedLanguage is enabled in liblexon.
extern bool phonemeEngineLoaded;
// True when initialize had liblexon load every language.
extern bool allLanguagesPreloaded;
// Recursive: loadPhonemesEngine calls unloadPhonemeEngine while holding it.
extern std::recursive_mutex phonemesEngineMutex;
// Process-wide loader named "phonemes": language loads, on its thread (warm-up)
// or on the caller's.
extern BackgroundLoader backgroundLoader;

// Stores the path and initialises liblexon with it; preloadAll loads every language.
void initialize(const std::string& resourcesPath, bool preloadAll);
// Waits for a warm-up still running, then finalises liblexon (every language unloaded).
void finalize();
// Makes language the one enabled liblexon language; an unsupported one logs
// "Invalid language: ..." and leaves none enabled.
void loadPhonemesEngine(const std::string& language);
// Disables every liblexon language when this unit has one enabled.
void unloadPhonemeEngine();
// Starts loading the language (after fixLangName) on the loader's thread.
void warmupEngineInBackground(std::string language);

// The model's phoneme input for the text. Waits for the model's load (raises
// BackgroundLoadingException "loading failed" when it failed); errors of the
// eSpeak phonemizer and of the hook pass through as standard exceptions.
std::string generatePhonemes(cTalvexModelImpl* model, const std::string& text,
                             const cTalvexPhoneticizerOptions* options, bool smooth);
// The same for a voice language and phonemizer type already known (what the
// model overload does after asking the model).
std::string generatePhonemes(const std::string& voiceLanguage, int phonemizerType, const std::string& text,
                             const cTalvexPhoneticizerOptions* options, bool smooth);
// Raw phoneme string from the hook (when both of its functions are set and it
// answers true) or from liblexon; empty when liblexon has none.
std::string generatePhonemes_inner(const std::string& language, const std::string& text,
                                   const cTalvexPhoneticizerOptions* options);
// "he" becomes "he_il"; anything else stays.
void fixLangName(std::string& language);

}  // namespace talvexengine::phonemes
