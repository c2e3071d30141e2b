#pragma once
// Pieces shared by the English and Spanish normalisers (internal).
#include <boost/regex/icu.hpp>

#include <string>

#include "re.h"

namespace lexon::normalizer_shared {

// Every "," becomes " , ".
inline std::u32string spaceCommas(const std::u32string& text) {
  std::u32string out;
  out.reserve(text.size() + text.size() / 8);
  for (char32_t c : text) {
    if (c == U',') out += U" , ";
    else out.push_back(c);
  }
  return out;
}

// A capitals marker found by the bad-character pass survives only when it
// belongs to a marked word: "&%" when the text after it (searched on its own,
// so "^" also matches after a line break) holds capitals then "%&", "%&" when
// the text before it ends (or a line of it ends) with "&%" and capitals.
inline std::u32string purgeBadChars(const std::u32string& text, const Match& match, const u32regex& openTest,
                                    const u32regex& closeTest) {
  size_t start = 0, end = 0;
  match.span(start, end);
  const std::u32string g = text.substr(start, end - start);
  if (g == U"&%") {
    const int* first = reinterpret_cast<const int*>(text.data()) + end;
    const int* last = reinterpret_cast<const int*>(text.data()) + text.size();
    if (boost::u32regex_search(first, last, openTest)) return g;
  } else if (g == U"%&") {
    const int* first = reinterpret_cast<const int*>(text.data());
    const int* last = first + start;
    if (boost::u32regex_search(first, last, closeTest)) return g;
  }
  return U"";
}

}  // namespace lexon::normalizer_shared
