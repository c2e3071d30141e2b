// The regex routines must give exactly what the standard library's ECMAScript
// engine gives, and must not need stack in proportion to the text: a single
// run of one character (digits, dots, commas, a long quoted stretch) of
// 200,000 bytes goes through every regex-using step on a thread whose stack is
// far smaller than any per-character recursion would need.
#include "ClauseCommas.h"
#include "HebrewNormaliser.h"
#include "NumericDates.h"
#include "NumericPatterns.h"
#include "TextOperations.h"
#include "WordTokens.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <exception>
#include <functional>
#include <regex>
#include <string>
#include <vector>

using namespace marknet;

namespace {

// The tests below divide this by 2 and by 4 to build expected texts, so it has to stay a multiple
// of 4. It must also stay even for the two-byte units to fill it exactly.
constexpr size_t kRunBytes = 200000;
// 256 KB: the standard engine needs several hundred bytes of stack per repeated
// character, so a per-character recursion over 200,000 bytes cannot fit.
constexpr size_t kSmallStackBytes = 256 * 1024;

// Runs `body` on a thread with a small stack and hands back what it threw.
void runOnSmallStack(const std::function<void()>& body) {
    // A pthread entry function takes one void pointer, so this struct carries the body in and the
    // exception out through it. It lives in the caller's frame, which is sound only because the
    // thread is joined before the function returns.
    struct Job {
        const std::function<void()>* body;
        std::exception_ptr error;
    } job{&body, nullptr};
    pthread_attr_t attr;
    // The ASSERT macros return from the enclosing function when they fail, so this helper has to
    // return void. Errors from the body are therefore handed on by rethrowing and not through a
    // return value.
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStackBytes), 0);
    pthread_t thread;
    // A lambda converts to the plain function pointer that pthread_create takes only if it
    // captures nothing, so everything it needs comes in through arg.
    auto entry = [](void* arg) -> void* {
        auto* j = static_cast<Job*>(arg);
        try {
            (*j->body)();
        } catch (...) {
            // An exception that left the thread's entry function would end the whole process. It
            // is kept here instead and raised again in the caller.
            j->error = std::current_exception();
        }
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, entry, &job), 0);
    // The join has to come before job.error is read: it guarantees that the thread has finished
    // with job and that its write to the error is visible here.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    // Raised again on the calling thread, so that the test framework reports it as a failure of
    // the test that passed in the body.
    if (job.error) std::rethrow_exception(job.error);
}

// Appends whole units until at least `bytes` bytes are there, so the result can run over: a
// three-byte unit asked for 200,000 bytes gives 66,667 units, or 200,001 bytes. The unit must not
// be empty, or the loop would never end.
std::string repeated(const std::string& unit, size_t bytes) {
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out += unit;
    return out;
}

// Every pattern the normaliser and its passes use, as they use it.
const std::vector<std::string>& libraryPatterns() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. A test that needs more patterns copies the list first.
    static const std::vector<std::string> patterns = {
        R"((\d),(\d))",
        R"(\+\d[\d\s\-]{6,17}\d|\d[\d\s\-]{6,17}\d\+)",
        R"(\b\d{10,}\b)",
        R"(\.{2,})",
        R"(,\s*,+)",
        R"re(\s"([^"]+?)"(?=\s|,|[.!?]|$))re",
        R"((\d{1,2})[/.\-](\d{1,2})[/.\-](\d{2,4}))",
        R"((\d{1,2})/(\d{1,2})(?![/\.]))",
        R"((\d{1,2}-\d{1,2}-)24\b)",
        R"(\b1-\d{3}-\d{3}-\d{3}\b)",
        R"(\b[01]\d{9}\b)",
        R"(\b\d{2,4}(?:-\d{2,4}){2,3}\b)",
        R"(\b\d{2,3}-\d{7}\b)",
        R"(\b\d{9}\b)",
        R"((\d+):(\d{2}):(\d{2}))",
        R"((\d{1,2}):(\d{2})-(\d{1,2}):(\d{2}))",
        R"((\d+):(\d+))",
        R"((\d+)/(\d+))",
        R"((\d+)\.(\d+))",
    };
    return patterns;
}

// What a callback can see of its match, in one string.
std::string describe(const std::smatch& m) {
    // For a match of \d in "a1b" this gives "@1<a>[1]<b>". A group that took no part shows as
    // "[-]" and one that matched nothing as "[]", so a mix-up of the two is seen. Position, prefix
    // and suffix are included because callbacks may read them too.
    std::string out = "@" + std::to_string(m.position(0)) + "<" + m.prefix().str() + ">";
    for (size_t i = 0; i < m.size(); ++i)
        out += m[i].matched ? "[" + m[i].str() + "]" : std::string("[-]");
    return out + "<" + m.suffix().str() + ">";
}

// The reference for regexReplaceCallback: it walks the matches with the standard iterator, copies
// the text between them and puts describe's string in place of each match. Without a match the
// loop does nothing and the whole text is copied at the end.
std::string standardCallbackResult(const std::string& text, const std::string& pattern) {
    std::regex re;
    // The order matters: imbue drops whatever pattern the regex holds, so the locale is set before
    // the pattern is assigned. The classic locale keeps classes such as \w independent of the
    // global locale.
    re.imbue(std::locale::classic());
    re.assign(pattern, std::regex::ECMAScript);
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.cbegin(), text.cend(), re), end; it != end; ++it) {
        out.append(last, (*it)[0].first);
        out += describe(*it);
        // Marks the end of the text already dealt with, so the next round copies only the gap
        // between two matches. After an empty match it equals the match start and nothing is lost
        // or doubled.
        last = (*it)[0].second;
    }
    return out.append(last, text.cend());
}

// The reference for regexReplaceFormat. With the default flags regex_replace replaces each match,
// copies the rest, and reads the format by the ECMAScript rules for $1, $&, $`, $' and $$.
std::string standardFormatResult(const std::string& text, const std::string& pattern,
                                 const std::string& format) {
    std::regex re;
    re.imbue(std::locale::classic());
    re.assign(pattern, std::regex::ECMAScript);
    return std::regex_replace(text, re, format);
}

}  // namespace

TEST(RegexLongRuns, ResultsMatchTheStandardEngine) {
    std::vector<std::string> patterns = libraryPatterns();
    // These go beyond what the library uses: empty matches, lazy repeats, groups that are skipped
    // or repeated, lookahead, back references and escapes. The classes of Hebrew letters are read
    // byte by byte, so in the last pattern the range runs from byte 0x90 to byte 0xD7 and not
    // between two letters.
    patterns.insert(patterns.end(), {
        ".", "^.", ".$", "^$", "a|", "x*", "(a)|b", "(?:(a)|b)+", "a+?", "a??b", "(a*)*b",
        "\\bב", "\\B\\d", "[^a-c\\d]+", "[a-]+", "[\\]\\-]", "[\\b\\t]", "\\x41\\x2e",
        "\\$\\^\\.\\*", "(?=(\\d))\\d\\d", "\\d(?!\\d)", "[.!?]", "\\w+", "\\W\\W", "\\S+",
        "[\\s,]+", "\\v|\\f", "a{2}", "a{2,}?", "\\D{1,3}", "[^\\n]+", "\\n.", "(\\w)(\\d)?",
        "\\\\", "\\/", "ab(?:cd|c)d", "\\d{2,4}\\b", "[{}]+", "\\}", "\\]",
        "[\xD7\x90\xD7\x91]+", "\xD7\x90+", "[^\xD7]+", "(a)\\1|b", "[\xD7\x90-\xD7\xAA]",
    });
    // Apart from ordinary text there is an empty string, control characters, regex metacharacters
    // as plain text, and bytes that are not valid UTF-8, since matching works on bytes.
    const std::vector<std::string> texts = {
        "",
        "abc",
        "aab aaab b ab.AB",
        "1,2,3 12:30 1:2:3 3/4 1.5 5.12.2024 05-3-24 +972 54-123-4567 0541234567",
        "שלום 123456789 טל123456789 x1234567890 ב-5 \"ציטוט\" .. ...",
        "line\nnext\r\nx.y\ttab\vv\ff \"q\" \"r\",",
        "$^.* \\ / ] } { [a-] --] \x08\t",
        "\xD7\x90\xD7\x91 \xFF\x80\x7F",
    };
    // "$012024" tests how many digits belong to a group number: at most two are taken, so it means
    // group 1 followed by "2024". "$9" names a group that no pattern here has, as four is the
    // highest, and "$" stands alone at the end of its format.
    const std::vector<std::string> formats = {"$1$2", "[$&]", "<$`|$'>", "$$", "$012024", " $1",
                                              "$9", "$", "x$&$0"};
    for (const auto& pattern : patterns) {
        for (const auto& text : texts) {
            EXPECT_EQ(regexReplaceCallback(text, pattern, describe),
                      standardCallbackResult(text, pattern))
                << "pattern " << pattern << " text " << text;
            for (const auto& format : formats)
                EXPECT_EQ(regexReplaceFormat(text, pattern, format),
                          standardFormatResult(text, pattern, format))
                    << "pattern " << pattern << " format " << format << " text " << text;
        }
    }
}

TEST(RegexLongRuns, InvalidPatternsFailAsBefore) {
    // Each entry breaks a different rule: an open group, a reversed range, reversed repeat bounds,
    // a repeat of nothing, lookbehind (which ECMAScript regexes in the standard library lack), a
    // trailing backslash and a stray closing bracket.
    const char* invalid[] = {"(", "[z-a]", "a{2,1}", "*a", "(?<=a)b", "\\", "a)"};
    for (const char* pattern : invalid) {
        // The two routines differ on purpose here: the format version gives the input back, while
        // the callback version lets regex_error through, so its callers have to expect it.
        EXPECT_EQ(regexReplaceFormat("abc", pattern, "x"), "abc") << pattern;
        EXPECT_THROW(regexReplaceCallback("abc", pattern, describe), std::regex_error) << pattern;
    }
}

TEST(RegexLongRuns, EngineLimitsLeaveFormatInputAndRaiseFromCallback) {
    // Nested repeats over a long non-matching run: exponential backtracking
    // that the engine gives up on instead of running for ages.
    const std::string text = std::string(64, 'x');
    // The run of x can be shared out between the two inner repeats and the outer one in a huge
    // number of ways, and with no y in the text each of them fails in the end.
    const std::string pattern = "(x+x+)+y";
    runOnSmallStack([&] {
        EXPECT_EQ(regexReplaceFormat(text, pattern, "z"), text);
        EXPECT_THROW(regexReplaceCallback(text, pattern, describe), std::regex_error);
    });
}

TEST(RegexLongRuns, ToolkitRoutinesOnSingleRuns) {
    const std::vector<std::string> runs = {
        repeated("1", kRunBytes), repeated(".", kRunBytes), repeated(",", kRunBytes),
        repeated(" ", kRunBytes), repeated("\xD7\x90", kRunBytes), repeated("-", kRunBytes),
        repeated("1,", kRunBytes), repeated("a", kRunBytes),
    };
    runOnSmallStack([&] {
        for (const auto& run : runs)
            for (const auto& pattern : libraryPatterns()) {
                // Some of these patterns have no group. "$1" then inserts nothing, and m.str(1)
                // below gives an empty string, because an index past the last group stands for an
                // unmatched one.
                EXPECT_NO_THROW(regexReplaceFormat(run, pattern, "$1"));
                EXPECT_NO_THROW(regexReplaceCallback(run, pattern,
                                                     [](const std::smatch& m) { return m.str(1); }));
            }
        const std::string digits = repeated("1", kRunBytes);
        const std::string dots = repeated(".", kRunBytes);
        const std::string commas = repeated(",", kRunBytes);
        EXPECT_EQ(regexReplaceFormat("a" + dots + "b", R"(\.{2,})", "."), "a.b");
        // The first comma matches by itself, \s* matches nothing and ,+ takes the rest, so the
        // whole run is one match. In the next check \s* takes the space after the first comma,
        // with the same result.
        EXPECT_EQ(regexReplaceFormat(commas, R"(,\s*,+)", ","), ",");
        EXPECT_EQ(regexReplaceFormat(", " + commas, R"(,\s*,+)", ","), ",");
        // Non-overlapping matches: "1,1,1,1" gives "11,11".
        EXPECT_EQ(regexReplaceFormat(repeated("1,", 8) + "1", R"((\d),(\d))", "$1$2"), "11,11,1");
        // Builds 100,000 ones joined by commas, and the expected 50,000 pairs "11" joined by
        // commas. A match uses up the digits on both sides of its comma, so the following comma
        // has no digit left before it and stays.
        std::string ones = "1", onesMerged;
        for (size_t k = 1; k < kRunBytes / 2; ++k) ones += ",1";
        for (size_t k = 0; k < kRunBytes / 4; ++k) onesMerged += k ? ",11" : "11";
        EXPECT_EQ(regexReplaceFormat(ones, R"((\d),(\d))", "$1$2"), onesMerged);
        // The greedy repeat takes the whole run as one match, since a word boundary exists only at
        // its two ends. The callback returns the match length, so the result is "200000".
        EXPECT_EQ(regexReplaceCallback(digits, R"(\b\d{10,}\b)",
                                       [](const std::smatch& m) { return std::to_string(m.length(0)); }),
                  std::to_string(kRunBytes));
        EXPECT_EQ(regexReplaceCallback(digits + ":" + digits, R"((\d+):(\d+))",
                                       [](const std::smatch& m) {
                                           return std::to_string(m.length(1)) + "/" +
                                                  std::to_string(m.length(2)) + "/" +
                                                  std::to_string(m.prefix().length());
                                       }),
                  std::to_string(kRunBytes) + "/" + std::to_string(kRunBytes) + "/0");
        // The closing quote ends the group, because [^"] cannot pass it. The lookahead checks the
        // full stop without using it up, so it survives, and the format puts back the space that
        // \s consumed.
        const std::string quoted = repeated("\xD7\x90 ", kRunBytes);
        EXPECT_EQ(regexReplaceFormat("x \"" + quoted + "\".", R"re(\s"([^"]+?)"(?=\s|,|[.!?]|$))re",
                                     " $1"),
                  "x " + quoted + ".");
    });
}

TEST(RegexLongRuns, NormaliserStepsOnSingleRuns) {
    struct Case {
        std::string input;
        std::string expected;  // empty: only checked for running through
    };
    const std::string digits = repeated("1", kRunBytes);
    // Spells out the expected reading of a long digit run: three ones would give ", 1, 1, 1,". The
    // first digit needs no comma of its own because the string already starts with one.
    std::string digitsRead = ",";
    for (size_t i = 0; i < kRunBytes; ++i) digitsRead += i ? ", 1" : " 1";
    digitsRead += ",";
    const std::string letters = repeated("\xD7\x90", kRunBytes);
    const std::vector<Case> cases = {
        {repeated(".", kRunBytes), "."},
        {"ab" + repeated(".", kRunBytes) + "cd", "ab.cd"},
        {repeated(",", kRunBytes), ","},
        {digits, digitsRead},
        {repeated("1,", kRunBytes), ""},
        {repeated(" ", kRunBytes), ""},
        {repeated("-", kRunBytes), ""},
        {digits + ":" + digits, ""},
        {digits + "." + digits, ""},
        {digits + "/" + digits, ""},
        {"\xD7\x90 \"" + letters + "\" \xD7\x91", "\xD7\x90 " + letters + " \xD7\x91"},
        {"\"" + repeated("a", kRunBytes), ""},
        {letters, letters},
    };
    runOnSmallStack([&] {
        for (const auto& c : cases) {
            std::string out;
            // Only the first eight bytes of the input go into the message, so that a failure does
            // not print 200,000 of them.
            ASSERT_NO_THROW(out = normalizeHebrew(c.input)) << c.input.substr(0, 8);
            if (!c.expected.empty()) {
                EXPECT_EQ(out, c.expected) << c.input.substr(0, 8);
            }
            // The list compiles only while these functions all have the same signature, as the
            // loop variable needs one type. Each pass gets the original input and not the output
            // of the one before, so it meets the long run unshortened.
            for (auto pass : {replacePhoneNumbers, replaceDurations, replaceClockTimes,
                              replaceNumericDates, expandShortYears, replaceFractions,
                              replaceDayMonthNumbers, replaceDecimals, spellDigitStrings,
                              insertClauseCommas})
                ASSERT_NO_THROW(pass(c.input)) << c.input.substr(0, 8);
            ASSERT_NO_THROW(splitTokens(c.input));
        }
    });
}
