/*
 * Implements a string of Unicode code points with Python-like operations: slicing, stripping,
 * splitting, joining, replacing, case change and number parsing. The text is held in the
 * std::u32string base, so positions and lengths count code points; UTF-8 and UTF-16 arguments are
 * decoded on the way in and encoded again on the way out. The members shown return new strings and
 * leave the object as it was. Splitting rests on a few local helpers that differ in whether empty
 * pieces survive, and joining on one template. Number parsing reads short digit strings directly
 * and opens an ICU format for anything else.
 */
#include "SuperStringU32.h"

#include <unicode/uchar.h>
#include <unicode/unum.h>

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "ILexicon.h"
#include "StringUtils.h"
#include "re.h"

namespace lexon {

namespace {

// The pieces between runs of U+0020, empty ones kept (as splitting at the
// expression " +" gives them).
std::vector<SuperStringU32> splitAtSpaceRuns(const std::u32string& text) {
  std::vector<SuperStringU32> pieces;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != U' ') {
      ++i;
      continue;
    }
    // A run at the very start gives an empty first piece, since start and i are both 0 here.
    pieces.emplace_back(text.substr(start, i - start));
    while (i < text.size() && text[i] == U' ') ++i;
    // The next piece starts after the whole run, so two spaces in a row leave no empty piece
    // between them.
    start = i;
  }
  // The tail is added even when empty, so the result has at least one piece: "a  b " gives "a",
  // "b", "" and an empty text gives one empty piece.
  pieces.emplace_back(text.substr(start));
  return pieces;
}

// The pieces of text between occurrences of a literal separator, found left
// to right without overlapping (as the escaped separator's matches are); an
// empty separator goes through the expression, which matches it everywhere.
std::vector<SuperStringU32> splitLiteral(const SuperStringU32& text, const std::u32string& sep) {
  // This case must leave before the loop below: find would return start itself for an empty
  // separator, start would never advance and the loop would not end.
  if (sep.empty()) return re.split(SuperStringU32(re.escape(sep)), text);
  std::vector<SuperStringU32> pieces;
  size_t start = 0;
  for (size_t at = text.find(sep); at != std::u32string::npos; at = text.find(sep, start)) {
    pieces.emplace_back(text.substr(start, at - start));
    // Searching resumes after the separator, so neighbouring separators enclose an empty piece:
    // "a,,b" at "," gives "a", "", "b".
    start = at + sep.size();
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

// Same, for a UTF-8 separator: it is escaped as UTF-8, so a separator that is
// not valid UTF-8 fails in the regex library's decoder.
std::vector<SuperStringU32> splitLiteralUtf8(const SuperStringU32& text, const std::string& sep) {
  return re.split(SuperStringU32(StringUtils::u8_to_u32(re.escape(sep))), text);
}

// Copies only the std::u32string base of each piece, which is where the text is.
std::vector<std::u32string> asU32(const std::vector<SuperStringU32>& pieces) {
  return std::vector<std::u32string>(pieces.begin(), pieces.end());
}

std::vector<std::string> asU8(const std::vector<SuperStringU32>& pieces) {
  std::vector<std::string> out;
  out.reserve(pieces.size());
  for (const SuperStringU32& piece : pieces) out.push_back(StringUtils::u32_to_u8(piece));
  return out;
}

// Deleter that lets a unique_ptr own the ICU handle, so the format is closed on the throwing paths
// of to_long and to_float too.
struct NumberFormatCloser {
  void operator()(UNumberFormat* format) const { unum_close(format); }
};

// A decimal number format of the fixed locale "en_US" (decimal point ".",
// grouping ","), so that numbers read the same whatever the machine's LANG.
std::unique_ptr<UNumberFormat, NumberFormatCloser> openDecimalFormat() {
  // ICU calls do nothing when handed a status that already holds a failure, so it has to start at
  // zero.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UNumberFormat, NumberFormatCloser> format(
      unum_open(UNUM_DECIMAL, nullptr, 0, "en_US", nullptr, &status));
  // U_FAILURE is true for errors only; ICU warnings, such as a locale fallback, pass.
  if (U_FAILURE(status) || !format) throw std::runtime_error("unable to open formatter");
  return format;
}

// The separator goes before each item except the first, so no items give an empty string and one
// item gives no separator. toText may return a reference to the item's own text, which saves a
// copy, or a new string.
template <typename Item, typename ToText>
SuperStringU32 joinItems(const std::u32string& separator, const Item& items, ToText toText) {
  std::u32string out;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += separator;
    first = false;
    out += toText(item);
  }
  return SuperStringU32(std::move(out));
}

// Decodes one byte as a complete UTF-8 text. Bytes of a longer sequence are not put together: the
// two bytes of "é" would reach the decoder in two separate calls.
std::u32string decodeByte(char byte) { return StringUtils::u8_to_u32(std::string(1, byte)); }

}  // namespace

SuperStringU32::SuperStringU32(const std::u32string& text) : std::u32string(text) {}
SuperStringU32::SuperStringU32(std::u32string&& text) : std::u32string(std::move(text)) {}
SuperStringU32::SuperStringU32(const char* utf8) : std::u32string(StringUtils::u8_to_u32(utf8)) {}
SuperStringU32::SuperStringU32(char c) : std::u32string(decodeByte(c)) {}
SuperStringU32::SuperStringU32(const std::u16string& utf16)
    : std::u32string(StringUtils::u8_to_u32(StringUtils::wstring_to_stringUTF8(utf16))) {}

// Goes through UTF-8, the reverse of the route taken by the UTF-16 constructor.
std::u16string SuperStringU32::str_w() const {
  return StringUtils::stringUTF8_to_wstring(StringUtils::u32_to_u8(*this));
}

// The result is UTF-16, so a code point above U+FFFF takes two units and its length can exceed
// size(). The cast relies on char32_t and UChar32 both being 32 bits wide.
icu::UnicodeString SuperStringU32::to_UnicodeString() const {
  return icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(data()), static_cast<int32_t>(size()));
}

// The expressions' "\\s" accepts exactly the code points u_isspace accepts.
bool SuperStringU32::isspace() const {
  return !empty() && std::all_of(begin(), end(), [](char32_t c) { return u_isspace(static_cast<UChar32>(c)) != 0; });
}

// Each code point must be an upper-case letter, so "AB" passes while "A1" and the empty string do
// not.
bool SuperStringU32::isupper() const {
  if (empty()) return false;
  for (char32_t c : *this) {
    if (!u_isupper(static_cast<UChar32>(c))) return false;
  }
  return true;
}

// Counts overlapping occurrences, because the search moves on by one code point and not by the
// length of s: "aa" is found twice in "aaa". An empty s matches at each position and at the end,
// giving size() + 1.
int SuperStringU32::count(const SuperStringU32& s) const {
  int hits = 0;
  for (size_t at = find(s); at != npos; at = find(s, at + 1)) ++hits;
  return hits;
}

// Looks up the whole string as one UTF-8 key. A null lexicon throws, for notin as well, so it is
// not mistaken for a missing word.
bool SuperStringU32::in(const std::shared_ptr<ILexicon>& lexicon) const {
  if (!lexicon) throw std::invalid_argument("no lexicon");
  return lexicon->at(StringUtils::u32_to_u8(*this)).has_value();
}

bool SuperStringU32::notin(const std::shared_ptr<ILexicon>& lexicon) const { return !in(lexicon); }

// Compares in UTF-8, encoding this string once for the whole list; an empty list returns before
// that work.
bool SuperStringU32::in(std::initializer_list<std::string> values) const {
  if (values.size() == 0) return false;
  const std::string utf8 = StringUtils::u32_to_u8(*this);
  for (const std::string& value : values) {
    if (value == utf8) return true;
  }
  return false;
}

// An empty prefix matches any text; an empty list matches none. The size test rejects a prefix
// longer than the text.
bool SuperStringU32::startswith(std::initializer_list<SuperStringU32> prefixes) const {
  for (const SuperStringU32& prefix : prefixes) {
    if (size() >= prefix.size() && compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

// Gives a string of one code point, not a char32_t. Negative positions do not count from the end
// here, unlike in sub: they throw, as does a position at or past size().
SuperStringU32 SuperStringU32::operator[](int i) const {
  if (i < 0 || static_cast<size_t>(i) >= size()) throw std::range_error("invalid range");
  return SuperStringU32(std::u32string(1, at(static_cast<size_t>(i))));
}

// Maps code point by code point, so the length stays the same and no locale or neighbouring letter
// plays a part.
SuperStringU32 SuperStringU32::lower() const {
  std::u32string out(*this);
  for (char32_t& c : out) c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  return SuperStringU32(std::move(out));
}

// One-to-one like lower: a letter whose capital form needs two letters, such as "ß", stays as it
// is.
SuperStringU32 SuperStringU32::upper() const {
  std::u32string out(*this);
  for (char32_t& c : out) c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
  return SuperStringU32(std::move(out));
}

SuperStringU32 SuperStringU32::strip() const {
  size_t begin = 0, end = size();
  while (begin < end && u_isspace(static_cast<UChar32>((*this).at(begin)))) ++begin;
  while (end > begin && u_isspace(static_cast<UChar32>((*this).at(end - 1)))) --end;
  // For text that is all white space the first loop takes begin to the end and the second does not
  // run, so this is the empty string.
  return SuperStringU32(substr(begin, end - begin));
}

// chars is a set, not a prefix or suffix: stripping "yx" from "xyhixy" leaves "hi". An empty set
// removes nothing.
SuperStringU32 SuperStringU32::strip(const SuperStringU32& chars) const {
  const std::set<char32_t> set(chars.begin(), chars.end());
  size_t begin = 0, end = size();
  while (begin < end && set.count((*this).at(begin))) ++begin;
  while (end > begin && set.count((*this).at(end - 1))) --end;
  return SuperStringU32(substr(begin, end - begin));
}

SuperStringU32 SuperStringU32::rstrip(const SuperStringU32& chars) const {
  const std::set<char32_t> set(chars.begin(), chars.end());
  size_t end = size();
  while (end > 0 && set.count((*this).at(end - 1))) --end;
  return SuperStringU32(substr(0, end));
}

// Python-like slice, end excluded, negative positions counted from the end: on "hello", sub(-3,
// -1) becomes 2 to 4 and gives "ll". An end past the text is clipped by substr, but a start beyond
// size() throws unless the end lies before it. An end of 0 means position 0, so sub(-2, 0) is
// empty.
SuperStringU32 SuperStringU32::sub(int start, int end) const {
  const int64_t length = static_cast<int64_t>(size());
  // 64-bit arithmetic keeps the additions below from overflowing an int.
  int64_t from = start, to = end;
  if (from < 0) from += length;
  if (to < 0) to += length;
  if (to < from) return SuperStringU32();
  // A start still negative reads as a huge position: substr raises out_of_range.
  return SuperStringU32(substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

// Replaces up to count occurrences from left to right, without overlap: "aa" by "b" in "aaa" gives
// "ba". An empty old text changes nothing, which also keeps the loop from matching forever at one
// position.
std::u32string replace(const std::u32string& text, const std::u32string& old, const std::u32string& replacement,
                       int count) {
  if (count == 0 || old.empty()) return text;
  // A negative count turns into a huge limit, -1 into 4294967295, which in practice means every
  // occurrence.
  const uint32_t limit = static_cast<uint32_t>(count);
  std::u32string out;
  size_t position = 0;
  uint32_t replaced = 0;
  while (replaced < limit) {
    const size_t at = text.find(old, position);
    if (at == std::u32string::npos) break;
    out.append(text, position, at - position);
    out += replacement;
    // Continues after the match in the source text, so a replacement that contains old is not
    // replaced again.
    position = at + old.size();
    ++replaced;
  }
  out.append(text, position, std::u32string::npos);
  return out;
}

SuperStringU32 SuperStringU32::replace(const std::u32string& old, const std::u32string& replacement,
                                       int count) const {
  // The qualified name is needed: inside the class a plain replace would find the members, not the
  // function above.
  return SuperStringU32(lexon::replace(*this, old, replacement, count));
}

SuperStringU32 SuperStringU32::replace(const std::string& old, const std::string& replacement, int count) const {
  return replace(StringUtils::u8_to_u32(old), StringUtils::u8_to_u32(replacement), count);
}

SuperStringU32 SuperStringU32::replace(const std::string& old, const std::u32string& replacement, int count) const {
  return replace(StringUtils::u8_to_u32(old), replacement, count);
}

bool py_bool(const SuperStringU32& text) { return !text.empty(); }

// Calls f once per code point, in text order, and keeps each result, empty ones included.
std::vector<std::string> vector_select(const std::u32string& text, const std::function<std::string(char32_t)>& f) {
  std::vector<std::string> out;
  out.reserve(text.size());
  for (char32_t c : text) out.push_back(f(c));
  return out;
}

SuperStringU32 SuperStringU32::take_if(const std::function<bool(char32_t)>& keep) const {
  std::u32string out;
  for (char32_t c : *this) {
    if (keep(c)) out += c;
  }
  return SuperStringU32(std::move(out));
}

namespace {

// The value of 1 to 15 plain ASCII digits (exact as an int64_t and as a
// double, so the parse would read the same), or nothing.
std::optional<int64_t> shortDigitsValue(const std::u32string& text) {
  // Fifteen digits stay below 2^53, about 9.007e15, the range in which a double holds each integer
  // exactly; to_float depends on that.
  if (text.empty() || text.size() > 15) return std::nullopt;
  int64_t value = 0;
  for (char32_t c : text) {
    // A sign, a dot, a comma or a digit of another script sends the text to the ICU parser.
    // Leading zeros are fine: "03" gives 3.
    if (c < U'0' || c > U'9') return std::nullopt;
    value = value * 10 + static_cast<int64_t>(c - U'0');
  }
  return value;
}

}  // namespace

int64_t SuperStringU32::to_long() const {
  // Opening a number format costs far more than reading a few digits.
  if (const std::optional<int64_t> value = shortDigitsValue(*this)) return *value;
  auto format = openDecimalFormat();
  const icu::UnicodeString text = to_UnicodeString();
  UErrorCode status = U_ZERO_ERROR;
  int32_t position = 0;
  // Parsing starts at position 0 and ends at the first character that cannot belong to the number.
  // The end position is not examined, so "12abc" reads as 12; text that does not begin with a
  // number sets a failing status.
  const int64_t value = unum_parseInt64(format.get(), text.getBuffer(), text.length(), &position, &status);
  if (U_FAILURE(status)) throw std::invalid_argument("unable to parse number");
  return value;
}

// Same two routes as to_long. In the ICU route a comma is a grouping sign, so "1,234.5" reads as
// 1234.5.
double SuperStringU32::to_float() const {
  if (const std::optional<int64_t> value = shortDigitsValue(*this)) return static_cast<double>(*value);
  // The parser would stop quietly at a second dot and take 1.2 from "1.2.3", so such text is
  // refused first.
  if (count(SuperStringU32(U".")) > 1) throw std::invalid_argument("multiple dots");
  auto format = openDecimalFormat();
  const icu::UnicodeString text = to_UnicodeString();
  UErrorCode status = U_ZERO_ERROR;
  int32_t position = 0;
  const double value = unum_parseDouble(format.get(), text.getBuffer(), text.length(), &position, &status);
  if (U_FAILURE(status)) throw std::invalid_argument("unable to parse number");
  return value;
}

// Drops the empty pieces that split_str() without an argument keeps: " a" gives "a" here and "",
// "a" there. Only U+0020 separates; a tab stays inside its piece.
std::vector<SuperStringU32> SuperStringU32::split() const {
  std::vector<SuperStringU32> pieces;
  for (SuperStringU32& piece : splitAtSpaceRuns(*this)) {
    if (!piece.empty()) pieces.push_back(std::move(piece));
  }
  return pieces;
}

// Separates at any white space u_isspace knows, tabs and line ends included, and returns no empty
// pieces.
std::vector<SuperStringU32> SuperStringU32::split_whitespace() const {
  std::vector<SuperStringU32> pieces;
  size_t start = 0;
  // The loop runs one step past the last code point, so that a piece reaching the end of the text
  // is closed as well.
  for (size_t i = 0; i <= size(); ++i) {
    // data() yields a plain code point, where the class's operator[] would build a string.
    if (i < size() && !u_isspace(static_cast<UChar32>(data()[i]))) continue;
    if (i > start) pieces.emplace_back(substr(start, i - start));
    start = i + 1;
  }
  return pieces;
}

std::vector<SuperStringU32> SuperStringU32::split(const SuperStringU32& sep) const { return splitLiteral(*this, sep); }

std::vector<std::u32string> SuperStringU32::split_str(const std::string& sep) const {
  return asU32(splitLiteralUtf8(*this, sep));
}

std::vector<std::u32string> SuperStringU32::split_str() const { return asU32(splitAtSpaceRuns(*this)); }

std::vector<std::string> SuperStringU32::split_str_u8(const std::string& sep) const {
  return asU8(splitLiteralUtf8(*this, sep));
}

std::vector<std::string> SuperStringU32::split_str_u8() const { return asU8(splitAtSpaceRuns(*this)); }

std::vector<SuperStringU32> SuperStringU32::splitlines() const {
  // The same pieces as splitting at the literal "\n".
  std::vector<SuperStringU32> pieces;
  size_t start = 0;
  for (size_t at = find(U'\n'); at != npos; at = find(U'\n', start)) {
    pieces.emplace_back(substr(start, at - start));
    start = at + 1;
  }
  // Text ending in a line feed therefore yields a last empty piece: "a\n" gives "a" and "". A
  // carriage return stays in its line.
  pieces.emplace_back(substr(start));
  return pieces;
}

std::vector<SuperStringU32> SuperStringU32::split_chars() const {
  std::vector<SuperStringU32> pieces;
  pieces.reserve(size());
  for (char32_t c : *this) pieces.emplace_back(std::u32string(1, c));
  return pieces;
}

// Takes the first two pieces and ignores the rest: "1:2:3" at ":" gives "1" and "2". A text
// without the separator has one piece and throws.
std::tuple<SuperStringU32, SuperStringU32> SuperStringU32::split2(const SuperStringU32& sep) const {
  std::vector<SuperStringU32> pieces = split(sep);
  if (pieces.size() < 2) throw std::out_of_range("split2: fewer than two pieces");
  return {pieces[0], pieces[1]};
}

std::tuple<SuperStringU32, SuperStringU32, SuperStringU32> SuperStringU32::split3(const SuperStringU32& sep) const {
  std::vector<SuperStringU32> pieces = split(sep);
  if (pieces.size() < 3) throw std::out_of_range("split3: fewer than three pieces");
  return {pieces[0], pieces[1], pieces[2]};
}

// Either step can throw: std::out_of_range for too few pieces, std::invalid_argument for a piece
// that is no number.
std::tuple<int64_t, int64_t> SuperStringU32::split2_long(const SuperStringU32& sep) const {
  auto [a, b] = split2(sep);
  return {a.to_long(), b.to_long()};
}

// "15/03/2020" at "/" gives 15, 3 and 2020.
std::tuple<int64_t, int64_t, int64_t> SuperStringU32::split3_long(const SuperStringU32& sep) const {
  auto [a, b, c] = split3(sep);
  return {a.to_long(), b.to_long(), c.to_long()};
}

// As in Python, this string is the separator: ", " joining "a" and "b" gives "a, b".
SuperStringU32 SuperStringU32::join(const std::vector<SuperStringU32>& items) const {
  return joinItems(*this, items, [](const SuperStringU32& item) -> const std::u32string& { return item; });
}

SuperStringU32 SuperStringU32::join(const std::vector<std::u32string>& items) const {
  return joinItems(*this, items, [](const std::u32string& item) -> const std::u32string& { return item; });
}

SuperStringU32 SuperStringU32::join(const std::vector<std::string>& items) const {
  return joinItems(*this, items, [](const std::string& item) { return StringUtils::u8_to_u32(item); });
}

SuperStringU32 SuperStringU32::join(const std::vector<char32_t>& items) const {
  return joinItems(*this, items, [](char32_t item) { return std::u32string(1, item); });
}

SuperStringU32 SuperStringU32::join(const std::u32string& codePoints) const {
  return joinItems(*this, codePoints, [](char32_t item) { return std::u32string(1, item); });
}

// Joins single bytes, not characters: each passes through decodeByte by itself.
SuperStringU32 SuperStringU32::join(const std::string& bytes) const { return joinItems(*this, bytes, decodeByte); }

SuperStringU32 SuperStringU32::join(const std::vector<char>& bytes) const {
  return joinItems(*this, bytes, decodeByte);
}

// The cast selects the std::u32string comparison, so both sides are compared as code points after
// the right one is decoded.
bool operator==(const SuperStringU32& left, const std::string& utf8) {
  return static_cast<const std::u32string&>(left) == StringUtils::u8_to_u32(utf8);
}

bool operator!=(const SuperStringU32& left, const std::string& utf8) { return !(left == utf8); }

bool operator==(const SuperStringU32& left, char c) {
  return static_cast<const std::u32string&>(left) == decodeByte(c);
}

bool operator!=(const SuperStringU32& left, char c) { return !(left == c); }

SuperStringU32 operator+(const SuperStringU32& left, const char* utf8) {
  return SuperStringU32(static_cast<const std::u32string&>(left) + StringUtils::u8_to_u32(utf8));
}

SuperStringU32 operator+(const SuperStringU32& left, const std::string& utf8) {
  return SuperStringU32(static_cast<const std::u32string&>(left) + StringUtils::u8_to_u32(utf8));
}

SuperStringU32 operator+(const char* utf8, const SuperStringU32& right) {
  return SuperStringU32(StringUtils::u8_to_u32(utf8) + static_cast<const std::u32string&>(right));
}

}  // namespace lexon
