// Percentages and sums of money in reais and US dollars read as words.
#include <stdexcept>

#include "engines/pt/pt_normalizer.h"
#include "engines/pt/pt_text_utils.h"

namespace lexon::pt::MonetaryValueConverter {

using namespace detail;

const std::vector<std::tuple<std::string, std::string>> TextNormalizer::currency_symbols = {
    {"r\\$", "R$"},
    {"us\\$", "US$"},
};

const char* const TextNormalizer::currency_formats = "\\b(r\\$|us\\$|R\\s*\\$)\\s*([\\d.,]+)\\b";

namespace {

const int kIgnoreCase = re.IGNORECASE;

const RegexWrapper& percentPattern() {
  static const RegexWrapper pattern = re.compile("(\\d[\\d.,]*)\\s*%", 0);
  return pattern;
}

const RegexWrapper& spacedUsPattern() {
  static const RegexWrapper pattern = re.compile("\\bU\\s*S\\s*\\$\\b", kIgnoreCase);
  return pattern;
}

const std::vector<std::tuple<RegexWrapper, SuperStringU32>>& symbolPatterns() {
  static const std::vector<std::tuple<RegexWrapper, SuperStringU32>> patterns = [] {
    std::vector<std::tuple<RegexWrapper, SuperStringU32>> out;
    for (const auto& [symbol, canonical] : TextNormalizer::currency_symbols)
      out.emplace_back(re.compile("\\b" + symbol + "\\b", kIgnoreCase), SuperStringU32(canonical.c_str()));
    return out;
  }();
  return patterns;
}

const RegexWrapper& formatsPattern() {
  static const RegexWrapper pattern = re.compile(TextNormalizer::currency_formats, kIgnoreCase);
  return pattern;
}

const RegexWrapper& bareDollarPattern() {
  static const RegexWrapper pattern = re.compile("(?<!\\w)\\$\\s*([\\d.,]+)\\b", kIgnoreCase);
  return pattern;
}

const RegexWrapper& symbolAmountPattern() {
  static const RegexWrapper pattern = re.compile("\\b(r\\$|us\\$|u\\s*\\$)\\s*([\\d.,]+)\\b", kIgnoreCase);
  return pattern;
}

const RegexWrapper& thousandsCommaPattern() {
  static const RegexWrapper pattern = re.compile("(?<=\\d),(?=\\d{3}(?:\\D|$))", 0);
  return pattern;
}

// A number and a scale word written short ("1,5 mi", "3 bi", "2 tri").
const RegexWrapper& scaleAbbreviationPattern() {
  static const RegexWrapper pattern =
      re.compile("(?<![\\d.,])(\\d{1,3}(?:\\.\\d{3})*(?:,\\d+)?|\\d+(?:[.,]\\d+)?)(\\s)(mi|bi|tri)\\b", 0);
  return pattern;
}

// A sum of reais or dollars with a scale word ("R$ 20,5 mil", "US$ 3 bilhões").
const RegexWrapper& scaledSumPattern() {
  static const RegexWrapper pattern = re.compile(
      "(?:\\b(r|us)\\s?|(?<!\\w))\\$\\s?(\\d{1,3}(?:\\.\\d{3})*(?:,\\d+)?|\\d+(?:[.,]\\d+)?)\\s"
      "(mil|milhão|milhões|bilhão|bilhões|trilhão|trilhões)\\b",
      kIgnoreCase);
  return pattern;
}

// Whether the whole part of an amount ("1,5", "1.000") is one: a scale word
// after it is then singular ("1,5 milhão").
bool wholePartIsOne(const SuperStringU32& amount) {
  const std::u32string& a = amount;
  return !a.empty() && a[0] == U'1' && (a.size() == 1 || a[1] == U',');
}

// Every occurrence of the placeholder replaced by value.
SuperStringU32 fill(const SuperStringU32& text, const char* placeholder, const SuperStringU32& value) {
  return text.replace(std::string(placeholder), static_cast<const std::u32string&>(value), -1);
}

}  // namespace

namespace {
// "mi", "bi" and "tri" after a number written out ("milhões"; "milhão" after
// a whole part of one).
SuperStringU32 spellScaleAbbreviations(const SuperStringU32& text) {
  return subAllAt(scaleAbbreviationPattern(), text, startsDigitRun, [](const Match& m) {
    const SuperStringU32 stem = m.group(3) == std::string("mi") ? SuperStringU32(U"milh") : m.group(3) + "lh";
    return m.group(1) + m.group(2) + stem + (wholePartIsOne(m.group(1)) ? "ão" : "ões");
  });
}

// A sum with a scale word: the number, the scale word and the currency in
// the plural ("vinte vírgula cinco mil reais", "três bilhões de dólares").
SuperStringU32 readScaledSums(const SuperStringU32& text, const std::string& lang) {
  return subAll(scaledSumPattern(), text, [&lang](const Match& m) {
    const bool reais = m.group_opt(1) && m.group(1).lower() == std::string("r");
    const SuperStringU32 scale = m.group(3).lower();
    const SuperStringU32 currency = reais ? U"reais" : SuperStringU32("dólares");
    return FloatConverter::plain_number_words(m.group(2), lang) + " " + scale +
           (scale == std::string("mil") ? " " : " de ") + currency;
  });
}
}  // namespace

SuperStringU32 TextNormalizer::normalize_text(SuperStringU32 text, const std::string& lang) {
  return perLine(text, [&lang](const SuperStringU32& line) {
    SuperStringU32 out = replace_percentages_with_words(line, lang);
    out = spellScaleAbbreviations(out);
    out = readScaledSums(out, lang);
    out = replace_currency_symbols(out, lang);
    return replace_numerical_with_words(out, lang);
  });
}

SuperStringU32 TextNormalizer::replace_percentages_with_words(SuperStringU32 text, const std::string& lang) {
  return subAllAt(percentPattern(), text, startsNumber,
                [&lang](const Match& m) { return format_percentage_words(m.group(1), lang); });
}

SuperStringU32 TextNormalizer::format_percentage_words(SuperStringU32 number, const std::string& lang) {
  // The number is read as the plain-number step reads it: a point or a comma
  // before the decimals, points grouping thousands ("1.000%", "1.000,5%").
  // That gives the same words as a comma swapped for a point and read as a
  // decimal wherever that reading exists; where it does not (a grouped
  // number, a value above 10000) the percentage is still read instead of
  // vanishing, and digits the reading keeps are read by the later stages.
  const SuperStringU32 words = FloatConverter::plain_number_words(number, lang);
  return fill(SuperStringU32(U"{percentage_words} por cento"), "{percentage_words}", words);
}

SuperStringU32 TextNormalizer::replace_currency_symbols(SuperStringU32 text, const std::string& lang) {
  text = subAll(spacedUsPattern(), text, [](const Match&) { return SuperStringU32(U"US$"); });
  for (const auto& entry : symbolPatterns()) {
    const auto& canonical = std::get<1>(entry);
    text = subAll(std::get<0>(entry), text, [&canonical](const Match&) { return canonical; });
  }
  return subAll(formatsPattern(), text,
                [&lang](const Match& m) { return format_currency_words(m.group(1), m.group(2), lang); });
}

SuperStringU32 TextNormalizer::replace_numerical_with_words(SuperStringU32 text, const std::string& lang) {
  text = subAll(bareDollarPattern(), text,
                [&lang](const Match& m) { return format_currency_words(SuperStringU32(U"us$"), m.group(1), lang); });
  return subAll(symbolAmountPattern(), text,
                [&lang](const Match& m) { return format_currency_words(m.group(1), m.group(2), lang); });
}

SuperStringU32 TextNormalizer::format_currency_words(const SuperStringU32& symbol, SuperStringU32 amount,
                                                     const std::string& lang) {
  amount = amount.replace(std::string("."), std::string(","), -1);
  if (amount.startswith({SuperStringU32(U",")})) amount = SuperStringU32(U"0") + amount;
  amount = subFormat(thousandsCommaPattern(), U"", amount);

  const std::vector<SuperStringU32> pieces = amount.split(SuperStringU32(U","));
  const SuperStringU32 integerPart = pieces[0];
  const SuperStringU32 centsPart = pieces.size() >= 2 ? pieces[1] : SuperStringU32(U"0");

  // A part too large for a 64-bit number is read digit by digit (and is
  // neither one nor zero).
  const std::optional<int64_t> integerValue = digitsValue(integerPart);
  const SuperStringU32 integerWords = cardinalOfDigits(lang, integerPart);
  const bool hasCents = py_bool(centsPart);
  const std::optional<int64_t> centsValue = hasCents ? digitsValue(centsPart) : std::optional<int64_t>(0);

  // A symbol neither of the two currencies leaves both words empty.
  SuperStringU32 currencyWord;
  SuperStringU32 centsWord;
  const SuperStringU32 lowered = symbol.lower();
  if (lowered == std::string("r$")) {
    currencyWord = integerValue == 1 ? U"real" : U"reais";
    centsWord = hasCents && centsValue == 1 ? U"centavo" : U"centavos";
  } else if (lowered == std::string("us$")) {
    currencyWord = integerValue == 1 ? SuperStringU32("dólar") : SuperStringU32("dólares");
    centsWord = hasCents && centsValue == 1 ? SuperStringU32("cent de dólar") : SuperStringU32("cents de dólar");
  }

  SuperStringU32 result;
  if (hasCents && centsValue != 0) {
    result = U"{integer_words} {currency_word} e {decimal_words} {centavo_word}";
  } else {
    result = U"{integer_words} {currency_word}";
  }
  result = fill(result, "{integer_words}", integerWords);
  result = fill(result, "{currency_word}", currencyWord);
  if (hasCents && centsValue != 0) {
    result = fill(result, "{decimal_words}", cardinalOfDigits(lang, centsPart));
    result = fill(result, "{centavo_word}", centsWord);
  }
  return result;
}

SuperStringU32 currency_main(SuperStringU32 text, const std::string& lang) {
  return TextNormalizer::normalize_text(std::move(text), lang);
}

}  // namespace lexon::pt::MonetaryValueConverter
