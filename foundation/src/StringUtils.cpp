/*
 * Gathers the text helpers: trimming, splitting, replacing, comparing, hexadecimal forms, reading
 * text files and converting between UTF-8, UTF-16 and UTF-32. The UTF-8 readers written here rest
 * on one decoder that reports ill-formed input, and each caller decides whether to replace, drop
 * or refuse it. Caseless search and comparison go through an ICU collator, and word replacement
 * through ICU regular expressions. NonStarterRun carries the counting for both streamSafe
 * versions.
 */
#include "StringUtils.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace StringUtils {

namespace {

// ---- UTF-8 decoding shared by the strict and the lenient converters ----

enum class Decode { Ok, Invalid, Truncated };

// Decodes one code point at p (avail > 0 bytes) following the well-formed
// byte sequences of the Unicode standard (no overlongs, no surrogates, nothing
// above U+10FFFF). On Invalid, consumed is the length of the maximal
// well-formed prefix (at least 1), the unit that one U+FFFD replaces.
// On Truncated, all avail bytes are a well-begun but unfinished sequence.
Decode decodeUtf8(const unsigned char* p, size_t avail, char32_t& cp, size_t& consumed) {
  unsigned char lead = p[0];
  if (lead < 0x80) {
    cp = lead;
    consumed = 1;
    return Decode::Ok;
  }
  size_t length;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  // C0 and C1 are left out because they could only begin overlong forms of ASCII; 80..BF are
  // continuation bytes and cannot lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    // E0 followed by 80..9F would encode a value below U+0800, which belongs in two bytes. F0
    // followed by 80..8F is the same case one length up.
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;  // D800..DFFF are not characters
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    consumed = 1;
    return Decode::Invalid;
  }
  for (size_t i = 1; i < length; ++i) {
    // Reached only when the bytes so far were valid: E2 82 at the end of the text is Truncated
    // with consumed 2.
    if (i >= avail) {
      consumed = avail;
      return Decode::Truncated;
    }
    unsigned char b = p[i];
    unsigned char low = i == 1 ? lo : 0x80;
    unsigned char high = i == 1 ? hi : 0xBF;
    if (b < low || b > high) {
      // The offending byte is not consumed since it may begin the next character: E2 41 gives
      // Invalid for E2, and then the letter A.
      consumed = i;
      return Decode::Invalid;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  consumed = length;
  return Decode::Ok;
}

// Decodes text from start to end and hands each result with its code point
// to onCodePoint(Decode, char32_t). After Invalid the walk goes on behind the
// maximal well-formed prefix; Truncated can only be the last call.
template <typename OnCodePoint>
void forEachDecoded(const std::string& text, OnCodePoint onCodePoint) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    size_t consumed = 0;
    Decode result = decodeUtf8(p + i, text.size() - i, cp, consumed);
    onCodePoint(result, cp);
    // consumed is at least 1 for every result, so the walk ends.
    i += consumed;
  }
}

bool isSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

[[noreturn]] void throwFromBytes() { throw std::range_error("wstring_convert::from_bytes"); }
[[noreturn]] void throwToBytes() { throw std::range_error("wstring_convert::to_bytes"); }

std::unique_ptr<icu::Collator> primaryRootCollator() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return nullptr;
  // Primary strength compares base letters only, so accents are ignored as well as case: "Resume"
  // equals "résumé". The root locale keeps the result independent of the user's settings.
  collator->setStrength(icu::Collator::PRIMARY);
  return collator;
}

// Has combining class 0, so normalisation does not reorder marks across it; that is what breaks up
// a long run.
constexpr UChar32 kGraphemeJoiner = 0x034F;

// Counts the non-starters at the end of the text read so far, in the
// characters' compatibility decompositions (the longest form any
// normalisation can give them).
class NonStarterRun {
 public:
  NonStarterRun() {
    UErrorCode status = U_ZERO_ERROR;
    nfkd_ = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation data unavailable");
  }

  // Whether a joiner must go before c; then c is counted (after that joiner).
  bool joinerBefore(UChar32 c) {
    if (c < 0xA0 || nfkd_->isInert(c)) {  // a starter that decomposes to nothing else
      count_ = 0;
      return false;
    }
    // leading and trailing count the non-starters at either end of c's decomposition. For U+00E9,
    // which gives e and U+0301, length is 2, leading 0 and trailing 1.
    int length = 1, leading = 0, trailing = 0;
    if (nfkd_->getDecomposition(c, decomposition_)) {
      length = decomposition_.countChar32();
      bool starterSeen = false;
      for (int32_t i = 0; i < decomposition_.length(); i = decomposition_.moveIndex32(i, 1)) {
        const bool nonStarter = nfkd_->getCombiningClass(decomposition_.char32At(i)) != 0;
        if (!nonStarter) starterSeen = true;
        if (nonStarter && !starterSeen) ++leading;
        trailing = nonStarter ? trailing + 1 : 0;
      }
    } else if (nfkd_->getCombiningClass(c) != 0) {
      leading = trailing = 1;
    }
    // Only the leading marks of c prolong the run before it; its trailing ones begin a new run
    // behind its own starter.
    const bool joiner = count_ + leading > kStreamSafeRun;
    if (joiner) count_ = 0;
    // If c consists of non-starters alone, the run grows by all of them: U+0344 gives U+0308 and
    // U+0301 and adds 2. Otherwise only the marks behind its last starter count.
    count_ = leading == length ? count_ + length : trailing;
    return joiner;
  }

  void reset() { count_ = 0; }

 private:
  const icu::Normalizer2* nfkd_ = nullptr;
  icu::UnicodeString decomposition_;
  int count_ = 0;
};

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string dropIllFormedUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::string out;
  bool dropped = false;
  size_t copied = 0;  // bytes of text before this position are in out, or left out
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    size_t consumed = 0;
    const Decode result = decodeUtf8(p + i, text.size() - i, c, consumed);
    if (result != Decode::Ok) {
      if (!dropped) out.reserve(text.size());
      dropped = true;
      // Copies the good stretch since the last gap. For the bytes 61 FF 62, this appends 61 and
      // moves copied to 2; the final append adds 62.
      out.append(text, copied, i - copied);
      copied = i + consumed;
    }
    i += consumed;
  }
  // Well-formed text, the usual case, is returned without being rebuilt.
  if (!dropped) return text;
  out.append(text, copied, std::string::npos);
  return out;
}

// ---- bounded normalisation ----

std::string streamSafe(const std::string& text) {
  NonStarterRun run;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::string out;
  bool joined = false;
  size_t copied = 0;  // bytes of text already in out
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    char32_t c = 0;
    size_t consumed = 0;
    const Decode result = decodeUtf8(p + i, text.size() - i, c, consumed);
    i += consumed;
    if (result != Decode::Ok) {
      // Ill-formed bytes are kept in the output and end the run, as a starter would.
      run.reset();
      continue;
    }
    if (!run.joinerBefore(static_cast<UChar32>(c))) continue;
    // The joiner takes two bytes in UTF-8, hence the factor 2; the amount is only an estimate.
    if (!joined) out.reserve(text.size() + text.size() / kStreamSafeRun * 2 + 2);
    joined = true;
    out.append(text, copied, start - copied);
    appendUtf8(out, kGraphemeJoiner, Unencodable::Throw);
    // The character itself is not copied yet; it goes out with the next stretch, right behind the
    // joiner.
    copied = start;
  }
  if (!joined) return text;
  out.append(text, copied, std::string::npos);
  return out;
}

icu::UnicodeString streamSafe(const icu::UnicodeString& text) {
  NonStarterRun run;
  icu::UnicodeString out;
  bool joined = false;
  int32_t copied = 0;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    // Works as in the UTF-8 version, but positions are UTF-16 units, and moveIndex32 steps over a
    // surrogate pair as one character.
    if (!run.joinerBefore(text.char32At(i))) continue;  // a lone surrogate counts as a starter
    joined = true;
    out.append(text, copied, i - copied);
    out.append(kGraphemeJoiner);
    copied = i;
  }
  if (!joined) return text;
  out.append(text, copied, text.length() - copied);
  return out;
}

// ---- trimming ----

std::string trim(const std::string& text, const std::function<bool(int)>& predicate) {
  // The predicate sees single bytes, sign-extended: 0xC3 arrives as -61. It must accept negative
  // values, and one that matches such bytes can cut a multi-byte character apart.
  std::string result = text;
  size_t first = 0;
  while (first < result.size() && predicate(static_cast<int>(static_cast<signed char>(result[first])))) ++first;
  result.erase(0, first);
  size_t last = result.size();
  while (last > 0 && predicate(static_cast<int>(static_cast<signed char>(result[last - 1])))) --last;
  result.erase(last);
  return result;
}

std::string trim(const std::string& text, const std::string& characters) {
  // Casting back to char undoes the sign extension. The set is one of bytes, so a non-ASCII
  // character in it counts as several separate members.
  return trim(text, [&characters](int c) { return characters.find(static_cast<char>(c)) != std::string::npos; });
}

std::string trim(const std::string& text) {
  return trim(text, [](int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; });
}

// ---- splitting ----

std::vector<SplitEntry> splitWithMeta(const std::string& text, const std::string& delimiter, uint64_t limit,
                                      uint64_t start) {
  std::vector<SplitEntry> pieces;
  size_t occurrence = std::string::npos;
  if (!delimiter.empty() && start <= text.size()) occurrence = text.find(delimiter, start);
  if (occurrence == std::string::npos) {
    // Without a delimiter to be found, the piece is the whole text from 0, whatever start was.
    // Ends are inclusive, so the end of an empty text wraps round to the largest uint64_t.
    pieces.push_back({0, static_cast<uint64_t>(text.size()) - 1, text});
    return pieces;
  }
  uint64_t pos = start;
  for (;;) {
    // The last permitted piece takes the whole rest: "a,b,c" at commas with limit 2 gives "a" and
    // "b,c".
    if (pieces.size() == limit - 1) {  // unsigned: limit 0 never matches
      pieces.push_back({pos, static_cast<uint64_t>(text.size()) - 1, text.substr(pos)});
      break;
    }
    pieces.push_back({pos, static_cast<uint64_t>(occurrence) - 1, text.substr(pos, occurrence - pos)});
    pos = occurrence + delimiter.size();
    // A delimiter at the very end adds no empty piece: "a,b," gives "a" and "b". Empty pieces
    // between delimiters are kept.
    if (pos >= text.size()) break;
    occurrence = text.find(delimiter, pos);
    if (occurrence == std::string::npos) {
      pieces.push_back({pos, static_cast<uint64_t>(text.size()) - 1, text.substr(pos)});
      break;
    }
  }
  return pieces;
}

std::vector<std::string> split(const std::string& text, const std::string& delimiter, uint64_t limit,
                               uint64_t start) {
  std::vector<SplitEntry> entries = splitWithMeta(text, delimiter, limit, start);
  std::vector<std::string> pieces;
  pieces.reserve(entries.size());
  for (auto& entry : entries) pieces.push_back(std::move(entry.text));
  return pieces;
}

// A CR before the line feed stays in the piece, and an empty text gives one empty line, where
// readTextFileLines gives none.
std::vector<std::string> splitLines(const std::string& text) { return split(text, "\n", kNoLimit, 0); }

std::vector<int> split_int(const std::string& text, const std::string& delimiter, uint64_t start) {
  std::vector<int> numbers;
  // stoi throws on a piece that does not begin with a number, so an empty text throws too.
  for (const std::string& piece : split(text, delimiter, kNoLimit, start)) numbers.push_back(std::stoi(piece));
  return numbers;
}

// ---- replacing ----

std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
  if (text.empty() || from.empty()) return text;
  std::string result;
  size_t c = 0;
  while (c < text.size()) {
    size_t found = text.find(from, c);
    if (found == std::string::npos) {
      result.append(text, c, std::string::npos);
      break;
    }
    result.append(text, c, found - c);
    result += to;
    // Goes on behind the match and does not look at inserted text again: "aaa" with "aa" replaced
    // by "b" becomes "ba".
    c = found + from.size();
  }
  return result;
}

std::string replaceAllUntilFound(const std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  // A replacement holding from would bring it back on every pass: one pass.
  if (to.find(from) != std::string::npos) return replaceAll(text, from, to);
  // Each pass can create new matches: turning two spaces into one shrinks a run of four to two,
  // and then to one.
  std::string result = text;
  while (!result.empty() && result.find(from) != std::string::npos) result = replaceAll(result, from, to);
  return result;
}

std::string replaceAllCaseInsensitive(const std::string& text, const std::string& from, const std::string& to) {
  icu::UnicodeString utext = icu::UnicodeString::fromUTF8(text);
  icu::UnicodeString ufrom = icu::UnicodeString::fromUTF8(from);
  icu::UnicodeString uto = icu::UnicodeString::fromUTF8(to);
  if (utext.isEmpty() || ufrom.isEmpty()) return text;

  std::unique_ptr<icu::Collator> collator = primaryRootCollator();
  auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
  // StringSearch needs a rule-based collator; without one the text comes back unchanged.
  if (!rules) return text;
  UErrorCode status = U_ZERO_ERROR;
  icu::StringSearch search(ufrom, utext, rules, nullptr, status);
  if (U_FAILURE(status)) return text;

  icu::UnicodeString result;
  const int32_t length = utext.length();
  int32_t e = 0;
  for (int32_t f = search.first(status); U_SUCCESS(status) && f != USEARCH_DONE; f = search.next(status)) {
    // Skip the matched stretch, whose length may differ from the pattern's
    // ("strasse" matches "straße"; a decomposed accent is longer).
    if (f < e) continue;
    result.append(utext, e, f - e);
    result.append(uto);
    // At least one unit is skipped so that e advances even after a match of length 0, and min
    // keeps it inside the text.
    e = std::min(length, f + std::max<int32_t>(search.getMatchedLength(), 1));
  }
  if (e < length) result.append(utext, e, length - e);
  return toUtf8(result);
}

icu::UnicodeString escapeRegexPattern(const icu::UnicodeString& pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::RegexMatcher matcher(icu::UnicodeString(u"[.^$|()\\[\\]{}*+?\\\\]"), pattern, UREGEX_CASE_INSENSITIVE,
                            status);
  if (U_FAILURE(status)) return pattern;
  // ICU reads the replacement as an escaped backslash followed by the whole match, so "a.b"
  // becomes "a\.b".
  icu::UnicodeString escaped = matcher.replaceAll(icu::UnicodeString(u"\\\\$0"), status);
  if (U_FAILURE(status)) return pattern;
  return escaped;
}

std::string replaceWordsCaseInsensitive(const std::string& text, const std::string& word,
                                        const std::string& replacement) {
  icu::UnicodeString utext = icu::UnicodeString::fromUTF8(text);
  icu::UnicodeString uword = icu::UnicodeString::fromUTF8(word);
  icu::UnicodeString ureplacement = icu::UnicodeString::fromUTF8(replacement);
  // The word boundaries keep "cat" from matching inside "concatenate"; escaping makes the word
  // literal.
  icu::UnicodeString pattern = icu::UnicodeString(u"\\b") + escapeRegexPattern(uword) + icu::UnicodeString(u"\\b");
  UErrorCode status = U_ZERO_ERROR;
  icu::RegexMatcher matcher(pattern, utext, UREGEX_CASE_INSENSITIVE, status);
  if (U_FAILURE(status)) throw std::runtime_error("invalid regex");
  // In an ICU replacement $ and backslash are special, and a backslash makes the next character
  // literal. The same escaping therefore serves here: "$5" is inserted as it stands, not as group
  // 5.
  icu::UnicodeString result = matcher.replaceAll(escapeRegexPattern(ureplacement), status);
  if (U_FAILURE(status)) throw std::runtime_error("invalid regex");
  return toUtf8(result);
}

bool areEqualCaseInsensitive(const std::string& a, const std::string& b) {
  std::unique_ptr<icu::Collator> collator = primaryRootCollator();
  // Without a collator only identical bytes are equal. A failing comparison further down counts as
  // unequal.
  if (!collator) return a == b;
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult order =
      collator->compare(icu::UnicodeString::fromUTF8(a), icu::UnicodeString::fromUTF8(b), status);
  return U_SUCCESS(status) && order == UCOL_EQUAL;
}

// ---- console and hexadecimal forms ----

bool isPrintableAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

std::string forConsole(const std::string& text) {
  if (isPrintableAscii(text)) return text;
  // One byte outside 20..7E, even a line feed, turns the whole text into hexadecimal.
  return str2hex(text.data(), static_cast<int>(text.size()));
}

std::string forConsole(const std::u16string& text) {
  if (text.empty()) return std::string();
  return forConsole(wstring_to_stringUTF8(text));
}

std::string str2hex(const char* bytes, int count) {
  std::string hex;
  char digits[8];
  for (int i = 0; i < count; ++i) {
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended to eight digits.
    // No leading zero is written: 0x0A gives "a".
    snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
    hex += digits;
  }
  return hex;
}

std::string str2hex(const std::string& bytes) { return str2hex(bytes.data(), static_cast<int>(bytes.size())); }

std::string str2hex(const char16_t* units, int count) {
  std::string hex;
  char digits[8];
  for (int i = 0; i < count; ++i) {
    snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(units[i]));
    hex += digits;
  }
  return hex;
}

std::string hex2str(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    // Takes two digits at a time; with an odd count the last digit forms a byte alone, so "414"
    // gives 41 and 04. stoi throws if a pair does not begin with a number.
    int value = std::stoi(hex.substr(i, 2), nullptr, 16);
    bytes += static_cast<char>(value & 0xFF);
  }
  return bytes;
}

// ---- text files ----

std::string readTextFile(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rbe");
  if (!file) throw std::runtime_error("unable to open file: |" + path + "|");
  std::string raw;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) raw.append(buffer, n);
  // fread returns 0 both at the end and on an error, so only ferror tells them apart; it must be
  // asked before fclose.
  bool failed = ferror(file) != 0;  // e.g. the path is a directory
  fclose(file);
  if (failed) throw std::runtime_error("unable to open file: |" + path + "|");
  // Text mode as the files' home platform reads them: CR LF arrives as LF.
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    // Only the CR directly before a line feed is dropped; a lone CR stays.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

std::vector<std::string> readTextFileLines(const std::string& path) {
  std::string text = readTextFile(path);
  std::vector<std::string> lines;
  size_t begin = 0;
  // A line feed ends a line and does not begin another: "a\n" is one line, "a\n\nb" is three, and
  // an empty file has none.
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) {
      lines.push_back(text.substr(begin));
      break;
    }
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

// ---- XOR ----

std::string xorStrings(const std::string& data, const std::string& key) {
  // Also avoids a remainder by zero below. The key repeats over the data, so a second call with
  // the same key restores it.
  if (key.empty()) return data;
  std::string out(data.size(), '\0');
  for (size_t i = 0; i < data.size(); ++i) out[i] = static_cast<char>(data[i] ^ key[i % key.size()]);
  return out;
}

// ---- conversions ----

void appendUtf8(std::string& out, char32_t cp, Unencodable policy) {
  // Surrogates and values above U+10FFFF have no UTF-8 form. Replace writes U+FFFD for them, which
  // takes three bytes.
  if (cp > 0x10FFFF || isSurrogate(cp)) {
    if (policy == Unencodable::Throw) throwToBytes();
    cp = 0xFFFD;
  }
  char bytes[U8_MAX_LENGTH];
  int length = 0;
  U8_APPEND_UNSAFE(bytes, length, cp);  // cp is a scalar value here
  out.append(bytes, static_cast<size_t>(length));
}

std::string wstring_to_stringUTF8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(out, cp, Unencodable::Replace);  // a lone surrogate becomes U+FFFD
  }
  return out;
}

std::u16string stringUTF8_to_wstring(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  forEachDecoded(text, [&out](Decode result, char32_t cp) {
    // One U+FFFD stands for each ill-formed stretch, including a sequence cut off at the end.
    if (result != Decode::Ok) cp = 0xFFFD;
    if (cp >= 0x10000) {
      // Splits into a pair: U+1F600 less 0x10000 is 0xF600, whose upper bits give D83D and whose
      // lower ten give DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  });
  return out;
}

std::u32string u8_to_u32(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  forEachDecoded(text, [&out](Decode result, char32_t cp) {
    if (result == Decode::Truncated) return;  // cut short by the end: dropped
    if (result == Decode::Invalid) throwFromBytes();
    out += cp;
  });
  return out;
}

std::string u32_to_u8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) appendUtf8(out, cp, Unencodable::Throw);
  return out;
}

std::u16string u8_to_u16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  forEachDecoded(text, [&out](Decode result, char32_t cp) {
    // One unit per character: anything above U+FFFF is refused instead of becoming a pair. A
    // cut-off end throws here too, unlike in u8_to_u32.
    if (result != Decode::Ok || cp > 0xFFFF) throwFromBytes();
    out += static_cast<char16_t>(cp);
  });
  return out;
}

std::string u16_to_u8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t unit : text) appendUtf8(out, unit, Unencodable::Throw);  // UCS-2: no pairs
  return out;
}

// Going through UTF-8 brings in the rules of u16_to_u8: any surrogate throws, even as part of a
// valid pair.
std::u32string u16_to_u32(const std::u16string& text) { return u8_to_u32(u16_to_u8(text)); }

// Throws for code points above U+FFFF, which u8_to_u16 refuses, and for surrogates, which
// u32_to_u8 refuses.
std::u16string u32_to_u16(const std::u32string& text) { return u8_to_u16(u32_to_u8(text)); }

}  // namespace StringUtils
