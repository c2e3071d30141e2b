// Spanish number words (masculine ordinals).
#include "StringUtils.h"
#include "number_words.h"

namespace lexon {

// Produces Spanish cardinals and masculine ordinals. Cardinals come from pairwise merging, which
// handles the irregular hundreds, the plural of millions and the " y " between tens and units.
// Ordinals are assembled recursively from stems that lack their final vowel, with gender_suffix
// completing each one. to_ordinal is both the entry point and the recursive step: it trims every
// partial result and falls back to the cardinal when a stem is missing.
void NumberWords_ES::setup() {
  high_numwords = gen_high_numwords({}, {}, {"cuatr", "tr", "b", "m"});
  negative_word = "menos ";
  point_word = "punto";
  gender_suffix = "o";
  mid_numwords = {{1000, "mil"},    {100, "cien"},    {90, "noventa"},   {80, "ochenta"},  {70, "setenta"},
                  {60, "sesenta"}, {50, "cincuenta"}, {40, "cuarenta"}, {30, "treinta"}};
  // The word for 16 is kept without its accent.
  low_numwords = {"veintinueve", "veintiocho", "veintisiete", "veintiséis", "veinticinco", "veinticuatro",
                  "veintitrés",  "veintidós",  "veintiuno",   "veinte",     "diecinueve",  "dieciocho",
                  "diecisiete",  "dieciseis",  "quince",      "catorce",    "trece",       "doce",
                  "once",        "diez",       "nueve",       "ocho",       "siete",       "seis",
                  "cinco",       "cuatro",     "tres",        "dos",        "uno",         "cero"};
  ordinal_words = {{1, "primer"},
                   {2, "segund"},
                   {3, "tercer"},
                   {4, "cuart"},
                   {5, "quint"},
                   {6, "sext"},
                   {7, "séptim"},
                   {8, "octav"},
                   {9, "noven"},
                   {10, "décim"},
                   {20, "vigésim"},
                   {30, "trigésim"},
                   {40, "quadragésim"},
                   {50, "quincuagésim"},
                   {60, "sexagésim"},
                   {70, "septuagésim"},
                   {80, "octogésim"},
                   {90, "nonagésim"},
                   {100, "centésim"},
                   {200, "ducentésim"},
                   {300, "tricentésim"},
                   {400, "cuadrigentésim"},
                   {500, "quingentésim"},
                   {600, "sexcentésim"},
                   {700, "septigentésim"},
                   {800, "octigentésim"},
                   {900, "noningentésim"},
                   {1000, "milésim"},
                   {1000000ULL, "millonésim"},
                   {1000000000ULL, "billonésim"},
                   {1000000000000ULL, "trillonésim"},
                   {1000000000000000ULL, "cuadrillonésim"}};
}

std::string NumberWords_ES::get_GIGA_SUFFIX() const { return ""; }
// With the stem "m" this forms "millón", whose last three code points merge swaps for the plural
// ending.
std::string NumberWords_ES::get_MEGA_SUFFIX() const { return "illón"; }

NumWordsPair NumberWords_ES::merge(const NumWordsPair& left, const NumWordsPair& right) const {
  std::string cw = std::get<0>(left);
  std::string nw = std::get<0>(right);
  const unsigned long long c = std::get<1>(left);
  const unsigned long long n = std::get<1>(right);
  // A one is silent below a million, so 1 and 1000 give "mil", but 1 and 1000000 give "un millón".
  if (c == 1) {
    if (n < 1000000) return {nw, n};
    // "cien" grows to "ciento" before a smaller part, as in "ciento cinco", and stays as it is
    // when it multiplies, as in "cien mil".
    cw = "un";
  } else if (c == 100 && n % 1000 != 0) {
    cw += "t" + gender_suffix;
  }
  // " y " joins tens and units from 31 on, as in "treinta y uno"; 21 to 29 are single words in
  // low_numwords and need no joining.
  if (n < c) return {c < 100 ? cw + " y " + nw : cw + " " + nw, c + n};
  if (n % 1000000 == 0 && c > 1) {
    // Counted in code points because ó takes two bytes in UTF-8: "millón" is cut to "mil" and
    // becomes "millones".
    std::u32string stem = StringUtils::u8_to_u32(nw);
    stem.resize(stem.size() >= 3 ? stem.size() - 3 : 0);
    nw = StringUtils::u32_to_u8(stem) + "lones";
  }
  // The multiplier fuses with the hundred: 2 gives "doscientos", 7 "setecientos", and 5 replaces
  // the word altogether to give "quinientos".
  if (n == 100) {
    if (c == 5) {
      cw = "quinien";
      nw.clear();
    } else if (c == 7) {
      cw = "sete";
    } else if (c == 9) {
      cw = "nove";
    }
    nw += "t" + gender_suffix + "s";
  } else {
    nw = " " + nw;
  }
  return {cw + nw, c * n};
}

// Peels off the highest part and hands the rest to to_ordinal. Zero yields an empty text, which
// ends the recursion and leaves a trailing space for to_ordinal to trim. 13 becomes "décimo" plus
// "tercero", while 11 is written together as "décimoprimero".
std::string NumberWords_ES::ordinal_or_throw(unsigned long long value) const {
  if (value == 0) return "";
  if (value <= 10) return map_get_throw(ordinal_words, value) + gender_suffix;
  if (value <= 12) return map_get_throw(ordinal_words, 10ULL) + gender_suffix + to_ordinal(value - 10);
  if (value <= 100) {
    const unsigned long long d = value / 10 * 10;
    return map_get_throw(ordinal_words, d) + gender_suffix + " " + to_ordinal(value - d);
  }
  if (value <= 1000) {
    const unsigned long long h = value / 100 * 100;
    return map_get_throw(ordinal_words, h) + gender_suffix + " " + to_ordinal(value - h);
  }
  if (value > 1000000000000000000ULL) return to_cardinal(static_cast<long long>(value));
  // Finds the largest power of 1000 not above value; comparing with value / 1000 keeps p from
  // overflowing. For 2500, p is 1000, high 2 and low 500, giving "dosmilésimo quingentésimo".
  unsigned long long p = 1000;
  while (p <= value / 1000) p *= 1000;
  const unsigned long long high = value / p;
  const unsigned long long low = value % p;
  const std::string highWords = high == 1 ? "" : to_cardinal(static_cast<long long>(high));
  return highWords + map_get_throw(ordinal_words, p) + gender_suffix + " " + to_ordinal(low);
}

std::string NumberWords_ES::to_ordinal(unsigned long long value) const {
  std::string text;
  // Exactly 10^18 passes the range check but has no stem in the table, so the lookup throws and
  // the cardinal is returned instead.
  try {
    text = ordinal_or_throw(value);
  } catch (const key_not_found_exception&) {
    text = to_cardinal(static_cast<long long>(value));
  }
  return StringUtils::trim(text);
}

}  // namespace lexon
