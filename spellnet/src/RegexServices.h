// Regular-expression services of the French normaliser: byte-wise Perl
// expressions over UTF-8 text (C character classes: bytes 0x80-0xFF are in no
// class), a process-wide cache of compiled expressions, replacement by fixed
// text or by callback, and the small text functions every pass uses.
#pragma once

#include <boost/regex.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace spellnet {

using Regex = boost::basic_regex<char, boost::c_regex_traits<char>>;

// One match: byte offsets into the text it was found in.
struct Match {
    size_t start = 0;
    size_t end = 0;
    // Capture groups 1..n in pattern order; -1, -1 for a group that took no part.
    std::vector<std::pair<long long, long long>> groups;

    // 0: the whole match; n: group n, or "" when it took no part or does not exist.
    std::string group(int n, const std::string& input) const;
};

// Returns the replacement for one match; `input` is the whole text searched.
using ReplaceCallback = std::function<std::string(const Match& match, const std::string& input)>;

// The compiled expression for (pattern, flags), compiled on first use and kept
// for the life of the process; the pointer stays valid. Safe from any thread.
// Flags: each 'i' makes the match ignore ASCII case; other letters are ignored.
// Throws std::runtime_error "regex compile failed: ..." (nothing is cached).
const Regex* getCachedRegex(const std::string& pattern, const std::string& flags);
Regex compileRegex(const std::string& pattern, const std::string& flags);

// Every match replaced by `replacement` taken literally ("$1" stays "$1").
std::string replaceAll(const Regex& regex, const std::string& input, const std::string& replacement);
// Every match replaced by what the callback returns for it; callbacks always
// see offsets into `input` as passed in.
std::string replaceEach(const Regex& regex, const std::string& input, const ReplaceCallback& callback);

// Where the next match may begin at or after `from` (std::string::npos: none
// is left). searchStart is where the current search began (0, or the end of
// the last match): no match begins before it, and the text before it stays
// visible to look-behinds and \b. A finder may pass over a position only when
// no match can begin there or a match would begin at an earlier position
// (at or after searchStart) that it offers.
using StartFinder = std::function<size_t(const std::string& input, size_t from, size_t searchStart)>;
// replaceEach trying the expression only at the positions nextStart gives, so
// a long run that the expression cannot match costs no search per unit. The
// same result as replaceEach for an expression that never matches empty.
std::string replaceEachFrom(const Regex& regex, const std::string& input, const StartFinder& nextStart,
                            const ReplaceCallback& callback);
// Whether a match found at its start is taken; one refused counts as no
// match there, and the search goes on at the next start nextStart gives.
using MatchFilter = std::function<bool(const Match& match, const std::string& input)>;
// replaceEachFrom taking only the matches `accept` takes.
std::string replaceEachFrom(const Regex& regex, const std::string& input, const StartFinder& nextStart,
                            const MatchFilter& accept, const ReplaceCallback& callback);

bool isAsciiAlnum(unsigned char c);
bool isAsciiDigit(unsigned char c);
// Whether text[p] is an ASCII digit (a `begins` for firstInEachRun over digit runs).
bool digitAt(const std::string& text, size_t p);
// Whether \b holds before byte p (word bytes as the expressions see them:
// ASCII letters, digits and "_").
bool wordBoundaryAt(const std::string& text, size_t p);

// The start finding for an expression that begins, where `begins` holds, with
// a repeat over the bytes of `inRun`: a match beginning later in such a run
// would give one beginning at the run's first such position (from where the
// search began), so only that one is offered, and every position where
// `always` holds (a start such a run cannot stand for).
size_t firstInEachRun(const std::string& text, size_t from, size_t searchStart, bool (*inRun)(unsigned char),
                      bool (*begins)(const std::string&, size_t), bool (*always)(const std::string&, size_t));

// Each run of ASCII or Unicode white space becomes one space; then trimmed.
std::string collapseWhitespace(const std::string& text);
// Each run of white space as the expressions' \s takes it (tab, line feed,
// vertical tab, form feed, carriage return, space) made one space, then
// trimmed: replacing "\s+" by " " then trimAsciiSpace, in one scan.
std::string squeezeBlanks(const std::string& text);
// Tab, line feed, carriage return and space removed from both ends.
std::string trimAsciiSpace(const std::string& text);
// NFC (and NFC with case folding) of the text made stream-safe (U+034F
// before the 31st mark of a run, see StringUtils::streamSafe); the input
// unchanged when it is empty or not valid UTF-8.
std::string normalizeNfc(const std::string& text);
std::string normalizeNfcFold(const std::string& text);

}  // namespace spellnet
