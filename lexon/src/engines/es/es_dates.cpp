// Spanish dates and clock times: numeric dates (day/month/year), dates with a
// month name ("5/enero", "5/dic.") and times ("9:30").
#include <string>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "engines/es/es_normalizer.h"
#include "number_words.h"

namespace lexon::es::normalizer {

namespace {

std::string number_wordsES(int n, const std::string& to) { return number_words("es", static_cast<long long>(n), to); }

std::string u8(const std::u32string& text) { return StringUtils::u32_to_u8(text); }

// The word a date reading begins with and the white space after it: "el "
// or the "el", "del" or "al" written right before the date, which the date
// patterns take along with the white space after it (a line break stays).
std::string dateArticle(const Match& match) {
  const auto written = match.group_opt("article");
  return written ? u8(*written) + u8(match.group("gap")) : std::string("el ");
}

}  // namespace

const std::vector<std::string> traps_months = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                               "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};

const std::map<std::string, std::string> traps_months_abbr = {
    {"feb", "febrero"},     {"abr", "abril"},   {"jun", "junio"},     {"jul", "julio"},     {"sept", "septiembre"},
    {"set", "septiembre"}, {"oct", "octubre"}, {"nov", "noviembre"}, {"dic", "diciembre"},
};

const RegexWrapper traps_numeric_date = re.compile(
    std::string(
        R"RX((?:(?:^|(?<=\s))(?<article>[Ee][Ll]|[Dd][Ee][Ll]|[Aa][Ll])(?<gap>\s+))?(?<day>0?[1-9]|[12][0-9]|3[01])\s*(?<delim>(?:\/|\.|-))\s*(?<month>0?[1-9]|1[0-2])\s*(?:\/|\.|-)\s*(?<year>[0-9]{1,4}))RX"),
    0);
const RegexWrapper traps_date = re.compile(
    std::string(
        R"RX((?:^|(?<=\s))(?:(?<article>el|del|al)(?<gap>\s+)(?=[0-9]))?(?<day>(?:[1-2][0-9]|3[01]|0?[1-9])?)\s*(?<delim>(?:\/|\.|-))\s*(?<month>enero|febrero|feb\.?|marzo|abril|abr\.?|mayo|junio|jun\.?|julio|jul\.?|agosto|septiembre|sept\.?|set\.?|octubre|oct\.?|noviembre|nov\.?|diciembre|Dic\.?)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
    re.IGNORECASE);
const RegexWrapper traps_hours = re.compile(
    std::string(
        R"RX((?:^|(?<=\s))(?:(?<article>las?)(?<gap>\s+))?(?<hhmm>[0-9]\:[0-5][0-9]|[0-1][0-9]\:[0-5][0-9]|2[0-4]\:[0-5][0-9])(?<ampm>AM|PM)?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
    re.IGNORECASE);

// "el veinticinco de diciembre de dos mil veinte". A date written after
// "el", "del" or "al" takes that word (matched with it, kept as written) in
// place of its own "el": "del cinco de diciembre", not "del el cinco ...".
std::string norm_numeric_date(const Match& match) {
  const std::string words_year = number_wordsES(std::stoi(u8(match.group("year"))), "year");
  const std::string& name = traps_months.at(static_cast<size_t>(std::stoi(u8(match.group("month"))) - 1));
  const std::string words_day = number_wordsES(std::stoi(u8(match.group("day"))), "cardinal");
  return dateArticle(match) + words_day + " de " + name + " de " + words_year;
}

// "el cinco de diciembre" ("del cinco ..." after "del", as above). The
// pattern lets the day be empty ("/enero" after white space); such a match
// has no date to read and is left as written rather than failing the whole
// text.
std::string norm_date(const Match& match) {
  const SuperStringU32 month = match.group("month");
  const std::string day = u8(match.group_opt("day").value_or(SuperStringU32()));
  if (day.empty()) return u8(match.group());
  const std::string key = u8(month.lower().rstrip(U"."));
  const auto found = traps_months_abbr.find(key);
  const std::string name = found != traps_months_abbr.end() ? found->second : u8(month);
  const std::string words_day = number_wordsES(std::stoi(day), "cardinal");
  return dateArticle(match) + words_day + " de " + name;
}

// "la una y quince", "las nueve y cero": the minutes are always read. A
// written am/pm mark is kept between ampersands, which the bad-character pass
// removes later. The pattern takes along a "la" or "las" written right before
// the time, with the white space after it; when it is the time's own article
// ("a las 10:30") it is said once, as written, otherwise it stays in front of
// the whole reading.
std::string norm_hours(const Match& match) {
  const std::string hhmm = u8(match.group("hhmm"));
  const size_t colon = hhmm.find(':');
  const int h = std::stoi(hhmm.substr(0, colon));
  const int m = std::stoi(hhmm.substr(colon + 1));
  const std::string mark = u8(match.group_opt("ampm").value_or(SuperStringU32()));
  const std::string suffix = mark.empty() ? std::string() : " &" + mark + "&";
  int r = h % 12;
  if (r == 0) r = 12;
  const std::string article = r == 1 ? "la" : "las";
  std::string lead = article + " ";
  if (const auto written = match.group_opt("article")) {
    const std::string before = u8(*written) + u8(match.group("gap"));
    lead = u8(written->lower()) == article ? before : before + lead;
  }
  const std::string hour = r == 1 ? "una" : number_wordsES(r, "cardinal");
  return lead + hour + " y " + number_wordsES(m, "cardinal") + suffix;
}

}  // namespace lexon::es::normalizer
