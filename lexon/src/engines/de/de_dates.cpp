// Date readers of the German normaliser: "3. Mai" with the ordinal ending the
// nearest article calls for, and all-digit dates read month, day, year.
#include <algorithm>
#include <set>

#include "StringUtils.h"
#include "engines/de/de_normalizer.h"
#include "engines/de/pattern_de.h"

namespace lexon::de::normalizer {

const std::vector<std::u32string> traps_months = {
    U"Januar", U"Februar", U"März",      U"April",   U"Mai",      U"Juni",
    U"Juli",   U"August",  U"September", U"Oktober", U"November", U"Dezember",
};

const WordTable traps_months_abbr = {
    {U"jan", U"Januar"}, {U"jän", U"Januar"}, {U"feb", U"Februar"},  {U"mar", U"März"},
    {U"apr", U"April"},  {U"jun", U"Juni"},   {U"jul", U"Juli"},     {U"aug", U"August"},
    {U"sep", U"September"}, {U"okt", U"Oktober"}, {U"nov", U"November"}, {U"dez", U"Dezember"},
};

const CaseInsensitiveDict<SuperStringU32> contractions = {
    {"am", "an dem"},        {"ans", "an das"},      {"aufs", "auf das"},     {"beim", "bei dem"},
    {"fürs", "für das"},     {"hinterm", "hinter dem"}, {"hintern", "hinter den"}, {"hinters", "hinter das"},
    {"im", "in dem"},        {"ins", "in das"},      {"überm", "über dem"},   {"übern", "über den"},
    {"übers", "über das"},   {"ums", "um das"},      {"unterm", "unter dem"}, {"untern", "unter den"},
    {"unters", "unter das"}, {"vom", "von dem"},     {"vorm", "vor dem"},     {"vorn", "vor den"},
    {"vors", "vor das"},     {"zum", "zu dem"},      {"zun", "zu den"},       {"zr", "zu der"},
};

const std::vector<std::string> traps_articles = {
    "am",      "Am",      "ans",     "Ans",     "aufs",    "Aufs",    "beim",    "Beim",    "fürs",   "Fürs",
    "hinterm", "Hinterm", "hintern", "Hintern", "hinters", "Hinters", "im",      "Im",      "ins",    "Ins",
    "überm",   "Überm",   "übern",   "Übern",   "übers",   "Übers",   "ums",     "Ums",     "unterm", "Unterm",
    "untern",  "Untern",  "unters",  "Unters",  "vom",     "Vom",     "vorm",    "Vorm",    "vorn",   "Vorn",
    "vors",    "Vors",    "zum",     "Zum",     "zun",     "Zun",     "zr",      "Zr",      "der",    "die",
    "das",     "dem",     "den",     "des",     "ein",     "eine",    "einen",   "einem",   "einer",  "eines",
};

const CaseInsensitiveDict<SuperStringU32> traps_article_cases = {
    {"der", "nominative"},  {"die", "nominative"}, {"das", "nominative"},  {"dem", "dative"},
    {"den", "accusative"},  {"des", "genitive"},   {"ein", "nominative"},  {"eine", "nominative"},
    {"einen", "accusative"}, {"einem", "dative"},  {"einer", "dative"},    {"eines", "genitive"},
};

namespace {

// The word's expansion split at every space (empty pieces kept).
std::vector<SuperStringU32> expansionOf(const SuperStringU32& word) {
  const SuperStringU32 expanded = map_get_default(contractions, word, word);
  std::vector<SuperStringU32> pieces;
  size_t from = 0;
  for (size_t at = expanded.find(U' '); at != std::u32string::npos; at = expanded.find(U' ', from)) {
    pieces.emplace_back(expanded.substr(from, at - from));
    from = at + 1;
  }
  pieces.emplace_back(expanded.substr(from));
  return pieces;
}

// The article candidates in lower case.
const std::set<std::u32string>& articleCandidates() {
  static const std::set<std::u32string> lowered = [] {
    std::set<std::u32string> out;
    for (const auto& candidate : traps_articles) out.insert(SuperStringU32(candidate.c_str()).lower());
    return out;
  }();
  return lowered;
}

}  // namespace

std::vector<SuperStringU32> expand_contractions(const std::vector<SuperStringU32>& words) {
  std::vector<SuperStringU32> out;
  for (const auto& word : words) {
    for (auto& piece : expansionOf(word)) out.push_back(std::move(piece));
  }
  return out;
}

SuperStringU32 find_closest(const std::vector<SuperStringU32>& words, int position,
                            const std::vector<std::string>& candidates) {
  std::vector<std::u32string> lowered;
  lowered.reserve(candidates.size());
  for (const auto& candidate : candidates) lowered.push_back(SuperStringU32(candidate.c_str()).lower());
  long best = static_cast<long>(words.size());
  SuperStringU32 result;
  for (size_t i = 0; i < words.size(); ++i) {
    const long distance = static_cast<long>(position) - static_cast<long>(i);
    if (distance <= 0 || distance >= best) continue;
    const std::u32string word = words[i].lower();
    if (std::find(lowered.begin(), lowered.end(), word) == lowered.end()) continue;
    result = words[i];
    best = distance;
  }
  return result;
}

namespace {

// The ordinal of the day, with the ending that the nearest article before
// the day's position in the text calls for.
SuperStringU32 inflectedDay(int day, size_t dayStart, const SuperStringU32& text, ArticleMemo& memo) {
  // The words before the day are the pieces of the text before it, split at
  // every single space (empty pieces included); the piece holding the day is
  // the last one. The article is the nearest candidate before the day in the
  // list of words with contractions expanded, so only those words are looked
  // at, from the day backwards, until the first candidate. Pieces that end
  // before the memo's position were searched for an earlier date of the same
  // text: what was found there still holds when nothing nearer is.
  // The first space before the day is only looked for down to the memo's
  // position: one further back would end a piece searched already, and a
  // search back to the start of a text without spaces for every date would
  // make a run of dates cost the square of its length.
  if (dayStart < memo.searchedTo) memo = ArticleMemo();
  SuperStringU32 article;
  size_t pieceEnd = std::u32string::npos;
  for (size_t at = dayStart; at > memo.searchedTo;) {
    if (text[--at] == U' ') {
      pieceEnd = at;
      break;
    }
  }
  while (pieceEnd != std::u32string::npos && pieceEnd >= memo.searchedTo && article.empty()) {
    const size_t pieceStart = pieceEnd == 0 ? std::u32string::npos : text.rfind(U' ', pieceEnd - 1);
    const size_t from = pieceStart == std::u32string::npos ? 0 : pieceStart + 1;
    const std::vector<SuperStringU32> expansion = expansionOf(SuperStringU32(text.substr(from, pieceEnd - from)));
    for (auto it = expansion.rbegin(); it != expansion.rend(); ++it) {
      if (articleCandidates().count(it->lower())) {
        article = *it;
        break;
      }
    }
    pieceEnd = pieceStart;
  }
  if (article.empty()) article = memo.article;
  memo.searchedTo = dayStart;
  memo.article = article;
  article = article.lower();

  SuperStringU32 caseName(pattern_de_INDIRECT);
  if (!article.empty()) {
    if (const SuperStringU32* found = traps_article_cases.find(article.lower())) caseName = *found;
  }

  const std::string bare = pattern_de::predicative(number_wordsDE(day, "ordinal"));
  return pattern_de::attributive(SuperStringU32(StringUtils::u8_to_u32(bare)), SuperStringU32(pattern_de::MALE),
                                 caseName, article);
}

}  // namespace

SuperStringU32 norm_date(const Match& m, const SuperStringU32& text) {
  ArticleMemo memo;
  return norm_date(m, text, memo);
}

SuperStringU32 norm_date(const Match& m, const SuperStringU32& text, ArticleMemo& memo) {
  const SuperStringU32 month = m.group("month");
  const SuperStringU32 dayWord =
      inflectedDay(*m.group_int_opt("day"), static_cast<size_t>(m.start("day")), text, memo);
  const std::u32string key = month.lower().rstrip(SuperStringU32(U"."));
  const auto abbr = traps_months_abbr.find(key);
  const std::u32string monthWord = abbr == traps_months_abbr.end() ? std::u32string(month) : abbr->second;
  return SuperStringU32(dayWord + U" " + monthWord);
}

SuperStringU32 norm_dotted_date(const Match& m, const SuperStringU32& text) {
  ArticleMemo memo;
  return norm_dotted_date(m, text, memo);
}

SuperStringU32 norm_dotted_date(const Match& m, const SuperStringU32& text, ArticleMemo& memo) {
  const SuperStringU32 dayWord =
      inflectedDay(*m.group_int_opt("day"), static_cast<size_t>(m.start("day")), text, memo);
  const std::u32string& month = traps_months.at(static_cast<size_t>(*m.group_int_opt("month") - 1));
  const std::string year = number_wordsDE(*m.group_int_opt("year"), "year");
  return SuperStringU32(dayWord + U" " + month + U" " + StringUtils::u8_to_u32(year));
}

namespace {

bool isSpaceAt(const std::u32string& text, size_t at) {
  const char32_t c = text[at];
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\u00A0' || c == U'\u202F' ||
         c == U'\u2009';
}

// The word that ends where `end` is, after the white space before `end`; the
// start of that word is stored in `wordStart`.
std::u32string wordBefore(const std::u32string& text, size_t end, size_t& wordStart) {
  while (end > 0 && isSpaceAt(text, end - 1)) --end;
  size_t start = end;
  while (start > 0 && !isSpaceAt(text, start - 1)) --start;
  wordStart = start;
  return text.substr(start, end - start);
}

bool isWeekday(const std::u32string& word) {
  static const std::set<std::u32string> kWeekdays = {
      U"montag", U"dienstag", U"mittwoch", U"donnerstag", U"freitag", U"samstag", U"sonnabend", U"sonntag",
  };
  static const std::set<std::u32string> kShort = {
      U"Mo", U"Di", U"Mi", U"Do", U"Fr", U"Sa", U"So", U"Mo.", U"Di.", U"Mi.", U"Do.", U"Fr.", U"Sa.", U"So.",
  };
  return kShort.count(word) || kWeekdays.count(SuperStringU32(word).lower());
}

// Whether the words before a day and month written with digits ("24.12.")
// make them a date: a preposition or article of dates, or a weekday, also
// with a comma between ("Montag, 3.10.").
bool writtenAsDate(const std::u32string& text, size_t dayStart) {
  static const std::set<std::u32string> kDateWords = {
      U"am", U"vom", U"von", U"bis", U"zum", U"ab", U"seit", U"per", U"den", U"der", U"dem", U"des",
  };
  size_t wordStart = 0;
  const std::u32string word = wordBefore(text, dayStart, wordStart);
  if (word == U",") return isWeekday(wordBefore(text, wordStart, wordStart));
  return isWeekday(word) || kDateWords.count(SuperStringU32(word).lower());
}

}  // namespace

SuperStringU32 norm_day_month(const Match& m, const SuperStringU32& text, ArticleMemo& memo) {
  if (!writtenAsDate(text, static_cast<size_t>(m.start("day")))) return m.group();
  const SuperStringU32 dayWord =
      inflectedDay(*m.group_int_opt("day"), static_cast<size_t>(m.start("day")), text, memo);
  const std::u32string& month = traps_months.at(static_cast<size_t>(*m.group_int_opt("month") - 1));
  return SuperStringU32(dayWord + U" " + month);
}

std::string norm_numeric_date(const Match& m, const std::u32string& text) {
  // Written with points, a date's year has two or four digits and no digit
  // follows it; anything else ("1.2.3", a version) is left as it is, to be
  // read as numbers apart.
  const std::u32string whole = m.group();
  if (whole.find(U'.') != std::u32string::npos) {
    size_t start = 0, end = 0;
    m.span(start, end);
    const size_t yearDigits = m.group("year").size();
    const bool digitAfter = end < text.size() && text[end] >= U'0' && text[end] <= U'9';
    if ((yearDigits != 2 && yearDigits != 4) || digitAfter) return StringUtils::u32_to_u8(whole);
  }
  return norm_numeric_date(m);
}

std::string norm_numeric_date(const Match& m) {
  const std::string year = number_wordsDE(*m.group_int_opt("year"), "year");
  const std::string day = number_wordsDE(*m.group_int_opt("day"), "ordinal");
  const std::string month = StringUtils::u32_to_u8(traps_months.at(*m.group_int_opt("month") - 1));
  return month + " " + day + " " + year;
}

}  // namespace lexon::de::normalizer
