/*
 * Checks the string helpers (trimming, splitting, replacing, hex and XOR forms, text files,
 * Unicode conversions, breaking up long runs of combining marks) and the time stamps used in logs.
 * Many tests walk a table of inputs and expected results, with UTF-8 written as byte escapes where
 * the exact bytes matter. The conversions come in two kinds with different contracts: strict ones
 * throw std::range_error, lenient ones replace or drop what is ill-formed. Positions in split
 * results are bytes, not characters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>

#include "StringUtils.h"
#include "TimeUtils.h"
#include "foundation_test_support.h"

using StringUtils::SplitEntry;

using foundationtest::makeTempDir;
using foundationtest::thrownMessage;

TEST(StringUtilsTrim, RemovesOnlyAsciiWhiteSpaceAtBothEnds) {
  // C2 A0 is a no-break space in UTF-8. It stays whole, because taking away one of its bytes as
  // white space would leave ill-formed text.
  struct Case {
    std::string input, expected;
  } cases[] = {
      {"  a b\t\r\n", "a b"},
      {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // UTF-8 bytes are never white space
      {" \t\n\v\f\r", ""},
      {"", ""},
      {"abc", "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(StringUtils::trim(c.input), c.expected) << c.input;
}

TEST(StringUtilsTrim, CharacterSetAndPredicateForms) {
  // Only the ends are trimmed: the x between a and b stays.
  EXPECT_EQ(StringUtils::trim("xxaxbxx", "x"), "axb");
  // An empty set matches no character, so even the spaces stay.
  EXPECT_EQ(StringUtils::trim("  a  ", ""), "  a  ");
  EXPECT_EQ(StringUtils::trim("--", "-"), "");
  // Bytes from 0x80 arrive at the predicate as negative numbers.
  std::vector<int> seen;
  // The predicate gets the plain char value, so FF arrives as -1. It must not be handed on to the
  // <cctype> functions, which are undefined for negative values other than EOF.
  StringUtils::trim("\xFF", [&](int c) {
    seen.push_back(c);
    return false;
  });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], -1);
  // Testing for negative values thus matches any byte outside ASCII.
  EXPECT_EQ(StringUtils::trim("\xFF" "a\xFF", [](int c) { return c < 0; }), "a");
}

TEST(StringUtilsSplit, FollowsLimitAndStartRules) {
  const uint64_t all = StringUtils::kNoLimit;
  // Empty pieces at the start and in the middle are kept, but one after the last delimiter is
  // dropped: "a,,b," gives three pieces. The limit counts pieces, and the last one takes the rest
  // unsplit. Start is a byte offset: "ab,cd,ef" from 3 begins with "cd", yet when no delimiter
  // follows the start, the whole text comes back, the skipped part included.
  struct Case {
    std::string text, delimiter;
    uint64_t limit, start;
    std::vector<std::string> expected;
  } cases[] = {
      {"a,,b,", ",", all, 0, {"a", "", "b"}},
      {"", ",", all, 0, {""}},
      {"abc", ",", all, 0, {"abc"}},
      {",a", ",", all, 0, {"", "a"}},
      {"a\tb\tc", "\t", 2, 0, {"a", "b\tc"}},
      {"a\tb\tc", "\t", 0, 0, {"a", "b", "c"}},  // 0 means no limit
      {"ab,cd,ef", ",", 1, 3, {"cd,ef"}},
      {"x,y", ",", all, 5, {"x,y"}},  // start beyond the end: the whole text
      {"ab,cd,ef", ",", all, 3, {"cd", "ef"}},
      {"ab,cd", ",", all, 3, {"ab,cd"}},  // no delimiter after start: the whole text from 0
      {"a::b::", "::", all, 0, {"a", "b"}},
      {"abc", "", all, 0, {"abc"}},  // empty delimiter: one piece
  };
  for (const Case& c : cases)
    EXPECT_EQ(StringUtils::split(c.text, c.delimiter, c.limit, c.start), c.expected)
        << "'" << c.text << "' limit " << c.limit << " start " << c.start;
}

TEST(StringUtilsSplit, WithMetaGivesInclusiveBytePositions) {
  // The bytes are h 0, i 1, spaces 2 and 3, y 4. The empty piece between the spaces starts at 3,
  // so its inclusive end is 2.
  auto pieces = StringUtils::splitWithMeta("hi  you", " ", StringUtils::kNoLimit, 0);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].start, 0u);
  EXPECT_EQ(pieces[0].end, 1u);
  EXPECT_EQ(pieces[0].text, "hi");
  EXPECT_EQ(pieces[1].start, 3u);
  EXPECT_EQ(pieces[1].end, 2u);  // empty piece: end = start - 1
  EXPECT_EQ(pieces[1].text, "");
  EXPECT_EQ(pieces[2].start, 4u);
  EXPECT_EQ(pieces[2].end, 6u);
  EXPECT_EQ(pieces[2].text, "you");

  auto leading = StringUtils::splitWithMeta(" a", " ", StringUtils::kNoLimit, 0);
  ASSERT_EQ(leading.size(), 2u);
  // The end is unsigned, so 0 - 1 becomes the largest value. The length end - start + 1 still
  // comes out as 0, but end must not be used as an index before a check for an empty piece.
  EXPECT_EQ(leading[0].end, UINT64_MAX);  // empty piece at 0 wraps
  EXPECT_EQ(leading[1].start, 1u);

  auto whole = StringUtils::splitWithMeta("", " ", StringUtils::kNoLimit, 0);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].start, 0u);
  // Empty text gives one empty piece rather than none, with the same wrapped end.
  EXPECT_EQ(whole[0].end, UINT64_MAX);

  // The second piece is the last one allowed, so it runs to the last byte, 4, and keeps its space.
  auto limited = StringUtils::splitWithMeta("a b c", " ", 2, 0);
  ASSERT_EQ(limited.size(), 2u);
  EXPECT_EQ(limited[1].start, 2u);
  EXPECT_EQ(limited[1].end, 4u);
  EXPECT_EQ(limited[1].text, "b c");
}

TEST(StringUtilsSplit, LinesAndIntegers) {
  // The line feed at the end closes line b and does not begin a third, empty line.
  EXPECT_EQ(StringUtils::splitLines("a\nb\n"), (std::vector<std::string>{"a", "b"}));
  // Numbers are read as std::stoi reads them: space before the digits is skipped and anything
  // after them, such as the x, is ignored.
  EXPECT_EQ(StringUtils::split_int(" 1,-2,3x", ",", 0), (std::vector<int>{1, -2, 3}));
  // An empty piece is an error, not a zero; a number too large for int below throws a different
  // type.
  EXPECT_THROW(StringUtils::split_int("1,,2", ",", 0), std::invalid_argument);
  EXPECT_THROW(StringUtils::split_int("99999999999", ",", 0), std::out_of_range);
  // The separator stands only between numbers, so an empty list gives an empty string.
  EXPECT_EQ(StringUtils::join_int(", ", std::vector<uint32_t>{1, 20, 300}), "1, 20, 300");
  EXPECT_EQ(StringUtils::join_int(",", std::vector<uint32_t>{}), "");
}

TEST(StringUtilsReplace, ExactAndRepeated) {
  // Matches are taken from the left and do not overlap: in "aaa" the first two letters become b
  // and the third is left. An empty search text would match everywhere, so it changes nothing.
  struct Case {
    std::string text, from, to, expected;
  } cases[] = {
      {"aaa", "aa", "b", "ba"},
      {"", "a", "b", ""},
      {"abcabc", "b", "bb", "abbcabbc"},  // replacement is not searched again
      {"abc", "", "x", "abc"},
      {"abc", "c", "", "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(StringUtils::replaceAll(c.text, c.from, c.to), c.expected) << c.text;
  // The passes repeat until nothing matches: four spaces become two, then one. A single replaceAll
  // would stop at two.
  EXPECT_EQ(StringUtils::replaceAllUntilFound("a    b", "  ", " "), "a b");
  EXPECT_EQ(StringUtils::replaceAllUntilFound("", "  ", " "), "");
  EXPECT_EQ(StringUtils::replaceAllUntilFound("aaaa", "aa", "a"), "a");
  // A replacement that brings from back would loop for ever: one pass only.
  EXPECT_EQ(StringUtils::replaceAllUntilFound("a b", " ", "  "), "a  b");
}

// Matching looks at base letters, so one stretch of text can have another length than the pattern:
// the sharp s matches "ss", and the six letters of that word are replaced for a pattern of seven.
TEST(StringUtilsReplace, CaseAndAccentInsensitive) {
  EXPECT_EQ(StringUtils::replaceAllCaseInsensitive("Hello HELLO", "hello", "bye"), "bye bye");
  EXPECT_EQ(StringUtils::replaceAllCaseInsensitive("My R\xC3\xA9sum\xC3\xA9 here", "resume", "CV"), "My CV here");
  // The matched stretch is replaced, whatever its length against the pattern's.
  EXPECT_EQ(StringUtils::replaceAllCaseInsensitive("Stra\xC3\x9F" "e x", "strasse", "road"), "road x");
  // Here each accent is a separate code point after its e. It belongs to the match and goes with
  // it, so no stray accent is left in front of the exclamation mark.
  EXPECT_EQ(StringUtils::replaceAllCaseInsensitive("my re\xCC\x81sume\xCC\x81!", "resume", "CV"), "my CV!");
  // An empty pattern changes nothing here either.
  EXPECT_EQ(StringUtils::replaceAllCaseInsensitive("Hello", "", "x"), "Hello");
  EXPECT_EQ(StringUtils::replaceAllCaseInsensitive("", "a", "x"), "");
  // The four letters before the match take eight bytes in UTF-8 but four UTF-16 units, so a mix-up
  // of the two kinds of position would cut the text in the wrong place.
  EXPECT_EQ(StringUtils::replaceAllCaseInsensitive("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D x", "x", "y"),
            "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D y");
  // Equality covers the whole of both strings; a common beginning is not enough, as the next line
  // shows.
  EXPECT_TRUE(StringUtils::areEqualCaseInsensitive("R\xC3\xA9sum\xC3\xA9", "resume"));
  EXPECT_FALSE(StringUtils::areEqualCaseInsensitive("resume", "resumes"));
}

TEST(StringUtilsReplace, WholeWordsWithLiteralReplacement) {
  // Neither argument is read as regular expression syntax: the dot in "a.b" does not match the x
  // of "axb", and "$1\\x" is inserted as it stands instead of naming a group.
  struct Case {
    std::string text, word, replacement, expected;
  } cases[] = {
      {"Cat catalog CAT", "cat", "dog", "dog catalog dog"},
      {"cat", "cat", "$1\\x", "$1\\x"},
      {"a.b axb", "a.b", "z", "z axb"},  // the word's metacharacters are literal
      {"(x) x", "(x)", "y", "(x) x"},     // no word boundary before '('
  };
  for (const Case& c : cases)
    EXPECT_EQ(StringUtils::replaceWordsCaseInsensitive(c.text, c.word, c.replacement), c.expected) << c.text;
  // A backslash goes before each metacharacter, backslashes included; otherwise the last one would
  // escape whatever follows it in a larger pattern.
  EXPECT_EQ(StringUtils::escapeRegexPattern(icu::UnicodeString(u"a.b*c\\")), icu::UnicodeString(u"a\\.b\\*c\\\\"));
}

TEST(StringUtilsConsole, PrintableCheckAndHexForms) {
  // The accepted range runs from space (20) to tilde (7E), so DEL, line feed and all bytes from 80
  // fail. Empty text passes.
  EXPECT_TRUE(StringUtils::isPrintableAscii(""));
  EXPECT_TRUE(StringUtils::isPrintableAscii(" ~"));
  EXPECT_FALSE(StringUtils::isPrintableAscii("a\x7F"));
  EXPECT_FALSE(StringUtils::isPrintableAscii("a\x80"));
  EXPECT_FALSE(StringUtils::isPrintableAscii("a\n"));
  // One byte outside the printable range turns the text into hex; printable text is passed
  // through.
  EXPECT_EQ(StringUtils::forConsole("\xC3\xA9"), "c3a9");
  EXPECT_EQ(StringUtils::forConsole("plain"), "plain");
  // UTF-16 input is shown as its UTF-8 bytes, c3a9, and not as the unit e9.
  EXPECT_EQ(StringUtils::forConsole(std::u16string(u"\u00E9")), "c3a9");
  EXPECT_EQ(StringUtils::forConsole(std::u16string()), "");
  // Values are written without leading zeros: 05 AB 10 gives "5", "ab" and "10". The borders
  // between bytes are lost, so hex2str cannot be relied on to give the data back.
  EXPECT_EQ(StringUtils::str2hex(std::string("\x05\xAB\x10", 3)), "5ab10");
  const char16_t units[] = {0x05D0, 0x0001};
  // The same holds for 16-bit units: 05D0 and 0001 become "5d0" and "1".
  EXPECT_EQ(StringUtils::str2hex(units, 2), "5d01");
  // Digits are taken in pairs from the left, and a single digit left at the end is a byte of its
  // own: "4a" and "6" give 4A and 06.
  EXPECT_EQ(StringUtils::hex2str("4a6"), std::string("\x4A\x06", 2));
  EXPECT_EQ(StringUtils::hex2str(""), "");
  EXPECT_THROW(StringUtils::hex2str("zz"), std::invalid_argument);
}

TEST(StringUtilsXor, AppliedTwiceGivesTheDataBack) {
  const std::string key = "0123456789abcdef";
  // The length 41 takes in the NUL after "audio" and the one that ends the literal, so both must
  // pass through the cipher like other bytes.
  const std::string data("audio\0bytes that run past the key length", 41);
  std::string enciphered = StringUtils::xorStrings(data, key);
  EXPECT_EQ(enciphered.size(), data.size());
  EXPECT_NE(enciphered, data);
  // The key has 16 bytes, so byte 16 of the data is combined with key byte 0 again.
  EXPECT_EQ(enciphered[16], static_cast<char>(data[16] ^ key[0]));
  EXPECT_EQ(StringUtils::xorStrings(enciphered, key), data);
  EXPECT_EQ(StringUtils::xorStrings("", key), "");
  EXPECT_EQ(StringUtils::xorStrings("abc", ""), "abc");
}

TEST(StringUtilsFiles, ReadsTextAndLines) {
  std::string dir = makeTempDir("stringutils");
  std::string path = dir + "/t.txt";
  // The three lines end in three ways: with CR LF, with LF and with the end of the file. CR LF is
  // read as LF.
  std::ofstream(path, std::ios::binary) << "one\r\ntwo\nthree";
  EXPECT_EQ(StringUtils::readTextFile(path), "one\ntwo\nthree");
  EXPECT_EQ(StringUtils::readTextFileLines(path), (std::vector<std::string>{"one", "two", "three"}));
  // The final line feed ends the line and adds no empty one. An empty file, checked next, has no
  // lines at all, unlike split, which gives one empty piece.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "a\n";
  EXPECT_EQ(StringUtils::readTextFileLines(path), (std::vector<std::string>{"a"}));
  std::ofstream(path, std::ios::binary | std::ios::trunc);
  EXPECT_TRUE(StringUtils::readTextFileLines(path).empty());
  std::string missing = dir + "/missing.txt";
  EXPECT_EQ(thrownMessage([&] { StringUtils::readTextFile(missing); }), "unable to open file: |" + missing + "|");
  // On Linux a folder can be opened for reading and fails only when it is read, so a check of the
  // open alone would let it through.
  EXPECT_EQ(thrownMessage([&] { StringUtils::readTextFileLines(dir); }), "unable to open file: |" + dir + "|");
}

TEST(StringUtilsConvert, StrictUtf8ToCodePoints) {
  // Two kinds of bad input are kept apart. A sequence that is right so far but cut short by the
  // end is dropped, and what came before is returned. A byte that can never be right throws: in E2
  // 41 the second byte is already no continuation, so it counts as wrong and not as short.
  struct Case {
    std::string input;
    std::u32string expected;
    bool throws;
  } cases[] = {
      {"", U"", false},
      {"a\xE2\x82\xAC", U"a\u20AC", false},
      {"\xF0\x9F\x98\x80", U"\U0001F600", false},
      {"\xEF\xBB\xBFx", U"\uFEFFx", false},     // no byte-order-mark handling
      {"a\xE2\x82", U"a", false},               // cut short at the end: dropped
      {"a\xF0\x9F\x98", U"a", false},
      {"a\xC3", U"a", false},
      {"a\xFF", U"", true},                     // invalid lead byte
      {"a\x80", U"", true},                     // stray continuation byte
      {"a\xE2\x41", U"", true},                 // invalid continuation, even at the end
      {"a\xC0\xAF", U"", true},                 // overlong
      {"a\xE0\x80\x80", U"", true},             // overlong
      {"a\xED\xA0\x80", U"", true},             // encoded surrogate
      {"a\xF4\x90\x80\x80", U"", true},         // above U+10FFFF
      {"a\xE2\x82\xAC" "b\xE2", U"a\u20ACb", false},
  };
  for (const Case& c : cases) {
    if (c.throws) {
      // thrownMessage catches any std::exception, so the type is checked by a second call. The
      // text is the one std::wstring_convert uses in libstdc++.
      EXPECT_EQ(thrownMessage([&] { StringUtils::u8_to_u32(c.input); }), "wstring_convert::from_bytes")
          << StringUtils::str2hex(c.input);
      EXPECT_THROW(StringUtils::u8_to_u32(c.input), std::range_error);
    } else {
      EXPECT_EQ(StringUtils::u8_to_u32(c.input), c.expected) << StringUtils::str2hex(c.input);
    }
  }
}

TEST(StringUtilsConvert, StrictEncodingsAndUcs2) {
  EXPECT_EQ(StringUtils::u32_to_u8(U"a\u20AC\U0001F600"), "a\xE2\x82\xAC\xF0\x9F\x98\x80");
  // 110000 is the first value above the Unicode range; the surrogate below lies within the range
  // but has no UTF-8 form either.
  EXPECT_EQ(thrownMessage([] { StringUtils::u32_to_u8(std::u32string(1, char32_t(0x110000))); }),
            "wstring_convert::to_bytes");
  EXPECT_THROW(StringUtils::u32_to_u8(std::u32string(1, char32_t(0xD800))), std::range_error);
  // These 16-bit forms are UCS-2, one unit for each code point, so anything above U+FFFF throws
  // instead of becoming a surrogate pair. stringUTF8_to_wstring is the conversion that makes
  // pairs.
  EXPECT_EQ(StringUtils::u8_to_u16("a\xD7\x90"), u"a\u05D0");
  EXPECT_EQ(thrownMessage([] { StringUtils::u8_to_u16("\xF0\x9F\x98\x80"); }), "wstring_convert::from_bytes");
  EXPECT_THROW(StringUtils::u8_to_u16("a\xE2\x82"), std::range_error);  // UCS-2 form: cut short throws
  EXPECT_THROW(StringUtils::u8_to_u16("a\xFF"), std::range_error);
  EXPECT_EQ(StringUtils::u16_to_u8(u"a\u05D0"), "a\xD7\x90");
  // Together these units are valid UTF-16 for U+1F600, but the UCS-2 form does not join them and
  // rejects the surrogates.
  const char16_t pair[] = {0xD83D, 0xDE00};
  EXPECT_EQ(thrownMessage([&] { StringUtils::u16_to_u8(std::u16string(pair, 2)); }), "wstring_convert::to_bytes");
  EXPECT_EQ(StringUtils::u16_to_u32(u"\u05D0b"), U"\u05D0b");
  EXPECT_EQ(StringUtils::u32_to_u16(U"\u05D0b"), u"\u05D0b");
  EXPECT_THROW(StringUtils::u32_to_u16(U"\U0001F600"), std::range_error);
  EXPECT_EQ(StringUtils::u8_to_u32(""), U"");
  EXPECT_EQ(StringUtils::u16_to_u8(u""), "");
}

TEST(StringUtilsConvert, LenientUtf16ConversionsReplaceIllFormedInput) {
  // One U+FFFD stands for each longest part that could have begun a character. E2 82 is such a
  // part and gives one. C0 can begin nothing, and A0 cannot follow ED, so C0 AF gives two and ED
  // A0 80 three.
  struct ToWide {
    std::string input;
    std::u16string expected;
  } toWide[] = {
      {"", u""},
      {"a\xFF", u"a\uFFFD"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},                 // surrogate pair
      {"a\xE2\x82", u"a\uFFFD"},                           // cut short: one replacement
      {"\xE2\x41", u"\uFFFDA"},                            // the 'A' survives
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                       // overlong: each byte
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},             // encoded surrogate
      {"\xD7\xA9\xD7\x9C", u"\u05E9\u05DC"},
  };
  for (const ToWide& c : toWide)
    EXPECT_EQ(StringUtils::stringUTF8_to_wstring(c.input), c.expected) << StringUtils::str2hex(c.input);

  // Spelled as an array because neither surrogate has a partner: D800 is followed by b and DC00 by
  // the end. Each becomes one EF BF BD, and the letters stay.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00};
  EXPECT_EQ(StringUtils::wstring_to_stringUTF8(std::u16string(lone, 4)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(StringUtils::wstring_to_stringUTF8(u"\U0001F600\u05D0"), "\xF0\x9F\x98\x80\xD7\x90");
  EXPECT_EQ(StringUtils::wstring_to_stringUTF8(u""), "");
}

// Each part one U+FFFD would replace is left out, and nothing else: the
// letters around it, and after a lead byte, stay.
TEST(StringUtilsConvert, IllFormedUtf8IsDroppedAndTheRestKept) {
  // The same kinds of error as in the replacing conversion, with nothing put in their place. Input
  // made only of bad bytes gives an empty string, and well-formed text comes back unchanged.
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"\xC3\xA9t\xC3\xA9 \xD7\xA9\xD7\x9C \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xD7\xA9\xD7\x9C \xF0\x9F\x98\x80"},
      {"\x80" "PARIS", "PARIS"},                    // stray continuation byte at the start
      {"PA\xBFRIS", "PARIS"},                       // in the middle
      {"PARIS\xFF", "PARIS"},                       // a byte that never begins a character, at the end
      {"PARIS\xE2\x82", "PARIS"},                   // cut short by the end
      {"PA\xC3RIS", "PARIS"},                       // a lead byte followed by a letter
      {"PA\xE2\x82RIS", "PARIS"},                   // two of three bytes, then a letter
      {"a\xC0\xAF" "b", "ab"},                      // overlong
      {"a\xED\xA0\x80" "b", "ab"},                  // encoded surrogate
      {"a\xF4\x90\x80\x80" "b", "ab"},              // beyond U+10FFFF
      {"\x80\x80\xC3\xA9\xC3", "\xC3\xA9"},         // only bad bytes around one letter
      {"\xC3", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StringUtils::dropIllFormedUtf8(c.input), c.expected) << StringUtils::str2hex(c.input);
}

TEST(StringUtilsConvert, OneEncoderWithAPolicyForSurrogates) {
  // The rows sit on both sides of each border: one byte up to 7F, two up to 7FF, three up to FFFF,
  // four up to 10FFFF. The surrogates D800 to DFFF are cut out of the three-byte range, and D7FF
  // and E000 next to them are still encoded.
  struct Case {
    char32_t codePoint;
    std::string utf8;  // empty: no UTF-8 form (U+FFFD when replacing, an error when strict)
  } cases[] = {
      {0x00, std::string(1, '\0')}, {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},           {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},      {0xD7FF, "\xED\x9F\xBF"},
      {0xD800, ""},                  {0xDFFF, ""},
      {0xE000, "\xEE\x80\x80"},      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, ""},                {0xFFFFFFFF, ""},
  };
  for (const Case& c : cases) {
    // Starting from "x" shows that the function appends and keeps what the string already holds.
    std::string replaced = "x";
    StringUtils::appendUtf8(replaced, c.codePoint, StringUtils::Unencodable::Replace);
    const std::string replacement = c.utf8.empty() ? "\xEF\xBF\xBD" : c.utf8;
    EXPECT_EQ(replaced, "x" + replacement) << std::hex << static_cast<uint32_t>(c.codePoint);
    std::string strict = "x";
    if (c.utf8.empty()) {
      EXPECT_EQ(thrownMessage([&] { StringUtils::appendUtf8(strict, c.codePoint, StringUtils::Unencodable::Throw); }),
                "wstring_convert::to_bytes");
      EXPECT_EQ(strict, "x");  // nothing written before the error
    } else {
      StringUtils::appendUtf8(strict, c.codePoint, StringUtils::Unencodable::Throw);
      EXPECT_EQ(strict, "x" + c.utf8) << std::hex << static_cast<uint32_t>(c.codePoint);
    }
  }
}

namespace {

std::string times(const std::string& unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += unit;
  return out;
}

}  // namespace

TEST(StringUtilsStreamSafe, AJoinerBreaksEveryRunOfMoreThanThirtyNonStarters) {
  // The marks here have a non-zero combining class, which makes them non-starters. CGJ, the
  // combining grapheme joiner U+034F, has class 0, so it ends a run and lets the count begin
  // again.
  const std::string SHEVA = "\u05B0", HIRIQ = "\u05B4", FATHA = "\u064E", KASRA = "\u0650", ACUTE = "\u0301",
                    DIALYTIKA_TONOS = "\u0344", CGJ = "\u034F";
  // Fifteen pairs make 30 marks, the longest run that is left alone; one more mark needs a joiner
  // before it.
  const std::string marks30 = times(SHEVA + HIRIQ, 15);
  // The count follows the decomposed form while the output keeps the text as written. A
  // precomposed é already brings one mark, so 29 more reach the limit and the 30th gets a joiner.
  // After 29 marks U+0344 would make 31, so the joiner goes in front of it.
  struct Case {
    const char* what;
    std::string input, expected;
  } cases[] = {
      {"empty", "", ""},
      {"French", "Le comit\u00E9 s'est r\u00E9uni, na\u00EFve", "Le comit\u00E9 s'est r\u00E9uni, na\u00EFve"},
      {"decomposed accents", "cafe\u0301 e\u0302\u0323", "cafe\u0301 e\u0302\u0323"},
      {"pointed Hebrew", "\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD", "\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD"},
      {"Arabic", "\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627",
       "\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627"},
      {"a letter and 30 marks", "a" + marks30, "a" + marks30},
      {"a letter and 31 marks", "a" + marks30 + SHEVA, "a" + marks30 + CGJ + SHEVA},
      {"30 marks alone", marks30, marks30},
      {"31 marks alone", marks30 + HIRIQ, marks30 + CGJ + HIRIQ},
      {"61 marks: two joiners", marks30 + marks30 + SHEVA, marks30 + CGJ + marks30 + CGJ + SHEVA},
      {"Arabic marks", times(FATHA + KASRA, 16), times(FATHA + KASRA, 15) + CGJ + FATHA + KASRA},
      {"a letter ends the run", times(SHEVA, 20) + "b" + times(HIRIQ, 20), times(SHEVA, 20) + "b" + times(HIRIQ, 20)},
      {"a joiner of the text ends the run", times(SHEVA, 20) + CGJ + times(HIRIQ, 20),
       times(SHEVA, 20) + CGJ + times(HIRIQ, 20)},
      // é decomposes to e and an acute: one non-starter after its letter.
      {"the mark of a precomposed letter counts", "\u00E9" + times(ACUTE, 29), "\u00E9" + times(ACUTE, 29)},
      {"the mark of a precomposed letter counts, one more", "\u00E9" + times(ACUTE, 30),
       "\u00E9" + times(ACUTE, 29) + CGJ + ACUTE},
      // U+0344 decomposes to two marks: the joiner goes before it, not inside.
      {"a mark of two marks", "a" + times(ACUTE, 29) + DIALYTIKA_TONOS,
       "a" + times(ACUTE, 29) + CGJ + DIALYTIKA_TONOS},
      {"ill-formed bytes are kept and end the run", times(SHEVA, 20) + "\xFF" + times(HIRIQ, 20),
       times(SHEVA, 20) + "\xFF" + times(HIRIQ, 20)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringUtils::streamSafe(c.input), c.expected) << c.what;
    // Conversion to UTF-16 would turn this byte into U+FFFD, and the row would no longer be about
    // an ill-formed byte that is kept.
    if (c.input.find('\xFF') != std::string::npos) continue;
    // The UTF-16 overload has to put its joiners at the same places as the UTF-8 one.
    const icu::UnicodeString wide = StringUtils::streamSafe(icu::UnicodeString::fromUTF8(c.input));
    EXPECT_EQ(wide, icu::UnicodeString::fromUTF8(c.expected)) << c.what;
  }
}

TEST(StringUtilsStreamSafe, EveryLongRunIsBrokenEveryThirtyMarks) {
  // Two marks 100,000 times are 200,000 marks in 400,000 bytes, with no starter to end the run.
  const std::string run = times("\u05B0\u05B4", 100000);
  const std::string safe = StringUtils::streamSafe(run);
  // 200,000 marks: a joiner after each 30 of them (6,666), two bytes a mark, two a joiner.
  ASSERT_EQ(safe.size(), run.size() + 6666 * 2);
  size_t marks = 0;
  // Marks and joiners take two bytes each, so steps of two always land on the start of a code
  // point.
  for (size_t i = 0; i < safe.size(); i += 2) {
    if (safe.compare(i, 2, "\u034F") == 0) {
      // A joiner is right only after exactly 30 marks; one too early would fail here as well as
      // one too late.
      ASSERT_EQ(marks, 30u) << "at byte " << i;
      marks = 0;
    } else {
      ++marks;
    }
  }
  // 6,666 full runs use up 199,980 marks, and the last 20 need no joiner.
  EXPECT_EQ(marks, 20u);
}

TEST(TimeUtilsTest, TimeStampsHaveTheLogFormat) {
  const std::regex format(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})");
  EXPECT_TRUE(std::regex_match(TimeUtils::getTimeString(), format)) << TimeUtils::getTimeString();
  const char* stamp = TimeUtils::getTimeStringStatic();
  EXPECT_TRUE(std::regex_match(std::string(stamp), format));
  // The pointers are compared, not the texts. A later call may change what an earlier result
  // shows, so a caller that needs to keep a stamp has to copy it.
  EXPECT_EQ(stamp, TimeUtils::getTimeStringStatic());  // one shared buffer
  int32_t before = TimeUtils::getTimeMS();
  usleep(20000);
  // Subtracted as unsigned numbers, so the difference stays right when the counter passes
  // INT32_MAX between the two calls: from INT32_MAX to INT32_MIN is 1. A signed subtraction would
  // overflow, which is undefined.
  int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(TimeUtils::getTimeMS()) - static_cast<uint32_t>(before));
  // The lower bound is less than the 20 ms slept, which leaves room for coarse clock steps; the
  // upper one leaves room for a busy machine.
  EXPECT_GE(elapsed, 15);
  EXPECT_LT(elapsed, 5000);
}
