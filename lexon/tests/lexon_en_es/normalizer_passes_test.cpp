// The normaliser passes try a match only where their start test allows one,
// and the capitals markers are judged without searching the text anew.
// Each (pattern, start test) pair must find exactly the matches the plain
// whole-text substitution finds, on ordinary text and on the corners of the
// start tests (white space other than ASCII, case folding, other digits).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StringUtils.h"
#include "engines/en/en_normalizer.h"
#include "engines/de/de_normalizer.h"
#include "engines/en/normalizer_shared.h"
#include "engines/es/es_normalizer.h"

namespace {

namespace ns = lexon::normalizer_shared;
namespace st = lexon::normalizer_shared::starts;
namespace en = lexon::en::normalizer;
namespace es = lexon::es::normalizer;

struct Pass {
  const char* name;
  const lexon::RegexWrapper& pattern;
  ns::StartTest start;
};

const std::vector<std::string>& texts() {
  static const std::vector<std::string> all = {
      "WASHINGTON (Reuters) - Dr. Smith told reporters on Tuesday that the company's profits rose 12.5% in 2019, "
      "the 3rd rise in a row. \"We expect 1,250 new jobs,\" said Mr. Brown, whose office at 221 Baker St. can be "
      "reached at +1 (212) 555-0100 or press@example.com. The NASA probe, launched in 1984, travelled 4,500,000 "
      "miles; its team of 37 engineers worked with #1 priority. Gen. Lee & Capt. Ross visited Mt. Rainier with "
      "their 2nd crew of mp3 fans - a well-known group.\n",
      "MADRID (Efe) - El Sr. García dijo el martes que los beneficios crecieron un 12.5% en 2019, la 3ª subida. "
      "«Esperamos 1,250 empleos», añadió la Sra. López en prensa@ejemplo.es. La sonda recorrió 4,500,000 "
      "kilómetros; EE.UU. y el 2º grupo de fans del mp3 - un grupo bien-conocido.\n",
      "On 12/25/2020 at 9:30PM, Jan. 5th and JAN 5 and May 1st; Sept 5. 112/25/2020 and 3 / 4 / 1990.",
      "el 25/12/2020, el 25-12-2020 y el 5/dic. o 5 / Enero; hoy /enero y  /enero, 1.2.05 a las 13:15",
      "$5 5$ $3.50 $1,000,000 50¢ $5M $5 million €2.5B $5k $ 5 100 USD 100USD 100 usd 1999 USD $3 mil millones",
      "5 km 5km 1 kg 2.5 mm 25°C 10 K 5 m² 5 cm^3 9.8 m/s² 3 kW·h 3 kW * h 5 N·m 5 Nm 100 km/h 12 in. 30 pps",
      "5 kgx 5 Gb 2020 m 1,500 m 5 ms 5 mi 5 min 3 μs x5 km 5.m 7,5 m",
      // White space other than ASCII before a word, and a text that ends in white space.
      "a\u00a05 km\u2028Jan 5\u0085$5\u3000Mr. x\u2029100 USD\u000b9:30 ",
      // Code points that "^" takes for line breaks although they are not white space.
      "x\U000120285 km\U00012029Jan 5\U00010085$5\U00020085Mr. x\U0001202812/25/2020\U000120295/enero",
      // Letters that fold to ASCII under case-insensitive matching; digits other than ASCII.
      "\u017fep 5 \u017fep. 5 \u212a 5 \u0661\u0662\u0663 \u0664\u0665\u0666 \u0667\u0668\u0669\u0660",
      "x\u2018quoted\u2018 'kept' \u2013dash\u2014 well-known a - b a-b ;x: y; \u2010a",
      "a  \t b\n\n  c\r\n d\t\t",
      "&%NASA%& &%U.S%& x &%ab%& A&B 12 \u20ac \u00c6\u00d8\u00df \u00c1\u00c9 \u00d1AND\u00da",
      "john.doe@example.com mail a@b.co.uk now x@y @z",
      "50% %50 #7 7# 1,000% 2.5% x50% 50%. a%b#c@d Tom & Jerry",
      "21st 1,000th 3th 2nd. 21stx 1\u00ba 1\u00aa 2os 3er",
      "abc123 a1b2 4x4 mp3, go 2day now",
      "Dr. Smith DR. SMITH dr. Mr Drs. St. Co, Dr.Smith Mrx Drive Capt! Lt? xMr. Mt\nX Sr. SRA. n\u00fam. EE.UU. Avda, 5",
      "3.14 12.0 12345.6789 2.5. v2.5 1234567890 1,234,567,890 123,456,789 7, 8 v.2 end.",
      "Hello , , , World , , !? \"yes\" \u201cno\u201d ; : .5 a.b",
      "",
      " ",
      // Runs: digits (a date's field cannot grow), white space before a month.
      "111111 11/2/2020 1111/12/2020 12 /05/1999 123 / 4 / 5 1.2.3 7",
      "\n\n\n\n/enero\n \n /enero\u2028\u2028 -dic. \n\n5/enero\n\n  \u3000 /marzo \t\t",
      // Articles before Spanish dates and times, in any case, after white
      // space of any kind, and letters that fold to theirs.
      "a las 10:30, la 1:15 LAS  9:00 la\u00a09:00 la\n9:00 la\u017f 9:00 islas 9:00 las x 9:00 las",
      "del 5/dic. AL 25/12/2020 el\u2028 5/enero fiel 1/2/2020 Del  /enero el 5 /enero El  12 / 05 / 99 al 5",
      "\u212al 5/enero de\u212a 5/enero el 3 el 7/ al\t\t",
      // Signs after a space; fractions; days with ordinal endings after a month.
      "Cuesta 15 \u20ac y 15\u00a0\u20ac, 15  \u20ac 1,000.50 $ x5 \u20ac 5 \u20acx",
      "3/4 1/2/05 1/2 /05 x1/2 10/10 11/2 Dec. 25th JAN 5th Jan 5TH May 1st, Sep 3rd. \u017fep 2nd",
  };
  return all;
}

std::u32string marked(const lexon::Match& m) { return U"<" + static_cast<std::u32string>(m.group()) + U">"; }

void expectSameMatches(const std::vector<Pass>& passes) {
  for (const Pass& pass : passes) {
    for (const std::string& utf8 : texts()) {
      const std::u32string text = StringUtils::u8_to_u32(utf8);
      std::u32string fast = text;
      ns::passAt(pass.pattern, fast, pass.start, lexon::MatchCallbackU32(marked));
      const std::u32string plain = pass.pattern.sub(lexon::MatchCallbackU32(marked), text);
      EXPECT_EQ(StringUtils::u32_to_u8(fast), StringUtils::u32_to_u8(plain)) << pass.name << " on: " << utf8;
    }
  }
}

TEST(NormalizerPasses, EnglishStartTestsMissNoMatch) {
  expectSameMatches({
      {"brackets", en::traps_brackets, st::brackets},
      {"dashes", en::traps_dashes, st::dashes},
      {"hyphens", en::traps_hyphens, st::hyphens},
      {"apostrophe", en::traps_apostrophe, st::apostrophe},
      {"email", en::traps_email, st::email},
      {"bidirectional", en::traps_bidirectional_symbols, st::percentOrNumber},
      {"misc", en::traps_misc, st::symbol},
      {"extra whitespace", en::traps_extra_whitespaces, st::extraWhitespace},
      {"date with an ordinal day", en::traps_date_ordinal_day, st::enMonthDate},
      {"ordinal", en::traps_ordinal, st::numberAtWordStart},
      {"SI", en::traps_SI, st::unit},
      {"words with digits", en::traps_words_nums, st::wordWithDigits},
      {"years", en::traps_years, st::numberAtWordStart},
      {"hours", en::traps_hours, st::clock},
      {"currency long", en::traps_currency_long, st::currencyCode},
      {"currency", en::traps_currency, st::currency},
      {"date", en::traps_date, st::enMonthDate},
      {"float", en::traps_cardinal_float, st::decimal},
      {"int", en::traps_cardinal_int, st::numberAtWordStart},
      {"abbreviations", en::traps_words_abrv_list, st::shortWord},
      {"numeric date", en::traps_numeric_date, st::enNumericDate},
      {"fraction", en::traps_fraction, st::numberAtWordStart},
      {"punctuation", en::traps_punctuation, st::punctuation},
      {"all caps", en::traps_all_caps, st::capitals},
      {"multi pause", en::traps_multi_pause, st::comma},
      {"bad characters", lexon::en::bad_chars_pattern, st::enBadCharacter},
  });
  // The phone pattern, joined the way the pipeline joins it.
  const std::u32string phones = U"+1 (212) 555-0100 212.555.0100 44-212 555-0100 99212 555 0100 "
                                U"\u0661\u0662\u0663 \u0664\u0665\u0666 \u0667\u0668\u0669\u0660";
  const std::string joined = lexon::en::run_multiline_regex(
      en::traps_phones, [](const lexon::Match& m) { return "<" + StringUtils::u32_to_u8(m.group()) + ">"; },
      StringUtils::u32_to_u8(phones));
  const lexon::RegexWrapper pattern = lexon::re.compile(
      std::string(R"RX((?:(\+?\d{1,3})[ -])?\((\d\d\d)\)\ (\d\d\d)-(\d\d\d\d)|(?:(\+?\d{1,3})[ -])?(\d\d\d)[ -](\d\d\d)[ -](\d\d\d\d)|(?:(\+?\d{1,3})[ -])?(\d\d\d)\.(\d\d\d)\.(\d\d\d\d))RX"),
      0);
  std::u32string fast = phones;
  ns::passAt(pattern, fast, st::phone, lexon::MatchCallbackU32(marked));
  EXPECT_EQ(StringUtils::u32_to_u8(fast), joined);
}

TEST(NormalizerPasses, SpanishStartTestsMissNoMatch) {
  expectSameMatches({
      {"brackets", es::traps_brackets, st::brackets},
      {"numeric date", es::traps_numeric_date, st::esNumericDate},
      {"dashes", es::traps_dashes, st::dashes},
      {"hyphens", es::traps_hyphens, st::hyphens},
      {"apostrophe", es::traps_apostrophe, st::apostrophe},
      {"email", es::traps_email, st::email},
      {"bidirectional", es::traps_bidirectional_symbols, st::percentOrNumber},
      {"misc", es::traps_misc, st::symbol},
      {"extra whitespace", es::traps_extra_whitespaces, st::extraWhitespace},
      {"ordinal", es::traps_ordinal, st::numberAtWordStart},
      {"SI", es::traps_SI, st::unit},
      {"words with digits", es::traps_words_nums, st::wordWithDigits},
      {"hours", es::traps_hours, st::esClock},
      {"currency long", es::traps_currency_long, st::currencyCode},
      {"currency", es::traps_currency, st::esCurrency},
      {"date", es::traps_date, st::esMonthDate},
      {"float", es::traps_cardinal_float, st::decimal},
      {"int", es::traps_cardinal_int, st::numberAtWordStart},
      {"abbreviations", es::traps_words_abrv_list, st::shortWord},
      {"punctuation", es::traps_punctuation, st::punctuation},
      {"all caps", es::traps_all_caps, st::esCapitals},
      {"multi pause", es::traps_multi_pause, st::comma},
      {"bad characters", lexon::es::bad_chars_pattern, st::esBadCharacter},
  });
}

// White-space runs are collapsed without the expression only when every
// character is plainly white space or plainly not; the result is the same.
TEST(NormalizerPasses, WhiteSpaceRunsAsTheExpressionSeesThem) {
  const lexon::RegexWrapper runs = lexon::re.compile(std::string("\\s+"), 0);
  const std::vector<std::string> cases = {
      "a  b\t\tc\n d", "a\u001c\u001db", "a \u00a0 b", "a\u2028b\u0085c", "a\u3000\u200bb", " x ", "",
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(en::strip_diacritics(text), runs.sub(std::string(" "), text)) << "on: " << text;
    std::string words;
    for (const std::string& word : lexon::re.split(std::string("\\s+"), text))
      if (!word.empty()) words += word + " ";
    EXPECT_EQ(lexon::en::replace_special_cases(nullptr, text), words) << "on: " << text;
  }
}

// The purge keeps a marker only when a plain search of the text after it
// (opening marker) or before it (closing marker) finds a marked word; the
// marked words' capitals are A-Z in English and German, A-Z and the accented
// Latin-1 capitals in Spanish.
TEST(NormalizerPasses, PurgeShortcutsAgreeWithTheSearch) {
  struct Language {
    const char* name;
    const lexon::RegexWrapper& badCharacters;
    std::u32string (*purge)(const std::u32string&, const lexon::Match&);
    std::string capitals;
  };
  const std::string latinCapitals = "A-Z\\x{00c0}-\\x{00c5}\\x{00c7}-\\x{00cf}\\x{00d1}-\\x{00d6}\\x{00d9}-\\x{00dd}";
  const Language languages[] = {
      {"en", lexon::en::bad_chars_pattern, lexon::en::_purge_bad_chars, "A-Z"},
      {"es", lexon::es::bad_chars_pattern, lexon::es::_purge_bad_chars, latinCapitals},
      {"de", lexon::de::bad_chars_pattern, lexon::de::_purge_bad_chars, "A-Z"},
  };
  const std::vector<std::string> cases = {
      "&%NASA%& go", "&%U.S%&", "x &%ab%&", "&%A%&&%B%&", "%&NASA&%", "&%\nAB%& x", "&%x\nAB%&", "&%AB\n%&",
      "AB%& &%CD", "&%A.B%& &%C%&", "&%%&", "&%AB%&\n&%CD%&", "x &%AB", "AB%&", "&%\u00c1B%&",
      // Line breaks as the expression library sees them, "\r\n" and look-alikes included.
      "&%A.B%& x\rCD%& y", "&%A.B%& x\r\nCD%&", "&%A.B%& x\fCD%&", "&%A.B%& x\u2028CD%&", "&%A.B%& x\vCD%&",
      "&%A.B%& x\U00012028CD%&", "&%A.B%& x\u0085CD%& &%E.F%&", "&%AB\r%& x", "&%AB\u2029x%& y&%CD\r\n%&",
      "x\n&%CD\n&%E.%&\nFG%& &%H%&", "&%\u00c1\u00c9.%& \u00d1\u00da%&\n\u00c6%& &%\u00d8\n%&",
      "&%.%& &%.%& &%.%&\nAB%&\n&%.%&", "%& %& AB\n%& &%AB\n%&",
  };
  for (const Language& language : languages) {
    const lexon::RegexWrapper closer = lexon::re.compile("^[" + language.capitals + "]+?%&", 0);
    const lexon::RegexWrapper opener = lexon::re.compile("&%[" + language.capitals + "]+?$", 0);
    const auto reference = [&](const std::u32string& text, const lexon::Match& m) -> std::u32string {
      size_t start = 0, end = 0;
      m.span(start, end);
      const std::u32string g = text.substr(start, end - start);
      if (g == U"&%" && closer.search(StringUtils::u32_to_u8(text.substr(end)))) return g;
      if (g == U"%&" && opener.search(StringUtils::u32_to_u8(text.substr(0, start)))) return g;
      return U"";
    };
    for (const std::string& utf8 : cases) {
      const std::u32string text = StringUtils::u8_to_u32(utf8);
      const std::u32string fast = language.badCharacters.sub(
          lexon::MatchCallbackU32([&](const lexon::Match& m) { return language.purge(text, m); }), text);
      const std::u32string plain = language.badCharacters.sub(
          lexon::MatchCallbackU32([&](const lexon::Match& m) { return reference(text, m); }), text);
      EXPECT_EQ(StringUtils::u32_to_u8(fast), StringUtils::u32_to_u8(plain)) << language.name << " on: " << utf8;
    }
  }
}

}  // namespace
