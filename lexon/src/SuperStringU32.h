#pragma once
// SuperStringU32: the text type of liblexon, a std::u32string (one element per
// code point, never normalised or validated) with Python-like splitting,
// joining, stripping, case and number operations.
//
//   lexon::SuperStringU32 text("  Hello  World ");
//   for (const auto& word : text.split()) use(word.lower());   // "hello", "world"
//   std::string utf8 = StringUtils::u32_to_u8(text.strip());   // "Hello  World"
//
// Positions, lengths and indices count code points. Every operation returns a
// new value and leaves the string unchanged. UTF-8 crosses in and out through
// StringUtils::u8_to_u32 / u32_to_u8 (std::range_error "wstring_convert::..."
// on ill-formed input); the separators of split_str / split_str_u8 are decoded
// by the regex library (std::out_of_range "Invalid UTF-8 sequence ...").
// No state is kept between calls: distinct strings may be used from several
// threads at once.
#include <unicode/unistr.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace lexon {

class ILexicon;

class SuperStringU32 : public std::u32string {
public:
  using std::u32string::u32string;
  using std::u32string::replace;

  SuperStringU32() = default;
  SuperStringU32(const std::u32string& text);
  SuperStringU32(std::u32string&& text);
  SuperStringU32(const char* utf8);
  SuperStringU32(char c);                      // the one-byte text decoded as UTF-8
  SuperStringU32(const std::u16string& utf16);  // UTF-16, through UTF-8

  // UTF-16 form (through UTF-8).
  std::u16string str_w() const;
  icu::UnicodeString to_UnicodeString() const;

  // At least one character and every one white space (ICU u_isspace).
  bool isspace() const;
  // Non-empty and every code point upper case (ICU u_isupper).
  bool isupper() const;
  // Occurrences of s, overlapping ones included; an empty s counts size() + 1.
  int count(const SuperStringU32& s) const;
  // The lexicon has an entry for the UTF-8 form.
  bool in(const std::shared_ptr<ILexicon>& lexicon) const;
  bool notin(const std::shared_ptr<ILexicon>& lexicon) const;
  // The UTF-8 form equals one entry byte for byte.
  bool in(std::initializer_list<std::string> values) const;
  // One entry occurs at position 0 (an empty entry always does).
  bool startswith(std::initializer_list<SuperStringU32> prefixes) const;
  // The one-character string at i; std::range_error "invalid range" unless 0 <= i < size().
  SuperStringU32 operator[](int i) const;

  // One-to-one simple case mapping (length unchanged).
  SuperStringU32 lower() const;
  SuperStringU32 upper() const;
  // Without leading / trailing white space (ICU u_isspace).
  SuperStringU32 strip() const;
  // Without leading / trailing characters that occur in chars.
  SuperStringU32 strip(const SuperStringU32& chars) const;
  SuperStringU32 rstrip(const SuperStringU32& chars) const;
  // Slice [start, end): negative values count from the end once; end < start
  // gives ""; a start past the size raises std::out_of_range.
  SuperStringU32 sub(int start, int end) const;
  // Occurrences of old replaced by new, left to right, at most count of them
  // (count 0: none; a negative count: all). An empty old changes nothing.
  SuperStringU32 replace(const std::u32string& old, const std::u32string& replacement, int count) const;
  SuperStringU32 replace(const std::string& old, const std::string& replacement, int count) const;
  SuperStringU32 replace(const std::string& old, const std::u32string& replacement, int count) const;
  // The characters for which keep returns true (std::bad_function_call when
  // keep is empty and there is a character to test).
  SuperStringU32 take_if(const std::function<bool(char32_t)>& keep) const;
  // ICU decimal parse from the start of the text in the fixed locale "en_US"
  // (point before decimals, comma between thousands; LANG plays no part; the rest is ignored):
  // std::invalid_argument "unable to parse number" when nothing is read,
  // std::runtime_error "unable to open formatter". to_float first refuses
  // two or more "." (std::invalid_argument "multiple dots").
  int64_t to_long() const;
  double to_float() const;

  // split(): runs of U+0020 only, empty pieces dropped.
  std::vector<SuperStringU32> split() const;
  // Runs of any white space (ICU u_isspace: tab, line breaks, no-break and
  // narrow spaces too), empty pieces dropped.
  std::vector<SuperStringU32> split_whitespace() const;
  // split(sep): sep literally, empty pieces kept.
  std::vector<SuperStringU32> split(const SuperStringU32& sep) const;
  std::vector<std::u32string> split_str(const std::string& sep) const;
  std::vector<std::u32string> split_str() const;  // runs of U+0020, empty pieces kept
  std::vector<std::string> split_str_u8(const std::string& sep) const;
  std::vector<std::string> split_str_u8() const;  // runs of U+0020, empty pieces kept
  // At "\n" only (a "\r" before it stays), empty pieces kept.
  std::vector<SuperStringU32> splitlines() const;
  // One piece per code point.
  std::vector<SuperStringU32> split_chars() const;
  // The first two / three pieces of split(sep); std::out_of_range when there
  // are fewer pieces.
  std::tuple<SuperStringU32, SuperStringU32> split2(const SuperStringU32& sep) const;
  std::tuple<SuperStringU32, SuperStringU32, SuperStringU32> split3(const SuperStringU32& sep) const;
  std::tuple<int64_t, int64_t> split2_long(const SuperStringU32& sep) const;
  std::tuple<int64_t, int64_t, int64_t> split3_long(const SuperStringU32& sep) const;

  // This string is the separator: item0 sep item1 sep ... itemN.
  SuperStringU32 join(const std::vector<SuperStringU32>& items) const;
  SuperStringU32 join(const std::vector<std::u32string>& items) const;
  SuperStringU32 join(const std::vector<std::string>& items) const;  // UTF-8 items
  SuperStringU32 join(const std::vector<char32_t>& items) const;
  SuperStringU32 join(const std::u32string& codePoints) const;       // one item per code point
  SuperStringU32 join(const std::string& bytes) const;               // one item per byte (ASCII)
  SuperStringU32 join(const std::vector<char>& bytes) const;         // one item per byte (ASCII)
};

bool operator==(const SuperStringU32& left, const std::string& utf8);
bool operator!=(const SuperStringU32& left, const std::string& utf8);
bool operator==(const SuperStringU32& left, char c);
bool operator!=(const SuperStringU32& left, char c);
SuperStringU32 operator+(const SuperStringU32& left, const char* utf8);
SuperStringU32 operator+(const SuperStringU32& left, const std::string& utf8);
SuperStringU32 operator+(const char* utf8, const SuperStringU32& right);

// Occurrences of old in text replaced by replacement, at most count of them
// (count taken as an unsigned 32-bit number, so negative means all; 0 none).
// An empty old returns the text unchanged.
std::u32string replace(const std::u32string& text, const std::u32string& old, const std::u32string& replacement,
                       int count);

// True when the string is not empty.
bool py_bool(const SuperStringU32& text);

// The function applied to each code point of the text, the results in order.
std::vector<std::string> vector_select(const std::u32string& text, const std::function<std::string(char32_t)>& f);

// The function applied to each item, in order.
template <typename Out, typename In, typename Function>
std::vector<Out> vector_select(const In& items, Function function) {
  std::vector<Out> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(function(item));
  return out;
}

}  // namespace lexon
