/*
 * Inflects German adjectives in both directions: one function cuts an ending off to get the base
 * form, the other adds the ending that gender, case and article call for. The article picks one of
 * three ending tables, and gender and case pick the entry in it. The functions share no state
 * beyond these constant tables. Both return lower case.
 */
#include "engines/de/pattern_de.h"

#include <algorithm>

#include "StringUtils.h"

namespace lexon::pattern_de {

// Keyed by gender letter, with "p" for plural, and a three-letter case name. This is also the
// table for a missing or unrecognised article.
const EndingTable adjectives_strong = {
    {{U"m", U"nom"}, U"er"}, {{U"f", U"nom"}, U"e"},  {{U"n", U"nom"}, U"es"}, {{U"p", U"nom"}, U"e"},
    {{U"m", U"acc"}, U"en"}, {{U"f", U"acc"}, U"e"},  {{U"n", U"acc"}, U"es"}, {{U"p", U"acc"}, U"e"},
    {{U"m", U"dat"}, U"em"}, {{U"f", U"dat"}, U"er"}, {{U"n", U"dat"}, U"em"}, {{U"p", U"dat"}, U"en"},
    {{U"m", U"gen"}, U"en"}, {{U"f", U"gen"}, U"er"}, {{U"n", U"gen"}, U"en"}, {{U"p", U"gen"}, U"er"},
};

const EndingTable adjectives_mixed = {
    {{U"m", U"nom"}, U"er"}, {{U"f", U"nom"}, U"e"},  {{U"n", U"nom"}, U"es"}, {{U"p", U"nom"}, U"en"},
    {{U"m", U"acc"}, U"en"}, {{U"f", U"acc"}, U"e"},  {{U"n", U"acc"}, U"es"}, {{U"p", U"acc"}, U"en"},
    {{U"m", U"dat"}, U"en"}, {{U"f", U"dat"}, U"en"}, {{U"n", U"dat"}, U"en"}, {{U"p", U"dat"}, U"en"},
    {{U"m", U"gen"}, U"en"}, {{U"f", U"gen"}, U"en"}, {{U"n", U"gen"}, U"en"}, {{U"p", U"gen"}, U"en"},
};

const EndingTable adjectives_weak = {
    {{U"m", U"nom"}, U"e"},  {{U"f", U"nom"}, U"e"},  {{U"n", U"nom"}, U"e"},  {{U"p", U"nom"}, U"en"},
    {{U"m", U"acc"}, U"en"}, {{U"f", U"acc"}, U"e"},  {{U"n", U"acc"}, U"e"},  {{U"p", U"acc"}, U"en"},
    {{U"m", U"dat"}, U"en"}, {{U"f", U"dat"}, U"en"}, {{U"n", U"dat"}, U"en"}, {{U"p", U"dat"}, U"en"},
    {{U"m", U"gen"}, U"en"}, {{U"f", U"gen"}, U"en"}, {{U"n", U"gen"}, U"en"}, {{U"p", U"gen"}, U"en"},
};

namespace {

// The size test must come first, since the subtraction would wrap around for a text shorter than
// the tail.
bool endsWith(const std::u32string& text, const std::u32string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Expects a lower-case article. The order of tests matters: "ein" is matched whole and gets the
// strong endings, while "einen" or "einem" fall through to the "ein" prefix and get the mixed
// ones.
const EndingTable& declensionOf(const SuperStringU32& article) {
  if (article.empty()) return adjectives_strong;
  if (article.in({"mir", "dir", "ihm"}) || article.in({"ein", "etwas", "mehr"}) ||
      article.startswith({U"all", U"mehrer", U"wenig", U"viel"}))
    return adjectives_strong;
  if (article.startswith({U"ein", U"kein"}) || article.startswith({U"mein", U"dein", U"sein", U"ihr", U"unser", U"euer"}))
    return adjectives_mixed;
  if (article.in({"arm", "alt", "der", "die", "das", "den", "dem", "des"}) ||
      article.startswith({U"derselb", U"derjenig", U"jed", U"jeglich", U"jen", U"manch", U"dies", U"solch", U"welch"}))
    return adjectives_weak;
  return adjectives_strong;
}

}  // namespace

std::string predicative(const std::string& word) {
  const SuperStringU32 lowered = SuperStringU32(StringUtils::u8_to_u32(word)).lower();
  // Words of up to three letters are only lowered, so "rot" or "neu" cannot lose part of their
  // stem.
  if (lowered.size() <= 3) return StringUtils::u32_to_u8(lowered);
  for (const std::u32string ending : {U"em", U"en", U"er", U"es", U"e"}) {
    if (!endsWith(lowered, ending)) continue;
    // At least three letters remain: "alte" becomes "alt", and a four-letter word with a
    // two-letter ending loses just its last letter.
    std::u32string stem = lowered.substr(0, std::max<size_t>(lowered.size() - ending.size(), 3));
    // Puts back the vowel that drops out before an ending: "noble" is cut to "nobl" and becomes
    // "nobel". The next line does the same for "pr".
    if (endsWith(stem, U"bl")) stem = stem.substr(0, stem.size() - 1) + U"el";
    if (endsWith(stem, U"pr")) stem = stem.substr(0, stem.size() - 1) + U"er";
    return StringUtils::u32_to_u8(stem);
  }
  return StringUtils::u32_to_u8(lowered);
}

// The ending is appended without removing one first, so the word must be in its base form: "schön"
// with "m", "nom" and "der" gives "schöne", and with no article "schöner".
SuperStringU32 attributive(const SuperStringU32& word, const SuperStringU32& gender, const SuperStringU32& caseName,
                           const SuperStringU32& article) {
  const SuperStringU32 w = word.lower();
  // Longer names work too, as just the first letter of the gender and three of the case are kept:
  // "Plural" gives "p", "Dativ" gives "dat". A pair no table holds adds no ending.
  const std::u32string g = gender.lower().substr(0, 1);
  const std::u32string c = caseName.lower().substr(0, 3);
  const SuperStringU32 a = article.lower();
  const std::u32string ending = map_get_default(declensionOf(a), std::make_pair(g, c), std::u32string());
  return SuperStringU32(w + ending);
}

}  // namespace lexon::pattern_de
