// eSpeak phonemizer: clause terminators, clause post-processing and the ids of
// whole texts through espeak-ng's English voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "phonemes/EspeakPhonemizer.h"
#include "../../../foundation/tests/CpuTimeBudget.h"

namespace {

using Sentence = std::vector<char32_t>;
using Ids = std::vector<unsigned int>;

// These ids must agree with the table pinned in phoneme_ids_test.cpp, where a code point's
// position is its id: the comma U+002C is the tenth-row style entry at index 8, so kComma is 8.
constexpr unsigned kStart = 1, kPad = 0, kEnd = 2, kSpace = 3, kExclamation = 4, kComma = 8, kFullStop = 10,
                   kColon = 11, kSemicolon = 12, kQuestion = 13;

// Splits a result into its framed sentences (each "1, 0, ..., 2").
std::vector<Ids> framedSentences(const Ids& ids) {
  // The end id closes a sentence and is kept as its last element, so 1,0,20,0,2,1,0,2 splits into
  // 1,0,20,0,2 and 1,0,2. Splitting on the bare value works because the table gives id 2 to the
  // end mark alone.
  std::vector<Ids> sentences;
  Ids current;
  for (unsigned id : ids) {
    current.push_back(id);
    if (id == kEnd) {
      sentences.push_back(current);
      current.clear();
    }
  }
  // Leftover ids mean the last sentence has no end id. They are not part of the returned list, so
  // this check is what reports them; it is non-fatal, and the caller still gets the closed
  // sentences.
  EXPECT_TRUE(current.empty()) << "ids after the last end id";
  return sentences;
}

bool contains(const Ids& ids, const Ids& run) {
  // The run has to appear contiguously and in order. An empty run would match any non-empty ids,
  // so callers pass at least one id.
  return std::search(ids.begin(), ids.end(), run.begin(), run.end()) != ids.end();
}

TEST(EspeakTerminator, ReadFromTheConsumedText) {
  struct Case {
    const char* consumed;
    // When false, the last code point already belongs to the next clause: in "a, b" that is the b,
    // and the comma before it closes the clause. When true, the text's own last characters decide,
    // so "ow are you?" is a question, while the dot in ".5 is ok" counts for nothing because words
    // follow it.
    bool usedUp;
    uint32_t expected;
  };
  // Consumed texts as espeak-ng reports them: it stops one code point into the
  // next clause unless the text is used up.
  const Case cases[] = {
      {"Hello world. H", false, piper::kClausePeriod},
      {"ow are you?", true, piper::kClauseQuestion},
      {"a, b", false, piper::kClauseComma},
      {": c", false, piper::kClauseColon},
      {"; d", false, piper::kClauseSemicolon},
      {"! e", false, piper::kClauseExclamation},
      {"Hi?! t", false, piper::kClauseExclamation},
      {"He said \"hi.\"", false, piper::kClausePeriod},
      {"Wait!\"", false, piper::kClauseExclamation},
      {"x.)", false, piper::kClausePeriod},
      {"a,  b", false, piper::kClauseComma},
      {"1. 2", false, piper::kClausePeriod},
      {".5 is ok", true, piper::kClauseNone},
      {"Hello. ", true, piper::kClausePeriod},
      {"one... T", false, piper::kClauseNone},
      {"one\xE2\x80\xA6t", false, piper::kClauseNone},
      {"He paused \xE2\x80\x94 t", false, piper::kClauseSemicolon},
      {"Yes \xE2\x80\x93 n", false, piper::kClauseSemicolon},
      {"first\n\ns", false, piper::kClauseSentenceEnd},
      {"first\r\n\r\ns", false, piper::kClauseSentenceEnd},
      {"first\n \n", true, piper::kClauseSentenceEnd},
      {"one...\n\nT", false, piper::kClauseSentenceEnd},
      {"first\r\ns", false, piper::kClauseNone},
      {"first\ns", false, piper::kClauseNone},
      {"a \xE3\x80\x82 b", false, piper::kClausePeriod},
      {"", true, piper::kClauseNone},
      {"end", true, piper::kClauseNone},
  };
  // Three results are easy to break: "Hi?! t" takes the last mark of the run, "one... T" yields no
  // terminator although it has full stops, and the same dots before a blank line do end the
  // sentence. A single line break, with or without a carriage return, ends nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(piper::clauseTerminatorFromConsumedText(c.consumed, c.usedUp), c.expected) << c.consumed;
  }
}

TEST(EspeakClause, PunctuationSwitchMarksDecompositionAndSubstitution) {
  struct Case {
    const char* name;
    std::string clause;
    uint32_t terminator;
    bool keepSwitches;
    bool portugueseMap;
    Sentence expected;
    // Expected value of the open flag after the call: false after a full stop, question or
    // exclamation mark, true after a comma, colon, semicolon or no terminator, because the next
    // clause then joins the same sentence.
    bool sentenceStaysOpen;
  };
  const Case cases[] = {
      {"full stop ends the sentence", "ab", piper::kClausePeriod, false, false, {U'a', U'b', U'.'}, false},
      {"question", "a", piper::kClauseQuestion, false, false, {U'a', U'?'}, false},
      {"exclamation", "a", piper::kClauseExclamation, false, false, {U'a', U'!'}, false},
      {"comma and space, sentence goes on", "a", piper::kClauseComma, false, false, {U'a', U',', U' '}, true},
      {"colon and space", "a", piper::kClauseColon, false, false, {U'a', U':', U' '}, true},
      {"semicolon and space", "a", piper::kClauseSemicolon, false, false, {U'a', U';', U' '}, true},
      {"no terminator", "a", piper::kClauseNone, false, false, {U'a'}, true},
      {"switch marks dropped, phonemes between stay", "a (fr)bɔ̃(en) c", piper::kClauseNone, false, false,
       {U'a', U' ', U'b', U'ɔ', 0x0303, U' ', U'c'}, true},
      {"unclosed mark drops the rest", "a (fr b", piper::kClauseNone, false, false, {U'a', U' '}, true},
      {"marks kept on request", "(fr)a", piper::kClauseNone, true, false, {U'(', U'f', U'r', U')', U'a'}, true},
      {"precomposed letter decomposes", "\xC3\xA7", piper::kClauseNone, false, false, {U'c', 0x0327}, true},
      {"substitution map applies", "cac", piper::kClauseNone, false, true, {U'k', U'a', U'k'}, true},
      {"malformed UTF-8 becomes U+FFFD", "a\xFF", piper::kClauseNone, false, false, {U'a', 0xFFFD}, true},
  };
  for (const Case& c : cases) {
    piper::eSpeakPhonemeConfig config;
    config.keepLanguageSwitches = c.keepSwitches;
    // A null pointer means no substitution. at() throws if the built-in maps lack "pt-br", so a
    // renamed key fails here instead of silently testing without a map.
    const piper::PhonemeMap* substitutions = c.portugueseMap ? &piper::DEFAULT_PHONEME_MAP.at("pt-br") : nullptr;
    std::vector<Sentence> sentences;
    // Starting with no sentence and the flag false makes appendClause create the sentence itself,
    // hence the expected size of 1 even for a clause without terminator.
    bool open = false;
    piper::appendClause(c.clause, c.terminator, config, substitutions, sentences, open);
    // This must be fatal, since the next check indexes sentences[0]. It also ends the whole test,
    // so cases after a failing one are not run.
    ASSERT_EQ(sentences.size(), 1u) << c.name;
    EXPECT_EQ(sentences[0], c.expected) << c.name;
    EXPECT_EQ(open, c.sentenceStaysOpen) << c.name;
  }
}

TEST(EspeakClause, CommaContinuesTheSentenceAndFullStopOpensANewOne) {
  piper::eSpeakPhonemeConfig config;
  std::vector<Sentence> sentences;
  // The flag carries state between the three calls and must be passed on unchanged. The comma
  // leaves it true, so b lands in sentences[0]; the full stop sets it false, so c starts
  // sentences[1].
  bool open = false;
  piper::appendClause("a", piper::kClauseComma, config, nullptr, sentences, open);
  piper::appendClause("b", piper::kClausePeriod, config, nullptr, sentences, open);
  piper::appendClause("c", piper::kClauseNone, config, nullptr, sentences, open);
  ASSERT_EQ(sentences.size(), 2u);
  EXPECT_EQ(sentences[0], (Sentence{U'a', U',', U' ', U'b', U'.'}));
  EXPECT_EQ(sentences[1], (Sentence{U'c'}));
}

TEST(EspeakCodepoints, TextItselfAsOneSentence) {
  piper::CodepointsPhonemeConfig config;
  config.casing = piper::casing_lower;
  std::vector<Sentence> sentences;
  // The literal is split because a hex escape takes every hex digit that follows, and the A would
  // otherwise be read as part of \x87. The bytes are U+00C7, which is lowercased and decomposed to
  // c plus U+0327, followed by a.
  piper::phonemize_codepoints("\xC3\x87" "A", config, sentences);
  ASSERT_EQ(sentences.size(), 1u);
  EXPECT_EQ(sentences[0], (Sentence{U'c', 0x0327, U'a'}));
}

// 40,000 marks with no letter: decomposed in linear time (reordering the
// whole run took over a second), each 30 of them ordered and followed by a
// grapheme joiner.
TEST(EspeakCodepoints, LongRunOfMarksDecomposesInLinearTime) {
  constexpr char32_t kSheva = 0x05B0, kHiriq = 0x05B4, kJoiner = 0x034F;
  std::string text;
  // Each pair is in the wrong canonical order, since hiriq has combining class 14 and sheva 10.
  // With no letter in between, nothing breaks up the run, which is what makes reordering it as a
  // whole so expensive.
  for (int i = 0; i < 20000; ++i) text += "\u05B4\u05B0";  // the higher combining class first
  piper::CodepointsPhonemeConfig config;
  std::vector<Sentence> sentences;
  // The timed call also fills sentences, which is compared below, so a fast but wrong result fails
  // too. The limit is half a second, multiplied by the slowdown factor for sanitizer builds.
  EXPECT_LT(talvex_test::threadCpuSeconds([&] { piper::phonemize_codepoints(text, config, sentences); }),
            0.5 * talvex_test::kSanitizerSlowdown);
  // Thirty input marks are 15 pairs. Sorted by combining class they become 15 shevas, then 15
  // hiriqs, and the joiner makes the block 31 code points long.
  Sentence block(15, kSheva);
  block.insert(block.end(), 15, kHiriq);
  block.push_back(kJoiner);
  Sentence expected;
  // 40,000 marks are 1,333 full blocks of 30 with 10 left over. Those 10 are five pairs, sorted
  // the same way but without a joiner, for 1,333 * 31 + 10 = 41,333 code points in total.
  for (int i = 0; i < 1333; ++i) expected.insert(expected.end(), block.begin(), block.end());
  expected.insert(expected.end(), 5, kSheva);
  expected.insert(expected.end(), 5, kHiriq);
  ASSERT_EQ(sentences.size(), 1u);
  EXPECT_TRUE(sentences[0] == expected);
}

class EspeakWrapper : public ::testing::Test {
protected:
  // Runs once before the first test of the suite, so all tests here share one espeak-ng
  // initialisation. A result of zero or less counts as failure.
  static void SetUpTestSuite() { ASSERT_GT(espeak_wrapper_Initialize(), 0); }
};

TEST_F(EspeakWrapper, TwoSentencesGiveTwoFramedSequences) {
  Ids ids = espeak_wrapper_Phoneticize("Hello world. How are you?");
  std::vector<Ids> sentences = framedSentences(ids);
  ASSERT_EQ(sentences.size(), 2u);
  for (const Ids& sentence : sentences) {
    // The shortest sentence with one phoneme is start, pad, phoneme, pad, end. Fewer than five ids
    // would make the index checks below meaningless or out of range.
    ASSERT_GE(sentence.size(), 5u);
    EXPECT_EQ(sentence[0], kStart);
    EXPECT_EQ(sentence[1], kPad);
    // Phonemes sit at even positions from 2 and each is followed by a pad, so every odd position
    // from 3 must be a pad. The bound stops the loop before the end id.
    for (size_t i = 3; i + 1 < sentence.size(); i += 2) EXPECT_EQ(sentence[i], kPad) << i;
  }
  // h (20) opens both sentences: "həlˈoʊ ..." and "hˈaʊ ..."
  EXPECT_EQ(sentences[0][2], 20u);
  EXPECT_EQ(sentences[1][2], 20u);
  // The end id occurs once per split sentence, as its last element, so finding this run proves
  // that the punctuation is the final phoneme.
  EXPECT_TRUE(contains(sentences[0], {kFullStop, kPad, kEnd}));
  EXPECT_TRUE(contains(sentences[1], {kQuestion, kPad, kEnd}));
  EXPECT_EQ(eSpeakConfig.espeakVoice, "en-US");
}

TEST_F(EspeakWrapper, ClausePunctuationBecomesItsIds) {
  struct Case {
    const char* text;
    Ids run;
    size_t sentences;
  };
  const Case cases[] = {
      {"one, two", {kComma, kPad, kSpace, kPad}, 1},
      {"one: two", {kColon, kPad, kSpace, kPad}, 1},
      {"one; two", {kSemicolon, kPad, kSpace, kPad}, 1},
      {"Stop! Go", {kExclamation, kPad, kEnd}, 2},
      {"He said \"hi.\"", {kFullStop, kPad, kEnd}, 1},
      {"caf\xE9 ok.", {kFullStop, kPad, kEnd}, 1},  // not UTF-8: read as an 8-bit text
      // espeak-ng ends a clause at a dash between blanks, and the sentence at a blank line.
      {"Yes \xE2\x80\x94 no.", {kSemicolon, kPad, kSpace, kPad}, 1},
      {"Yes \xE2\x80\x93 no.", {kSemicolon, kPad, kSpace, kPad}, 1},
      {"Hello\n\nworld", {kPad, kEnd, kStart}, 2},
      {"Hello\r\n\r\nworld", {kPad, kEnd, kStart}, 2},
      {"Hello\nworld", {kStart, kPad}, 1},
  };
  for (const Case& c : cases) {
    Ids ids = espeak_wrapper_Phoneticize(c.text);
    // For "Hello\nworld" the run is merely the opening frame, so the sentence count below is the
    // check that matters: one line break must not split the text.
    EXPECT_TRUE(contains(ids, c.run)) << c.text;
    EXPECT_EQ(framedSentences(ids).size(), c.sentences) << c.text;
  }
}

TEST_F(EspeakWrapper, EmptyTextStillGivesOneSentence) {
  // The result is an empty frame and not an empty list, the same ids that phonemes_to_ids gives
  // for a sentence without phonemes.
  EXPECT_EQ(espeak_wrapper_Phoneticize(""), (Ids{kStart, kPad, kEnd}));
}

TEST_F(EspeakWrapper, NullTextIsALogicError) {
  EXPECT_THROW(espeak_wrapper_Phoneticize(nullptr), std::logic_error);
}

TEST_F(EspeakWrapper, VoiceThatDoesNotExistIsReported) {
  piper::eSpeakPhonemeConfig config;
  config.espeakVoice = "no-such-voice-xx";
  std::vector<Sentence> sentences;
  // The try block is needed to compare the message, as EXPECT_THROW checks only the type. The bad
  // voice is set in a local config, leaving the wrapper's eSpeakConfig as it is.
  try {
    piper::phonemize_eSpeak("hello", config, sentences);
    FAIL() << "expected std::runtime_error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Failed to set eSpeak-ng voice");
  }
}

}  // namespace

TEST_F(EspeakWrapper, TextsThatCrashedEspeakGiveIds) {
  // Each of these ended the worker inside espeak-ng: a long run of spelled
  // letters smashed its stack, characters it hands to another language's
  // rules read freed memory (the sanitizer build shows the latter).
  std::string dotted;
  // Gives 200 characters: 100 single letters, each followed by a dot.
  for (int i = 0; i < 25; ++i) dotted += "a.b.c.d.";
  // The phrase has 33 characters, so the loop stops after 3,031 copies, at 100,023. Its only
  // punctuation is commas, so no full stop divides the text.
  std::string longText;
  while (longText.size() < 100000) longText += "Many words, then some more words ";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"spelled run", dotted},
      {"Hangul jamo alone", "\xe1\x87\x98"},
      {"jamo among words", "hello \xe1\x87\x98 world"},
      {"Gujarati sign among others", "\xf0\x96\xa3\xab\xf0\x9a\x86\x87" "c]\xe0\xab\xb3\xf0\x9d\x81\xa4"},
      {"Armenian among syllabics", "\xe1\xa2\xbc\xd5\x8e\xe9\xbc\x92r\xe1\x92\x96"},
      {"100,000 characters", longText},
  };
  for (const Case& c : cases) {
    const std::vector<unsigned int> ids = espeak_wrapper_Phoneticize(c.text.c_str());
    // Returning from the call at all is the main check. The exact ids depend on espeak-ng's rules,
    // so only a minimum is required.
    EXPECT_GE(ids.size(), 2u) << c.what;
  }
  // Ordinary text is phonemized as before: a short sentence is one piece.
  const std::vector<unsigned int> plain = espeak_wrapper_Phoneticize("Hello world.");
  // Equal results show that one call leaves no state behind that changes the next.
  const std::vector<unsigned int> again = espeak_wrapper_Phoneticize("Hello world.");
  EXPECT_EQ(plain, again);
}

