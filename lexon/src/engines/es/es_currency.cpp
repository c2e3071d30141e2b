// Spanish sums of money: an amount with a currency sign ("$5", "5€", "$2.5M",
// "$3 mil") or followed by a currency code ("100 USD"). The amount is read as
// one number followed by the plural name of the currency.
#include <string>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "engines/es/es_normalizer.h"
#include "number_words.h"

namespace lexon::es::normalizer {

namespace {

std::string u8(const std::u32string& text) { return StringUtils::u32_to_u8(text); }

// Thousands separators removed; a fractional amount read as a decimal.
std::string readAmount(const SuperStringU32& amount) {
  std::string digits;
  for (char c : u8(amount))
    if (c != ',') digits.push_back(c);
  if (traps_cardinal_float.match(digits)) return number_words_as_double("es", digits, "cardinal");
  return number_words_as_int("es", digits, "cardinal");
}

}  // namespace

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

const RegexWrapper traps_currency = re.compile(
    std::string(
        R"RX((?:^|(?<=\s))((?<before_currency>[$€¥£¢₿₪₽])(?<number1>[0-9]+(\,[0-9][0-9][0-9])*(\.[0-9]+)?)|(?<number2>[0-9]+(\,[0-9][0-9][0-9])*(\.[0-9]+)?)(?<after_currency>[$€¥£¢₿₪₽]))(?<quant>[KMBT])?(\s+(?<long_quant>mil|millón|mil millones|billón))?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
    0);
const RegexWrapper traps_currency_long = re.compile(
    std::string(
        R"RX((?:^|(?<=\s))(?<number>[0-9]+(\,[0-9][0-9][0-9])*(\.[0-9]+)?)\s*(?<currency>USD|EUR|JPY|GBP|ILS|NIS|RUB)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
    0);

std::string norm_currency(const Match& match) {
  const std::string before = u8(match.group_opt("before_currency").value_or(SuperStringU32()));
  const std::string after = u8(match.group_opt("after_currency").value_or(SuperStringU32()));
  const std::string words = readAmount(before.empty() ? match.group("number2") : match.group("number1"));
  std::string quantity;
  if (const auto quant = match.group_opt("quant")) {
    const auto found = traps_currency_quant.find(u8(*quant));
    if (found != traps_currency_quant.end()) quantity = found->second;
  }
  const std::string longQuantity = u8(match.group_opt("long_quant").value_or(SuperStringU32()));
  const std::string& name = traps_currency_symbols.at(before.empty() ? after : before);
  std::string out = words + " ";
  if (!quantity.empty()) out += quantity + " ";
  if (!longQuantity.empty()) out += longQuantity + " ";
  return out + name;
}

std::string norm_currency_long(const Match& match) {
  return readAmount(match.group("number")) + " " + traps_currency_abbr.at(u8(match.group("currency")));
}

}  // namespace lexon::es::normalizer
