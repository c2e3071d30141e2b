// Spanish units of measure: a number followed by a unit symbol with an
// optional prefix, a product of two units, a power and a "por" unit
// ("5 km", "9.8 m/s²", "3 kW·h", "25°C").
#include <string>
#include <utility>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "engines/es/es_normalizer.h"
#include "number_words.h"

namespace lexon::es::normalizer {

namespace {

std::string u8(const std::u32string& text) { return StringUtils::u32_to_u8(text); }

// A prefix joined to the unit word it stands before. The stress mark the
// prefixes carry belongs only to the words stressed on the prefix, those
// made with "metro" ("kilómetros", "milímetros"); before any other word it is
// dropped ("kilogramos", "milisegundos", "kilovatios").
std::string joinPrefix(const std::string& prefix, const std::string& unitWords) {
  if (unitWords.rfind("metro", 0) == 0) return prefix + unitWords;
  std::string plain = prefix;
  for (const auto& [marked, bare] : {std::pair<const char*, const char*>{"í", "i"}, {"ó", "o"}}) {
    for (size_t at = plain.find(marked); at != std::string::npos; at = plain.find(marked, at))
      plain.replace(at, std::char_traits<char>::length(marked), bare);
  }
  return plain + unitWords;
}

}  // namespace

// A prefix is written straight before the unit word, so it carries the
// stress mark of the joined word ("kiló" + "metros"); joinPrefix drops it
// where the joined word is not stressed there.
const std::map<std::string, std::string> traps_unit_coefficients = {
    {"c", "centí"}, {"k", "kiló"}, {"M", "mega"}, {"G", "giga"}, {"m", "milí"},
    {"μ", "micró"}, {"n", "nanó"}, {"p", "picó"}, {"h", "hectó"},
};
const std::map<std::string, std::string> traps_exp = {
    {"^2", "al cuadrado"}, {"²", "al cuadrado"}, {"^3", "cubos"}, {"³", "cubos"}};

const std::map<std::string, std::string> traps_units = {
    {"A", "amperios"},
    {"Ω", "ohmios"},
    {"C", "coulombs"},
    {"s", "segundos"},
    {"S", "siemens"},
    {"N", "newtons"},
    {"T", "teslas"},
    {"F", "farads"},
    {"G", "gauss"},
    {"g", "gramos"},
    {"h", "horas"},
    {"J", "julios"},
    {"K", "grados Kelvin"},
    {"L", "litros"},
    {"W", "vatios"},
    {"Wh", "vatios horas"},
    {"V", "voltios"},
    {"eV", "voltios de electrones"},
    {"m", "metros"},
    {"mi", "millas"},
    {"H", "henries"},
    {"Hz", "hertz"},
    {"l", "litros"},
    {"lm", "lúmenes"},
    {"°", "grados"},
    {"°C", "grados centígrados"},
    {"°F", "grados Fahrenheit"},
    {"°K", "grados Kelvin"},
    {"dB", "decibelios"},
    {"Wb", "webers"},
    {"Pa", "pascales"},
    {"VA", "voltios amperios"},
    {"ft", "pies"},
    {"yd", "yardas"},
    {"lb", "libras"},
    {"lbf", "fuerza libras"},
    {"min", "minutos"},
    {"deg", "grados"},
    {"gal", "galones"},
    {"pps", "libras por pulgada cuadrada"},
    {"rad", "radianes"},
    {"var", "vars"},
    {"Nm", "metros de Newton"},
    {"in.", "pulgadas"},
};
// Some singular words are English or plural on purpose; they are used as they stand.
const std::map<std::string, std::string> traps_units_singular = {
    {"A", "amperio"},
    {"Ω", "ohm"},
    {"C", "coulomb"},
    {"s", "segundo"},
    {"S", "siemens"},
    {"N", "newton"},
    {"T", "tesla"},
    {"F", "farad"},
    {"G", "gauss"},
    {"g", "gramo"},
    {"h", "hora"},
    {"J", "joule"},
    {"K", "kelvin"},
    {"L", "litro"},
    {"W", "vatio"},
    {"Wh", "hora de vatio"},
    {"V", "voltio"},
    {"eV", "voltio de electrones"},
    {"m", "metro"},
    {"mi", "milla"},
    {"H", "henry"},
    {"Hz", "hertz"},
    {"l", "litro"},
    {"lm", "lumen"},
    {"°", "grado"},
    {"°C", "celsius"},
    {"°F", "grados Fahrenheit"},
    {"°K", "grados Kelvin"},
    {"dB", "decibelio"},
    {"Wb", "weber"},
    {"Pa", "pascal"},
    {"VA", "voltio amperio"},
    {"ft", "pie"},
    {"yd", "yarda"},
    {"lb", "libra"},
    {"lbf", "libra de fuerza"},
    {"min", "minuto"},
    {"deg", "grado"},
    {"gal", "galón"},
    {"pps", "libra por pulgada cuadrada"},
    {"rad", "radians"},
    {"var", "var"},
    {"Nm", "newton medidor"},
    {"in.", "pulgada"},
};

// The number may carry a decimal comma ("7,5 m"), see kNumberPattern.
const RegexWrapper traps_SI = re.compile(
    std::string(R"RX((?:^|(?<=\s))(?<number>)RX") + kNumberPattern +
    std::string(
        R"RX()\s*(?<numquant>c|k|M|G|m|μ|n|p|h)?(?<numerator>(in\.|var|rad|pps|gal|deg|min|lbf?|yd|ft|VA|Pa|Wb|Nm|dB|°[CFK]?|lm?|Hz?|mi?|e?V|Wh?|L|K|J|h|g|G|F|T|N|S|s|C|Ω|A)(\s?[*·]\s?(in\.|var|rad|pps|gal|deg|min|lbf?|yd|ft|VA|Pa|Wb|Nm|dB|°[CFK]?|lm?|Hz?|mi?|e?V|Wh?|L|K|J|h|g|G|F|T|N|S|s|C|Ω|A))?)(?<numexp>²|\^2|³|\^3)?(\s?\/\s?(?<denumquant>c|k|M|G|m|μ|n|p|h)?(?<denumerator>in\.|var|rad|pps|gal|deg|min|lbf?|yd|ft|VA|Pa|Wb|Nm|dB|°[CFK]?|lm?|Hz?|mi?|e?V|Wh?|L|K|J|h|g|G|F|T|N|S|s|C|Ω|A)(?<denumexp>²|\^2|³|\^3)?)?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
    0);

// Number, prefix, unit words (the last one plural, earlier ones singular),
// power, and "por" the unit after the slash. The per-unit is plural unless it
// carries a power ("kilómetros por horas", "metros por segundo al cuadrado").
std::string norm_SI(const Match& match) {
  const std::string words = traps_hyphens.sub(std::string(" "), readNumber(u8(match.group("number"))));

  std::string prefix;
  if (const auto quant = match.group_opt("numquant")) prefix = traps_unit_coefficients.at(u8(*quant));

  const std::vector<std::string> pieces = re.split(std::string("\\*|·"), u8(match.group("numerator")));
  std::string unitWords;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const auto& table = i + 1 == pieces.size() ? traps_units : traps_units_singular;
    unitWords += " " + table.at(strip(pieces[i]));
  }
  unitWords = strip(unitWords);

  std::string power;
  if (const auto exp = match.group_opt("numexp")) power = " " + traps_exp.at(u8(*exp));

  std::string per;
  if (const auto denominator = match.group_opt("denumerator")) {
    const auto denominatorExp = match.group_opt("denumexp");
    std::string perPrefix;
    if (const auto quant = match.group_opt("denumquant")) perPrefix = traps_unit_coefficients.at(u8(*quant));
    per = " por " + joinPrefix(perPrefix, (denominatorExp ? traps_units_singular : traps_units).at(u8(*denominator)));
    if (denominatorExp) per += " " + traps_exp.at(u8(*denominatorExp));
  }
  return words + " " + joinPrefix(prefix, unitWords) + power + per;
}

}  // namespace lexon::es::normalizer
