// SuperStringU32 at its edges: which white space a split honours, whether
// empty pieces survive, how negative indices count, and the error of each
// failure.
#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ILexicon.h"
#include "StringUtils.h"
#include "SuperStringU32.h"

namespace {

using lexon::SuperStringU32;
using Pieces = std::vector<std::string>;

std::string u8(const std::u32string& text) { return StringUtils::u32_to_u8(text); }

template <typename Items>
Pieces asU8(const Items& items) {
  Pieces out;
  for (const auto& item : items) out.push_back(u8(item));
  return out;
}

// Runs f and returns "what()" of the exception it raises with its type checked.
template <typename Exception, typename F>
std::string messageOf(F f) {
  // The wanted type is caught first. Another std::exception comes back with a prefix, so the
  // comparison with the expected message fails and shows what was thrown instead.
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("other exception: ") + e.what();
  }
  return "no exception";
}

class SuperString : public ::testing::Test {
protected:
  // Number parsing follows ICU's default locale; fix it so LANG never matters.
  static void SetUpTestSuite() {
    UErrorCode status = U_ZERO_ERROR;
    // The default locale belongs to the whole process and is not put back here, so tests that run
    // later in the same binary see en_US too.
    uloc_setDefault("en_US", &status);
    ASSERT_TRUE(U_SUCCESS(status));
  }
};

TEST_F(SuperString, SplitFormsDifferInSeparatorAndEmptyPieces) {
  struct Case {
    const char* what;
    Pieces actual;
    Pieces expected;
  };
  const SuperStringU32 spaced("  a  b ");
  const Case cases[] = {
      {"split() drops empty pieces", asU8(spaced.split()), {"a", "b"}},
      {"split_str() keeps them", asU8(spaced.split_str()), {"", "a", "b", ""}},
      {"split_str_u8() keeps them", spaced.split_str_u8(), {"", "a", "b", ""}},
      {"split() of empty", asU8(SuperStringU32("").split()), {}},
      {"split() of spaces", asU8(SuperStringU32("   ").split()), {}},
      {"split() ignores tab and NBSP", asU8(SuperStringU32("a\tb\u00A0c d").split()), {"a\tb\u00A0c", "d"}},
      {"split_whitespace() at every white space",
       asU8(SuperStringU32(" a\tb\u00A0c  d\u2009e\u202F\r\nf\u3000\u2028g\u200Bh ").split_whitespace()),
       {"a", "b", "c", "d", "e", "f", "g\u200Bh"}},
      {"split_whitespace() of white space only", asU8(SuperStringU32("\t \n").split_whitespace()), {}},
      {"split(,) keeps empty pieces", asU8(SuperStringU32("a,,b,").split(SuperStringU32(","))), {"a", "", "b", ""}},
      {"split(,) of empty", asU8(SuperStringU32("").split(SuperStringU32(","))), {""}},
      {"split(,) without separator", asU8(SuperStringU32("abc").split(SuperStringU32(","))), {"abc"}},
      {"split(.) is literal", asU8(SuperStringU32("1.5").split(SuperStringU32("."))), {"1", "5"}},
      {"split(multi-char special)", asU8(SuperStringU32("a(*)b(*)").split(SuperStringU32("(*)"))), {"a", "b", ""}},
      {"split_str(sep)", asU8(SuperStringU32("x||y").split_str("||")), {"x", "y"}},
      {"split_str_u8(sep) non-ASCII", SuperStringU32("α→β→").split_str_u8("→"), {"α", "β", ""}},
      {"splitlines keeps CR", asU8(SuperStringU32("a\r\nb\n").splitlines()), {"a\r", "b", ""}},
      {"split_chars of empty", asU8(SuperStringU32("").split_chars()), {}},
      {"split_chars outside BMP", asU8(SuperStringU32("a😀b").split_chars()), {"a", "😀", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST_F(SuperString, SplitTuplesTakeTheFirstPiecesAndNeedEnoughOfThem) {
  // Pieces beyond those asked for are dropped without an error, here the "3"; too few pieces raise
  // out_of_range, as the last two checks show.
  auto [a, b] = SuperStringU32("1:2:3").split2(SuperStringU32(":"));
  EXPECT_EQ(a, std::string("1"));
  EXPECT_EQ(b, std::string("2"));
  auto [x, y, z] = SuperStringU32("12-5-2024").split3_long(SuperStringU32("-"));
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(z, 2024);
  EXPECT_THROW(SuperStringU32("12").split2_long(SuperStringU32(":")), std::out_of_range);
  EXPECT_THROW(SuperStringU32("1:2").split3(SuperStringU32(":")), std::out_of_range);
}

TEST_F(SuperString, SeparatorThatIsNotUtf8FailsInTheRegexDecoder) {
  const std::string bad = "\xC3";
  EXPECT_EQ(messageOf<std::out_of_range>([&] { SuperStringU32("abc").split_str(bad); }),
            "Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
  // Here the text is bad, not the separator, and the type differs too: range_error instead of
  // out_of_range. The two share no base below std::exception, so a handler for one does not catch
  // the other.
  EXPECT_EQ(messageOf<std::range_error>([&] { SuperStringU32("a\xFF"); }), "wstring_convert::from_bytes");
  EXPECT_EQ(messageOf<std::range_error>([&] { SuperStringU32(std::u32string(1, 0x110000)).split_str_u8(); }),
            "wstring_convert::to_bytes");
}

TEST_F(SuperString, CountFindsOverlappingOccurrences) {
  struct Case {
    const char* text;
    const char* needle;
    int expected;
  };
  // The search moves on by one character after a match: in "aaaa" the pair "aa" starts at 0, 1 and
  // 2, so 3. An empty needle matches before each character and at the end, size + 1 times: 4 for
  // "abc", 1 for "".
  const Case cases[] = {{"aaaa", "aa", 3}, {"abc", "", 4}, {"", "", 1}, {"abc", "x", 0}, {"ababa", "aba", 2}};
  for (const Case& c : cases) EXPECT_EQ(SuperStringU32(c.text).count(SuperStringU32(c.needle)), c.expected) << c.text;
}

TEST_F(SuperString, SubCountsNegativeIndicesFromTheEndOnce) {
  struct Case {
    int start;
    int end;
    const char* expected;  // null: std::out_of_range
  };
  // A negative index has the length, 5, added once: -1 becomes 4, so {1, -1} is [1, 4), "ell". An
  // end past the string is cut to 5, as in {-3, 100}. An end not after the start gives "" before
  // the start is checked, so {-9, -10}, that is -4 and -5, is empty, while {-9, 2}, whose start is
  // still -4, throws. So does {6, 9}, which starts past the end.
  const Case cases[] = {{1, -1, "ell"}, {-3, 100, "llo"}, {3, 1, ""},     {6, 9, nullptr},  {-9, 2, nullptr},
                        {5, 5, ""},     {0, 0, ""},       {-9, -10, ""}, {0, -5, ""},      {-5, 5, "hello"}};
  const SuperStringU32 hello("hello");
  for (const Case& c : cases) {
    if (c.expected) {
      EXPECT_EQ(hello.sub(c.start, c.end), std::string(c.expected)) << c.start << "," << c.end;
    } else {
      EXPECT_THROW(hello.sub(c.start, c.end), std::out_of_range) << c.start << "," << c.end;
    }
  }
  EXPECT_EQ(SuperStringU32("a😀bc").sub(1, 3), std::string("😀b"));  // code points, not units
}

TEST_F(SuperString, IndexOutsideTheStringIsAnInvalidRange) {
  EXPECT_EQ(SuperStringU32("a😀")[1], std::string("😀"));
  EXPECT_EQ(messageOf<std::range_error>([] { SuperStringU32("")[0]; }), "invalid range");
  // Unlike sub(), operator[] does not count a negative index from the end: -1 is an error, not
  // "c". Valid indices run from 0 to size - 1, so an empty string has none.
  EXPECT_EQ(messageOf<std::range_error>([] { SuperStringU32("abc")[-1]; }), "invalid range");
  EXPECT_EQ(messageOf<std::range_error>([] { SuperStringU32("abc")[3]; }), "invalid range");
}

TEST_F(SuperString, StripRemovesUnicodeWhiteSpaceOrTheGivenCharacters) {
  struct Case {
    const char* what;
    SuperStringU32 actual;
    const char* expected;
  };
  // Stripping stops at the first character to keep, so the NBSP between a and b stays. The
  // argument is a set of characters, not a string to match: "«»" takes « from the left and » from
  // the right of "«a»". An empty set removes nothing, so passing it differs from calling strip()
  // without an argument.
  const Case cases[] = {
      {"NBSP, EM SPACE, tab, newline", SuperStringU32("\u00A0\u2003\t\n a\u00A0b \u2003\n").strip(), "a\u00A0b"},
      {"only white space", SuperStringU32(" \u2003 ").strip(), ""},
      {"strip(.)", SuperStringU32("..a.b..").strip(SuperStringU32(".")), "a.b"},
      {"strip(«»)", SuperStringU32("«a»").strip(SuperStringU32("«»")), "a"},
      {"strip(empty set)", SuperStringU32(" a ").strip(SuperStringU32("")), " a "},
      {"strip of members only", SuperStringU32("....").strip(SuperStringU32(".")), ""},
      {"rstrip(.)", SuperStringU32("..a..").rstrip(SuperStringU32(".")), "..a"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, std::string(c.expected)) << c.what;
}

TEST_F(SuperString, PredicatesAndCaseMapping) {
  EXPECT_FALSE(SuperStringU32("").isspace());
  EXPECT_TRUE(SuperStringU32(" \t").isspace());
  EXPECT_TRUE(SuperStringU32("\u2003\u00A0").isspace());
  EXPECT_FALSE(SuperStringU32(" a ").isspace());
  EXPECT_TRUE(SuperStringU32("ABC").isupper());
  EXPECT_TRUE(SuperStringU32("ÀÉ").isupper());
  // isupper() wants an upper-case letter at each position, so a digit or a blank makes it false.
  // Python's method of the same name is looser: it ignores characters without case.
  EXPECT_FALSE(SuperStringU32("AB1").isupper());
  EXPECT_FALSE(SuperStringU32("").isupper());
  EXPECT_FALSE(SuperStringU32("AB C").isupper());
  EXPECT_EQ(SuperStringU32("straße").upper(), std::string("STRAßE"));  // one-to-one: ß stays
  // Full Unicode mapping turns İ into two code points, i and a combining dot. The mapping here is
  // one to one, so the length of 7 is kept.
  EXPECT_EQ(SuperStringU32("ÉCOLE İ").lower().size(), SuperStringU32("ÉCOLE İ").size());
  EXPECT_EQ(SuperStringU32("ÉCOLE").lower(), std::string("école"));
}

TEST_F(SuperString, ReplaceCountsFromTheLeftWithoutOverlapOrRescan) {
  struct Case {
    const char* text;
    const char* old;
    const char* replacement;
    int count;
    const char* expected;
  };
  // A count of -1 sets no limit and 0 changes nothing. The search goes on after the match: in
  // "aaa", "aa" is taken at 0, the next try starts at 2, and the single a left stays, giving "ba".
  // If inserted text were searched again, replacing "a" by "aa" would never end. An empty old text
  // leaves the string unchanged instead of matching between characters.
  const Case cases[] = {
      {"aaa", "a", "b", 0, "aaa"},   {"aaa", "a", "b", 1, "baa"},     {"aaa", "aa", "b", -1, "ba"},
      {"aaa", "a", "aa", -1, "aaaaaa"}, {"", "a", "b", -1, ""},        {"abc", "", "x", -1, "abc"},
      {"a.b.c", ".", "", 2, "abc"},  {"xαx", "α", "β", -1, "xβx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SuperStringU32(c.text).replace(std::string(c.old), std::string(c.replacement), c.count),
              std::string(c.expected))
        << c.text << " " << c.old << " " << c.count;
  }
  EXPECT_EQ(SuperStringU32("ab").replace(std::string("a"), std::u32string(U"Z"), -1), std::string("Zb"));
  EXPECT_EQ(lexon::replace(U"aXbXc", U"X", U"--", 1), U"a--bXc");
}

TEST_F(SuperString, NumbersParseFromTheStartWithIcu) {
  EXPECT_EQ(SuperStringU32("42abc").to_long(), 42);
  EXPECT_EQ(SuperStringU32("-17").to_long(), -17);
  EXPECT_EQ(SuperStringU32("1,234").to_long(), 1234);  // grouping of the fixed en_US locale
  EXPECT_DOUBLE_EQ(SuperStringU32("2.5kg").to_float(), 2.5);
  EXPECT_EQ(messageOf<std::invalid_argument>([] { SuperStringU32("abc").to_long(); }), "unable to parse number");
  EXPECT_EQ(messageOf<std::invalid_argument>([] { SuperStringU32("").to_float(); }), "unable to parse number");
  EXPECT_EQ(messageOf<std::invalid_argument>([] { SuperStringU32("1.2.3").to_float(); }), "multiple dots");
  // The dots are checked before the number: this text does not start with one, yet the error names
  // the dots and not the failed parse.
  EXPECT_EQ(messageOf<std::invalid_argument>([] { SuperStringU32("x.y.z").to_float(); }), "multiple dots");
}

TEST_F(SuperString, JoinUsesTheStringAsSeparator) {
  const SuperStringU32 dash("-");
  EXPECT_EQ(dash.join(std::vector<SuperStringU32>{}), std::string(""));
  EXPECT_EQ(dash.join(std::vector<SuperStringU32>{SuperStringU32("x")}), std::string("x"));
  EXPECT_EQ(dash.join(std::u32string(U"abc")), std::string("a-b-c"));
  EXPECT_EQ(dash.join(std::string("abc")), std::string("a-b-c"));
  EXPECT_EQ(dash.join(std::vector<char>{'x', 'y'}), std::string("x-y"));
  EXPECT_EQ(SuperStringU32(", ").join(std::vector<std::string>{"α", "β"}), std::string("α, β"));
  EXPECT_EQ(SuperStringU32("").join(std::vector<char32_t>{U'a', U'😀'}), std::string("a😀"));
}

class MapLexicon : public lexon::ILexicon {
public:
  std::optional<std::string> at(const std::string& word) const override {
    if (word == "שלום") return std::string("ʃalom");
    return std::nullopt;
  }
};

TEST_F(SuperString, MembershipAndPrefixes) {
  auto lexicon = std::make_shared<MapLexicon>();
  std::shared_ptr<lexon::ILexicon> asInterface = lexicon;
  EXPECT_TRUE(SuperStringU32("שלום").in(asInterface));
  EXPECT_TRUE(SuperStringU32("abc").notin(asInterface));
  EXPECT_FALSE(SuperStringU32("a").in({}));
  EXPECT_TRUE(SuperStringU32("é").in({"x", "é"}));
  EXPECT_FALSE(SuperStringU32("e").in({"x", "é"}));
  // The empty prefix fits any text, whereas an empty list of prefixes fits none. One match in the
  // list is enough, and a prefix longer than the text is a plain false, not an error.
  EXPECT_TRUE(SuperStringU32("abc").startswith({SuperStringU32("")}));
  EXPECT_FALSE(SuperStringU32("abc").startswith({}));
  EXPECT_TRUE(SuperStringU32("abc").startswith({SuperStringU32("x"), SuperStringU32("ab")}));
  EXPECT_FALSE(SuperStringU32("ab").startswith({SuperStringU32("abc")}));
}

TEST_F(SuperString, ConversionsAndOperators) {
  const SuperStringU32 text(u"a\U0001F600");
  EXPECT_EQ(text.size(), 2u);
  EXPECT_EQ(text.str_w(), std::u16string(u"a\U0001F600"));
  EXPECT_EQ(text.to_UnicodeString().length(), 3);  // UTF-16 units
  EXPECT_TRUE(SuperStringU32("a") == 'a');
  EXPECT_TRUE(SuperStringU32("ab") != 'a');
  EXPECT_TRUE(SuperStringU32("α") == std::string("α"));
  EXPECT_EQ(u8(SuperStringU32("a") + "β"), "aβ");
  EXPECT_EQ(u8("β" + SuperStringU32("a")), "βa");
  EXPECT_EQ(u8(SuperStringU32("a") + std::string("γ")), "aγ");
  EXPECT_EQ(u8(SuperStringU32("abc").take_if([](char32_t c) { return c != U'b'; })), "ac");
  // The null function fails when it is called for the first character, so the same call on an
  // empty text returns normally.
  EXPECT_THROW(SuperStringU32("a").take_if(nullptr), std::bad_function_call);
  EXPECT_EQ(SuperStringU32("").take_if(nullptr), std::string(""));
  const std::vector<std::string> words{"a", "bc"};
  EXPECT_EQ(lexon::vector_select<std::u32string>(words, StringUtils::u8_to_u32),
            (std::vector<std::u32string>{U"a", U"bc"}));
}

}  // namespace
