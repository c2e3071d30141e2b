// Spanish sums of money: an amount with a currency sign ("$5", "5€", "$2.5M",
// "$3 mil") or followed by a currency code ("100 USD"). The amount is read as
// one number followed by the plural name of the currency.
#include <string>

#include "engines/en/normalizer_shared.h"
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
// no-break one; one white-space character may stand there.
const RegexWrapper traps_currency =
    re.compile(normalizer_shared::signedAmountPattern("mil|millón|mil millones|billón", R"RX(\s?)RX"), 0);
const RegexWrapper traps_currency_long = re.compile(std::string(normalizer_shared::kCurrencyCodePattern), 0);

namespace {

const normalizer_shared::CurrencyWords kWords{"es", traps_cardinal_float, traps_currency_symbols, traps_currency_abbr,
                                              traps_currency_quant};

}  // namespace

std::string norm_currency(const Match& match) { return normalizer_shared::readSignedAmount(kWords, match); }

std::string norm_currency_long(const Match& match) { return normalizer_shared::readAmountAndCode(kWords, match); }

}  // namespace lexon::es::normalizer
