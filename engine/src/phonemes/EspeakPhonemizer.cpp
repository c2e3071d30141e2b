#include "phonemes/EspeakPhonemizer.h"

#include <espeak-ng/speak_lib.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "StringUtils.h"
#include "espeak_input.h"

#ifndef TALVEX_ESPEAK_DATA_DIR
#define TALVEX_ESPEAK_DATA_DIR "/usr/lib/x86_64-linux-gnu/espeak-ng-data"
#endif

piper::eSpeakPhonemeConfig eSpeakConfig;
piper::PhonemeIdConfig idConfig;
const char* const DICT_PATH = TALVEX_ESPEAK_DATA_DIR;

namespace {

// Set once espeak-ng has started with its data; phonemize calls before that
// would reach an unprepared espeak-ng, which crashes instead of failing.
std::atomic<bool> espeakReady{false};

// Consecutive calls that may leave the text pointer where it was before
// espeak-ng is taken to be stuck.
constexpr int kMaxStalledClauses = 8;

std::vector<char32_t> toCodePoints(const icu::UnicodeString& text) {
  std::vector<char32_t> out;
  out.reserve(static_cast<size_t>(text.length()));
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    out.push_back(static_cast<char32_t>(text.char32At(i)));
  }
  return out;
}

// Canonical decomposition (form D); malformed UTF-8 becomes U+FFFD on the way in.
// The text is made stream-safe first: reordering a long run of marks would
// take quadratic time.
icu::UnicodeString decomposed(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error("Unicode decomposition unavailable");
  icu::UnicodeString result = nfd->normalize(StringUtils::streamSafe(text), status);
  if (U_FAILURE(status)) throw std::runtime_error("Unicode decomposition failed");
  return result;
}

void appendSubstituted(const std::vector<char32_t>& codePoints, const piper::PhonemeMap* substitutions,
                       std::vector<char32_t>& out) {
  for (char32_t codePoint : codePoints) {
    if (substitutions) {
      auto found = substitutions->find(codePoint);
      if (found != substitutions->end()) {
        out.insert(out.end(), found->second.begin(), found->second.end());
        continue;
      }
    }
    out.push_back(codePoint);
  }
}

bool isSpace(char32_t c) {
  return c == U' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Marks that may follow a clause's punctuation inside the clause: closing quotes and brackets.
bool isClosingMark(char32_t c) {
  switch (c) {
    case U'"': case U'\'': case U')': case U']': case U'}':
    case 0x2019: case 0x201D: case 0x00BB: case 0x203A:
    case 0x300D: case 0x300F: case 0xFF09: case 0xFF3D:
      return true;
    default:
      return false;
  }
}

// Terminator of a clause whose text ends at end (exclusive), or kClauseNone
// when the last mark before trailing space and closing marks is none of ours.
// espeak-ng also ends a clause at a dash between blanks (its punctuation table
// gives em and en dash the semicolon's code) and ends the sentence at a blank
// line: a run of blanks holding two line breaks.
uint32_t terminatorBefore(const std::vector<char32_t>& text, size_t end) {
  int lineBreaks = 0;
  while (end > 0 && (isSpace(text[end - 1]) || isClosingMark(text[end - 1]))) {
    const char32_t c = text[end - 1];
    // CR LF counts once; a lone CR or LF, and the line and paragraph separators, once each.
    if (c == U'\n' || c == 0x2028 || c == 0x2029 || (c == U'\r' && (end == text.size() || text[end] != U'\n')))
      ++lineBreaks;
    --end;
  }
  const uint32_t none = lineBreaks >= 2 ? piper::kClauseSentenceEnd : piper::kClauseNone;
  if (end == 0) return none;
  switch (text[end - 1]) {
    case U'.':
      // Two or more dots are an ellipsis: a pause, not a full stop.
      if (end >= 2 && text[end - 2] == U'.') return none;
      return piper::kClausePeriod;
    case 0x3002: case 0xFF0E:
      return piper::kClausePeriod;
    case U'?': case 0xFF1F:
      return piper::kClauseQuestion;
    case U'!': case 0xFF01:
      return piper::kClauseExclamation;
    case U',': case 0xFF0C: case 0x3001:
      return piper::kClauseComma;
    case U':': case 0xFF1A:
      return piper::kClauseColon;
    case U';': case 0xFF1B:
      return piper::kClauseSemicolon;
    case 0x2013: case 0x2014:
      return piper::kClauseSemicolon;
    default:
      return none;
  }
}

}  // namespace

namespace piper {

const std::map<std::string, PhonemeMap> DEFAULT_PHONEME_MAP = {
    {"pt-br", {{U'c', {U'k'}}}},
};

uint32_t clauseTerminatorFromConsumedText(std::string_view consumed, bool textUsedUp) {
  std::vector<char32_t> text =
      toCodePoints(icu::UnicodeString::fromUTF8(icu::StringPiece(consumed.data(), static_cast<int32_t>(consumed.size()))));
  uint32_t terminator = terminatorBefore(text, text.size());
  if (terminator != kClauseNone || textUsedUp || text.empty()) return terminator;
  // The last code point was espeak-ng's look at the next clause.
  return terminatorBefore(text, text.size() - 1);
}

void appendClause(const std::string& clausePhonemes, uint32_t terminator, const eSpeakPhonemeConfig& config,
                  const PhonemeMap* substitutions, std::vector<std::vector<char32_t>>& sentences, bool& sentenceOpen) {
  icu::UnicodeString clause = decomposed(icu::UnicodeString::fromUTF8(clausePhonemes));
  if (!sentenceOpen || sentences.empty()) {
    sentences.emplace_back();
    sentenceOpen = true;
  }
  std::vector<char32_t> phonemes;
  appendSubstituted(toCodePoints(clause), substitutions, phonemes);

  std::vector<char32_t>& sentence = sentences.back();
  bool insideSwitchMark = false;
  for (char32_t phoneme : phonemes) {
    if (!config.keepLanguageSwitches) {
      // "(fr)" and the like: espeak-ng names the language it switches to.
      if (insideSwitchMark) {
        if (phoneme == U')') insideSwitchMark = false;
        continue;
      }
      if (phoneme == U'(') {
        insideSwitchMark = true;
        continue;
      }
    }
    sentence.push_back(phoneme);
  }

  switch (terminator & kClausePunctuationMask) {
    case kClausePeriod:
      sentence.push_back(config.periodPhoneme);
      break;
    case kClauseQuestion:
      sentence.push_back(config.questionPhoneme);
      break;
    case kClauseExclamation:
      sentence.push_back(config.exclamationPhoneme);
      break;
    case kClauseComma:
      sentence.push_back(config.commaPhoneme);
      sentence.push_back(config.spacePhoneme);
      break;
    case kClauseColon:
      sentence.push_back(config.colonPhoneme);
      sentence.push_back(config.spacePhoneme);
      break;
    case kClauseSemicolon:
      sentence.push_back(config.semicolonPhoneme);
      sentence.push_back(config.spacePhoneme);
      break;
    default:
      break;
  }
  if (terminator & kClauseSentenceEnd) sentenceOpen = false;
}

namespace {
void phonemizePiece(const std::string& text, const eSpeakPhonemeConfig& config, const PhonemeMap* substitutions,
                    size_t sentencesBefore, std::vector<std::vector<char32_t>>& sentences, bool& sentenceOpen);
}  // namespace

void phonemize_eSpeak(std::string text, eSpeakPhonemeConfig& config, std::vector<std::vector<char32_t>>& sentences) {
  if (espeak_SetVoiceByName(config.espeakVoice.c_str()) != EE_OK) {
    throw std::runtime_error("Failed to set eSpeak-ng voice");
  }

  std::shared_ptr<PhonemeMap> substitutions = config.substitutions;
  if (!substitutions) {
    auto found = DEFAULT_PHONEME_MAP.find(config.espeakVoice);
    if (found != DEFAULT_PHONEME_MAP.end()) substitutions = std::make_shared<PhonemeMap>(found->second);
  }

  // espeak-ng 1.51 crashes on some ordinary texts (see espeak_input.h): it
  // gets the text with those characters blanked, in pieces short enough for
  // it. Texts of up to a piece's length without such characters reach it
  // exactly as before.
  const std::string safeText = talvex::espeak_input::withoutLanguageSwitches(text, config.espeakVoice);
  const size_t sentencesBefore = sentences.size();
  bool sentenceOpen = false;
  for (std::string_view piece :
       talvex::espeak_input::boundedPieces(safeText, talvex::espeak_input::kMaxPieceBytes, false)) {
    phonemizePiece(std::string(piece), config, substitutions.get(), sentencesBefore, sentences, sentenceOpen);
  }
}

namespace {

// The clause loop over one piece; sentenceOpen carries over between pieces.
void phonemizePiece(const std::string& text, const eSpeakPhonemeConfig& config, const PhonemeMap* substitutions,
                    size_t sentencesBefore, std::vector<std::vector<char32_t>>& sentences, bool& sentenceOpen) {
  // espeak-ng reads from (and advances a pointer into) this copy.
  const char* const textBegin = text.c_str();
  const char* const textEnd = textBegin + text.size();
  const void* textPointer = textBegin;
  int stalledClauses = 0;

  while (textPointer != nullptr) {
    const char* clauseStart = static_cast<const char*>(textPointer);
    const char* clause = espeak_TextToPhonemes(&textPointer, espeakCHARS_AUTO, espeakPHONEMES_IPA);
    if (clause == nullptr) throw std::logic_error("basic_string::_M_construct null not valid");
    std::string clausePhonemes(clause);  // espeak-ng's buffer: valid until its next call

    const char* clauseEnd = static_cast<const char*>(textPointer);
    const bool usedUp = clauseEnd == nullptr;
    if (usedUp) {
      clauseEnd = textEnd;
    } else if (clauseEnd < clauseStart || clauseEnd > textEnd) {
      throw std::runtime_error("eSpeak-ng moved outside the text");
    }
    if (!usedUp && clauseEnd == clauseStart) {
      if (++stalledClauses > kMaxStalledClauses) throw std::runtime_error("eSpeak-ng made no progress");
    } else {
      stalledClauses = 0;
    }

    uint32_t terminator = clauseTerminatorFromConsumedText(
        std::string_view(clauseStart, static_cast<size_t>(clauseEnd - clauseStart)), usedUp);

    // espeak-ng may hand out one last empty clause after a text that ends in
    // punctuation followed by a closing mark; it would only open an empty
    // sentence behind the real ones.
    if (usedUp && clausePhonemes.empty() && terminator == kClauseNone && !sentenceOpen &&
        sentences.size() > sentencesBefore) {
      break;
    }
    appendClause(clausePhonemes, terminator, config, substitutions, sentences, sentenceOpen);
  }
}

}  // namespace

void phonemize_codepoints(std::string text, CodepointsPhonemeConfig& config,
                          std::vector<std::vector<char32_t>>& sentences) {
  icu::UnicodeString unicodeText = icu::UnicodeString::fromUTF8(text);
  switch (config.casing) {
    case casing_lower:
      unicodeText.toLower(icu::Locale::getRoot());
      break;
    case casing_upper:
      unicodeText.toUpper(icu::Locale::getRoot());
      break;
    case casing_fold:
      unicodeText.foldCase();
      break;
    default:
      break;
  }
  std::vector<char32_t> sentence;
  appendSubstituted(toCodePoints(decomposed(unicodeText)), config.phonemeMap.get(), sentence);
  sentences.push_back(std::move(sentence));
}

}  // namespace piper

int espeak_wrapper_Initialize() {
  const char* overridePath = std::getenv("TALVEX_ESPEAK_DATA_DIR");
  const char* dataPath = (overridePath && *overridePath) ? overridePath : DICT_PATH;
  // Never let espeak-ng end the process on missing data; it then answers 0
  // instead of its sample rate.
  int sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, dataPath, espeakINITIALIZE_DONT_EXIT);
  if (sampleRate <= 0) throw std::runtime_error("Failed to initialize eSpeak");
  espeakReady = true;
  return sampleRate;
}

void espeak_wrapper_Finalize() {}

std::vector<unsigned int> espeak_wrapper_Phoneticize(const char* text) {
  if (text == nullptr) throw std::logic_error("basic_string::_M_construct null not valid");
  if (!espeakReady) throw std::runtime_error("eSpeak is not initialized");

  eSpeakConfig.espeakVoice = "en-US";
  std::vector<std::vector<char32_t>> sentences;
  piper::phonemize_eSpeak(text, eSpeakConfig, sentences);

  std::vector<unsigned int> result;
  std::map<char32_t, unsigned long long> missing;  // dropped: unknown phonemes are only skipped
  for (const auto& sentence : sentences) {
    std::vector<long long> ids;
    piper::phonemes_to_ids(sentence, idConfig, ids, missing);
    for (long long id : ids) result.push_back(static_cast<unsigned int>(id));
  }
  return result;
}
