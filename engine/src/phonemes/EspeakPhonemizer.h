// eSpeak phonemizer: text -> espeak-ng IPA clause by clause -> sentences of
// phonemes (one phoneme is one code point, in normalisation form D) with the
// punctuation that ended each clause -> phoneme ids (PhonemeIds.h).
//
// Thread rules: espeak-ng keeps process-wide state and espeak_wrapper_Phoneticize
// writes eSpeakConfig, so every call of this unit runs on one thread at a time
// (voxhost's request thread). espeak_wrapper_Initialize runs once before any
// phonemize call.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "phonemes/PhonemeIds.h"

namespace piper {

// Code point -> the code points that replace it.
using PhonemeMap = std::map<char32_t, std::vector<char32_t>>;

struct eSpeakPhonemeConfig {
  std::string espeakVoice = "en-us";
  char32_t periodPhoneme = U'.';
  char32_t commaPhoneme = U',';
  char32_t questionPhoneme = U'?';
  char32_t exclamationPhoneme = U'!';
  char32_t colonPhoneme = U':';
  char32_t semicolonPhoneme = U';';
  char32_t spacePhoneme = U' ';
  // true keeps espeak-ng's language-switch marks ("(fr)" ...) in the output.
  bool keepLanguageSwitches = false;
  // null: the DEFAULT_PHONEME_MAP entry of espeakVoice, if any.
  std::shared_ptr<PhonemeMap> substitutions;
};

// Case mapping of phonemize_codepoints.
enum TextCasing { casing_ignore = 0, casing_lower = 1, casing_upper = 2, casing_fold = 3 };

struct CodepointsPhonemeConfig {
  int casing = casing_ignore;
  std::shared_ptr<PhonemeMap> phonemeMap;  // substitutions; null: none
};

// espeak voice name -> substitution map; one entry: "pt-br" maps c to k.
extern const std::map<std::string, PhonemeMap> DEFAULT_PHONEME_MAP;

// Clause terminator flags: the low 20 bits name the punctuation that ended the
// clause; kClauseSentenceEnd marks a sentence end.
constexpr uint32_t kClauseNone = 0;
constexpr uint32_t kClausePeriod = 0x80028;
constexpr uint32_t kClauseQuestion = 0x82028;
constexpr uint32_t kClauseExclamation = 0x8302D;
constexpr uint32_t kClauseComma = 0x41014;
constexpr uint32_t kClauseColon = 0x4001E;
constexpr uint32_t kClauseSemicolon = 0x4101E;
constexpr uint32_t kClauseSentenceEnd = 0x80000;
constexpr uint32_t kClausePunctuationMask = 0xFFFFF;

// The terminator of one clause, read from the text espeak_TextToPhonemes
// consumed for it (the text pointer before and after the call). espeak-ng has
// already read one code point of the next clause when it stops, so unless the
// text is used up, a clause's own punctuation may be followed by white space,
// closing quotes or brackets and that one code point. Ellipses and marks
// outside the table give kClauseNone.
uint32_t clauseTerminatorFromConsumedText(std::string_view consumed, bool textUsedUp);

// One clause into the sentences (steps after espeak-ng): NFD, substitutions,
// language-switch marks, punctuation by terminator, sentence end.
// sentenceOpen says whether sentences.back() is the current sentence.
void appendClause(const std::string& clausePhonemes, uint32_t terminator, const eSpeakPhonemeConfig& config,
                  const PhonemeMap* substitutions, std::vector<std::vector<char32_t>>& sentences, bool& sentenceOpen);

// Appends the text's sentences of phonemes. Raises std::runtime_error
// "Failed to set eSpeak-ng voice" when the voice cannot be selected.
void phonemize_eSpeak(std::string text, eSpeakPhonemeConfig& config, std::vector<std::vector<char32_t>>& sentences);

// The text's own code points (optionally case-mapped, NFD, substituted) as one sentence.
void phonemize_codepoints(std::string text, CodepointsPhonemeConfig& config,
                          std::vector<std::vector<char32_t>>& sentences);

}  // namespace piper

// The configuration of every espeak_wrapper_Phoneticize call (voice "en-US").
extern piper::eSpeakPhonemeConfig eSpeakConfig;
// pad "_", start "^", end "$", pads between, start and end added, built-in table.
extern piper::PhonemeIdConfig idConfig;
// espeak-ng's data folder: the build's TALVEX_ESPEAK_DATA_DIR (Debian's
// espeak-ng-data folder). The environment variable TALVEX_ESPEAK_DATA_DIR,
// read by espeak_wrapper_Initialize, overrides it.
extern const char* const DICT_PATH;

// Initialises espeak-ng (synchronous mode, data at DICT_PATH, never ending the
// process on missing data); returns its sample rate. Raises std::runtime_error
// "Failed to initialize eSpeak" when espeak-ng cannot start.
int espeak_wrapper_Initialize();
// Does nothing: espeak-ng stays initialised until the process ends.
void espeak_wrapper_Finalize();
// Phoneme ids of the text, all sentences one after the other, each framed by
// the start and end ids. Raises std::logic_error for a null text and
// std::runtime_error when espeak-ng is not initialised or the voice fails.
std::vector<unsigned int> espeak_wrapper_Phoneticize(const char* text);
