// German number words: written as one word, only million and above stand apart.
#include <unicode/uchar.h>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "number_words.h"
#include "re.h"

namespace lexon {

// Builds German cardinals, ordinals and years from the word tables filled here. merge joins
// neighbouring pairs of a decomposition, adding or multiplying their values and putting units
// before tens. to_ordinal and to_year start from cardinal wording and then edit the text. The
// ordinal_words endings are compared with lower-cased text, so new ones must be lower-case too.
void NumberWords_DE::setup() {
  negative_word = "minus ";
  point_word = "Komma";
  high_numwords = merge_vectors(
      std::vector<std::string>{"zent"},
      gen_high_numwords({"", "un", "duo", "tre", "quattuor", "quin", "sex", "sept", "okto", "novem"},
                        {"dez", "vigint", "trigint", "quadragint", "quinquagint", "sexagint", "septuagint",
                         "oktogint", "nonagint"},
                        {"Non", "Okt", "Sept", "Sext", "Quint", "Quadr", "Tr", "B", "M"}));
  mid_numwords = {{1000, "tausend"}, {100, "hundert"}, {90, "neunzig"}, {80, "achtzig"}, {70, "siebzig"},
                  {60, "sechzig"},   {50, "fünfzig"},  {40, "vierzig"}, {30, "dreißig"}};
  low_numwords = {"zwanzig",  "neunzehn", "achtzehn", "siebzehn", "sechzehn", "fünfzehn", "vierzehn",
                  "dreizehn", "zwölf",    "elf",      "zehn",     "neun",     "acht",     "sieben",
                  "sechs",    "fünf",     "vier",     "drei",     "zwei",     "eins",     "null"};
  ordinal_words = {{"acht", "ach"}, {"drei", "drit"}, {"eins", "ers"}, {"end", "ends"},
                   {"ert", "erts"}, {"ig", "igs"},    {"ion", "ions"}, {"nen", "ns"},
                   {"rde", "rds"},  {"rden", "rds"},  {"sieben", "sieb"}};
}

// A larger right value multiplies and a smaller one is added: 3 and 100 give "dreihundert" (300),
// 300 and 5 give "dreihundertfünf" (305).
NumWordsPair NumberWords_DE::merge(const NumWordsPair& left, const NumWordsPair& right) const {
  std::string cw = std::get<0>(left);
  std::string nw = std::get<0>(right);
  const unsigned long long c = std::get<1>(left);
  const unsigned long long n = std::get<1>(right);
  unsigned long long value;
  // A one is spoken as "ein" before 100 and 1000 and as "eine" from a million up; before other
  // values it vanishes.
  if (c == 1) {
    if (n == 100 || n == 1000) return {"ein" + nw, n};
    if (n < 1000000) return {nw, n};
    cw = "eine";
  }
  if (c < n) {
    if (n >= 1000000) {
      if (c > 1) nw += (!nw.empty() && nw.back() == 'e') ? "n" : "en";
      cw += " ";
    }
    value = c * n;
  } else {
    // For 21 the pair is "zwanzig" and "eins": the unit loses its s, gains "und" and moves to the
    // front, giving "einundzwanzig".
    if (c >= 11 && c <= 99 && n <= 9) {
      if (n == 1) nw = "ein";
      std::string newCurrent = nw + "und";
      nw = cw;
      cw = std::move(newCurrent);
    } else if (c >= 1000000) {
      cw += " ";
    }
    value = c + n;
  }
  return {cw + nw, value};
}

std::string NumberWords_DE::to_ordinal(unsigned long long value) const {
  std::u32string lowered = StringUtils::u8_to_u32(to_cardinal(static_cast<long long>(value)));
  for (char32_t& c : lowered) c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  std::string text = StringUtils::u32_to_u8(lowered);
  // No ending in the table is the tail of another, so at most one fits and map order does not
  // matter. 3 becomes "drit" here and "dritte" once "te" is added.
  for (const auto& [ending, form] : ordinal_words) {
    if (text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0) {
      text.replace(text.size() - ending.size(), ending.size(), form);
      break;
    }
  }
  text += "te";
  // Only exactly 100 and 1000 lose their "ein"; 1100 and the like keep it.
  if (text == "eintausendste" || text == "einhundertste")
    text = StringUtils::u32_to_u8(SuperStringU32(text.c_str()).replace(std::string("ein"), std::string(), 1));

  static const RegexWrapper kOneMillionth = re.compile("eine ([a-z]+(illion|illiard)ste)$", 0);
  static const RegexWrapper kSpacedMillionth = re.compile(" ([a-z]+(illion|illiard)ste)$", 0);
  const MatchCallbackU8 groupOne = [](const Match& match) { return StringUtils::u32_to_u8(match.group(1)); };
  // The "eine" pattern must run first: "eine millionste" becomes "millionste". The second pattern
  // alone would only close the gap and leave "einemillionste".
  text = kOneMillionth.sub(groupOne, text);
  text = kSpacedMillionth.sub(groupOne, text);
  return text;
}

std::string NumberWords_DE::to_year(long long value, std::string, bool longForm) const {
  // Negative years read as the negative cardinal.
  if (value < 0 || (value / 100) % 10 == 0) return to_cardinal(value);
  // 1984 is passed on as 19, "hundert" and 84. A year such as 2005 never gets here, because 20 %
  // 10 is 0.
  const std::string text = _to_splitnum(value / 100, value % 100, "hundert", "", "", longForm, true);
  return StringUtils::u32_to_u8(SuperStringU32(text.c_str()).replace(std::string(" "), std::string(), -1));
}

}  // namespace lexon
