/*
 * Works on byte strings in two steps: a finder collects the matches as byte offsets, then a
 * rebuild step copies the text and puts a replacement in place of each match. All matches are
 * found before the first callback runs, so replacement text is never searched again. One finder
 * walks the text with Boost's iterator; the other tries only the positions a start finder gives
 * it, which firstInEachRun helps to write. The rest trims and squeezes white space and normalises
 * Unicode through utf8proc.
 */
#include "RegexServices.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "StringUtils.h"

namespace spellnet {

std::string Match::group(int n, const std::string& input) const
{
    if (n == 0)
        return input.substr(start, end - start);
    if (n < 0 || static_cast<size_t>(n) > groups.size())
        return {};
    const auto& g = groups[static_cast<size_t>(n) - 1];
    // This test must come before the casts: -1 as size_t would be a huge offset and substr would
    // throw.
    if (g.first < 0 || g.second < g.first)
        return {};
    return input.substr(static_cast<size_t>(g.first), static_cast<size_t>(g.second - g.first));
}

Regex compileRegex(const std::string& pattern, const std::string& flags)
{
    boost::regex_constants::syntax_option_type syntax = boost::regex_constants::perl;
    for (char f : flags)
        if (f == 'i')
            syntax |= boost::regex_constants::icase;
    try {
        return Regex(pattern, syntax);
    } catch (const boost::regex_error& e) {
        throw std::runtime_error(std::string("regex compile failed: ") + e.what() +
                                 "  in pattern: " + pattern.substr(0, 120));
    }
}

const Regex* getCachedRegex(const std::string& pattern, const std::string& flags)
{
    // Elements of an unordered_map keep their address when it grows, so the
    // pointers handed out stay valid. The lock makes the cache safe for
    // callers on several threads.
    static std::mutex lock;
    static std::unordered_map<std::string, std::unique_ptr<Regex>> cache;
    std::string key = flags;
    // The NUL keeps flags and pattern apart: without it, flags "i" with pattern "a" and no flags
    // with pattern "ia" would share one key.
    key.push_back('\0');
    key += pattern;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto found = cache.find(key);
        if (found != cache.end())
            return found->second.get();
    }
    // Compiling happens outside the lock, so a slow expression does not hold up lookups by other
    // threads, and a throw here leaves the cache as it was.
    auto compiled = std::make_unique<Regex>(compileRegex(pattern, flags));
    std::lock_guard<std::mutex> guard(lock);
    // Another thread may have compiled the same key meanwhile: keep the first.
    const auto inserted = cache.emplace(std::move(key), std::move(compiled));
    return inserted.first->second.get();
}

namespace {

// Offsets are counted from input.begin(), so m must come from a search over this same string; a
// search begun in the middle still gives offsets into the whole text.
Match toMatch(const boost::match_results<std::string::const_iterator>& m, const std::string& input)
{
    Match match;
    match.start = static_cast<size_t>(m[0].first - input.begin());
    match.end = static_cast<size_t>(m[0].second - input.begin());
    for (size_t g = 1; g < m.size(); ++g) {
        if (m[g].matched) {
            match.groups.emplace_back(static_cast<long long>(m[g].first - input.begin()),
                                      static_cast<long long>(m[g].second - input.begin()));
        } else {
            // The placeholder keeps group n at index n - 1. When "(a)|(b)" matches "b", the groups
            // are (-1, -1) and (0, 1).
            match.groups.emplace_back(-1, -1);
        }
    }
    return match;
}

std::vector<Match> findMatches(const Regex& regex, const std::string& input)
{
    std::vector<Match> matches;
    using Iterator = boost::regex_iterator<std::string::const_iterator, char, boost::c_regex_traits<char>>;
    // The iterator steps past an empty match by itself, so an expression that can match nothing
    // still comes to an end.
    for (Iterator it(input.begin(), input.end(), regex), end; it != end; ++it)
        matches.push_back(toMatch(*it, input));
    return matches;
}

// The matches at the positions nextStart offers, each anchored there; after a
// match the search goes on at its end.
std::vector<Match> findMatchesFrom(const Regex& regex, const std::string& input, const StartFinder& nextStart,
                                   const MatchFilter& accept)
{
    std::vector<Match> matches;
    boost::match_results<std::string::const_iterator> m;
    size_t from = 0;
    // Moves only when a match is taken, while `from` also moves after a failed try; the finder
    // needs both to know which starts this search has already offered.
    size_t searchStart = 0;
    for (size_t at = nextStart(input, from, searchStart); at < input.size();
         at = nextStart(input, from, searchStart)) {
        // Pins the match to `at`. Without it the search would run ahead and could return a match
        // at a position the finder has not offered.
        boost::match_flag_type flags = boost::match_continuous;
        // Lets \b and look-behinds read the byte before `at`; at 0 there is no such byte.
        if (at > 0)
            flags |= boost::match_prev_avail;
        const auto begin = input.begin();
        // An empty match counts as a failure: taking it would leave `from` where it is and the
        // loop would never end. The last argument lets look-behinds reach back to the start of the
        // text.
        if (!boost::regex_search(begin + static_cast<std::ptrdiff_t>(at), input.end(), m, regex, flags, begin) ||
            m[0].first == m[0].second) {
            from = at + 1;
            continue;
        }
        Match match = toMatch(m, input);
        // A refused match moves the search on by one byte only, so a start inside it can still be
        // offered.
        if (accept && !accept(match, input)) {
            from = at + 1;
            continue;
        }
        matches.push_back(std::move(match));
        from = searchStart = matches.back().end;
    }
    return matches;
}

// Expects the matches in ascending order. For "a-b-c" with matches at 1 and 3 it copies "a", "b"
// and "c" around two replacements.
template <typename Replacement>
std::string rebuild(const std::vector<Match>& matches, const std::string& input, Replacement&& replacementFor)
{
    if (matches.empty())
        return input;
    std::string out;
    out.reserve(input.size());
    size_t copied = 0;
    for (const Match& m : matches) {
        // An overlapping match is dropped; otherwise m.start - copied would wrap round to a huge
        // length.
        if (m.start < copied)
            continue;
        out.append(input, copied, m.start - copied);
        out += replacementFor(m);
        copied = m.end;
    }
    out.append(input, copied, std::string::npos);
    return out;
}

}  // namespace

std::string replaceAll(const Regex& regex, const std::string& input, const std::string& replacement)
{
    return rebuild(findMatches(regex, input), input,
                   [&replacement](const Match&) -> const std::string& { return replacement; });
}

std::string replaceEach(const Regex& regex, const std::string& input, const ReplaceCallback& callback)
{
    return rebuild(findMatches(regex, input), input, [&](const Match& m) { return callback(m, input); });
}

std::string replaceEachFrom(const Regex& regex, const std::string& input, const StartFinder& nextStart,
                            const ReplaceCallback& callback)
{
    // The nullptr becomes an empty MatchFilter, which findMatchesFrom tests before calling.
    return replaceEachFrom(regex, input, nextStart, nullptr, callback);
}

std::string replaceEachFrom(const Regex& regex, const std::string& input, const StartFinder& nextStart,
                            const MatchFilter& accept, const ReplaceCallback& callback)
{
    return rebuild(findMatchesFrom(regex, input, nextStart, accept), input,
                   [&](const Match& m) { return callback(m, input); });
}

// Setting bit 0x20 moves "A".."Z" onto "a".."z" and brings no other byte there, so one range test
// covers both cases.
bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool digitAt(const std::string& text, size_t p) { return isAsciiDigit(static_cast<unsigned char>(text[p])); }

// Both ends of the text count as non-word, and so do the bytes of accented letters: in "été" there
// is a boundary on each side of the "t".
bool wordBoundaryAt(const std::string& text, size_t p)
{
    auto word = [](unsigned char c) { return isAsciiAlnum(c) || c == '_'; };
    const bool before = p > 0 && word(static_cast<unsigned char>(text[p - 1]));
    const bool after = p < text.size() && word(static_cast<unsigned char>(text[p]));
    return before != after;
}

// Looks back first, then ahead. With digit runs in "12345 67", a call from 0 gives 0; after a
// failed try there, the call from 1 finds that byte 0 was offered, passes the rest of the run and
// gives 6.
size_t firstInEachRun(const std::string& text, size_t from, size_t searchStart, bool (*inRun)(unsigned char),
                      bool (*begins)(const std::string&, size_t), bool (*always)(const std::string&, size_t))
{
    // Whether the run holding from - 1 has offered its position already.
    bool offered = false;
    // Stops at searchStart, because a start inside the previous match cannot stand for the rest of
    // its run. Comparing before decrementing keeps q from being used after it wraps below 0.
    for (size_t q = from; q-- > searchStart && inRun(static_cast<unsigned char>(text[q]));) {
        if (begins(text, q)) {
            offered = true;
            break;
        }
    }
    for (size_t p = from; p < text.size(); ++p) {
        const bool inside = inRun(static_cast<unsigned char>(text[p]));
        if (!inside)
            offered = false;
        // An `always` position is returned even when its run has already offered one.
        if ((always && always(text, p)) || (inside && !offered && begins(text, p)))
            return p;
    }
    // npos is beyond any text size, which ends the loop in findMatchesFrom.
    return std::string::npos;
}

std::string trimAsciiSpace(const std::string& text)
{
    auto blank = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string squeezeBlanks(const std::string& text)
{
    // The range takes in vertical tab and form feed, which trimAsciiSpace does not remove; by the
    // final trim they have become spaces.
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (!blank(text[i])) {
            out += text[i];
        } else if (i == 0 || !blank(text[i - 1])) {
            out += ' ';
        }
    }
    return trimAsciiSpace(out);
}

std::string collapseWhitespace(const std::string& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // Length of the white-space character at i, or 0.
    auto spaceAt = [&](size_t i) -> size_t {
        const unsigned char b = s[i];
        if ((b >= 0x09 && b <= 0x0D) || b == 0x20)
            return 1;
        // Both bytes of the no-break space are tested together: 0xA0 alone also ends "à" (C3 A0).
        if (b == 0xC2 && i + 1 < n && s[i + 1] == 0xA0)
            return 2;
        if (i + 2 < n) {
            if (b == 0xE1 && s[i + 1] == 0x9A && s[i + 2] == 0x80)
                return 3;
            // U+2000 to U+200B, so the zero-width space counts too, and U+202F.
            if (b == 0xE2 && s[i + 1] == 0x80 && ((s[i + 2] >= 0x80 && s[i + 2] <= 0x8B) || s[i + 2] == 0xAF))
                return 3;
            if (b == 0xE2 && s[i + 1] == 0x81 && s[i + 2] == 0x9F)
                return 3;
            if (b == 0xE3 && s[i + 1] == 0x80 && s[i + 2] == 0x80)
                return 3;
        }
        return 0;
    };
    std::string out;
    out.reserve(n);
    size_t i = 0;
    bool inSpace = false;
    while (i < n) {
        if (const size_t w = spaceAt(i)) {
            if (!inSpace)
                out.push_back(' ');
            inSpace = true;
            i += w;
            continue;
        }
        inSpace = false;
        const unsigned char b = s[i];
        // Whole characters are copied so that spaceAt is asked at character starts; a stray or
        // invalid byte goes through as one unit.
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        // A character cut off by the end of the text is copied as far as it goes, so i stops at n.
        if (i + len > n)
            len = n - i;
        out.append(text, i, len);
        i += len;
    }
    return trimAsciiSpace(out);
}

namespace {

std::string utf8procMap(const std::string& text, int options)
{
    if (text.empty())
        return text;
    // utf8proc reorders marks by exchanging neighbours: a long run of them
    // would take quadratic time.
    const std::string safe = StringUtils::streamSafe(text);
    utf8proc_uint8_t* result = nullptr;
    // utf8proc allocates the result with malloc and hands it over, so both paths below must free
    // it.
    const utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(safe.data()), static_cast<utf8proc_ssize_t>(safe.size()),
                     &result, static_cast<utf8proc_option_t>(options));
    if (n < 0) {
        std::free(result);
        // Gives back the caller's own text, not `safe`, which may hold inserted characters.
        return text;
    }
    std::string out(reinterpret_cast<const char*>(result), static_cast<size_t>(n));
    std::free(result);
    return out;
}

}  // namespace

std::string normalizeNfc(const std::string& text)
{
    return utf8procMap(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE);
}

// Both sides of a comparison must pass through here, as the unit keys and the matched units do:
// "KM" and "km" both become "km".
std::string normalizeNfcFold(const std::string& text)
{
    return utf8procMap(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
}

}  // namespace spellnet
