/*
 * Trims, compares, changes case, splits and replaces text held as byte strings or UTF-16 strings.
 * Case changes touch ASCII letters only, so bytes of multi-byte UTF-8 characters pass unchanged.
 * The regular expression helpers use Boost's Perl syntax and keep compiled expressions between
 * calls.
 */
#include "DnnStringUtils.h"

#include <cctype>
#include <iterator>

#include <boost/regex.hpp>

namespace {

// The cast matters: std::isspace is undefined for negative values, which bytes above 127 have
// where char is signed.
bool isSpaceByte(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Covers the ASCII blanks only, so a no-break space (U+00A0) is not trimmed.
bool isSpaceUnit(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Metacharacters of Perl-syntax expressions; built once, read only.
const boost::regex& escapeRegex() {
  static const boost::regex re(R"(([.^$*+?()\[\]{}\\|-]))", boost::regex::perl);
  return re;
}

}  // namespace

void Trim(std::string& s) {
  size_t end = s.size();
  while (end > 0 && isSpaceByte(s[end - 1])) --end;
  // Bounded by end, so a text of blanks only stops at 0 and yields an empty string.
  size_t begin = 0;
  while (begin < end && isSpaceByte(s[begin])) ++begin;
  s = s.substr(begin, end - begin);
}

void Trim(std::string& s, char c) {
  size_t end = s.size();
  while (end > 0 && s[end - 1] == c) --end;
  size_t begin = 0;
  while (begin < end && s[begin] == c) ++begin;
  s = s.substr(begin, end - begin);
}

void Trim(std::u16string& s) {
  size_t end = s.size();
  while (end > 0 && isSpaceUnit(s[end - 1])) --end;
  size_t begin = 0;
  while (begin < end && isSpaceUnit(s[begin])) ++begin;
  s = s.substr(begin, end - begin);
}

// The size test must come first, or the unsigned subtraction would wrap for a suffix longer than
// the text. An empty suffix matches every text.
bool EndsWith(const std::string& text, const std::string& suffix) {
  return suffix.size() <= text.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool EndsWith(const std::u16string& text, const std::u16string& suffix) {
  return suffix.size() <= text.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
  return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

void ToUpperInternal(std::u16string& s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
}

void ToLowerInternal(std::string& s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string ToLower(const std::string& s) {
  std::string copy = s;
  ToLowerInternal(copy);
  return copy;
}

std::vector<std::string> Split(const std::string& text, char delimiter) {
  std::vector<std::string> pieces;
  Split(text, delimiter, std::back_inserter(pieces));
  return pieces;
}

std::vector<std::u16string> Split(const std::u16string& text, char16_t delimiter) {
  std::vector<std::u16string> pieces;
  Split(text, delimiter, std::back_inserter(pieces));
  return pieces;
}

std::string Replace(const std::string& text, const std::string& from, const std::string& to) {
  // An empty search text would be found at every position without moving pos, and the loop would
  // not end.
  if (from.empty() || text.empty()) return text;
  std::string result;
  result.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    result.append(text, pos, hit - pos);
    result += to;
    // Continues after the match in the source text, so inserted text is not searched again and
    // matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba".
    pos = hit + from.size();
  }
  result.append(text, pos, std::string::npos);
  return result;
}

std::vector<std::string> ReSplit(const std::string& text, const std::string& pattern) {
  // Label readers split every line with the same pattern: keep the last
  // compiled expression per thread instead of compiling it again.
  thread_local std::string lastPattern;
  thread_local boost::regex lastRegex;
  thread_local bool haveRegex = false;
  if (!haveRegex || lastPattern != pattern) {
    // Compiled before lastPattern is updated: if the pattern is malformed and this throws, the
    // cached pair still belongs together.
    lastRegex = boost::regex(pattern, boost::regex::perl);
    lastPattern = pattern;
    haveRegex = true;
  }
  std::vector<std::string> pieces;
  // Index -1 selects the text between matches, so "a,,b" split at "," gives "a", "" and "b".
  boost::sregex_token_iterator it(text.begin(), text.end(), lastRegex, -1), end;
  for (; it != end; ++it) pieces.push_back(it->str());
  return pieces;
}

std::string ReEscape(const std::string& text) {
  // The format text is two backslashes and $1, which puts one backslash before each metacharacter:
  // "a.b" becomes "a\.b".
  return boost::regex_replace(text, escapeRegex(), "\\\\$1", boost::format_perl);
}
