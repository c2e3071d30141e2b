// Numeric dates, clock times and number ranges read as Portuguese words.
#include "engines/pt/pt_normalizer.h"
#include "engines/pt/pt_text_utils.h"

namespace lexon::pt {

using namespace detail;

// ---- dates -----------------------------------------------------------------

namespace DateFormatConverter {

namespace {
const char* const kMonths[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                 "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};

const RegexWrapper& datePattern() {
  static const RegexWrapper pattern = re.compile("\\b(\\d{1,2})/(\\d{1,2})/(\\d{1,4})\\b", 0);
  return pattern;
}
}  // namespace

SuperStringU32 replace_date(const Match& m, const std::string& lang) {
  const int64_t day = m.group(1).to_long();
  const int64_t month = m.group(2).to_long();
  const int64_t year = m.group(3).to_long();
  if (month > 12) {
    // Month first: group 1 is the month, group 2 the day.
    if (day < 1 || day > 12) return m.group();
    return cardinal(lang, month) + " de " + kMonths[day - 1] + " de " + cardinal(lang, year);
  }
  if (month == 0) return m.group();
  const SuperStringU32 dayWords = day >= 1 && day <= 3 ? words(lang, day, "ordinal") : cardinal(lang, day);
  return dayWords + " de " + kMonths[month - 1] + " de " + cardinal(lang, year);
}

namespace {
// Dates written with points or hyphens, day first ("28.02.2004",
// "28-02-2004"), or year first with hyphens (ISO, "2004-02-28"). The year
// has four digits and nothing number-like stands around the date, so
// versions ("1.2.3"), phone numbers and codes are left alone.
const RegexWrapper& dayFirstPattern() {
  static const RegexWrapper pattern =
      re.compile("(?<![\\d.,/-])(\\d{1,2})([.-])(\\d{1,2})\\2(\\d{4})(?![\\d]|[.,/-]\\d)", 0);
  return pattern;
}
const RegexWrapper& isoPattern() {
  static const RegexWrapper pattern =
      re.compile("(?<![\\d.,/-])(\\d{4})-(\\d{1,2})-(\\d{1,2})(?![\\d]|[.,/-]\\d)", 0);
  return pattern;
}

// The day, the month's name and the year, as the slash form reads them; the
// text as written when the day or month cannot be one.
SuperStringU32 dayMonthYear(const Match& m, const SuperStringU32& day, const SuperStringU32& month,
                            const SuperStringU32& year, const std::string& lang) {
  const int64_t d = day.to_long();
  const int64_t mo = month.to_long();
  if (d < 1 || d > 31 || mo < 1 || mo > 12) return m.group();
  const SuperStringU32 dayWords = d <= 3 ? words(lang, d, "ordinal") : cardinal(lang, d);
  return dayWords + " de " + kMonths[mo - 1] + " de " + cardinal(lang, year.to_long());
}
}  // namespace

SuperStringU32 convert_date_symbols(const SuperStringU32& text, const std::string& lang) {
  SuperStringU32 out = subAll(datePattern(), text, [&lang](const Match& m) { return replace_date(m, lang); });
  out = subAllAt(dayFirstPattern(), out, startsDigitRun,
                 [&lang](const Match& m) { return dayMonthYear(m, m.group(1), m.group(3), m.group(4), lang); });
  return subAllAt(isoPattern(), out, startsDigitRun,
                  [&lang](const Match& m) { return dayMonthYear(m, m.group(3), m.group(2), m.group(1), lang); });
}

SuperStringU32 date_format_main(const SuperStringU32& text, const std::string& lang) {
  return perLine(text, [&lang](const SuperStringU32& line) { return convert_date_symbols(line, lang); });
}

}  // namespace DateFormatConverter

// ---- clock times -----------------------------------------------------------

namespace TimeConverter {

namespace {
const RegexWrapper& timePattern() {
  // The hour has one or two digits; "h" may stand without minutes ("16h").
  // Seconds may follow the minutes ("10:30:45"), and the minutes may carry
  // their own unit mark ("16:30h", "16h30min"): left out, the mark would be
  // read as an hour of its own and the seconds spelled digit by digit.
  static const RegexWrapper pattern =
      re.compile("\\b(\\d{1,2})(?:[:h](\\d{2})(?::(\\d{2}))?(?:h|min)?|h)\\b", 0);
  return pattern;
}
}  // namespace

SuperStringU32 DateConverter::convert_to_words(const Match& m, const std::string& lang) {
  // The hour is compared by value ("9" and "09" alike); "16h" has no minutes,
  // read as a full hour.
  const int64_t hours = m.group(1).to_long();
  const SuperStringU32 minuteText = m.group_opt(2).value_or(SuperStringU32(U"00"));
  const int64_t minutes = minuteText.to_long();
  const SuperStringU32 minutePart =
      minuteText == std::string("01") ? SuperStringU32(U"um minuto") : cardinal(lang, minutes) + " minutos";
  if (hours == 0) {
    if (minuteText == std::string("00")) return SuperStringU32(U"meia-noite");
    return "meia-noite e " + minutePart;
  }
  if (hours == 12) {
    if (minuteText == std::string("00")) return SuperStringU32(U"meio-dia");
    return "doze horas e " + minutePart;
  }
  const SuperStringU32 hourPart = hours == 1 ? SuperStringU32(U"uma hora") : cardinal(lang, hours) + " horas";
  if (minuteText == std::string("00")) return hourPart;
  return hourPart + " e " + minutePart;
}

namespace {
// The hours and minutes as above, then the seconds unless they are "00".
SuperStringU32 timeWithSeconds(const Match& m, const std::string& lang) {
  const SuperStringU32 hoursAndMinutes = DateConverter::convert_to_words(m, lang);
  const std::optional<SuperStringU32> secondText = m.group_opt(3);
  if (!secondText || *secondText == std::string("00")) return hoursAndMinutes;
  const SuperStringU32 secondPart = *secondText == std::string("01")
                                        ? SuperStringU32(U"um segundo")
                                        : cardinal(lang, secondText->to_long()) + " segundos";
  return hoursAndMinutes + " e " + secondPart;
}
}  // namespace

SuperStringU32 DateConverter::replace_date_values(const SuperStringU32& text, const std::string& lang) {
  return subAll(timePattern(), text, [&lang](const Match& m) { return timeWithSeconds(m, lang); });
}

SuperStringU32 time_main(const SuperStringU32& text, const std::string& lang) {
  return perLine(text, [&lang](const SuperStringU32& line) { return DateConverter::replace_date_values(line, lang); });
}

}  // namespace TimeConverter

// ---- ranges ----------------------------------------------------------------

namespace RangeDateConverter {

namespace {
const RegexWrapper& rangePattern() {
  static const RegexWrapper pattern = re.compile("(\\d+)([-/])(\\d+)", 0);
  return pattern;
}
}  // namespace

SuperStringU32 TextConverter::replace_numbers_with_text(const Match& m, const std::string& lang) {
  const SuperStringU32 first = cardinalOfDigits(lang, m.group(1));
  const SuperStringU32 second = cardinalOfDigits(lang, m.group(3));
  const SuperStringU32 separator = m.group(2);
  if (separator == '/') return first + " e " + second;
  if (separator == '-') return first + " até " + second;
  return SuperStringU32();
}

SuperStringU32 TextConverter::replace_pattern(const SuperStringU32& text, const std::string& lang) {
  return subAllAt(rangePattern(), text, startsDigitRun,
                  [&lang](const Match& m) { return replace_numbers_with_text(m, lang); });
}

SuperStringU32 range_date_main(const SuperStringU32& text, const std::string& lang) {
  return perLine(text, [&lang](const SuperStringU32& line) { return TextConverter::replace_pattern(line, lang); });
}

}  // namespace RangeDateConverter

}  // namespace lexon::pt
