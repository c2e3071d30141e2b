// Spanish sums of money: an amount with a currency sign ("$5", "5€", "$2.5M",
// "$3 mil", "$7 mil millones") or followed by a currency code ("100 USD").
// The amount is read as one number followed by the plural name of the
// currency.
#include <string>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "engines/es/es_normalizer.h"

namespace lexon::es::normalizer {

const std::map<std::string, std::string> traps_currency_symbols = {
    {"$", "dólares"}, {"€", "euros"},    {"¥", "yen"},     {"£", "libras"},
    {"¢", "centavos"}, {"₿", "bitcoins"}, {"₪", "shekels"}, {"₽", "rublos"},
};
const std::map<std::string, std::string> traps_currency_abbr = {
    {"USD", "Dólares estadounidenses"}, {"EUR", "euros"},   {"JPY", "yen"},    {"GBP", "libras"},
    {"ILS", "shekels"},                 {"NIS", "shekels"}, {"RUB", "rublos"},
};
// No row for "T": the letter adds nothing.
const std::map<std::string, std::string> traps_currency_quant = {{"K", "mil"}, {"M", "millón"}, {"B", "billón"}};

// Spanish writes a sign after the amount with a space too ("15 €"), often a
// no-break one; one white-space character may stand there, and between a sign
// written first and the amount ("€ 15"). The amount may
// carry a decimal comma ("28,79 €"), see kNumberPattern.
const RegexWrapper traps_currency = re.compile(
    std::string(R"RX((?:^|(?<=\s))((?<before_currency>[$€¥£¢₿₪₽])\s?(?<number1>)RX") + kNumberPattern +
        R"RX()|(?<number2>)RX" + kNumberPattern +
        R"RX()\s?(?<after_currency>[$€¥£¢₿₪₽]))(?<quant>[KMBT])?(\s+(?<long_quant>mil millones|millones|millón|mil|billones|billón))?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX",
    0);
const RegexWrapper traps_currency_long = re.compile(
    std::string(R"RX((?:^|(?<=\s))(?<number>)RX") + kNumberPattern +
        R"RX()\s*(?<currency>USD|EUR|JPY|GBP|ILS|NIS|RUB)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX",
    0);

// The amount's words, the quantities, then the plural name of the currency.
std::string norm_currency(const Match& match) {
  const auto text = [&match](const char* group) {
    return StringUtils::u32_to_u8(match.group_opt(std::string(group)).value_or(SuperStringU32()));
  };
  const std::string before = text("before_currency");
  std::string out = readNumber(text(before.empty() ? "number2" : "number1")) + " ";
  const auto quantity = traps_currency_quant.find(text("quant"));
  if (quantity != traps_currency_quant.end()) out += quantity->second + " ";
  const std::string longQuantity = text("long_quant");
  if (!longQuantity.empty()) out += longQuantity + " ";
  return out + traps_currency_symbols.at(before.empty() ? text("after_currency") : before);
}

std::string norm_currency_long(const Match& match) {
  return readNumber(StringUtils::u32_to_u8(match.group("number"))) + " " +
         traps_currency_abbr.at(StringUtils::u32_to_u8(match.group("currency")));
}

}  // namespace lexon::es::normalizer
