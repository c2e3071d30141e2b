#include "engines/de/de_normalizer.h"

#include "StringUtils.h"

namespace lexon::de {

using namespace normalizer;

std::u32string _purge_bad_chars(const std::u32string& text, const Match& run) {
  size_t start = 0, end = 0;
  run.span(start, end);
  const std::u32string found = run.group();
  if (found == U"&%" && re.search("^[A-Z]+?%&", StringUtils::u32_to_u8(text.substr(end)), 0)) return U"&%";
  if (found == U"%&" && re.search("&%[A-Z]+?$", StringUtils::u32_to_u8(text.substr(0, start)), 0)) return U"%&";
  return U"";
}

std::string normalize(const DeEngine* /*engine*/, const std::string& text) {
  std::u32string s = StringUtils::u8_to_u32(text);

  s = traps_brackets.sub(std::string(""), s);
  s = traps_dashes.sub(std::string(" , "), s);
  s = traps_hyphens.sub(std::string(" "), s);
  s = replace(s, U"&", U" und ", -1);
  s = traps_extra_whitespaces.sub(std::string(" "), s);
  s = traps_num_commas.sub(MatchCallbackU32(norm_num_commas), s);
  s = replace(s, U",", U" , ", -1);
  s = traps_SI.sub(MatchCallbackU32(norm_SI), s);
  s = traps_years.sub(MatchCallbackU32(norm_years), s);
  s = traps_hours.sub(MatchCallbackU32(norm_hours), s);
  s = traps_currency_long.sub(MatchCallbackU32(norm_currency_long), s);
  s = traps_all_caps.sub(std::string("&%$0%&"), s);
  {
    const SuperStringU32 whole(s);
    s = traps_date.sub(MatchCallbackU32([&whole](const Match& m) -> std::u32string { return norm_date(m, whole); }),
                       s);
  }
  s = traps_ordinal.sub(MatchCallbackU32([](const Match& m) {
                          return StringUtils::u8_to_u32(
                              number_wordsDE_int(StringUtils::u32_to_u8(m.group("number")), "ordinal"));
                        }),
                        s);
  s = traps_cardinal_float.sub(MatchCallbackU32([](const Match& m) {
                                 return StringUtils::u8_to_u32(
                                     number_wordsDE_double(StringUtils::u32_to_u8(m.group()), "cardinal"));
                               }),
                               s);
  s = traps_cardinal_int.sub(MatchCallbackU32([](const Match& m) {
                               return StringUtils::u8_to_u32(
                                   number_wordsDE_int(StringUtils::u32_to_u8(m.group()), "cardinal"));
                             }),
                             s);
  s = traps_currency.sub(MatchCallbackU32(norm_currency), s);
  s = traps_numeric_date.sub(MatchCallbackU8(norm_numeric_date), s);
  s = traps_hyphens.sub(std::string(" "), s);
  s = traps_dashes.sub(std::string(" , "), s);
  s = traps_punctuation.sub(std::string(" , "), s);
  {
    const std::u32string before = s;
    s = bad_chars_pattern.sub(
        MatchCallbackU32([&before](const Match& m) { return _purge_bad_chars(before, m); }), before);
  }
  s = replace(s, U"\u00A0", U" ", -1);

  return StringUtils::u32_to_u8(s);
}

}  // namespace lexon::de
