// Unicode regular expressions: whole-text and anywhere matching, the match
// sequence with empty matches, callback and format replacement, splitting,
// escaping, group access and the errors of each failure.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/regex/pattern_except.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "StringUtils.h"
#include "re.h"

namespace {

using lexon::Match;
using lexon::re;
using lexon::RegexWrapper;
using lexon::SuperStringU32;

// Results come back as UTF-32, and turning them into UTF-8 lets them be compared with the plain
// string literals of the tables and printed readably on failure.
std::string u8(const std::u32string& text) { return StringUtils::u32_to_u8(text); }

// The brackets keep a group that matched empty text, "[]", apart from one that took no part in the
// match, "none".
std::string optU8(const std::optional<SuperStringU32>& value) { return value ? "[" + u8(*value) + "]" : "none"; }

TEST(Regex, MatchIsWholeTextSearchIsAnywhere) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
    bool search;
  };
  // With flags 0, ^ also matches after a line break: "^b" is found in "ab\nb" although the text
  // starts with "a". The row with "é" and "É" shows that case counts unless a flag says otherwise.
  const Case cases[] = {
      {"a+", "aaa", true, true},         {"a+", "baaa", false, true},        {"a+", "bbb", false, false},
      {"\\s+", "\u2003\u00A0", true, true}, {"\\d+", "٣٤", true, true},        // digits of any script
      {"é", "É", false, false},           {"(?<w>b)c", "abcd", false, true},  {"^b", "ab\nb", false, true},
      {"(?<=a)b", "ab", false, true},     {".", "😀", true, true},             // one code point outside the BMP
  };
  // A compiled expression and the one-shot calls, given UTF-8 or UTF-32, have to agree on each
  // row, so a fault in one overload shows up against the same expected value.
  for (const Case& c : cases) {
    const RegexWrapper expression = re.compile(std::string(c.pattern), 0);
    EXPECT_EQ(expression.match(std::string(c.text)), c.match) << c.pattern << " / " << c.text;
    EXPECT_EQ(expression.match(StringUtils::u8_to_u32(c.text)), c.match) << c.pattern << " / " << c.text;
    EXPECT_EQ(expression.search(std::string(c.text)), c.search) << c.pattern << " / " << c.text;
    EXPECT_EQ(expression.search(SuperStringU32(c.text)), c.search) << c.pattern << " / " << c.text;
    EXPECT_EQ(re.match(c.pattern, std::string(c.text), 0), c.match) << c.pattern;
    EXPECT_EQ(re.search(c.pattern, StringUtils::u8_to_u32(c.text), 0), c.search) << c.pattern;
  }
  // The same pair as in the table, now with the flag: case folding has to reach beyond ASCII
  // letters.
  EXPECT_TRUE(re.match("é", std::string("É"), re.IGNORECASE));
  EXPECT_EQ(re.IGNORECASE, 0x100000);
}

TEST(Regex, CallbackRunsOncePerMatchEmptyOnesIncluded) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* expected;
    int calls;
  };
  // In "baac" the four calls for "a*" are the empty match before "b", then "aa", then the empty
  // match between "aa" and "c", and last the one at the end of the text. Unmatched characters are
  // copied through, which gives "-b--c-".
  const Case cases[] = {
      {"x*", "abc", "-a-b-c-", 4},  // an empty match at every position, the last at the end
      {"a*", "baac", "-b--c-", 4},  // after "aa" an empty match at the same place is allowed
      {"z", "abc", "abc", 0},       // no match: unchanged, callback never called
      {"b", "abcb", "a-c-", 2},
      {"😀", "a😀b😀", "a-b-", 2},
      {"", "", "-", 1},
  };
  for (const Case& c : cases) {
    // The counter is new for each row and is checked beside the text, because a callback run too
    // often could go unnoticed in the output alone.
    int calls = 0;
    const RegexWrapper expression = re.compile(std::string(c.pattern), 0);
    const std::string out = expression.sub(
        [&calls](const Match&) {
          ++calls;
          return std::string("-");
        },
        std::string(c.text));
    EXPECT_EQ(out, c.expected) << c.pattern << " on " << c.text;
    EXPECT_EQ(calls, c.calls) << c.pattern << " on " << c.text;
    // The UTF-32 forms give the same text.
    EXPECT_EQ(u8(expression.sub([](const Match&) { return std::u32string(U"-"); }, StringUtils::u8_to_u32(c.text))),
              c.expected);
    // A callback may return UTF-8 while the text is UTF-32; the result is still UTF-32.
    EXPECT_EQ(u8(expression.sub([](const Match&) { return std::string("-"); }, StringUtils::u8_to_u32(c.text))),
              c.expected);
  }
}

TEST(Regex, CallbackResultsAreLiteralFormatsExpandGroups) {
  const RegexWrapper expression = re.compile(std::string("(\\d)"), 0);
  // "$1" and the backslash come out exactly as the callback returned them. A callback can
  // therefore return text taken from its input without escaping it, which a format string does not
  // allow.
  EXPECT_EQ(expression.sub([](const Match&) { return std::string("$1\\n&"); }, std::string("a5")), "a$1\\n&");
  struct Case {
    std::string format;
    std::string expected;
  };
  // "$&" and "$0" both stand for the whole match, so "$0$0" turns "a5b7" into "a55b77". A dollar
  // sign meant literally needs a backslash in front of it.
  const Case cases[] = {{"<$1>", "a<5>b<7>"}, {"[$&]", "a[5]b[7]"}, {"$0$0", "a55b77"}, {"\\$", "a$b$"}};
  for (const Case& c : cases) {
    EXPECT_EQ(expression.sub(c.format, std::string("a5b7")), c.expected) << c.format;
    // The encodings of format and text may differ. As soon as one of the two is UTF-32 the result
    // is UTF-32, hence the conversion here and on the next line.
    EXPECT_EQ(u8(expression.sub(c.format, std::u32string(U"a5b7"))), c.expected) << c.format;
    EXPECT_EQ(u8(expression.sub(StringUtils::u8_to_u32(c.format), std::string("a5b7"))), c.expected) << c.format;
  }
  // A callback's exception ends the replacement.
  EXPECT_THROW(expression.sub([](const Match&) -> std::string { throw std::runtime_error("stop"); }, std::string("1")),
               std::runtime_error);
  // An empty std::function throws only when it is invoked. The text "1" has a match and raises,
  // while "x" has none and comes back unchanged, so a forgotten callback stays hidden until
  // something matches.
  EXPECT_THROW(expression.sub(lexon::MatchCallbackU8(), std::string("1")), std::bad_function_call);
  EXPECT_EQ(expression.sub(lexon::MatchCallbackU8(), std::string("x")), "x");
}

TEST(Regex, SplitGivesThePiecesBetweenMatches) {
  struct Case {
    const char* pattern;
    const char* text;
    std::vector<std::string> expected;
  };
  // A text with n matches gives n + 1 pieces, empty ones included: the three commas of "a,,b,"
  // give four pieces, and an empty text gives one empty piece. "x*" matches emptily at positions
  // 0, 1 and 2 of "ab", so its pieces are "", "a", "b" and "".
  const Case cases[] = {
      {",", "a,,b,", {"a", "", "b", ""}},
      {",", "", {""}},
      {"(,)", "a,b", {"a", "b"}},  // captured groups never appear
      {",", ",a", {"", "a"}},
      {" +", "a  b", {"a", "b"}},
      {"x*", "ab", {"", "a", "b", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(re.split(std::string(c.pattern), std::string(c.text)), c.expected) << c.pattern << " on " << c.text;
    std::vector<std::string> fromU32;
    for (const SuperStringU32& piece : re.split(SuperStringU32(c.pattern), SuperStringU32(c.text))) {
      fromU32.push_back(u8(piece));
    }
    EXPECT_EQ(fromU32, c.expected) << c.pattern << " on " << c.text;
  }
}

TEST(Regex, EscapeMakesAnyTextALiteralPattern) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The hyphen, "#", the space and "/" stay as they are. Escaped text is therefore literal as a
  // pattern of its own, but inside a bracket class its hyphen could still form a range.
  const Case cases[] = {
      {"1.5 (x)", "1\\.5 \\(x\\)"},
      {"a-b#c /", "a-b#c /"},
      {"", ""},
      {".^$|()[]{}*+?\\", "\\.\\^\\$\\|\\(\\)\\[\\]\\{\\}\\*\\+\\?\\\\"},
      {"αβ.", "αβ\\."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(re.escape(std::string(c.text)), c.expected) << c.text;
    EXPECT_EQ(u8(re.escape(StringUtils::u8_to_u32(c.text))), c.expected) << c.text;
    // The round trip is the real requirement: the escaped form has to match the very text it came
    // from, the empty text included.
    EXPECT_TRUE(re.match(re.escape(std::string(c.text)), std::string(c.text), 0)) << c.text;
  }
}

TEST(Regex, GroupsByNumberAndName) {
  std::vector<std::string> seen;
  // Two groups share the name "num" and have the numbers 1 and 3. A lookup by name has to return
  // whichever of them took part: group 1 for "12kg", group 3 for "#".
  const RegexWrapper expression = re.compile(std::string("(?<num>\\d+)(?<unit>kg)?|(?<num>#)"), 0);
  expression.sub(
      [&seen](const Match& m) {
        seen.push_back(optU8(m.group_opt()) + " num=" + optU8(m.group_opt("num")) + " unit=" +
                       optU8(m.group_opt("unit")) + " g3=" + optU8(m.group_opt(3)) + " g4=" + optU8(m.group_opt(4)) +
                       " before=" + optU8(m.group_opt(-1)) + " after=" + optU8(m.group_opt(-2)) +
                       " start(unit)=" + std::to_string(m.start("unit")) + " start(num)=" + std::to_string(m.start("num")));
        return std::string();
      },
      std::string("x12kg y#"));
  // Number -1 is the text since the previous match, not since the start: the second match has " y"
  // before it, not "x12kg y". Number -2 is the text up to the end, and an empty stretch reads as
  // "none". Starts count from the beginning of the whole text, so "#" is at 7, and a group that
  // did not match starts at -1.
  const std::vector<std::string> expected = {
      "[12kg] num=[12] unit=[kg] g3=none g4=none before=[x] after=[ y#] start(unit)=3 start(num)=1",
      "[#] num=[#] unit=none g3=[#] g4=none before=[ y] after=none start(unit)=-1 start(num)=7",
  };
  EXPECT_EQ(seen, expected);
}

TEST(Regex, GroupAccessorsRaiseOnMissingValues) {
  // On "acz" the middle group takes no part, so one match covers both kinds of absence: a group
  // that exists but is unset, and numbers or names the pattern does not have.
  const RegexWrapper expression = re.compile(std::string("(a)(b)?(c)"), 0);
  expression.sub(
      [](const Match& m) {
        EXPECT_EQ(optU8(m.group_opt(-3)), "none");
        EXPECT_EQ(optU8(m.group_opt(9)), "none");
        EXPECT_EQ(optU8(m.group_opt("nope")), "none");
        EXPECT_THROW(m.group(9), std::bad_optional_access);
        EXPECT_THROW(m.group("nope"), std::bad_optional_access);
        EXPECT_THROW(m.groups(), std::bad_optional_access);
        // The second group is unset, so asking for two values raises, whereas groups_1 below
        // succeeds because it needs only the first.
        EXPECT_THROW(m.groups_2(), std::bad_optional_access);
        // Unset groups keep their place in the list, so index and group number stay in step.
        EXPECT_EQ(m.groups_opt().size(), 3u);
        EXPECT_EQ(u8(m.groups_1()), "a");
        auto [one, two, three] = m.groups_3_opt();
        EXPECT_EQ(optU8(one) + optU8(two) + optU8(three), "[a]none[c]");
        EXPECT_EQ(optU8(m.group_opt(-1)), "none");  // at the very start of the text
        return std::string();
      },
      std::string("acz"));
  // The expectations sit inside the callback and would pass unnoticed if it never ran; the count
  // checked afterwards rules that out.
  int calls = 0;
  re.compile(std::string("x"), 0).sub(
      [&calls](const Match& m) {
        ++calls;
        EXPECT_TRUE(m.groups_opt().empty());
        EXPECT_EQ(optU8(m.groups_1_opt()), "none");
        auto [a, b] = m.groups_2_opt();
        EXPECT_FALSE(a || b);
        return std::string();
      },
      std::string("x"));
  EXPECT_EQ(calls, 1);
}

TEST(Regex, GroupIntReadsLikeStoi) {
  struct Case {
    const char* text;
    std::optional<int> expected;
    const char* error;  // non-null: exception message
  };
  // Reading stops at the first character that is not a digit, so "12a" gives 12, and leading zeros
  // do not make a number octal. Text without a leading number and a value too large for int both
  // raise instead of giving an empty optional.
  const Case cases[] = {{"007", 7, nullptr},     {"-12", -12, nullptr},      {"12a", 12, nullptr},
                        {"abc", std::nullopt, "stoi"}, {"99999999999", std::nullopt, "stoi"}};
  // The text ends at the closing bracket, so "(x)?" never takes part. Group 2 thus shows that an
  // unset group gives an empty optional, unlike a set group that cannot be read as a number.
  const RegexWrapper expression = re.compile(std::string("\\[([^\\]]*)\\](x)?"), 0);
  for (const Case& c : cases) {
    expression.sub(
        [&c](const Match& m) {
          EXPECT_FALSE(m.group_int_opt(2).has_value());
          if (c.error) {
            try {
              m.group_int_opt(1);
              ADD_FAILURE() << c.text;
            } catch (const std::exception& e) {
              EXPECT_STREQ(e.what(), c.error);
            }
          } else {
            EXPECT_EQ(m.group_int_opt(1), c.expected) << c.text;
          }
          return std::string();
        },
        "[" + std::string(c.text) + "]");
  }
}

TEST(Regex, SpanCountsCodePointsOutsideTheBmpToo) {
  struct Case {
    const char* text;
    size_t start;
    size_t end;
  };
  // The end is exclusive. In "😀😀bc" the match covers code points 2 to 4; counted in UTF-8 bytes it
  // would be 8 to 10, and in UTF-16 units 4 to 6.
  const Case cases[] = {{"abcd", 1, 3}, {"😀bcd", 1, 3}, {"😀😀bc", 2, 4}};
  for (const Case& c : cases) {
    // The value 99 is no expected result, so a callback that never runs, or a span that writes
    // nothing, fails the test.
    size_t start = 99, end = 99;
    re.compile(std::string("bc"), 0).sub(
        [&](const Match& m) {
          m.span(start, end);
          return std::string();
        },
        std::string(c.text));
    EXPECT_EQ(start, c.start) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
  }
}

TEST(Regex, DecodingFailuresNameTheirDecoder) {
  struct Case {
    const char* what;
    // The call is stored and run later inside the try block, so its exception is caught and
    // compared there.
    std::function<void()> call;
    std::string message;
  };
  const std::string boostDecoder = "Invalid UTF-8 sequence encountered while trying to encode UTF-32 character";
  const RegexWrapper a = re.compile(std::string("a"), 0);
  // The message depends on the route: matching, searching, format replacement and escaping report
  // one decoder, callback replacement the other, both for its text and for what the callback
  // returns. The last row fails in the opposite direction, from UTF-32 to UTF-8.
  const Case cases[] = {
      {"match on UTF-8", [&] { a.match(std::string("a\xFF")); }, boostDecoder},
      {"search on UTF-8", [&] { a.search(std::string("\x80")); }, boostDecoder},
      {"format sub on UTF-8", [&] { a.sub(std::string("b"), std::string("a\xC3")); }, boostDecoder},
      {"one-shot pattern", [] { re.match("\xFF", std::string("a"), 0); }, boostDecoder},
      {"escape of UTF-8", [] { re.escape(std::string("\xE2\x82")); }, boostDecoder},
      {"callback sub on UTF-8", [&] { a.sub([](const Match&) { return std::string(); }, std::string("\xFF")); },
       "wstring_convert::from_bytes"},
      {"callback result", [&] { a.sub([](const Match&) { return std::string("\xFF"); }, std::string("a")); },
       "wstring_convert::from_bytes"},
      {"code point above U+10FFFF", [&] { a.search(SuperStringU32(std::u32string(1, 0x110000))); },
       "wstring_convert::to_bytes"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.message) << c.what;
    }
  }
}

TEST(Regex, PatternThatDoesNotCompileRaises) {
  // The four patterns are an unclosed group, a repeat whose minimum exceeds its maximum, a
  // reversed range and an unclosed named group. boost::regex_error derives from
  // std::runtime_error, so callers can catch either.
  for (const char* pattern : {"(", "a{2,1}", "[z-a]", "(?<n>a"}) {
    EXPECT_THROW(re.compile(std::string(pattern), 0), boost::regex_error) << pattern;
    EXPECT_THROW(re.match(pattern, std::string("a"), 0), std::runtime_error) << pattern;
    EXPECT_THROW(re.split(std::string(pattern), std::string("a")), std::runtime_error) << pattern;
    // Still refused the second time: failures are never cached.
    EXPECT_THROW(RegexWrapper(std::string(pattern), 0), std::runtime_error) << pattern;
  }
}

TEST(Regex, MovedFromWrapperHoldsNothing) {
  RegexWrapper first = re.compile(std::string("a"), 0);
  // The move takes the compiled pattern along. Using the source afterwards raises
  // std::logic_error, while the target works as before.
  RegexWrapper second = std::move(first);
  EXPECT_TRUE(second.match(std::string("a")));
  EXPECT_THROW(first.match(std::string("a")), std::logic_error);  // NOLINT(bugprone-use-after-move)
}

TEST(Regex, CacheChangesNoResultAndServesThreads) {
  for (bool cached : {true, false}) {
    lexon::setPatternCacheEnabled(cached);
    EXPECT_EQ(re.split(std::string(",\\s*"), std::string("a, b,c")), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(re.match("[a-z]+", std::string("abc"), 0));
    EXPECT_FALSE(re.match("[a-z]+", std::string("ABC"), 0));  // same pattern, other flags below
    // A cache that looked patterns up by their text alone would hand back the case-sensitive
    // expression compiled just above, and "ABC" would not match.
    EXPECT_TRUE(re.match("[a-z]+", std::string("ABC"), re.IGNORECASE));
  }
  // The loop ends with the cache off, so it has to be switched on again for the threads to share
  // it.
  lexon::setPatternCacheEnabled(true);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop variable changes while the threads
    // run. Mismatches are only counted here, and the main thread reports them after the joins.
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 300; ++i) {
        // Since 300 is a multiple of 50, each thread begins at "0" and walks through the same 50
        // separators in the same order, six times over. The threads therefore tend to ask for the
        // same new pattern at about the same moment.
        const std::string sep = std::to_string((t * 300 + i) % 50);
        const std::string text = "a" + sep + "b";
        if (re.split(re.escape(sep), text) != std::vector<std::string>{"a", "b"}) ++wrong;
        if (!SuperStringU32(" \t").isspace()) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
