// English sums of money: an amount with a currency sign ("$5", "5€", "$2.5M",
// "$3 million") or followed by a currency code ("100 USD"). The amount is
// read as one number followed by the plural name of the currency.
#include <string>

#include "engines/en/normalizer_shared.h"
#include "engines/en/en_normalizer.h"

namespace lexon::en::normalizer {

// Plural names only: "$1" reads "one dollars".
const std::map<std::string, std::string> traps_currency_symbols = {
    {"$", "dollars"}, {"€", "euros"},    {"¥", "yen"},     {"£", "pounds"},
    {"¢", "cents"},   {"₿", "bitcoins"}, {"₪", "shekels"}, {"₽", "rubles"},
};
const std::map<std::string, std::string> traps_currency_abbr = {
    {"USD", "US dollars"}, {"EUR", "euros"},   {"JPY", "yen"},    {"GBP", "pounds"},
    {"ILS", "shekels"},    {"NIS", "shekels"}, {"RUB", "rubles"},
};
// The capitals, and the small letters and abbreviations of the press ("$5m",
// "$35bn", "$5k").
const std::map<std::string, std::string> traps_currency_quant = {
    {"K", "thousand"}, {"M", "million"}, {"B", "billion"}, {"T", "trillion"}, {"k", "thousand"},
    {"m", "million"},  {"mn", "million"}, {"b", "billion"}, {"bn", "billion"}, {"tn", "trillion"}};

const RegexWrapper traps_currency = re.compile(
    normalizer_shared::signedAmountPattern("thousand|million|billion|trillion", "", "bn|mn|tn|[KMBTkmb]"), 0);
const RegexWrapper traps_currency_long = re.compile(std::string(normalizer_shared::kCurrencyCodePattern), 0);

namespace {

const normalizer_shared::CurrencyWords kWords{"en", traps_cardinal_float, traps_currency_symbols, traps_currency_abbr,
                                              traps_currency_quant};

}  // namespace

std::string norm_currency(const Match& match) { return normalizer_shared::readSignedAmount(kWords, match); }

std::string norm_currency_long(const Match& match) { return normalizer_shared::readAmountAndCode(kWords, match); }

}  // namespace lexon::en::normalizer
