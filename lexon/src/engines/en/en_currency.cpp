// English sums of money: an amount with a currency sign ("$5", "5€", "$2.5M",
// "$3 million") or followed by a currency code ("100 USD"). The amount is
// read as one number followed by the plural name of the currency.
#include <string>

#include "StringUtils.h"
#include "engines/en/en_normalizer.h"
#include "number_words.h"

namespace lexon::en::normalizer {

namespace {

std::string u8(const std::u32string& text) { return StringUtils::u32_to_u8(text); }

// Thousands separators removed; a fractional amount read as a decimal.
std::string readAmount(const SuperStringU32& amount) {
  std::string digits;
  for (char c : u8(amount))
    if (c != ',') digits.push_back(c);
  if (traps_cardinal_float.match(digits)) return number_words_as_double("en", digits, "cardinal");
  return number_words_as_int("en", digits, "cardinal");
}

}  // namespace

// Plural names only: "$1" reads "one dollars".
const std::map<std::string, std::string> traps_currency_symbols = {
    {"$", "dollars"}, {"€", "euros"},    {"¥", "yen"},     {"£", "pounds"},
    {"¢", "cents"},   {"₿", "bitcoins"}, {"₪", "shekels"}, {"₽", "rubles"},
};
const std::map<std::string, std::string> traps_currency_abbr = {
    {"USD", "US dollars"}, {"EUR", "euros"},   {"JPY", "yen"},    {"GBP", "pounds"},
    {"ILS", "shekels"},    {"NIS", "shekels"}, {"RUB", "rubles"},
};
const std::map<std::string, std::string> traps_currency_quant = {
    {"K", "thousand"}, {"M", "million"}, {"B", "billion"}, {"T", "trillion"}};

const RegexWrapper traps_currency = re.compile(
    std::string(
        R"RX((?:^|(?<=\s))((?<before_currency>[$€¥£¢₿₪₽])(?<number1>[0-9]+(\,[0-9][0-9][0-9])*(\.[0-9]+)?)|(?<number2>[0-9]+(\,[0-9][0-9][0-9])*(\.[0-9]+)?)(?<after_currency>[$€¥£¢₿₪₽]))(?<quant>[KMBT])?(\s+(?<long_quant>thousand|million|billion|trillion))?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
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

}  // namespace lexon::en::normalizer
