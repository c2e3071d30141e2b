// Readers of the German normaliser for measurements, years, clock times and
// money amounts, with their word tables and the German number words.
#include <algorithm>

#include "StringUtils.h"
#include "VulgarFraction.h"
#include "engines/de/de_normalizer.h"
#include "number_words.h"

namespace lexon {

// Takes an int, so it serves callers that have already bounded the value, such as a year up to
// 2099; longer digit runs go through number_wordsDE_int as text.
std::string number_wordsDE(int n, const std::string& to) {
  return number_words("de", static_cast<long long>(n), to);
}

std::string number_wordsDE_int(const std::string& digits, const std::string& to) {
  return number_words_as_int("de", digits, to);
}

// Texts under ten characters, point included, or without a point go to the general reader.
// "1234567.50" has ten, so it is split at index 7 into "1234567" and "50"; the zero is cut and the
// result is the whole part's words, "Komma" and the word for 5. This long path reads as a cardinal
// whatever form was asked for.
std::string number_wordsDE_double(const std::string& number, const std::string& to) {
  const size_t point = number.find('.');
  if (number.size() < 10 || point == std::string::npos) return number_words_as_double("de", number, to);
  // A long decimal number keeps its decimal mark: the whole part as a long
  // integer is read, then "Komma" and the decimals one by one, without the
  // trailing zeros a short number's reading drops too.
  std::string decimals = number.substr(point + 1);
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  std::string out = number_words_as_int("de", number.substr(0, point), "cardinal");
  // With nothing but zeros after the point, as in "1234567.00", the number is read as a plain
  // integer and no "Komma" is said.
  if (decimals.empty()) return out;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += " Komma";
  for (const char digit : decimals) {
    // The blank goes in front of each digit word, so the text ends without one; a character that
    // is not a digit is skipped.
    if (digit >= '0' && digit <= '9') out += " " + number_words("de", static_cast<long long>(digit - '0'), "cardinal");
  }
  return out;
}

namespace de::normalizer {

// Keyed by the symbol captured as "currency". The words carry no country, because norm_currency
// puts "US " in front when the match has one.
const WordTable traps_currency_symbols = {
    {U"$", U"dollars"}, {U"€", U"euros"},    {U"¥", U"yen"},     {U"£", U"pounds"},
    {U"¢", U"cents"},   {U"₿", U"bitcoins"}, {U"₪", U"shekels"}, {U"₽", U"rubles"},
};

// Unlike the symbol table, the entry for "USD" brings its own "US", since norm_currency_long adds
// no country. "ILS" and "NIS" share one word.
const WordTable traps_currency_abbr = {
    {U"USD", U"US dollars"}, {U"EUR", U"euros"},   {U"JPY", U"yen"},     {U"GBP", U"pounds"},
    {U"ILS", U"shekels"},    {U"NIS", U"shekels"}, {U"RUB", U"rubles"},
};

// Case decides the meaning here: "M" is mega and "m" is milli. The words have no trailing blank
// because norm_SI sets them directly against the unit.
const WordTable traps_unit_coefficients = {
    {U"c", U"centi"}, {U"k", U"kilo"}, {U"M", U"mega"}, {U"G", U"giga"}, {U"m", U"milli"},
    {U"μ", U"micro"}, {U"n", U"nano"}, {U"p", U"pico"}, {U"h", U"hecto"},
};

// Both spellings of an exponent, caret and superscript, need an entry, as the matched text is the
// key without any conversion.
const WordTable traps_exp = {
    {U"^2", U"im Quadrat"},
    {U"²", U"im Quadrat"},
    {U"^3", U"in Würfel geschnitten"},
    {U"³", U"in Würfel geschnitten"},
};

// Keys are matched exactly, so case matters ("s" is seconds, "S" is Siemens) and an abbreviation
// written with its point, such as "Min.", needs its own entry. In norm_SI this table serves the
// last unit of a product and a denominator without exponent.
const WordTable traps_units = {
    {U"A", U"Ampere"},
    {U"Ω", U"Ohm"},
    {U"C", U"Coulomb"},
    {U"s", U"Sekunden"},
    {U"S", U"Siemens"},
    {U"N", U"Newton"},
    {U"T", U"Tesla"},
    {U"F", U"Farad"},
    {U"G", U"Gauss"},
    {U"g", U"Gramm"},
    {U"h", U"Stunden"},
    {U"J", U"Joule"},
    {U"K", U"Grad Kelvin"},
    {U"L", U"Liter"},
    {U"W", U"Watt"},
    {U"Wh", U"Wattstunden"},
    {U"V", U"Volt"},
    {U"eV", U"Elektronenvolt"},
    {U"m", U"Meter"},
    {U"mi", U"Meilen"},
    {U"H", U"Henry"},
    {U"Hz", U"Hertz"},
    {U"l", U"Liter"},
    {U"lm", U"Lumen"},
    {U"°", U"Grad"},
    {U"°C", U"Grad Celsius"},
    {U"°F", U"Grad Fahrenheit"},
    {U"°K", U"Grad Kelvin"},
    {U"dB", U"Dezibel"},
    {U"Wb", U"Weber"},
    {U"Pa", U"Pascal"},
    {U"VA", U"Voltampere"},
    {U"ft", U"Fuß"},
    {U"yd", U"Yard"},
    {U"lb", U"Pfund"},
    {U"lbf", U"Pfund Kraft"},
    {U"min", U"Minuten"},
    {U"in", U"Zoll"},
    {U"deg", U"Grad"},
    {U"gal", U"Gallonen"},
    {U"pps", U"Pfund pro Quadratzoll"},
    {U"rad", U"Radianten"},
    {U"var", U"Var"},
    {U"Nm", U"Newtonmeter"},
    {U"in.", U"Zoll"},
    {U"Min", U"Minuten"},
    {U"Min.", U"Minuten"},
};

// In norm_SI this table serves the units of a product before the last one, and a denominator that
// has an exponent. A unit used in those places needs an entry here as well as in traps_units,
// otherwise lookup gives the empty word for it.
const WordTable traps_units_singular = {
    {U"A", U"Ampere"},
    {U"Ω", U"Ohm"},
    {U"C", U"Coulomb"},
    {U"s", U"Sekund"},
    {U"S", U"Siemens"},
    {U"N", U"Newton"},
    {U"T", U"Tesla"},
    {U"F", U"Farad"},
    {U"G", U"Gauss"},
    {U"g", U"Gramm"},
    {U"h", U"Stunde"},
    {U"J", U"Joule"},
    {U"K", U"Grad Kelvin"},
    {U"L", U"Liter"},
    {U"W", U"Watt"},
    {U"Wh", U"Wattstunde"},
    {U"V", U"Volt"},
    {U"eV", U"Elektronenvolt"},
    {U"m", U"Meter"},
    {U"mi", U"Meil"},
    {U"H", U"Henry"},
    {U"Hz", U"Hertz"},
    {U"l", U"Liter"},
    {U"lm", U"Lumen"},
    {U"°", U"Grad"},
    {U"°C", U"Grad Celsius"},
    {U"°F", U"Grad Fahrenheit"},
    {U"°K", U"Grad Kelvin"},
    {U"dB", U"Dezibel"},
    {U"Wb", U"Weber"},
    {U"Pa", U"Pascal"},
    {U"VA", U"Voltampere"},
    {U"ft", U"Fuß"},
    {U"yd", U"Yard"},
    {U"lb", U"Pfund"},
    {U"min", U"Minute"},
    {U"in", U"Zoll"},
    {U"deg", U"Grad"},
    {U"gal", U"Gallonen"},
    {U"pps", U"Pfund pro Quadratzoll"},
    {U"rad", U"Radiant"},
    {U"var", U"Var"},
    {U"Nm", U"Newtonmeter"},
    {U"in.", U"Zoll"},
    {U"Min", U"Minute"},
    {U"Min.", U"Minute"},
};

namespace {

// A key the table does not hold gives the empty word.
std::u32string lookup(const WordTable& table, const std::u32string& key) {
  auto it = table.find(key);
  return it == table.end() ? std::u32string() : it->second;
}

// Converts the encoding only and spells nothing out: number words come from the number_words
// family, and digits passed in come back as digits.
std::u32string words(const std::string& utf8) { return StringUtils::u8_to_u32(utf8); }

// Cardinal words of a number text: digits with one optional decimal point.
// Commas written as thousands separators are dropped before reading, so
// "1,000" is read as one thousand rather than as its first group.
std::u32string numberWords(const std::u32string& number) {
  std::u32string digits;
  std::copy_if(number.begin(), number.end(), std::back_inserter(digits), [](char32_t c) { return c != U','; });
  const std::string utf8 = StringUtils::u32_to_u8(digits);
  // The test runs on the text after the commas are gone, so "1,234.5" is judged and read as
  // "1234.5".
  if (traps_cardinal_float.match(digits)) return words(number_wordsDE_double(utf8, "cardinal"));
  return words(number_wordsDE_int(utf8, "cardinal"));
}

// Drops points without checking what they mean, so callers must know that they group thousands:
// "1.500" gives "1500", but "1.5" would give "15".
std::u32string withoutPoints(const std::u32string& number) {
  std::u32string digits;
  std::copy_if(number.begin(), number.end(), std::back_inserter(digits), [](char32_t c) { return c != U'.'; });
  return digits;
}

// Words of a number as the plain-number passes read it: points that group
// thousands ("1.500") are dropped, any other point is the decimal mark.
std::u32string plainNumberWords(const std::u32string& number) {
  // The grouped test has to come first: numberWords treats a point as the decimal mark, and
  // "1.500" would lose its thousands there.
  if (traps_cardinal_grouped.match(number))
    return words(number_wordsDE_int(StringUtils::u32_to_u8(withoutPoints(number)), "cardinal"));
  return numberWords(number);
}

// A group that took no part in the match and one that matched nothing both come back empty, so
// callers need just one empty() test.
std::u32string optionalGroup(const Match& m, const std::string& name) {
  const auto group = m.group_opt(name);
  return group ? std::u32string(*group) : std::u32string();
}

bool isCube(const std::u32string& exponent) { return exponent == U"³" || exponent == U"^3"; }

// A unit word raised to the cube, as German says it: "Kubik" joined to the
// unit in lower case ("Kubikmeter", "Kubikzentimeter" is "Kubikcentimeter").
std::u32string cubed(const std::u32string& unitWords) {
  return U"Kubik" + std::u32string(SuperStringU32(unitWords).lower());
}

// Magnitude words of the letter written right after a money amount.
const WordTable kQuantWords = {
    {U"K", U"tausend"}, {U"M", U"Millionen"}, {U"B", U"Milliarden"}, {U"T", U"Billionen"},
};

}  // namespace

// Expects the match to be an integer as a whole. A value above 2099 is returned as the digits it
// was, so "2150" is left unread here while "1990" gets the year reading.
std::u32string norm_years(const Match& m) {
  const int year = *m.group_int_opt();
  if (year > 2099) return m.group();
  return words(number_wordsDE(year, "year"));
}

// Folds the hour to twelve: "15:05" is read with 15 % 12 = 3, and both 0 and 24 give 0. A minute
// of zero is still spoken, so "Uhr" is always followed by a number.
std::u32string norm_hours(const Match& m) {
  const auto [hour, minute] = m.group("hhmm").split2(U":");
  const int hourValue = std::stoi(StringUtils::u32_to_u8(hour));
  const int minuteValue = std::stoi(StringUtils::u32_to_u8(minute));
  // The hour is read on the twelve-hour dial, where noon is twelve, not zero.
  const int dialHour = hourValue == 12 ? 12 : hourValue % 12;
  return words(number_words("de", static_cast<long long>(dialHour), "cardinal")) + U" Uhr " +
         words(number_words("de", static_cast<long long>(minuteValue), "cardinal"));
}

// Keeps the hour as written, unlike norm_hours: "15.05" is read with fifteen, not three.
std::u32string norm_hours_dotted(const Match& m) {
  const int hour = *m.group_int_opt("hour");
  const int minute = *m.group_int_opt("minute");
  return words(number_words("de", static_cast<long long>(hour), "cardinal")) + U" Uhr " +
         words(number_words("de", static_cast<long long>(minute), "cardinal"));
}

// Both sides are handed on as text, so no conversion to int here can overflow on a long number.
std::u32string norm_ratio(const Match& m) {
  return words(number_wordsDE_int(StringUtils::u32_to_u8(m.group("left")), "cardinal")) + U" zu " +
         words(number_wordsDE_int(StringUtils::u32_to_u8(m.group("right")), "cardinal"));
}

// Denominators 2 to 10 get a fraction word and others are read as a second cardinal: "3/4" is the
// word for 3 and "Viertel", while "3/16" is the words for 3 and 16 side by side.
std::u32string norm_fraction(const Match& m) {
  static const std::u32string kParts[] = {U"Drittel", U"Viertel", U"Fünftel", U"Sechstel",
                                          U"Siebtel", U"Achtel",  U"Neuntel", U"Zehntel"};
  const std::u32string numerator = m.group("numerator");
  const std::u32string denominator = m.group("denominator");
  const std::u32string numeratorWords = words(number_wordsDE_int(StringUtils::u32_to_u8(numerator), "cardinal"));
  // Leading zeros are dropped so that "04" counts as 4; a denominator made of zeros alone becomes
  // "0" and takes the cardinal path.
  const size_t significant = denominator.find_first_not_of(U'0');
  const std::u32string denominatorDigits =
      significant == std::u32string::npos ? std::u32string(U"0") : denominator.substr(significant);
  // The length test guards std::stoi, which throws on values too large for int. Anything over two
  // digits becomes 0 and so falls outside the range tested next.
  const int parts = denominatorDigits.size() <= 2 ? std::stoi(StringUtils::u32_to_u8(denominatorDigits)) : 0;
  if (parts < 2 || parts > 10) {
    return numeratorWords + U" " + words(number_wordsDE_int(StringUtils::u32_to_u8(denominator), "cardinal"));
  }
  // One part takes the article form: "ein halb", "ein Viertel".
  const bool one = numerator.find_first_not_of(U'0') != std::u32string::npos &&
                   numerator.substr(numerator.find_first_not_of(U'0')) == U"1";
  const std::u32string count = one ? std::u32string(U"ein") : numeratorWords;
  if (parts == 2) return count + (one ? U" halb" : U" halbe");
  // The table starts at thirds, hence the offset: 3 picks index 0 and 10 picks index 7, the last.
  // Two has been handled above and must not get here.
  return count + U" " + kParts[parts - 3];
}

std::u32string norm_cardinal_grouped(const Match& m) {
  return words(number_wordsDE_int(StringUtils::u32_to_u8(withoutPoints(m.group())), "cardinal"));
}

// Rewrites German marks into the form numberWords reads: points vanish and the comma becomes the
// point, so "1.234,5" turns into "1234.5". The result is still digits, not words.
std::u32string norm_num_grouped_comma(const Match& m) {
  std::u32string out;
  for (char32_t c : std::u32string(m.group())) {
    if (c == U',') out += U'.';
    else if (c != U'.') out += c;
  }
  return out;
}

namespace {

// The scale word written between an amount and its currency, and a space.
std::u32string scaleOf(const Match& m) {
  const std::u32string scale = optionalGroup(m, "scale");
  return scale.empty() ? scale : scale + U" ";
}

}  // namespace

std::u32string norm_currency_after(const Match& m) {
  return plainNumberWords(m.group("number")) + U" " + scaleOf(m) + lookup(traps_currency_symbols, m.group("currency"));
}

std::u32string norm_percent(const Match& m) { return plainNumberWords(m.group("number")) + U" Prozent"; }

std::u32string norm_currency_long(const Match& m) {
  return plainNumberWords(m.group("number")) + U" " + scaleOf(m) + lookup(traps_currency_abbr, m.group("currency"));
}

// Speaks in the order amount, magnitude, country, currency. An amount of 2.5 with "M" and "$"
// becomes the words for 2.5, then "Millionen dollars"; with a country it ends in "US dollars". The
// letter in "quant" is looked up, whereas "long_quant" is already a word and is copied.
std::u32string norm_currency(const Match& m) {
  std::u32string out = plainNumberWords(m.group("number")) + U" ";
  const std::u32string quant = optionalGroup(m, "quant");
  if (!quant.empty()) out += lookup(kQuantWords, quant) + U" ";
  const std::u32string longQuant = optionalGroup(m, "long_quant");
  if (!longQuant.empty()) out += longQuant + U" ";
  if (!optionalGroup(m, "country").empty()) out += U"US ";
  return out + lookup(traps_currency_symbols, m.group("currency"));
}

// Builds the reading in four parts: number, prefixed numerator unit, its exponent, and an optional
// "pro" part for the denominator. Squares are said after the unit and cubes before it, which is
// why the cube branches rearrange parts that are otherwise just joined.
std::u32string norm_SI(const Match& m) {
  const std::u32string numerator = m.group("numerator");
  const std::u32string numquant = optionalGroup(m, "numquant");
  const std::u32string denumquant = optionalGroup(m, "denumquant");
  const std::u32string denumerator = optionalGroup(m, "denumerator");
  const std::u32string numexp = optionalGroup(m, "numexp");
  const std::u32string denumexp = optionalGroup(m, "denumexp");

  // The substitution is applied to the number words alone, before the units are attached, so it
  // cannot touch the unit text.
  const std::u32string numberPart = traps_hyphens.sub(std::string(" "), plainNumberWords(m.group("number")));

  SuperStringU32 unitPart;
  // A product is split at "*" or "·" and each factor is looked up separately: "W*h" gives "Watt"
  // from the singular table and "Stunden" from the plural one.
  const std::vector<SuperStringU32> pieces = re.split(SuperStringU32(U"\\*|·"), SuperStringU32(numerator));
  for (size_t i = 0; i < pieces.size(); ++i) {
    unitPart += U" ";
    unitPart += i + 1 == pieces.size() ? lookup(traps_units, pieces[i].strip()) : lookup(traps_units_singular, pieces[i]);
  }
  // Removes the blank the loop puts before the first piece. The cube branch takes a blank as the
  // sign of several words, so a leftover one would send "m" down the wrong path.
  unitPart = unitPart.strip();

  std::u32string prefix = numquant.empty() ? std::u32string() : lookup(traps_unit_coefficients, numquant);
  std::u32string exponent = numexp.empty() ? std::u32string() : U" " + lookup(traps_exp, numexp);
  if (isCube(numexp)) {
    // "m³" is "Kubikmeter": the cube is said before the unit it raises.
    const size_t lastWord = unitPart.rfind(U' ');
    if (lastWord == std::u32string::npos) {
      // Prefix and unit are joined before the cube word is added, so "cm³" becomes
      // "Kubikcentimeter". The prefix is then cleared, or the return line would say it a second
      // time.
      unitPart = SuperStringU32(cubed(prefix + std::u32string(unitPart)));
      prefix.clear();
    } else {
      // With several words the cube belongs to the last one and the prefix stays with the first:
      // "kg*m³" becomes "kiloGramm Kubikmeter".
      unitPart = SuperStringU32(unitPart.substr(0, lastWord + 1) + cubed(unitPart.substr(lastWord + 1)));
    }
    // "Kubik" already says the exponent; left in place, the phrase from traps_exp would repeat it
    // after the unit.
    exponent.clear();
  }

  std::u32string denominator;
  if (!denumerator.empty()) {
    const std::u32string denExponent = denumexp.empty() ? std::u32string() : U" " + lookup(traps_exp, denumexp);
    const std::u32string denUnit =
        denumexp.empty() ? lookup(traps_units, denumerator) : lookup(traps_units_singular, denumerator);
    const std::u32string denPrefix =
        denumquant.empty() ? std::u32string() : lookup(traps_unit_coefficients, denumquant);
    // A cubed denominator takes its prefix inside the compound and leaves out denExponent: "g/cm³"
    // ends in "pro Kubikcentimeter".
    denominator = isCube(denumexp) ? U" pro " + cubed(denPrefix + denUnit) : U" pro " + denPrefix + denUnit + denExponent;
  }
  // No blank between prefix and unit, as they form one word. The exponent and the denominator
  // bring their own leading blank, so empty ones leave no gap.
  return numberPart + U" " + prefix + unitPart + exponent + denominator;
}

// Whatever the pattern matched other than "+" is read as minus. The blanks on both sides keep the
// word apart from the digits next to it.
std::u32string norm_sign(const Match& m) {
  return m.group() == U"+" ? std::u32string(U" plus ") : std::u32string(U" minus ");
}

// Turns the single character into digits around a slash, not into words. The blanks matter after a
// whole number: "2½" becomes "2 1/2 ", where without them it would run together as "21/2".
std::u32string norm_vulgar_fraction(const Match& m) {
  const std::u32string character = m.group();
  const auto fraction = talvex_text::vulgarFraction(character[0]);
  // A character without a known fraction value is left in the text as it is.
  if (!fraction) return character;
  return U" " + words(std::to_string(fraction->numerator)) + U"/" + words(std::to_string(fraction->denominator)) +
         U" ";
}

// However the country was written, it comes out as "US" set directly against the currency, as in
// "US$".
std::u32string norm_currency_before(const Match& m) {
  const std::u32string country = optionalGroup(m, "country");
  return (country.empty() ? std::u32string() : std::u32string(U"US")) + std::u32string(m.group("currency"));
}

// Only reorders the parts into the German day.month.year form, leading zeros included: 2024, 03
// and 05 give "05.03.2024". Turning that into words is left to another step.
std::u32string norm_iso_date(const Match& m) {
  return std::u32string(m.group("day")) + U"." + std::u32string(m.group("month")) + U"." +
         std::u32string(m.group("year"));
}

// The number stays in digits and only the abbreviation is spelled out. Singular needs the number
// to be exactly "1", so "1 Mio" gives "1 Million" and "2 Mio" gives "2 Millionen". A scale other
// than "Tsd" or "Mio" is taken as Milliarden, so a new abbreviation in the pattern needs its own
// case here.
std::u32string norm_scale_abbr(const Match& m) {
  const std::u32string number = m.group("number");
  const std::u32string scale = m.group("scale");
  const bool one = number == U"1";
  const std::u32string word = scale == U"Tsd" ? U"Tausend"
                              : scale == U"Mio" ? (one ? U"Million" : U"Millionen")
                                                : (one ? U"Milliarde" : U"Milliarden");
  return number + U" " + word;
}

// Replaces each character that is not a digit with a point, one for one: "1 500 000" becomes
// "1.500.000", the point-grouped shape. Two separators in a row would give two points.
std::u32string norm_spaced_groups(const Match& m) {
  std::u32string out = m.group();
  for (char32_t& c : out)
    if (c < U'0' || c > U'9') c = U'.';
  return out;
}

std::u32string norm_decade(const Match& m) {
  const std::u32string number = m.group("number");
  // The size test comes first and short-circuits, so std::stoi sees four digits at most and cannot
  // overflow. "80er" and "2150er" both take the cardinal reading.
  const std::string digits = StringUtils::u32_to_u8(number);
  // "1990er" takes the year's words ("neunzehnhundertneunziger").
  const bool year = number.size() == 4 && std::stoi(digits) <= 2099;
  return words(year ? number_wordsDE(std::stoi(digits), "year") : number_wordsDE_int(digits, "cardinal")) +
         std::u32string(m.group("ending"));
}

// The blanks keep the words from fusing with letters that touch the digits, as in "A4".
std::u32string norm_digits_left(const Match& m) {
  return U" " + words(number_wordsDE_int(StringUtils::u32_to_u8(m.group()), "cardinal")) + U" ";
}

// Decides what the commas in a digit run mean and rewrites the run with a point as the only
// decimal mark. A point or a second comma makes the commas thousands separators; a lone comma is
// the decimal mark.
std::u32string norm_num_commas(const Match& m) {
  const std::u32string run = m.group();
  // Commas and points after the last digit belong to the sentence, not the number.
  const size_t lastDigit = run.find_last_of(U"0123456789");
  const std::u32string number = run.substr(0, lastDigit + 1);
  const std::u32string tail = run.substr(lastDigit + 1);
  const size_t commas = std::count(number.begin(), number.end(), U',');
  const bool hasPoint = number.find(U'.') != std::u32string::npos;
  std::u32string out;
  if (hasPoint || commas > 1) {
    // Commas as thousands separators: every group after a comma has three digits.
    bool grouped = true;
    const auto pieces = SuperStringU32(number).split(SuperStringU32(U","));
    // Starts at the second piece because the leading group may be shorter, as in "12,345.6".
    // Without a comma there is no second piece, so "1.500" passes through unchanged.
    for (size_t i = 1; i < pieces.size(); ++i) {
      const std::u32string digits = pieces[i].substr(0, pieces[i].find(U'.'));
      // Counts the digits before any point and allows a point in the last group alone:
      // "1,234.5,678" is not a grouped number.
      if (digits.size() != 3 || (i + 1 < pieces.size() && pieces[i].find(U'.') != std::u32string::npos))
        grouped = false;
    }
    // Unclear grouping, such as "1,23,456", is returned untouched, tail included, rather than
    // guessed at.
    if (!grouped) return run;
    for (char32_t c : number)
      if (c != U',') out += c;
  } else {
    // One comma: the German decimal mark. Three decimals get a zero after
    // them, which no reading says: "12,345" must not turn into "12.345",
    // which later passes read as twelve thousand.
    for (char32_t c : number) out += c == U',' ? U'.' : c;
    // The difference counts the comma and what follows it, so 4 means three decimals: in "12,345"
    // it is 6 - 2, and the result is "12.3450".
    if (number.size() - number.find(U',') == 4) out += U'0';
    // A full stop right after a number of a date's shape stays apart from
    // it: "2,3." must not become "2.3.", which the date passes read as the
    // second of March.
    const size_t comma = number.find(U',');
    // A date's shape means one or two digits on each side of the comma. For "2,3." the comma is at
    // 1 and 3 - 1 = 2, so the result is "2.3 .".
    if (!tail.empty() && tail[0] == U'.' && comma <= 2 && number.size() - comma <= 3) out += U' ';
  }
  return out + tail;
}

}  // namespace de::normalizer
}  // namespace lexon
