/*
 * Compiles, matches, replaces and splits with Boost regular expressions over code points. Calls on
 * _re build a RegexWrapper, whose pattern comes from one of two process-wide caches, and then run
 * the wrapper's operation. Replacement with a callback and splitting work on UTF-32 text, so UTF-8
 * input is decoded first and the result encoded again; the other UTF-8 operations go to Boost
 * directly. During a callback, Match is a thin view of the results held by the running replacement
 * loop, and its getters copy text out of them.
 */
#include "re.h"

#include <boost/regex/icu.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "StringUtils.h"

namespace lexon {

const _re re{};

namespace {

using U32Iterator = std::u32string::const_iterator;
using U32MatchResults = boost::match_results<U32Iterator>;
using U32RegexIterator = boost::regex_iterator<U32Iterator, UChar32, boost::icu_regex_traits>;

// The public interface takes plain int flags because the header only forward-declares Boost; 0
// means Perl syntax.
boost::regex_constants::syntax_option_type syntaxFlags(int flags) {
  return static_cast<boost::regex_constants::syntax_option_type>(flags);
}

// Compiled patterns by (pattern, flags). A boost::u32regex copy shares the
// compiled program (reference counted, read-only while matching), so a hit
// costs one copy. Patterns that fail to compile are never stored. The cache
// is emptied when it reaches its bound, which keeps callers that split on
// many different literal separators from growing it without end.
std::atomic<bool> patternCacheEnabled{true};
// Applies to each of the two caches separately, so together they may hold 8192 patterns.
constexpr size_t kPatternCacheLimit = 4096;

// One instance serves one pattern type. The mutex guards entries_ during lookup and insertion, and
// callers receive copies, so emptying the map does not disturb expressions already handed out.
template <typename Pattern>
class PatternCache {
public:
  template <typename Compile>
  u32regex get(const Pattern& pattern, int flags, Compile compile) {
    // While switched off, the cache is neither read nor filled, but its entries stay and serve
    // again once it is switched on. Relaxed order is enough because the flag publishes no other
    // data.
    if (!patternCacheEnabled.load(std::memory_order_relaxed)) return compile();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = entries_.find({pattern, flags});
      if (found != entries_.end()) return found->second;
    }
    u32regex compiled = compile();  // outside the lock: compiling may take a while, or raise
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.size() >= kPatternCacheLimit) entries_.clear();
    // Two threads may miss on the same pattern and both compile it. emplace keeps the first entry
    // and each thread returns its own, equivalent result.
    entries_.emplace(std::make_pair(pattern, flags), compiled);
    return compiled;
  }

private:
  std::mutex mutex_;
  std::map<std::pair<Pattern, int>, u32regex> entries_;
};

// A function-local static is built on first use, so namespace-scope RegexWrapper objects in other
// source files can compile during start-up, whatever the initialization order.
PatternCache<std::string>& utf8PatternCache() {
  static PatternCache<std::string> cache;
  return cache;
}

PatternCache<std::u32string>& utf32PatternCache() {
  static PatternCache<std::u32string> cache;
  return cache;
}

// UTF-8 patterns are decoded by the regex library's own UTF-8 decoder.
std::unique_ptr<u32regex> compileUtf8(const std::string& pattern, int flags) {
  // The wrapper gets its own u32regex object. The lambda may capture by reference because get runs
  // it before returning.
  return std::make_unique<u32regex>(utf8PatternCache().get(
      pattern, flags, [&] { return boost::make_u32regex(pattern, syntaxFlags(flags)); }));
}

std::unique_ptr<u32regex> compileUtf32(const std::u32string& pattern, int flags) {
  return std::make_unique<u32regex>(utf32PatternCache().get(
      pattern, flags, [&] { return boost::make_u32regex(pattern.begin(), pattern.end(), syntaxFlags(flags)); }));
}

// Copies the characters, so the result may outlive the match and the searched text.
SuperStringU32 textOf(const boost::sub_match<U32Iterator>& sub) {
  return SuperStringU32(std::u32string(sub.first, sub.second));
}

// An absent group stays empty instead of reaching std::stoi, which would throw on an empty string.
// std::stoi stops at the first character that does not fit: "12px" gives 12, while "px" throws.
std::optional<int> readInt(const std::optional<SuperStringU32>& text) {
  if (!text) return std::nullopt;
  return std::stoi(StringUtils::u32_to_u8(*text));
}

template <typename T>
T valueOf(const std::optional<T>& value) {
  return value.value();  // std::bad_optional_access when empty
}

// The characters of a group name, one code point per byte (names are ASCII).
std::vector<UChar32> nameCodePoints(const std::string& name) {
  std::vector<UChar32> out;
  out.reserve(name.size());
  // Going through unsigned char keeps a byte above 127 from becoming a negative code point.
  for (char c : name) out.push_back(static_cast<unsigned char>(c));
  return out;
}

// For a name the expression lacks, as for a group that took no part, Boost returns an unmatched
// sub-expression, so callers need to test matched and nothing else.
const boost::sub_match<U32Iterator>& namedGroup(const U32MatchResults& results, const std::string& name) {
  const std::vector<UChar32> codePoints = nameCodePoints(name);
  return results.named_subexpression(codePoints.data(), codePoints.data() + codePoints.size());
}

}  // namespace

// ---- Match -------------------------------------------------------------

struct Match::_pimpl {
  // Not owned: it points at results inside the running replacement loop, which overwrites or
  // destroys them after the callback. A Match that is moved out and kept would dangle.
  const U32MatchResults* results;
};

Match::Match(std::unique_ptr<_pimpl> impl) : impl_(std::move(impl)) {}
Match::Match(Match&&) noexcept = default;
Match& Match::operator=(Match&&) noexcept = default;
// The destructor and the moves are defined here because unique_ptr needs the complete _pimpl,
// which the header only declares.
Match::~Match() = default;

std::optional<SuperStringU32> Match::group_opt() const { return group_opt(0); }

std::optional<SuperStringU32> Match::group_opt(int index) const {
  const U32MatchResults& results = *impl_->results;
  // The negative indexes must be handled before the range check below, which rejects them. For \d+
  // on "ab12cd", -1 gives "ab" and -2 gives "cd".
  if (index == -1 || index == -2) {
    const auto& side = index == -1 ? results.prefix() : results.suffix();
    if (side.first == side.second) return std::nullopt;
    return textOf(side);
  }
  // results.size() counts the whole match too, so with two groups the valid indexes are 0 to 2.
  if (index < 0 || static_cast<size_t>(index) >= results.size()) return std::nullopt;
  if (!results[index].matched) return std::nullopt;
  return textOf(results[index]);
}

std::optional<SuperStringU32> Match::group_opt(const std::string& name) const {
  const auto& group = namedGroup(*impl_->results, name);
  if (!group.matched) return std::nullopt;
  return textOf(group);
}

SuperStringU32 Match::group() const { return valueOf(group_opt()); }
SuperStringU32 Match::group(int index) const { return valueOf(group_opt(index)); }
SuperStringU32 Match::group(const std::string& name) const { return valueOf(group_opt(name)); }

std::optional<int> Match::group_int_opt() const { return readInt(group_opt()); }
std::optional<int> Match::group_int_opt(int index) const { return readInt(group_opt(index)); }
std::optional<int> Match::group_int_opt(const std::string& name) const { return readInt(group_opt(name)); }

std::vector<std::optional<SuperStringU32>> Match::groups_opt() const {
  std::vector<std::optional<SuperStringU32>> out;
  const size_t count = impl_->results->size();
  // Starts at 1 to leave out the whole match. A group that took no part keeps its place: (a)|(b)
  // on "b" gives an empty entry, then "b".
  for (size_t i = 1; i < count; ++i) out.push_back(group_opt(static_cast<int>(i)));
  return out;
}

std::vector<SuperStringU32> Match::groups() const {
  std::vector<SuperStringU32> out;
  for (const auto& group : groups_opt()) out.push_back(valueOf(group));
  return out;
}

std::optional<SuperStringU32> Match::groups_1_opt() const { return group_opt(1); }
SuperStringU32 Match::groups_1() const { return valueOf(groups_1_opt()); }

// An expression with fewer groups than asked for gives empty entries, since group_opt accepts an
// index past the end; the forms without _opt throw instead.
std::tuple<std::optional<SuperStringU32>, std::optional<SuperStringU32>> Match::groups_2_opt() const {
  return {group_opt(1), group_opt(2)};
}

std::tuple<std::optional<SuperStringU32>, std::optional<SuperStringU32>, std::optional<SuperStringU32>>
Match::groups_3_opt() const {
  return {group_opt(1), group_opt(2), group_opt(3)};
}

std::tuple<SuperStringU32, SuperStringU32> Match::groups_2() const {
  return {valueOf(group_opt(1)), valueOf(group_opt(2))};
}

std::tuple<SuperStringU32, SuperStringU32, SuperStringU32> Match::groups_3() const {
  return {valueOf(group_opt(1)), valueOf(group_opt(2)), valueOf(group_opt(3))};
}

// position(0) counts from the base of the results, which both replacement loops keep at the start
// of the whole text. A match of "12" in "ab12" gives start 2 and end 4.
void Match::span(size_t& start, size_t& end) const {
  const U32MatchResults& results = *impl_->results;
  start = static_cast<size_t>(results.position(static_cast<size_t>(0)));
  end = start + static_cast<size_t>(results[0].length());
}

// Recovers the start of the text by stepping back from the whole match, because the results hold
// only iterators. If the match begins at offset 2 and the group one character later, the answer is
// 3.
int Match::start(const std::string& name) const {
  const U32MatchResults& results = *impl_->results;
  const auto& group = namedGroup(results, name);
  if (!group.matched) return -1;
  // position(0) counts from the start of the text; so does the whole match's first.
  const auto textStart = results[0].first - results.position(static_cast<size_t>(0));
  return static_cast<int>(group.first - textStart);
}

// ---- replacement and splitting over UTF-32 -----------------------------------

std::u32string u32regex_replace(const std::u32string& text, const u32regex& expression,
                                const MatchCallbackU32& callback) {
  // The iterator refers into text and moves past empty matches by itself, so this loop needs no
  // stepping of its own.
  U32RegexIterator it(text.begin(), text.end(), expression);
  const U32RegexIterator end;
  if (it == end) return text;
  std::u32string out;
  // Marks the end of the text already dealt with. For \d+ on "a1b22" the loop appends "a", the
  // result for "1", "b" and the result for "22", and the tail after the loop is empty.
  U32Iterator copied = text.begin();
  for (; it != end; ++it) {
    const U32MatchResults& results = *it;
    out.append(copied, results[0].first);
    // The match borrows the iterator's current results, which the next ++it replaces.
    const Match match(std::make_unique<Match::_pimpl>(Match::_pimpl{&results}));
    out += callback(match);
    copied = results[0].second;
  }
  out.append(copied, text.end());
  return out;
}

std::u32string u32regex_replace_from(const std::u32string& text, const u32regex& expression,
                                     const std::function<bool(char32_t)>& canStart,
                                     const MatchCallbackU32& callback) {
  std::u32string out;
  U32MatchResults results;
  bool replaced = false;
  // Text before copied is already in out or was replaced; position is where the next attempt
  // starts. copied never passes position, so the length start - copied below cannot wrap.
  size_t copied = 0;
  size_t position = 0;
  while (position < text.size()) {
    // A rejected character is not appended here: it goes out with the stretch before the next
    // match, or with the tail.
    if (!canStart(text[position])) {
      ++position;
      continue;
    }
    // Anchored at this position; the text before it stays visible to
    // look-behinds and "^", and positions count from the start of the text.
    boost::match_flag_type flags = boost::match_continuous;
    // Tells Boost that the character before this one may be read. At position 0 there is none, so
    // the flag must stay off.
    if (position > 0) flags |= boost::match_prev_avail;
    if (!boost::regex_search(text.begin() + static_cast<std::ptrdiff_t>(position), text.end(), results, expression,
                             flags, text.begin())) {
      ++position;
      continue;
    }
    // Match::span and Match::start depend on this base, so it has to be set before the callback
    // runs.
    results.set_base(text.begin());  // positions count from the start of the text
    const size_t start = static_cast<size_t>(results[0].first - text.begin());
    const size_t end = static_cast<size_t>(results[0].second - text.begin());
    out.append(text, copied, start - copied);
    // The search began at the match itself, so group_opt(-1) is empty here, unlike in
    // u32regex_replace.
    const Match match(std::make_unique<Match::_pimpl>(Match::_pimpl{&results}));
    out += callback(match);
    copied = end;
    replaced = true;
    // An empty match would otherwise be found at the same place for ever. After one at 3, position
    // becomes 4 while copied stays 3, so character 3 still reaches the output.
    position = end > start ? end : start + 1;
  }
  if (!replaced) return text;
  out.append(text, copied, std::u32string::npos);
  return out;
}

// Each piece is a copy that runs from the end of one match to the start of the next. Splitting
// "a,b," at "," gives "a", "b" and ""; a text without a match, even an empty one, gives one piece.
std::vector<std::u32string> u32regex_split(const std::u32string& text, const u32regex& expression) {
  std::vector<std::u32string> pieces;
  U32Iterator pieceStart = text.begin();
  for (U32RegexIterator it(text.begin(), text.end(), expression), end; it != end; ++it) {
    pieces.emplace_back(pieceStart, (*it)[0].first);
    pieceStart = (*it)[0].second;
  }
  pieces.emplace_back(pieceStart, text.end());
  return pieces;
}

// ---- RegexWrapper --------------------------------------------------------

RegexWrapper::RegexWrapper(const std::string& pattern, int flags) : regex_(compileUtf8(pattern, flags)) {}
RegexWrapper::RegexWrapper(const std::u32string& pattern, int flags) : regex_(compileUtf32(pattern, flags)) {}
// Takes over an expression compiled elsewhere and bypasses the cache. A null pointer is accepted
// here and raises at the first use.
RegexWrapper::RegexWrapper(std::unique_ptr<u32regex> compiled) : regex_(std::move(compiled)) {}
RegexWrapper::RegexWrapper(RegexWrapper&&) noexcept = default;
RegexWrapper& RegexWrapper::operator=(RegexWrapper&&) noexcept = default;
RegexWrapper::~RegexWrapper() = default;

// Matching, searching and replacing reach the expression through here, so a moved-from wrapper
// raises std::logic_error instead of dereferencing null.
const u32regex& RegexWrapper::expression() const {
  if (!regex_) throw std::logic_error("empty regular expression");
  return *regex_;
}

bool RegexWrapper::match(const std::string& text) const { return boost::u32regex_match(text, expression()); }

bool RegexWrapper::match(const std::u32string& text) const {
  return boost::u32regex_match(text.begin(), text.end(), expression());
}

bool RegexWrapper::search(const std::string& text) const { return boost::u32regex_search(text, expression()); }

// Encodes to UTF-8 and lets Boost decode it again, so the cost includes a full copy of the text.
bool RegexWrapper::search(const SuperStringU32& text) const { return search(StringUtils::u32_to_u8(text)); }

std::string RegexWrapper::sub(const std::string& format, const std::string& text) const {
  return boost::u32regex_replace(text, expression(), format);
}

// With mixed encodings the UTF-8 side is decoded first, so format and text meet as UTF-32 and the
// result is UTF-32.
std::u32string RegexWrapper::sub(const std::string& format, const std::u32string& text) const {
  return sub(StringUtils::u8_to_u32(format), text);
}

std::u32string RegexWrapper::sub(const std::u32string& format, const std::string& text) const {
  return sub(format, StringUtils::u8_to_u32(text));
}

std::u32string RegexWrapper::sub(const std::u32string& format, const std::u32string& text) const {
  return boost::u32regex_replace(text, expression(), format);
}

// Decoding first makes the offsets a callback reads from Match count code points, not bytes. The
// callback's result is decoded as well, so it must be valid UTF-8 or StringUtils raises.
std::string RegexWrapper::sub(const MatchCallbackU8& callback, const std::string& text) const {
  const std::u32string replaced = u32regex_replace(
      StringUtils::u8_to_u32(text), expression(),
      [&callback](const Match& match) { return StringUtils::u8_to_u32(callback(match)); });
  return StringUtils::u32_to_u8(replaced);
}

// Reuses the UTF-8 overload at the price of converting text and result both ways; the UTF-32
// callback below avoids these conversions.
std::u32string RegexWrapper::sub(const MatchCallbackU8& callback, const std::u32string& text) const {
  return StringUtils::u8_to_u32(sub(callback, StringUtils::u32_to_u8(text)));
}

std::u32string RegexWrapper::sub(const MatchCallbackU32& callback, const std::u32string& text) const {
  return u32regex_replace(text, expression(), callback);
}

// ---- _re -------------------------------------------------------------------

RegexWrapper _re::compile(const std::string& pattern, int flags) const { return RegexWrapper(pattern, flags); }

RegexWrapper _re::compile(const std::u32string& pattern, int flags) const { return RegexWrapper(pattern, flags); }

// Builds a wrapper on each call. With the cache on, a repeated pattern costs a locked lookup and a
// copy, not a compilation.
bool _re::match(const std::string& pattern, const std::string& text, int flags) const {
  return compile(pattern, flags).match(text);
}

bool _re::match(const std::string& pattern, const std::u32string& text, int flags) const {
  return compile(pattern, flags).match(text);
}

bool _re::search(const std::string& pattern, const std::string& text, int flags) const {
  return compile(pattern, flags).search(text);
}

bool _re::search(const std::string& pattern, const std::u32string& text, int flags) const {
  return compile(pattern, flags).search(StringUtils::u32_to_u8(text));
}

std::vector<SuperStringU32> _re::split(const SuperStringU32& pattern, const SuperStringU32& text) const {
  // The cast selects the UTF-32 overload of compile, so the pattern is not converted.
  const RegexWrapper expression = compile(static_cast<const std::u32string&>(pattern), 0);
  std::vector<std::u32string> pieces = u32regex_split(text, expression.expression());
  std::vector<SuperStringU32> out;
  out.reserve(pieces.size());
  for (std::u32string& piece : pieces) out.emplace_back(std::move(piece));
  return out;
}

std::vector<std::string> _re::split(const std::string& pattern, std::string text) const {
  const RegexWrapper expression = compile(pattern, 0);
  std::vector<std::string> out;
  // The pieces own their characters, so the decoded text, a temporary, may be gone by the time the
  // loop body runs. Cutting between code points keeps a multi-byte character whole.
  for (const std::u32string& piece : u32regex_split(StringUtils::u8_to_u32(text), expression.expression())) {
    out.push_back(StringUtils::u32_to_u8(piece));
  }
  return out;
}

namespace {
// After C++ unescaping this is one bracket class. Inside it ^ is literal only because it does not
// come first, so it must not be moved to the front.
const char kEscapePattern[] = "[.^$|()\\[\\]{}*+?\\\\]";
}  // namespace

std::string _re::escape(const std::string& text) const {
  static const u32regex re_boostRegexEscape = boost::make_u32regex(std::string(kEscapePattern));
  // In sed format a doubled backslash yields one backslash and & the matched character, so "a.b"
  // becomes "a\.b". The expression is compiled once, on the first call, and stays outside the
  // pattern cache.
  return boost::u32regex_replace(text, re_boostRegexEscape, std::string("\\\\&"), boost::format_sed);
}

std::u32string _re::escape(const std::u32string& text) const {
  static const u32regex re_boostRegexEscape = boost::make_u32regex(std::string(kEscapePattern));
  // The pattern itself is ASCII and can stay UTF-8; only text and format have to share the UTF-32
  // encoding.
  return boost::u32regex_replace(text, re_boostRegexEscape, std::u32string(U"\\\\&"), boost::format_sed);
}

// Wrappers that already exist keep their expressions; the switch affects later compilations only.
void setPatternCacheEnabled(bool enabled) { patternCacheEnabled.store(enabled, std::memory_order_relaxed); }

}  // namespace lexon
