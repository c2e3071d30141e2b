// The German normaliser end to end: every pass in its order, the readers for
// measurements, years, clock times, money and dates, capital-word marking and
// the final clean-up of characters the letter-to-sound step cannot read.
#include <gtest/gtest.h>

#include <string>

#include "StringUtils.h"
#include "engines/de/de_normalizer.h"
#include "number_words.h"

namespace {

using lexon::SuperStringU32;
using namespace lexon::de::normalizer;

struct Case {
  const char* input;
  const char* expected;
};

std::string normalize(const std::string& text) { return lexon::de::normalize(nullptr, text); }

void expectAll(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) EXPECT_EQ(normalize(c->input), c->expected) << "input: " << c->input;
}

TEST(DeNormalizer, BracketsDashesCapitalsAndUnreadableCharacters) {
  const Case cases[] = {
      {"(siehe oben)", "siehe oben"},
      {"[a] {b}", "a b"},
      {"Baden-Württemberg", "Baden Württemberg"},
      {"Wort—Wort", "Wort Wort"},
      {"Wetter – heute", "Wetter   ,   heute"},  // one pause comma between the words
      {"x ‐y", "x   ,   y"},                    // a dash at the start of a token
      {"A & B", "&%A%& und &%B%&"},
      {"USA", "&%USA%&"},
      {"AB-CD", "&%AB%& &%CD%&"},
      {"U.S.A.", "U , S , A , "},  // the points became pause commas: markers removed
      {"ÄRGER", "ÄRGER"},          // capitals outside A-Z are not marked
      {"Café", "Caf"},
      {"50 %", "fünfzig Prozent"},  // a percentage keeps its sign's word
      {"€", ""},
      {"geht's", "geht's"},
      {"a&%b", "a und b"},  // "&" always reads "und"; a stray "%" is removed
      {"A\u00A0B", "&%A%& &%B%&"},
      {"Haus\u00A0Maus", "Haus Maus"},
      {"ein    Zwei", "ein Zwei"},
      {"zwei\nZeilen", "zwei\nZeilen"},  // line feeds are not folded
      {"", ""},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST(DeNormalizer, NumbersYearsAndClockTimes) {
  const Case cases[] = {
      {"1999", "neunzehnhundertneunundneunzig"},
      {"1999.", "neunzehnhundertneunundneunzig , "},
      {"2099", "zweitausendneunundneunzig"},
      {"2100", "zweitausendeinhundert"},  // no year: read as a plain number
      {"0815", "achthundertfünfzehn"},
      {"13:05", "eins Uhr fünf"},
      {"12:00", "zwölf Uhr null"},  // noon is twelve on the dial, not zero
      {"24:00", "null Uhr null"},
      {"0:00", "null Uhr null"},
      {"9:59", "neun Uhr neunundfünfzig"},
      {"25:00", "fünfundzwanzig zu null"},  // no clock time: two numbers, as a score is read
      {"7", "sieben"},
      {"3.5", "drei Komma fünf"},
      {"der 3. Platz", "der dritte Platz"},
      {"03. Mai", "dritte Mai"},  // leading zero: no date, the ordinal pass reads it
      {"12345678901", "eins zwei drei vier fünf sechs sieben acht neun null eins "},
      // Numbers written with a comma: a decimal comma, or thousands separators
      {"3,5", "drei Komma fünf"},
      {"1,000.50", "eintausend Komma fünf"},
      {"1,5 EUR", "eins Komma fünf euros"},
      {"Es kostet 3,5, sagt er.", "Es kostet drei Komma fünf  ,   sagt er , "},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST(DeNormalizer, MoneyAmounts) {
  const Case cases[] = {
      {"5 EUR", "fünf euros"},
      {"5EUR", "fünf euros"},
      {"2.5 USD", "zwei Komma fünf &%US%& dollars"},  // "US" of the word is a capital token
      {"3 NIS", "drei shekels"},
      {"3 ILS", "drei shekels"},
      {"5 JPY", "fünf yen"},
      {"5 GBP", "fünf pounds"},
      {"5 RUB", "fünf rubles"},
      {"$5", "fünf dollars"},
      {"$5 million", "fünf million dollars"},
      {"€2.50", "zwei Komma fünf euros"},
      {"£3 thousand", "drei thousand pounds"},
      {"¥12 billion", "zwölf billion yen"},
      {"¢9", "neun cents"},
      {"₿2", "zwei bitcoins"},
      {"₪4", "vier shekels"},
      {"₽3", "drei rubles"},
      // A magnitude letter after the amount is read as its German word
      {"€5K", "fünf tausend euros"},
      {"$5M", "fünf Millionen dollars"},
      {"$1.5T", "eins Komma fünf Billionen dollars"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST(DeNormalizer, Measurements) {
  const Case cases[] = {
      {"5 km", "fünf kiloMeter"},
      {"5 km/h", "fünf kiloMeter pro Stunden"},
      {"9.81 m/s²", "neun Komma acht eins Meter pro Sekund im Quadrat"},
      {"1 ft/s^2", "eins Fuß pro Sekund im Quadrat"},
      {"10 N·m", "zehn Newton Meter"},
      {"2 N*m", "zwei Newton Meter"},
      {"10 N * m", "zehn Meter"},  // the first piece keeps its space and finds no word
      {"20 °C", "zwanzig Grad Celsius"},
      {"20°C", "zwanzig Grad Celsius"},
      {"5 min", "fünf Minuten"},
      {"5 mA", "fünf milliAmpere"},
      {"5 kWh", "fünf kiloWattstunden"},
      // The cube is said as German says it: "in Würfel geschnitten" means "diced"
      {"3 m³", "drei Kubikmeter"},
      {"4 m^2", "vier Meter im Quadrat"},
      {"1 h", "eins Stunden"},  // the last unit word always comes from the plural table
      {"6 mi", "sechs Meilen"},
      {"7 lbf", "sieben Pfund Kraft"},
      {"3 in.", "drei Zoll"},
      {"123456789012 m", "eins zwei drei vier fünf sechs sieben acht neun null eins zwei  Meter"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST(DeNormalizer, DatesTakeTheEndingOfTheNearestArticle) {
  const Case cases[] = {
      {"der 3. Mai", "der dritte Mai"},
      {"den 3. Mai", "den dritten Mai"},
      {"seit dem 3. Mai", "seit dem dritten Mai"},
      {"am 3. Mai", "am dritten Mai"},
      {"Am 3. Mai", "Am dritten Mai"},
      {"vom 3. Mai", "vom dritten Mai"},
      {"Zum 3. Mai", "Zum dritten Mai"},
      {"bis 3. Mai", "bis drittem Mai"},
      {"ab dem 3. Mai", "ab dem dritten Mai"},
      {"ein 5. Mai", "ein fünfter Mai"},
      {"am Montag, den 3. Mai", "am Montag  ,   den dritten Mai"},
      {"bis 3. Mai und der 4. Mai", "bis drittem Mai und der vierte Mai"},  // positions count in the whole text
      // A later date with no article since the one before takes the same article
      {"am 3. Mai und 4. Mai", "am dritten Mai und vierten Mai"},
      {"der 1.2.2020 und 3.4.2021 bis 5. Mai", "der erste Februar zweitausendzwanzig und dritte April "
                                               "zweitausendeinundzwanzig bis fünfte Mai"},
      {"der 1. Jan. und am 2. Feb.", "der erste Januar und am zweiten Februar"},
      {"3. jul.", "drittem Juli"},
      {"3. Jul", "drittem Juli"},
      {"3. Juli", "drittem Juli"},
      {"15. Okt.", "fünfzehntem Oktober"},
      {"5. Sept.", "fünftem Sept , "},  // "sept" is no abbreviation key: kept as written
      {"6. januar", "sechstem januar"},
      {"3.Mai", "drei , Mai"},
      {"3. MAI", "dritte &%MAI%&"},  // the month was marked first: no date
      {"IM 3. Mai", "&%IM%& drittem Mai"},
      {"12/24/2020", "Dezember vierundzwanzigste zweitausendzwanzig"},
      // Dates with points are day.month.year; the day is inflected like "3. Mai"
      {"1.2.2020", "erstem Februar zweitausendzwanzig"},
      {"24.12.2020", "vierundzwanzigstem Dezember zweitausendzwanzig"},
      // A dotted date's year has two or four digits: "1.2.0" is three numbers apart
      {"1.2.0", " eins  ,  zwei  ,  null "},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST(DeNormalizer, ExistingMarkersSurviveOnlyAroundCapitals) {
  struct PurgeCase {
    std::u32string text;
    std::u32string expected;
  };
  const PurgeCase cases[] = {
      {U"x &%ABC%& y", U"x &%ABC%& y"},
      {U"&%AB%&\n&%CD%&", U"&%AB%&\n&%CD%&"},
      {U"&%Ab%&", U"Ab"},
      {U"a&%b", U"ab"},
      {U"%& &%", U" "},
      {U"Café ☕ 50 %", U"Caf  50 "},
  };
  for (const PurgeCase& c : cases) {
    const std::u32string got = lexon::de::bad_chars_pattern.sub(
        lexon::MatchCallbackU32([&c](const lexon::Match& m) { return lexon::de::_purge_bad_chars(c.text, m); }),
        c.text);
    EXPECT_EQ(StringUtils::u32_to_u8(got), StringUtils::u32_to_u8(c.expected));
  }
}

TEST(DeNormalizer, ArticleSearchAndContractions) {
  const std::vector<SuperStringU32> words = {U"Am", U"Montag", U"zr", U"ZUM", U"x"};
  const std::vector<SuperStringU32> expanded = expand_contractions(words);
  const std::vector<std::string> texts = {"an", "dem", "Montag", "zu", "der", "zu", "dem", "x"};
  ASSERT_EQ(expanded.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(expanded[i], texts[i]) << i;

  const std::vector<SuperStringU32> sentence = {U"Der", U"Tag", U"EIN", U"", U"3."};
  EXPECT_EQ(find_closest(sentence, 4, traps_articles), std::string("EIN"));
  EXPECT_EQ(find_closest(sentence, 2, traps_articles), std::string("Der"));
  EXPECT_EQ(find_closest(sentence, 0, traps_articles), std::string(""));  // nothing before
  EXPECT_EQ(find_closest({}, 3, traps_articles), std::string(""));
  EXPECT_EQ(traps_articles.size(), 60u);
  EXPECT_EQ(contractions.size(), 24u);
}

TEST(DeNormalizer, NumberWordFunctions) {
  EXPECT_EQ(lexon::number_wordsDE(3, "ordinal"), "dritte");
  EXPECT_EQ(lexon::number_wordsDE(1999, "year"), "neunzehnhundertneunundneunzig");
  EXPECT_EQ(lexon::number_wordsDE_int("21", "cardinal"), lexon::number_words("de", 21LL, "cardinal"));
  EXPECT_EQ(lexon::number_wordsDE_int("1234567890", "ordinal"), "eins zwei drei vier fünf sechs sieben acht neun null ");
  EXPECT_EQ(lexon::number_wordsDE_double("2.5", "cardinal"), "zwei Komma fünf");
  EXPECT_THROW(lexon::number_wordsDE(3, "roman"), std::runtime_error);
}

TEST(DeNormalizer, InvalidUtf8IsRefused) {
  EXPECT_THROW(normalize(std::string("ab\xff")), std::range_error);
}

// The normaliser tries each pattern only where a match can begin; that must
// give what a full scan gives, with positions counted from the text's start.
TEST(DeNormalizer, AnchoredScanAgreesWithAFullScan) {
  const std::u32string texts[] = {U"12 3. Mai 4:05", U" 7 x8 9", U"abc", U"", U"1\n2 3.4 5.", U"A.B CD e",
                                  U"124.12.2023 1.2.3 3:1 1/2 10.000 5 € 50% 20.15 Uhr",
                                  U"24.12. 2.1.3. 90er 1990ern 1.5.24"};
  const lexon::RegexWrapper* patterns[] = {&traps_cardinal_int,  &traps_ordinal,          &traps_hours,
                                           &traps_all_caps,      &traps_numeric_date,     &traps_dotted_date,
                                           &traps_ratio,         &traps_fraction,         &traps_cardinal_grouped,
                                           &traps_currency_after, &traps_percent,         &traps_hours_dotted,
                                           &traps_day_month,     &traps_decade,           &traps_digits_left};
  const auto isStart = [](char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || c == U'.'; };
  const auto mark = [](const lexon::Match& m) {
    size_t start = 0, end = 0;
    m.span(start, end);
    return U"<" + std::u32string(m.group()) + U"@" + StringUtils::u8_to_u32(std::to_string(start)) + U">";
  };
  for (const auto* pattern : patterns) {
    for (const auto& text : texts) {
      EXPECT_EQ(StringUtils::u32_to_u8(lexon::u32regex_replace_from(text, pattern->expression(), isStart, mark)),
                StringUtils::u32_to_u8(lexon::u32regex_replace(text, pattern->expression(), mark)))
          << StringUtils::u32_to_u8(text);
    }
  }
}

}  // namespace
