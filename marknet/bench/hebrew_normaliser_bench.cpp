// Normalised characters per second on a 5,000-character Hebrew text full of
// dates, clock times, phone numbers, decimals and symbols.
// Usage: bench_hebrew_normaliser
#include "HebrewNormaliser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

using namespace marknet;

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte Hebrew letter
// counts as one character.
size_t countCharacters(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

int main() {
    const std::string sentence =
        "הפגישה נקבעה ל-15.3.2024 בשעה 10:30, ותימשך 1:02:03 לפי התכנון; "
        "התקשרו 054-1234567 או 03-123-4567 עד 5/1 בערב, קוד 123456 ו-50% הנחה "
        "על 3.14 ק\"ג ב-₪ 120 (כולל מע\"מ) - תל-אביב, 10:00-12:30 ו/או 5 בינואר.\n";
    std::string text;
    while (countCharacters(text) < 5000) text += sentence;
    // Whole sentences are added, so the text usually ends somewhat past 5,000; the rate uses this
    // true count.
    const size_t chars = countCharacters(text);

    // Adding up the result sizes and printing the sum keeps the compiler from dropping the calls.
    size_t sink = 0;
    double best = 1e30;
    constexpr int kRuns = 5, kReps = 20;
    for (int r = 0; r < kRuns; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kReps; ++k) sink += normalizeHebrew(text).size();
        auto t1 = std::chrono::steady_clock::now();
        // Each run is averaged over its 20 calls, and the fastest of the five counts, which leaves
        // out runs slowed by other load.
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count() / kReps);
    }
    std::printf("normalizeHebrew: %zu characters in %.3f ms, %.0f characters/s (sink %zu)\n", chars,
                best * 1e3, chars / best, sink);
    return 0;
}
