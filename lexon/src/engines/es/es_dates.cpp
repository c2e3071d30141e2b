// Spanish dates and clock times: numeric dates (day/month/year), dates with a
// month name ("5/enero", "5/dic."), times ("9:30", "10:30:45") and two numbers
// joined by a slash ("el 15/6", "3/4", "24/7").
#include <string>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "engines/en/normalizer_shared.h"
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

// A word of ASCII letters in the case of another: all capitals ("LAS" gives
// "LA"), a capital first letter ("Las" gives "La"), or small letters.
std::string inCaseOf(const std::string& written, std::string word) {
  const auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
  bool allUpper = written.size() > 1;
  for (char c : written) allUpper = allUpper && isUpper(c);
  for (size_t i = 0; i < word.size(); ++i)
    if ((allUpper || (i == 0 && !written.empty() && isUpper(written[0]))) && word[i] >= 'a' && word[i] <= 'z')
      word[i] = static_cast<char>(word[i] - 'a' + 'A');
  return word;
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
// A date written year first ("2014-10-28", "2014/10/28", also after "el",
// "del" or "al"), read by norm_numeric_date as the day-first dates are.
const RegexWrapper traps_iso_date = re.compile(
    std::string(
        R"RX((?:(?:^|(?<=\s))(?<article>[Ee][Ll]|[Dd][Ee][Ll]|[Aa][Ll])(?<gap>\s+))?(?:^|(?<=\s))(?<year>[0-9]{4})(?<delim>[\-\/])(?<month>0?[1-9]|1[0-2])\k<delim>(?<day>0?[1-9]|[12][0-9]|3[01])(?![0-9]))RX"),
    0);
const RegexWrapper traps_date = re.compile(
    std::string(
        R"RX((?:^|(?<=\s))(?:(?<article>el|del|al)(?<gap>\s+)(?=[0-9]))?(?<day>(?:[1-2][0-9]|3[01]|0?[1-9])?)\s*(?<delim>(?:\/|\.|-))\s*(?<month>enero|febrero|feb\.?|marzo|abril|abr\.?|mayo|junio|jun\.?|julio|jul\.?|agosto|septiembre|sept\.?|set\.?|octubre|oct\.?|noviembre|nov\.?|diciembre|Dic\.?)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
    re.IGNORECASE);
const RegexWrapper traps_hours = re.compile(
    std::string(
        R"RX((?:^|(?<=\s))(?:(?<article>las?)(?<gap>\s+))?(?<hhmm>[0-9]\:[0-5][0-9]|[0-1][0-9]\:[0-5][0-9]|2[0-4]\:[0-5][0-9])(?:\:(?<seconds>[0-5][0-9]))?(?<ampm>AM|PM)?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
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

const RegexWrapper traps_slash_pair = re.compile(
    std::string(
        R"RX((?:^|(?<=\s))(?:(?<article>[Ee][Ll]|[Dd][Ee][Ll]|[Aa][Ll])(?<gap>\s+))?(?<first>[0-9]+)\/(?<second>[0-9]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX"),
    0);

// After "el", "del" or "al" a day and a month are a date without a year ("el
// quince de junio"). Otherwise a simple fraction (numerator 1-10, denominator
// 2-10) reads as one ("tres cuartos"), and any other pair as its two numbers
// ("veinticuatro siete" for "24/7").
std::string norm_slash_pair(const Match& match) {
  const std::string first = u8(match.group("first"));
  const std::string second = u8(match.group("second"));
  const auto written = match.group_opt("article");
  const std::string lead = written ? u8(*written) + u8(match.group("gap")) : std::string();
  // Longer fields are no day, month or small fraction; stoi would not take them all.
  const int a = first.size() <= 2 ? std::stoi(first) : -1;
  const int b = second.size() <= 2 ? std::stoi(second) : -1;
  if (written && a >= 1 && a <= 31 && b >= 1 && b <= 12)
    return lead + number_wordsES(a, "cardinal") + " de " + traps_months.at(static_cast<size_t>(b - 1));
  if (a >= 1 && a <= 10 && b >= 2 && b <= 10) return lead + fractionWords(a, b);
  return lead + number_words_as_int("es", first, "cardinal") + " " + number_words_as_int("es", second, "cardinal");
}

bool startsSlashPair(const std::u32string& text, size_t pos) {
  namespace shared = normalizer_shared;
  const auto digitsThenSlash = [&text](size_t from) {
    if (from >= text.size() || !shared::isDigit(text[from])) return false;
    const size_t end = shared::skipWhile(text, from, shared::isDigit);
    return end < text.size() && text[end] == U'/';
  };
  if (shared::atWordStart(text, pos) && digitsThenSlash(pos)) return true;
  const size_t day = shared::starts::afterEsArticle(text, pos);
  return day != shared::starts::kNoArticle && digitsThenSlash(day);
}

// Four digits and a date separator at the start of a word, or an article
// and white space before them.
bool startsIsoDate(const std::u32string& text, size_t pos) {
  namespace shared = normalizer_shared;
  const auto yearThenSeparator = [&text](size_t from) {
    if (from + 4 >= text.size() || !shared::atWordStart(text, from)) return false;
    for (size_t k = from; k < from + 4; ++k)
      if (!shared::isDigit(text[k])) return false;
    return text[from + 4] == U'-' || text[from + 4] == U'/';
  };
  if (yearThenSeparator(pos)) return true;
  const size_t year = shared::starts::afterEsArticle(text, pos);
  return year != shared::starts::kNoArticle && yearThenSeparator(year);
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

// "la una y quince", "las nueve y cero": the minutes are always read, and
// seconds written after them follow ("con cuarenta y cinco segundos"). A
// written am/pm mark is kept between ampersands, which the bad-character pass
// removes later. The pattern takes along a "la" or "las" written right before
// the time, with the white space after it: the time's own article takes its
// place, in the case it was written in, so the article is said once and agrees
// with the hour ("a las 13:15" is "a la una y quince", "la 10:30" is "las diez
// y treinta").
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
  if (const auto written = match.group_opt("article")) lead = inCaseOf(u8(*written), article) + u8(match.group("gap"));
  const std::string hour = r == 1 ? "una" : number_wordsES(r, "cardinal");
  std::string seconds;
  if (const auto written = match.group_opt("seconds")) {
    const int s = std::stoi(u8(*written));
    seconds = s == 1 ? " con un segundo" : " con " + number_wordsES(s, "cardinal") + " segundos";
  }
  return lead + hour + " y " + number_wordsES(m, "cardinal") + seconds + suffix;
}

}  // namespace lexon::es::normalizer
