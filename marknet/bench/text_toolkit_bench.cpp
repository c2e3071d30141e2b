// Throughput of libmarknet's text passes on a 100 KB Hebrew text, and what
// keeping compiled regular expressions saves against compiling per call.
// Usage: bench_text_toolkit
#include "ClauseCommas.h"
#include "NumberReading.h"
#include "PointedToIpa.h"
#include "TextOperations.h"
#include "WordTokens.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>

using namespace marknet;

namespace {

// Number of timings per measurement, of which only the fastest is kept.
constexpr int kRuns = 5;
// Sums the sizes returned by the timed calls. main reads it for its exit code, so the results
// count as used and the optimiser cannot drop the work being measured.
size_t g_sink = 0;

// Keeps the minimum, because interruptions by the system only add time. The start value 1e30 is
// replaced by the first run.
double bestSeconds(const std::function<size_t()>& f) {
    double best = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        g_sink += f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

void report(const char* what, size_t bytes, double seconds) {
    // Megabytes are decimal here: 102400 bytes in 0.010 s print as 10.00 ms and 10.2 MB/s.
    std::printf("%-46s %8.2f ms  %8.1f MB/s\n", what, seconds * 1e3, bytes / 1e6 / seconds);
}

}  // namespace

int main() {
    // Unpointed words, numbers and punctuation, as the normaliser sees them.
    std::string plain;
    // Whole phrases are appended, so the text ends at or slightly above 102400 bytes and no UTF-8
    // character is cut.
    while (plain.size() < 100 * 1024)
        plain += "שלום עולם , היום 12 בינואר 2024 אולם הוא אמר כי 3.5 אחוזים ... ";
    // Pointed words, as the converter sees them.
    const std::string shalom = "\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD";
    const std::string mishpacha =
        "\u05DE\u05B4\u05E9\u05C1\u05B0\u05E4\u05BC\u05B8\u05D7\u05B8\u05AB\u05D4";
    std::string pointed;
    while (pointed.size() < 100 * 1024) pointed += shalom + " " + mishpacha + " 25, ";

    std::printf("text sizes: plain %zu bytes, pointed %zu bytes; best of %d runs\n",
                plain.size(), pointed.size(), kRuns);
    report("insertClauseCommas", plain.size(),
           bestSeconds([&] { return insertClauseCommas(plain).size(); }));
    report("splitTokens", plain.size(), bestSeconds([&] { return splitTokens(plain).size(); }));
    report("readNumbers (pointed)", pointed.size(),
           bestSeconds([&] { return readNumbers(pointed).size(); }));
    report("pointedToIpa", pointed.size(),
           bestSeconds([&] { return pointedToIpa(pointed).size(); }));

    // Many small calls: where compiling a pattern per call shows.
    const std::string sentence = "שלום 1,000 עולם ... 2,5";
    const int calls = 20000;
    // The time covers all 20000 calls together, and the fastest of the five rounds is kept. The
    // summed sizes are returned so that they reach g_sink.
    const double cached = bestSeconds([&] {
        size_t n = 0;
        for (int i = 0; i < calls; ++i)
            n += regexReplaceFormat(sentence, "(\\d),(\\d)", "$1$2").size();
        return n;
    });
    const double compiledEachCall = bestSeconds([&] {
        size_t n = 0;
        for (int i = 0; i < calls; ++i) {
            std::regex re;
            // The locale has to be set before the pattern, since imbue leaves a regex that matches
            // nothing until assign is called.
            re.imbue(std::locale::classic());
            re.assign("(\\d),(\\d)", std::regex::ECMAScript);
            n += std::regex_replace(sentence, re, "$1$2").size();
        }
        return n;
    });
    std::printf("%d short replacements: kept pattern %.2f ms, compiled per call %.2f ms (%.1fx)\n",
                calls, cached * 1e3, compiledEachCall * 1e3, compiledEachCall / cached);
    report("regexReplaceFormat digit commas (100 KB)", plain.size(),
           bestSeconds([&] { return regexReplaceFormat(plain, "(\\d),(\\d)", "$1$2").size(); }));
    report("regexReplaceCallback \\d+ (100 KB)", plain.size(), bestSeconds([&] {
               // The callback returns the match unchanged, so the time is that of searching,
               // calling back and rebuilding the text.
               return regexReplaceCallback(plain, "\\d+",
                                           [](const std::smatch& m) { return m.str(); })
                   .size();
           }));
    // The exit code is 0 as long as the passes produced some output.
    return g_sink == 0;
}
