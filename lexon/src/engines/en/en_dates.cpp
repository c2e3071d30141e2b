// English dates and clock times: numeric dates (month/day/year), dates with a
// month name ("Jan. 5th") and times ("9:30PM").
#include <string>

#include "StringUtils.h"
#include "engines/en/en_normalizer.h"
#include "number_words.h"

namespace lexon::en::normalizer {

namespace {

std::string number_wordsEN(int n, const std::string& to) { return number_words("en", static_cast<long long>(n), to); }

std::string u8(const std::u32string& text) { return StringUtils::u32_to_u8(text); }

}  // namespace

const std::vector<std::string> traps_months = {"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};

// No row for May: it has no shorter form.
const std::map<std::string, std::string> traps_months_abbr = {
    {"jan", "January"}, {"feb", "February"}, {"mar", "March"},     {"apr", "April"},
    {"jun", "June"},    {"jul", "July"},     {"aug", "August"},    {"sep", "September"},
    {"oct", "October"}, {"nov", "November"}, {"dec", "December"},
};

const RegexWrapper traps_numeric_date = re.compile(
    std::string(
        R"RX((?<![0-9])(?<month>0?[1-9]|1[0-2])\s*(?<delim>(?:\/|\.))\s*(?<day>0?[1-9]|[12][0-9]|3[01])\s*(?:\/|\.)\s*(?<year>[0-9]{1,4})(?![0-9]))RX"),
    0);
const RegexWrapper traps_date = re.compile(
    std::string(
        R"RX((?:^|(?<=\s))(?<month>January|Jan\.?|February|Feb\.?|March|Mar\.?|April|Apr\.?|May|June|Jun\.?|July|Jul\.?|August|Aug\.?|September|Sep\.?|October|Oct\.?|November|Nov\.?|December|Dec\.?)\s+(?<day>(?:[1-2][0-9]|3[01]|[1-9])(?:st|nd|rd|th)?)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
    re.IGNORECASE);
// The dates whose day carries an ordinal ending ("Jan. 5th", "Dec 25TH"),
// which the ordinal pass would take on its own: the date pass reads these
// before it, and the rest after the other number passes.
const RegexWrapper traps_date_ordinal_day = re.compile(
    std::string(
        R"RX((?:^|(?<=\s))(?<month>January|Jan\.?|February|Feb\.?|March|Mar\.?|April|Apr\.?|May|June|Jun\.?|July|Jul\.?|August|Aug\.?|September|Sep\.?|October|Oct\.?|November|Nov\.?|December|Dec\.?)\s+(?<day>(?:[1-2][0-9]|3[01]|[1-9])(?:st|nd|rd|th))(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
    re.IGNORECASE);
const RegexWrapper traps_hours = re.compile(
    std::string(
        R"RX((?:^|(?<=\s))(?<hhmm>[0-9]\:[0-5][0-9]|[0-1][0-9]\:[0-5][0-9]|2[0-4]\:[0-5][0-9])(?:\:(?<seconds>[0-5][0-9]))?(?<ampm>AM|PM)?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
    re.IGNORECASE);

// Month, day as an ordinal, year as a year: "December twenty-fifth twenty twenty".
std::string norm_numeric_date(const Match& match) {
  const std::string words_year = number_wordsEN(std::stoi(u8(match.group("year"))), "year");
  const std::string words_day = number_wordsEN(std::stoi(u8(match.group("day"))), "ordinal");
  const std::string& name = traps_months.at(static_cast<size_t>(std::stoi(u8(match.group("month"))) - 1));
  return name + " " + words_day + " " + words_year;
}

// Month name then the day as an ordinal. An abbreviation becomes the full
// name; a full name stays as written.
std::string norm_date(const Match& match) {
  const SuperStringU32 digits =
      match.group("day").strip(U"st").strip(U"nd").strip(U"rd").strip(U"th");
  const std::string words_day = number_wordsEN(std::stoi(u8(digits)), "ordinal");
  const SuperStringU32 month = match.group("month");
  const std::string key = u8(month.lower().rstrip(U"."));
  const auto found = traps_months_abbr.find(key);
  const std::string name = found != traps_months_abbr.end() ? found->second : u8(month);
  return name + " " + words_day;
}

// Twelve-hour reading; a written am/pm mark is kept between ampersands, which
// the bad-character pass removes later. Seconds other than zero follow the
// minutes: "10:30:45" -> "ten thirty and forty-five seconds".
std::string norm_hours(const Match& match) {
  const std::string hhmm = u8(match.group("hhmm"));
  const size_t colon = hhmm.find(':');
  int h = std::stoi(hhmm.substr(0, colon));
  const int m = std::stoi(hhmm.substr(colon + 1));
  const int s = match.group_int_opt("seconds").value_or(0);
  const std::string mark = u8(match.group_opt("ampm").value_or(SuperStringU32()));
  const std::string suffix = mark.empty() ? std::string() : " &" + mark + "&";
  const std::string seconds =
      s == 0 ? std::string() : " and " + number_wordsEN(s, "cardinal") + (s == 1 ? " second" : " seconds");
  h %= 12;
  if (h == 0) h = 12;
  if (m != 0) return number_wordsEN(h, "cardinal") + " " + number_wordsEN(m, "cardinal") + seconds + suffix;
  if (!seconds.empty()) return number_wordsEN(h, "cardinal") + seconds + suffix;
  return number_wordsEN(h, "cardinal") + " " + suffix;
}

}  // namespace lexon::en::normalizer
