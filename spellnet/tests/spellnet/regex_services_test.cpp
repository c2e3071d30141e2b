// Regular-expression services of the French normaliser: byte-wise classes,
// the expression cache, replacement semantics and the text helpers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RegexServices.h"
#include "../../../foundation/tests/CpuTimeBudget.h"

using namespace spellnet;

TEST(FrenchRegex, ByteRangesAndClassesFollowTheCLocale)
{
    struct Case {
        const char* pattern;
        std::string input;
        std::string expected;  // every match replaced by "_"
    };
    const Case cases[] = {
        // A non-ASCII letter counts as a word character only through explicit byte ranges.
        {"(?<![A-Za-z0-9_\\x80-\\xFF])-|-(?![A-Za-z0-9_\\x80-\\xFF])", "peut-être a - b é-x", "peut-être a _ b é-x"},
        {"(?<=\\x80|\\xA9)x", "éx ax", "é_ ax"},  // look-behind on the last byte of é (C3 A9)
        {"\\bX\\b", "éX X", "é_ _"},              // \b sees é as a non-word character
        {"\\w+", "aé_1", "_é_"},
        {"[€]", "€", "___"},                      // a class of a multi-byte sign matches each byte
        {"\\s", "a\tb\vc\fd", "a_b_c_d"},
        {"^x|x$", "x\nx\nyx", "_\n_\ny_"},         // ^ and $ at embedded line breaks
        {"a.b", "a\nb", "_"},                      // . matches any byte
        {"x*", "abc", "_a_b_c_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceAll(*getCachedRegex(c.pattern, ""), c.input, "_"), c.expected) << c.pattern;
}

TEST(FrenchRegex, CacheKeysByFlagsAndCaseFoldsAsciiOnly)
{
    const Regex* plain = getCachedRegex("abc", "");
    EXPECT_EQ(getCachedRegex("abc", ""), plain);
    const Regex* folded = getCachedRegex("abc", "i");
    EXPECT_NE(folded, plain);
    EXPECT_EQ(replaceAll(*plain, "ABC abc", "_"), "ABC _");
    EXPECT_EQ(replaceAll(*folded, "ABC abc", "_"), "_ _");
    // Flags other than 'i' compile like none.
    EXPECT_EQ(replaceAll(*getCachedRegex("abc", "xg"), "ABC abc", "_"), "ABC _");
    EXPECT_EQ(replaceAll(*getCachedRegex("é", "i"), "É é", "_"), "É _");
}

TEST(FrenchRegex, CompileFailureNamesAtMost120BytesAndCachesNothing)
{
    const std::string pattern = "(" + std::string(200, 'a');
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            getCachedRegex(pattern, "");
            FAIL() << "compiled";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("regex compile failed: ", 0), 0u) << what;
            const std::string tail = "  in pattern: " + pattern.substr(0, 120);
            ASSERT_GE(what.size(), tail.size());
            EXPECT_EQ(what.substr(what.size() - tail.size()), tail);
        }
    }
}

TEST(FrenchRegex, ReplacementsAreLiteralAndCallbacksSeeTheInputAsPassedIn)
{
    EXPECT_EQ(replaceAll(*getCachedRegex("(b)", ""), "abc", "$1\\0"), "a$1\\0c");
    EXPECT_EQ(replaceAll(*getCachedRegex("z", ""), "abc", "_"), "abc");

    std::vector<std::pair<size_t, size_t>> seen;
    const std::string input = "a1 b22 c333";
    const std::string out = replaceEach(*getCachedRegex("\\d+", ""), input, [&](const Match& m, const std::string& in) {
        seen.emplace_back(m.start, m.end);
        EXPECT_EQ(&in, &input);
        return std::string(10, '#');
    });
    EXPECT_EQ(out, "a########## b########## c##########");
    EXPECT_EQ(seen, (std::vector<std::pair<size_t, size_t>>{{1, 2}, {4, 6}, {8, 11}}));
}

TEST(FrenchRegex, GroupsThatTookNoPartOrDoNotExistAreEmpty)
{
    const std::string input = "ac";
    std::vector<std::string> got;
    replaceEach(*getCachedRegex("(a)(b)?(c)", ""), input, [&](const Match& m, const std::string& in) {
        for (int n : {0, 1, 2, 3, 4, -1})
            got.push_back(m.group(n, in));
        EXPECT_EQ(m.groups[1], (std::pair<long long, long long>(-1, -1)));
        return std::string();
    });
    EXPECT_EQ(got, (std::vector<std::string>{"ac", "a", "", "c", "", ""}));
}

TEST(FrenchRegex, TextHelpers)
{
    struct Case {
        std::string (*fn)(const std::string&);
        const char* name;
        std::string input, expected;
    };
    const Case cases[] = {
        {collapseWhitespace, "collapse", "\t a\xC2\xA0\xE2\x80\x83" "b \t", "a b"},
        {collapseWhitespace, "collapse ideographic and narrow spaces", "a\xE3\x80\x80\xE2\x80\xAF\xE2\x81\x9F" "b", "a b"},
        {collapseWhitespace, "character cut short at the end stays", "a\xE2\x80", "a\xE2\x80"},
        {trimAsciiSpace, "trim", "\t\r\n a \v\f", "a \v\f"},
        {normalizeNfcFold, "compose", "E\xCC\x81", "\xC3\xA9"},
        {normalizeNfcFold, "fold", "\xC3\x89" "COLE", "\xC3\xA9" "cole"},
        {normalizeNfcFold, "invalid UTF-8 unchanged", "a\xFF" "B", "a\xFF" "B"},
        {normalizeNfc, "compose without folding", "E\xCC\x81" "A", "\xC3\x89" "A"},
        {normalizeNfc, "empty", "", ""},
        {squeezeBlanks, "squeeze", "\v\t a \f\r\n b\xC2\xA0 c \n", "a b\xC2\xA0 c"},
        {squeezeBlanks, "only blanks", " \t\v ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.input), c.expected) << c.name;
    // squeezeBlanks is the "\s+" replacement, then the trim, on every blank mix.
    const std::string pieces[] = {"a", " ", "\t", "\n", "\v", "\f", "\r", "\xC3\xA9", "\xC2\xA0", "\xC2\x85"};
    for (size_t n = 0; n < 1000; ++n) {
        std::string text;
        for (size_t k = n; k > 0; k /= 10)
            text += pieces[k % 10];
        EXPECT_EQ(squeezeBlanks(text), trimAsciiSpace(replaceAll(*getCachedRegex("\\s+", ""), text, " "))) << n;
    }
}

namespace {

std::string times(const std::string& unit, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

}  // namespace

// Marks with no letter to carry them: the normal forms break the run with a
// grapheme joiner every 30 marks and order each piece, in time linear in the
// text (reordering the whole run took seconds at this size).
TEST(FrenchRegex, LongRunsOfMarksNormaliseInLinearTime)
{
    const std::string CGJ = "\u034F";
    struct Case {
        const char* name;
        std::string low, high;  // two marks, the first of the lower combining class
    } cases[] = {
        {"Hebrew points", "\u05B0", "\u05B4"},
        {"Arabic vowel marks", "\u064E", "\u0650"},
    };
    for (const Case& c : cases) {
        const std::string text = times(c.high + c.low, 20000);  // 40,000 marks
        const std::string expected =
            times(times(c.low, 15) + times(c.high, 15) + CGJ, 1333) + times(c.low, 5) + times(c.high, 5);
        for (auto normalize : {normalizeNfc, normalizeNfcFold}) {
            std::string out;
            const double seconds = talvex_test::threadCpuSeconds([&] { out = normalize(text); });
            EXPECT_EQ(out, expected) << c.name;
            EXPECT_LT(seconds, 0.5 * talvex_test::kSanitizerSlowdown) << c.name;
        }
    }
    // A letter carrying a long run is broken the same way.
    EXPECT_EQ(normalizeNfc("e\u0301" + times("\u05B0", 40)), "\u00E9" + times("\u05B0", 29) + CGJ + times("\u05B0", 11));
}

TEST(FrenchRegex, CacheIsSafeFromSeveralThreads)
{
    std::vector<std::thread> threads;
    std::vector<const Regex*> first(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &first] {
            for (int i = 0; i < 200; ++i) {
                const Regex* r = getCachedRegex("thread-pattern-" + std::to_string(i % 50), "");
                if (i == 7)
                    first[t] = r;
            }
        });
    for (auto& t : threads)
        t.join();
    for (const Regex* r : first)
        EXPECT_EQ(r, first[0]);
}
