// English normaliser: the whole pipeline, and each handler on its own pattern
// (abbreviations, words with digits, symbols, e-mail addresses, phone numbers,
// numbers and years).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/en/EnEngine.h"
#include "engines/en/en_normalizer.h"
#include "normalizer_cases.h"
#include "StringUtils.h"

namespace {

using normalizer_cases::Case;
using normalizer_cases::expectPass;
using normalizer_cases::TestEngine;

namespace nz = lexon::en::normalizer;

// Expected strings are matched to the last space. A full stop, comma or exclamation mark turns
// into " , ", so "end." gives "end , " with a space after the pause. Words in capitals come out
// between "&%" and "%&". The hyphens that the number handlers write, as in "twenty-first", are
// gone by the end of the pipeline.
TEST(EnNormalizerPipeline, ReadsTextIntoWordsPausesAndMarkers) {
  TestEngine engine;
  // Several rows depend on the order of the steps. "MR. BROWN" is expanded in capitals first, so
  // MISTER is then marked just as BROWN is. "#7" and "50%" must meet the number-and-sign handler
  // before the one that names lone symbols, or "#7" would start with "hashtag". "1984" is taken as
  // a year, while the comma in "1,984" keeps it a plain count.
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\n  ", ""},
      {"Hello, World!", "Hello , World , "},
      {"café", "cafe"},
      {"Ñandú øre", "Nandu ore"},
      {"NASA rocks", "&%NASA%& rocks"},
      {"U.S.A.", "&%U%& , &%S%& , &%A%& , "},
      {"'hi'", "'hi'"},
      {"\u2018hi", "hi"},
      {"v.2", "v. two "},
      {"end.", "end , "},
      {"a\u00a0b", "a b"},
      {"line one\nline two", "line one line two"},
      {"(see [this] {now})", "see this now"},
      {"well-known", "well known"},
      {"wait - what", "wait , what"},
      {"Tom & Jerry", "Tom and Jerry"},
      {"50%", "fifty percent"},
      {"#7", "number seven"},
      {"tag #", "tag hashtag "},
      {"21st", "twenty first"},
      {"1984", "nineteen eighty four"},
      {"2100", "two thousand , one hundred"},
      {"1,984", "one thousand , nine hundred and eighty four"},
      {"2.5.", "two point five , "},
      {"Dr. Smith", "doctor Smith"},
      {"MR. BROWN", "&%MISTER%& &%BROWN%&"},
      {"mp3", "mp three"},
      {"john.doe@example.com", "john , doe at example dot com"},
      {"+1 (212) 555-0100", " plus one , two one two , five five five , zero one zero zero , "},
      {"a € b", "a  b"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::en::normalize(&engine, c.input), c.expected) << "input: " << c.input;
}

// A number is read only where it starts a word and ends at white space,
// punctuation other than a colon, a period or colon not followed by a digit,
// or the end of the text; a clock time needs two digits of minutes. The
// digits after a comma with no space are read once commas are spaced, and
// both sides of a colon between digits that is no clock time are read apart.
// (Both used to reach the bad-character pass as digits and be deleted there,
// which lost the numbers.)
TEST(EnNormalizerPipeline, DigitsAfterACommaOrAroundAColonAreReadApart) {
  TestEngine engine;
  // A comma groups digits when three follow it, as in "1,984"; in "1,2,3" it separates a list and
  // stays as a pause. "3:2" has one digit after the colon and "3:20" has two, so they take
  // different routes, yet neither leaves a pause between the numbers.
  const std::vector<Case> cases = {
      {"1,1,1", "one , one , one"},
      {"rated 1,2,3 stars", "rated one , two , three stars"},
      {"score 3:2 today", "score three two today"},
      {"1:1", "one one"},
      // With a space after each comma, or two digits of minutes, every digit is read.
      {"1, 1, 1", "one , one , one"},
      {"rated 1, 2, 3 stars", "rated one , two , three stars"},
      {"score 3:20 today", "score three twenty today"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::en::normalize(&engine, c.input), c.expected) << "input: " << c.input;
}

// Matching is by whole word and by exact case, and punctuation counts as part of the word: "ok!"
// is replaced but "ok" is not, and "Colour" misses the entry for "colour". The step has to run
// before words are split at digits, otherwise "R2" would already be "R 2" and its entry could not
// match.
TEST(EnNormalizerPipeline, SpecialCasesReplaceWholeWordsFirst) {
  TestEngine engine;
  engine.special_cases = {{"colour", "color"}, {"ok!", "okay"}, {"R2", "are two"}};
  const std::vector<Case> cases = {
      {"colour me", "color me"},
      {"Colour me", "Colour me"},
      {"ok! ok", "okay ok"},
      {"R2 ok", "are two ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::en::normalize(&engine, c.input), c.expected) << "input: " << c.input;
  // The step itself collapses white space and ends a non-empty text with one space.
  EXPECT_EQ(lexon::en::replace_special_cases(&engine, " colour \n me\t"), "color me ");
  EXPECT_EQ(lexon::en::replace_special_cases(&engine, ""), "");
}

TEST(EnNormalizerPipeline, IllFormedUtf8Throws) {
  TestEngine engine;
  // The byte 0xff can never occur in UTF-8, so the text is refused with an exception instead of
  // being read in part. The space after the escape is needed: "b" is a hex digit and would
  // otherwise join it.
  EXPECT_THROW(lexon::en::normalize(&engine, std::string("a\xff b")), std::range_error);
}

// The rows fit a rule on Unicode character names: "LATIN SMALL LETTER O WITH STROKE" cut at WITH
// names a plain "o", though "ø" has no canonical decomposition to split. "æ", "ß" and "€" have no
// WITH in their names and stay. Runs of white space also shrink to one space.
TEST(EnNormalizerSteps, StripDiacriticsCutsTheNameAtWith) {
  const std::vector<Case> cases = {
      {"é", "e"}, {"Ñ", "N"}, {"ø", "o"}, {"\u03ac", "\u03b1"}, {"a  \t b", "a b"}, {"æ ß €", "æ ß €"},
  };
  for (const Case& c : cases) EXPECT_EQ(nz::strip_diacritics(c.input), c.expected) << "input: " << c.input;
}

TEST(EnNormalizerSteps, MultilinePatternIsJoined) {
  // Line breaks and indentation lay the pattern out and are not matched. Joined, it is "(a)|(b)",
  // so "a" and "b" each become "X" and "c" is left. Taken literally, the first branch would need a
  // line break and two spaces before the "a".
  const std::string pattern = "\n  (a)|\n(b)\n";
  EXPECT_EQ(lexon::en::run_multiline_regex(pattern, [](const lexon::Match&) { return std::string("X"); }, "abc"),
            "XXc");
}

TEST(EnNormalizerSteps, BadCharacterPurgeKeepsOnlyMarkersAroundCapitals) {
  // The callback receives the whole text besides the match. The text is converted to UTF-32 first,
  // so that a character such as "€" is a single unit.
  auto purge = [](const std::string& text) {
    const std::u32string u32 = StringUtils::u8_to_u32(text);
    return StringUtils::u32_to_u8(lexon::en::bad_chars_pattern.sub(
        lexon::MatchCallbackU32([&u32](const lexon::Match& m) { return lexon::en::_purge_bad_chars(u32, m); }),
        u32));
  };
  // Markers survive around plain capitals; the dot in "U.S" and the small letters in "ab" cost
  // them theirs, though the content stays. In "A&B 12 €" the ampersand, the digits and the euro
  // sign go while both spaces remain. Digits are deleted here, so numbers must be in words before
  // this step.
  const std::vector<Case> cases = {
      {"&%NASA%& go", "&%NASA%& go"},
      {"&%U.S%&", "U.S"},
      {"A&B 12 €", "AB  "},
      {"x &%ab%&", "x ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(purge(c.input), c.expected) << "input: " << c.input;
}

// The handler drops the period and adds a space of its own, which keeps "Dr.Smith" apart as
// "doctor Smith" and doubles the space in "Dr. Smith"; the full pipeline gives a single one. Other
// marks are kept before that space, as in "company, ". An all-capital title expands in capitals.
TEST(EnNormalizerAbbreviations, TitlesAreWrittenOut) {
  expectPass(nz::traps_words_abrv_list, nz::norm_word_abrv,
             {
                 {"Dr. Smith", "doctor  Smith"},
                 {"DR. SMITH", "DOCTOR  SMITH"},
                 {"dr.", "doctor "},
                 {"Mr", "mister "},
                 {"Drs.", "doctors "},
                 {"St.", "saint "},
                 {"Co,", "company, "},
                 {"Dr.Smith", "doctor Smith"},
                 {"Mrx", "Mrx"},
                 {"Drive", "Drive"},
                 {"Capt! Lt?", "captain!  lieutenant? "},
                 {"xMr.", "xMr."},
                 {"Mt\nX", "mount\n X"},
             });
}

// A space goes in at each change between letter and digit, so "a1b2" becomes four pieces. The
// number handlers skip digits joined to a letter before them, so this split is what lets them read
// the "3" of "mp3".
TEST(EnNormalizerWordsWithDigits, LetterAndDigitRunsAreSplit) {
  expectPass(nz::traps_words_nums, nz::norm_words_nums,
             {
                 {"abc123", "abc 123"},
                 {"a1b2", "a 1 b 2"},
                 {"4x4", "4 x 4"},
                 // Also before a mark that ends the word; not before a decimal point.
                 {"mp3,", "mp 3,"},
                 {"10am.", "10 am."},
                 {"v2.1", "v2.1"},
                 {"plain words 42", "plain words 42"},
                 {"go 2day now", "go 2 day now"},
             });
}

// Each name is put in with a space on both sides, so "b#c" cannot fuse into one word; where the
// symbol already had spaces, they double.
TEST(EnNormalizerSymbols, SymbolsAreNamed) {
  expectPass(nz::traps_misc, nz::norm_misc_symbols,
             {
                 {"Tom & Jerry", "Tom  and  Jerry"},
                 {"a%b#c@d", "a percent b hashtag c at d"},
             });
}

// The sign may stand on either side of the number and the words come out in the same order. A
// number joined to a letter, as in "x50%", is left alone.
TEST(EnNormalizerSymbols, NumberWithPercentOrNumberSign) {
  expectPass(nz::traps_bidirectional_symbols, nz::norm_bidirectional_symbols,
             {
                 {"#7", "number seven"},
                 {"7#", "number seven"},
                 {"50%", "fifty percent"},
                 {"%50", "fifty percent"},
                 {"1,000%", "one thousand percent"},
                 {"2.5%", "two point five percent"},
                 {"x50%", "x50%"},
                 {"50%.", "fifty percent."},
             });
}

// An address needs a dot after the "@", so "x@y" is untouched. The first dot of the domain is
// named and later ones stay, as in "co.uk"; dots before the "@" stay too, and the pipeline then
// turns the one in "john.doe" into a pause.
TEST(EnNormalizerSymbols, EmailAddresses) {
  expectPass(nz::traps_email, nz::norm_email,
             {
                 {"john.doe@example.com", "john.doe at example dot com"},
                 {"mail a@b.co.uk now", "mail a at b dot co.uk now"},
                 {"x@y", "x@y"},
             });
}

// Digits are set apart so that the later number step says "two one two" and not "two hundred and
// twelve". In "99212 555 0100" the last three digits of the first run are taken as the area code
// and "99" remains in front. Without a separator between the last two groups nothing matches.
TEST(EnNormalizerPhones, DigitsAreSpacedBetweenPauses) {
  auto phones = [](const std::string& text) {
    return lexon::en::run_multiline_regex(nz::traps_phones, nz::norm_phones, text);
  };
  const std::vector<Case> cases = {
      {"+1 (212) 555-0100", "  plus  1 ,  2 1 2 ,  5 5 5 ,  0 1 0 0 , "},
      {"212.555.0100", " 2 1 2 ,  5 5 5 ,  0 1 0 0 , "},
      {"44-212 555-0100", " 4 4 ,  2 1 2 ,  5 5 5 ,  0 1 0 0 , "},
      {"99212 555 0100", "99 2 1 2 ,  5 5 5 ,  0 1 0 0 , "},
      {"212 5550100", "212 5550100"},
  };
  for (const Case& c : cases) EXPECT_EQ(phones(c.input), c.expected) << "input: " << c.input;
}

// The digits decide the word and the suffix is not checked against them, so "3th" still reads as
// "third".
TEST(EnNormalizerNumbers, Ordinals) {
  expectPass(nz::traps_ordinal, nz::norm_ordinal,
             {
                 {"21st", "twenty-first"},
                 {"1,000th", "one thousandth"},
                 {"3th", "third"},
                 {"2nd.", "second."},
                 {"21stx", "21stx"},
             });
}

TEST(EnNormalizerNumbers, DecimalsAndIntegers) {
  // Digits after the point are said one by one, and a fraction of zero is left out: "12.0" is
  // "twelve".
  const std::vector<Case> cases = {
      {"3.14", "three point one four"},
      {"12.0", "twelve"},
      {"12345.6789", "one two three four five six seven eight nine "},
      {"2.5.", "two point five."},
      {"v2.5", "v2.5"},
  };
  expectPass(nz::traps_cardinal_float, nz::norm_cardinal_float, cases);
  // Nine digits are still read as a quantity; ten are spelled digit by digit, with or without
  // commas.
  expectPass(nz::traps_cardinal_int, nz::norm_cardinal_int,
             {
                 {"1234567890", "one two three four five six seven eight nine zero "},
                 {"1,234,567,890", "one two three four five six seven eight nine zero "},
                 {"123,456,789",
                  "one hundred and twenty-three million, four hundred and fifty-six thousand, seven hundred and "
                  "eighty-nine"},
                 {"1,984", "one thousand, nine hundred and eighty-four"},
                 {"7, 8", "seven, eight"},
                 {"5kg", "5kg"},
             });
}

TEST(EnNormalizerNumbers, SimpleFractionsKeepTheirValue) {
  // The numerator may run from one to ten and the denominator from two to ten. The denominator
  // turns plural once the numerator passes one: "1/3" is "one third", "2/3" is "two thirds".
  expectPass(nz::traps_fraction, nz::norm_fraction,
             {
                 {"1/2", "one half"},
                 {"3/2", "three halves"},
                 {"1/4", "one quarter"},
                 {"3/4 cup", "three quarters cup"},
                 {"2/3", "two thirds"},
                 {"1/3.", "one third."},
                 {"5/8,", "five eighths,"},
                 {"10/10", "ten tenths"},
                 {"1/10", "one tenth"},
                 // Beyond ten, a denominator of one or zero, or not a word of its own.
                 {"11/2", "11/2"},
                 {"1/11", "1/11"},
                 {"24/7", "24/7"},
                 {"3/1", "3/1"},
                 {"0/4", "0/4"},
                 {"1/2/05", "1/2/05"},
                 {"x1/2", "x1/2"},
                 {"and/or", "and/or"},
             });
  TestEngine engine;
  // "1/2 /05" shows why dates must come first: the space after "1/2" would let the fraction
  // handler take it as "one half" and strand the year.
  const std::vector<Case> cases = {
      {"Mix 3/4 cup flour.", "Mix three quarters cup flour , "},
      {"about 1/2 cup", "about one half cup"},
      // A numeric date is read first.
      {"1/2/05", "January second five"},
      {"1/2 /05", "January second five"},
      // Two other numbers with a slash are read apart (they used to be left to the
      // bad-character pass, which deleted them).
      {"open 24/7", "open twenty four seven"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::en::normalize(&engine, c.input), c.expected) << "input: " << c.input;
}

TEST(EnNormalizerNumbers, Years) {
  // Four digits are read in pairs, with "oh" before a single last digit, but 2000 and 2005 are
  // read as quantities. 2100 is left for the integer handler. That handler also accepts digits
  // without commas, so years must be read before it or 1984 would become a count.
  expectPass(nz::traps_years, nz::norm_years,
             {
                 {"1984", "nineteen eighty-four"},
                 {"2099", "twenty ninety-nine"},
                 {"2100", "2100"},
                 {"1900", "nineteen hundred"},
                 {"1905", "nineteen oh-five"},
                 {"2010", "twenty ten"},
                 {"2000", "two thousand"},
                 {"2005", "two thousand and five"},
                 {"0042", "forty-two"},
                 {"1,984", "1,984"},
                 {"19845", "19845"},
             });
}

}  // namespace
