#pragma once
// Unicode regular expressions over code points (Boost.Regex with ICU traits):
// the same pattern matches the same characters whether the text arrives as
// UTF-8 or as UTF-32.
//
//   static const lexon::RegexWrapper kDigits = lexon::re.compile("\\d+", 0);
//   std::string out = kDigits.sub([](const lexon::Match& m) { return "<" + toUtf8(m.group()) + ">"; }, text);
//   auto pieces = lexon::re.split(std::string(",\\s*"), std::string("a, b,c"));
//
// Flags are Boost syntax option bits: 0 (Perl syntax, case-sensitive) or
// lexon::re.IGNORECASE. Positions are code-point offsets from the start of the
// text given to the operation.
//
// Errors: a pattern that does not compile raises boost::regex_error (a
// std::runtime_error); UTF-8 decoded by the regex library raises
// std::out_of_range "Invalid UTF-8 sequence encountered while trying to encode
// UTF-32 character"; UTF-8 decoded by StringUtils raises std::range_error.
//
// Threads: a compiled expression is read-only while matching, so one
// RegexWrapper (and lexon::re) may serve several threads at once. Compiled
// patterns are kept in a process-wide cache keyed by (pattern, flags); the
// cache is locked and changes no result.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "SuperStringU32.h"

namespace boost {
template <class charT, class traits>
class basic_regex;
class icu_regex_traits;
}  // namespace boost

namespace lexon {

using u32regex = boost::basic_regex<int, boost::icu_regex_traits>;  // boost::u32regex (UChar32 is int)

// One match handed to a replacement callback. A borrowed view: valid only
// while the callback that receives it runs.
class Match {
public:
  struct _pimpl;
  explicit Match(std::unique_ptr<_pimpl> impl);
  Match(Match&&) noexcept;
  Match& operator=(Match&&) noexcept;
  Match(const Match&) = delete;
  Match& operator=(const Match&) = delete;
  ~Match();

  // Whole match; always holds a value.
  std::optional<SuperStringU32> group_opt() const;
  // Group by number: 0 the whole match, 1..n the groups, -1 the text before
  // the match (from where this search began), -2 the text after it (each of
  // those two only when non-empty). Empty for a group that took no part or
  // does not exist.
  std::optional<SuperStringU32> group_opt(int index) const;
  // Named group (the first of that name that took part); empty when none did.
  std::optional<SuperStringU32> group_opt(const std::string& name) const;
  // The matching group_opt's value; std::bad_optional_access when empty.
  SuperStringU32 group() const;
  SuperStringU32 group(int index) const;
  SuperStringU32 group(const std::string& name) const;
  // The group read as std::stoi reads it (std::invalid_argument /
  // std::out_of_range "stoi"); empty when the group is.
  std::optional<int> group_int_opt() const;
  std::optional<int> group_int_opt(int index) const;
  std::optional<int> group_int_opt(const std::string& name) const;
  // Groups 1..n in order.
  std::vector<std::optional<SuperStringU32>> groups_opt() const;
  std::vector<SuperStringU32> groups() const;  // std::bad_optional_access if one took no part
  std::optional<SuperStringU32> groups_1_opt() const;
  SuperStringU32 groups_1() const;
  std::tuple<std::optional<SuperStringU32>, std::optional<SuperStringU32>> groups_2_opt() const;
  std::tuple<std::optional<SuperStringU32>, std::optional<SuperStringU32>, std::optional<SuperStringU32>>
  groups_3_opt() const;
  std::tuple<SuperStringU32, SuperStringU32> groups_2() const;
  std::tuple<SuperStringU32, SuperStringU32, SuperStringU32> groups_3() const;
  // Offsets (code points) of the whole match: [start, end).
  void span(size_t& start, size_t& end) const;
  // Offset of the named group's start, or -1 when no group of that name took part.
  int start(const std::string& name) const;

private:
  std::unique_ptr<_pimpl> impl_;
};

using MatchCallbackU8 = std::function<std::string(const Match&)>;    // result is UTF-8
using MatchCallbackU32 = std::function<std::u32string(const Match&)>;

// One compiled expression. Move-only; a moved-from wrapper holds nothing and
// must not be used for matching.
class RegexWrapper {
public:
  // Compiles the pattern (UTF-8 decoded by the regex library). Raises when the
  // pattern does not compile or is not valid UTF-8.
  RegexWrapper(const std::string& pattern, int flags);
  RegexWrapper(const std::u32string& pattern, int flags);
  explicit RegexWrapper(std::unique_ptr<u32regex> compiled);
  RegexWrapper(RegexWrapper&&) noexcept;
  RegexWrapper& operator=(RegexWrapper&&) noexcept;
  RegexWrapper(const RegexWrapper&) = delete;
  RegexWrapper& operator=(const RegexWrapper&) = delete;
  ~RegexWrapper();

  // The whole text matches.
  bool match(const std::string& text) const;
  bool match(const std::u32string& text) const;
  // A match exists somewhere in the text (a SuperStringU32 is searched as UTF-8).
  bool search(const std::string& text) const;
  bool search(const SuperStringU32& text) const;

  // Every match replaced by the expanded format (Perl format: $1, $&, \n ...).
  std::string sub(const std::string& format, const std::string& text) const;
  std::u32string sub(const std::string& format, const std::u32string& text) const;
  std::u32string sub(const std::u32string& format, const std::string& text) const;
  std::u32string sub(const std::u32string& format, const std::u32string& text) const;
  // Every match replaced by the callback's result, inserted literally. The
  // callback runs once per match (empty ones included), in text order.
  std::string sub(const MatchCallbackU8& callback, const std::string& text) const;
  std::u32string sub(const MatchCallbackU8& callback, const std::u32string& text) const;
  std::u32string sub(const MatchCallbackU32& callback, const std::u32string& text) const;

  const u32regex& expression() const;

private:
  std::unique_ptr<u32regex> regex_;
};

// Replacement with a callback over UTF-32 text: the text between matches is
// copied, each match is replaced by the callback's result.
std::u32string u32regex_replace(const std::u32string& text, const u32regex& expression,
                                const MatchCallbackU32& callback);
// The same replacement, trying a match only at positions whose code point
// canStart accepts: the result is the same whenever every match of the
// expression begins with such a code point and no match is empty.
std::u32string u32regex_replace_from(const std::u32string& text, const u32regex& expression,
                                     const std::function<bool(char32_t)>& canStart,
                                     const MatchCallbackU32& callback);
// The pieces between matches (n matches give n + 1 pieces, empty ones kept;
// captured groups never appear).
std::vector<std::u32string> u32regex_split(const std::u32string& text, const u32regex& expression);

// The front door: lexon::re.
class _re {
public:
  int IGNORECASE = 0x100000;

  RegexWrapper compile(const std::string& pattern, int flags) const;
  RegexWrapper compile(const std::u32string& pattern, int flags) const;
  bool match(const std::string& pattern, const std::string& text, int flags) const;
  bool match(const std::string& pattern, const std::u32string& text, int flags) const;
  bool search(const std::string& pattern, const std::string& text, int flags) const;
  bool search(const std::string& pattern, const std::u32string& text, int flags) const;
  // Pieces of the text between matches of the pattern (flags 0).
  std::vector<SuperStringU32> split(const SuperStringU32& pattern, const SuperStringU32& text) const;
  std::vector<std::string> split(const std::string& pattern, std::string text) const;
  // A backslash before each of . ^ $ | ( ) [ ] { } * + ? and backslash.
  std::string escape(const std::string& text) const;
  std::u32string escape(const std::u32string& text) const;
};

extern const _re re;

// Turns the compiled-pattern cache on or off (on by default). Results are the
// same either way; off compiles every pattern anew (for measurements).
void setPatternCacheEnabled(bool enabled);

}  // namespace lexon
