// English units of measure: a number followed by a unit symbol with an
// optional prefix, a product of two units, a power and a "per" unit
// ("5 km", "9.8 m/s²", "3 kW·h", "25°C").
#include <string>

#include "StringUtils.h"
#include "engines/en/en_normalizer.h"
#include "number_words.h"

namespace lexon::en::normalizer {

namespace {

std::string u8(const std::u32string& text) { return StringUtils::u32_to_u8(text); }

// Splits a product of units ("W·h", "N * m").
const SuperStringU32 kProductSeparator(U"\\*|·");

// "1990s", "80s": two to four digits ending in 0 with an "s" straight after
// them name a decade, not seconds. Empty when the match is no decade.
std::string decadeWords(const Match& match, const std::string& amount) {
  if (u8(match.group()) != amount + "s") return "";
  return decade_words(amount);
}

}  // namespace

std::string decade_words(const std::string& digits) {
  if (digits.size() < 2 || digits.size() > 4 || digits.front() == '0' || digits.back() != '0') return "";
  for (char c : digits)
    if (c < '0' || c > '9') return "";
  std::string words = number_words("en", std::stoll(digits), "year");
  words = traps_hyphens.sub(std::string(" "), words);
  if (!words.empty() && words.back() == 'y') {
    words.back() = 'i';
    words += "es";
  } else {
    words += "s";
  }
  return words;
}

const std::map<SuperStringU32, SuperStringU32> traps_unit_coefficients = {
    {U"c", U"centi"}, {U"k", U"kilo"}, {U"M", U"mega"}, {U"G", U"giga"},  {U"m", U"milli"},
    {U"μ", U"micro"}, {U"n", U"nano"}, {U"p", U"pico"}, {U"h", U"hecto"},
};
const std::map<SuperStringU32, SuperStringU32> traps_exp = {
    {U"^2", U"squared"}, {U"²", U"squared"}, {U"^3", U"cubed"}, {U"³", U"cubed"}};

// Some singular words are plural or longer on purpose; they are used as they stand.
const std::map<SuperStringU32, SuperStringU32> traps_units = {
    {U"A", U"amperes"},      {U"Ω", U"ohms"},
    {U"C", U"coulombs"},     {U"s", U"seconds"},
    {U"S", U"siemens"},      {U"N", U"newtons"},
    {U"T", U"teslas"},       {U"F", U"farads"},
    {U"G", U"gauss"},        {U"g", U"grams"},
    {U"h", U"hours"},        {U"J", U"joules"},
    {U"K", U"degrees kelvin"}, {U"L", U"liters"},
    {U"W", U"watts"},        {U"Wh", U"watt hours"},
    {U"V", U"volts"},        {U"eV", U"electronvolts"},
    {U"m", U"meters"},       {U"mi", U"miles"},
    {U"H", U"henries"},      {U"Hz", U"hertz"},
    {U"l", U"liters"},       {U"lm", U"lumens"},
    {U"°", U"degrees"},      {U"°C", U"degrees celsius"},
    {U"°F", U"degrees fahrenheit"}, {U"°K", U"degrees kelvin"},
    {U"dB", U"decibels"},    {U"Wb", U"webers"},
    {U"Pa", U"pascals"},     {U"VA", U"voltamperes"},
    {U"ft", U"feet"},        {U"yd", U"yards"},
    {U"lb", U"pounds"},      {U"lbf", U"pounds force"},
    {U"min", U"minutes"},    {U"deg", U"degrees"},
    {U"gal", U"gallons"},    {U"pps", U"pounds per square inch"},
    {U"rad", U"radians"},    {U"var", U"vars"},
    {U"Nm", U"newton meters"}, {U"in.", U"inches"},
};
const std::map<SuperStringU32, SuperStringU32> traps_units_singular = {
    {U"A", U"ampere"},       {U"Ω", U"ohm"},
    {U"C", U"coulomb"},      {U"s", U"second"},
    {U"S", U"siemens"},      {U"N", U"newton"},
    {U"T", U"tesla"},        {U"F", U"farad"},
    {U"G", U"gauss"},        {U"g", U"gram"},
    {U"h", U"hour"},         {U"J", U"joule"},
    {U"K", U"kelvin"},       {U"L", U"liter"},
    {U"W", U"watt"},         {U"Wh", U"watt hour"},
    {U"V", U"volt"},         {U"eV", U"electronvolt"},
    {U"m", U"meter"},        {U"mi", U"mile"},
    {U"H", U"henry"},        {U"Hz", U"hertz"},
    {U"l", U"liter"},        {U"lm", U"lumen"},
    {U"°", U"degree"},       {U"°C", U"celsius"},
    {U"°F", U"degrees fahrenheit"}, {U"°K", U"degrees kelvin"},
    {U"dB", U"decibel"},     {U"Wb", U"weber"},
    {U"Pa", U"pascal"},      {U"VA", U"voltampere"},
    {U"ft", U"feet"},        {U"yd", U"yards"},
    {U"lb", U"pounds"},      {U"lbf", U"pound force"},
    {U"min", U"minute"},     {U"deg", U"degree"},
    {U"gal", U"gallon"},     {U"pps", U"pound per square inch"},
    {U"rad", U"radians"},    {U"var", U"var"},
    {U"Nm", U"newton meter"}, {U"in.", U"inch"},
};

// "5pm" and "5 pm" are a time of day, not picometers.
const RegexWrapper traps_SI = re.compile(
    std::string(
        R"RX((?:^|(?<=\s))(?<number>[0-9]+(\,[0-9][0-9][0-9]){0,2500}(\.[0-9]+)?)\s*(?!pm(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))(?<numquant>c|k|M|G|m|μ|n|p|h)?(?<numerator>(in\.|var|rad|pps|gal|deg|min|lbf?|yd|ft|VA|Pa|Wb|Nm|dB|°[CFK]?|lm?|Hz?|mi?|e?V|Wh?|L|K|J|h|g|G|F|T|N|S|s|C|Ω|A)(\s?[*·]\s?(in\.|var|rad|pps|gal|deg|min|lbf?|yd|ft|VA|Pa|Wb|Nm|dB|°[CFK]?|lm?|Hz?|mi?|e?V|Wh?|L|K|J|h|g|G|F|T|N|S|s|C|Ω|A))?)(?<numexp>²|\^2|³|\^3)?(\s?\/\s?(?<denumquant>c|k|M|G|m|μ|n|p|h)?(?<denumerator>in\.|var|rad|pps|gal|deg|min|lbf?|yd|ft|VA|Pa|Wb|Nm|dB|°[CFK]?|lm?|Hz?|mi?|e?V|Wh?|L|K|J|h|g|G|F|T|N|S|s|C|Ω|A)(?<denumexp>²|\^2|³|\^3)?)?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
    0);

// Number, prefix, unit words (the last one plural, earlier ones singular),
// power, and "per" the unit after the slash; a decade ("1990s") instead. The
// per-unit is plural unless it carries a power ("kilometers per hours",
// "meters per second squared").
std::string norm_SI(const Match& match) {
  std::string amount;
  for (char c : u8(match.group("number")))
    if (c != ',') amount.push_back(c);
  if (std::string decade = decadeWords(match, amount); !decade.empty()) return decade;
  std::string words = traps_cardinal_float.match(amount) ? number_words_as_double("en", amount, "cardinal")
                                                         : number_words_as_int("en", amount, "cardinal");
  words = traps_hyphens.sub(std::string(" "), words);

  SuperStringU32 prefix;
  if (const auto quant = match.group_opt("numquant")) prefix = traps_unit_coefficients.at(*quant);

  const std::vector<SuperStringU32> pieces = re.split(kProductSeparator, match.group("numerator"));
  SuperStringU32 unitWords;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const auto& table = i + 1 == pieces.size() ? traps_units : traps_units_singular;
    unitWords += U" " + static_cast<const std::u32string&>(table.at(pieces[i].strip()));
  }
  unitWords = unitWords.strip();

  SuperStringU32 power;
  if (const auto exp = match.group_opt("numexp")) power = U" " + static_cast<const std::u32string&>(traps_exp.at(*exp));

  SuperStringU32 per;
  if (const auto denominator = match.group_opt("denumerator")) {
    const auto denominatorExp = match.group_opt("denumexp");
    per = U" per ";
    if (const auto quant = match.group_opt("denumquant")) per += traps_unit_coefficients.at(*quant);
    per += (denominatorExp ? traps_units_singular : traps_units).at(*denominator);
    if (denominatorExp) per += U" " + static_cast<const std::u32string&>(traps_exp.at(*denominatorExp));
  }
  return words + " " + u8(prefix + unitWords + power + per);
}

}  // namespace lexon::en::normalizer
