// Date readers of the German normaliser: "3. Mai" with the ordinal ending the
// nearest article calls for, and all-digit dates read month, day, year.
#include <algorithm>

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

const SuperStringU32 kSpace(U" ");

std::vector<SuperStringU32> expansionOf(const SuperStringU32& word) {
  return map_get_default(contractions, word, word).split(kSpace);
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

SuperStringU32 norm_date(const Match& m, const SuperStringU32& text) {
  const SuperStringU32 month = m.group("month");
  const int day = *m.group_int_opt("day");

  const int dayStart = m.start("day");
  const int position = static_cast<int>(std::count(text.begin(), text.begin() + dayStart, U' '));
  const std::vector<SuperStringU32> words = text.split(kSpace);

  // Each contraction before the day adds one word in front of it.
  int added = 0;
  for (int i = 0; i < position && i < static_cast<int>(words.size()); ++i)
    added += static_cast<int>(expansionOf(words[i]).size()) - 1;
  const std::vector<SuperStringU32> expanded = expand_contractions(words);
  const SuperStringU32 article = find_closest(expanded, position + added, traps_articles).lower();

  SuperStringU32 caseName(pattern_de_INDIRECT);
  if (!article.empty()) {
    if (const SuperStringU32* found = traps_article_cases.find(article.lower())) caseName = *found;
  }

  const std::string bare = pattern_de::predicative(number_wordsDE(day, "ordinal"));
  const SuperStringU32 dayWord = pattern_de::attributive(SuperStringU32(StringUtils::u8_to_u32(bare)),
                                                         SuperStringU32(pattern_de::MALE), caseName, article);

  const std::u32string key = month.lower().rstrip(SuperStringU32(U"."));
  const auto abbr = traps_months_abbr.find(key);
  const std::u32string monthWord = abbr == traps_months_abbr.end() ? std::u32string(month) : abbr->second;
  return SuperStringU32(dayWord + U" " + monthWord);
}

std::string norm_numeric_date(const Match& m) {
  const std::string year = number_wordsDE(*m.group_int_opt("year"), "year");
  const std::string day = number_wordsDE(*m.group_int_opt("day"), "ordinal");
  const std::string month = StringUtils::u32_to_u8(traps_months.at(*m.group_int_opt("month") - 1));
  return month + " " + day + " " + year;
}

}  // namespace lexon::de::normalizer
