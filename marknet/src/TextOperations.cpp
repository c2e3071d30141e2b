#include "TextOperations.h"

#include <boost/regex.hpp>

#include <iterator>
#include <locale>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

#if !defined(__GLIBCXX__)
#error "TextOperations.cpp fills std::smatch records through libstdc++'s match_results layout"
#endif

namespace marknet {
namespace detail {
// Key type of the one std::regex_iterator specialisation below; never instantiated.
struct BoostMatchToStdMatch;
}  // namespace detail
}  // namespace marknet

// libstdc++ befriends every std::regex_iterator specialisation in match_results;
// this one is the only way to hand a callback a std::smatch whose groups, prefix
// and suffix come from a match found by another engine. It sets exactly the
// fields libstdc++'s own search and iterator set on success.
template <>
class std::regex_iterator<std::string::const_iterator, char, marknet::detail::BoostMatchToStdMatch> {
public:
    using Iterator = std::string::const_iterator;

    // `prefixFirst` is where the previous match ended (or the text's start).
    static void assign(std::smatch& out, const boost::smatch& found, Iterator textBegin,
                       Iterator prefixFirst, Iterator textEnd) {
        out._M_resize(static_cast<unsigned int>(found.size()));
        std::smatch::_Unchecked& subs = out;
        for (size_t i = 0; i < found.size(); ++i) {
            std::ssub_match& sub = subs[i];
            sub.matched = found[i].matched;
            sub.first = sub.matched ? found[i].first : textEnd;
            sub.second = sub.matched ? found[i].second : textEnd;
        }
        std::ssub_match& prefix = out._M_prefix();
        prefix.first = prefixFirst;
        prefix.second = subs[0].first;
        prefix.matched = prefix.first != prefix.second;
        std::ssub_match& suffix = out._M_suffix();
        suffix.first = subs[0].second;
        suffix.second = textEnd;
        suffix.matched = suffix.first != suffix.second;
        out._M_begin = textBegin;
    }
};

namespace marknet {

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

using StdMatchWriter =
    std::regex_iterator<std::string::const_iterator, char, detail::BoostMatchToStdMatch>;

void appendHexEscape(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x{";
    out += digits[c >> 4];
    out += digits[c & 0x0F];
    out += '}';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isAsciiAlnum(unsigned char c) {
    return isAsciiDigit(c) || isAsciiLetter(c);
}

// One element of a bracket expression: a single byte, or a class escape
// (\d \D \s \S \w \W) that cannot bound a range.
struct ClassAtom {
    bool isClass = false;
    unsigned char value = 0;
    char classLetter = 0;
};

// Reads one bracket-expression element at `i`; nullopt for anything outside
// the subset translated below.
std::optional<ClassAtom> readClassAtom(const std::string& p, size_t& i) {
    ClassAtom atom;
    const auto c = static_cast<unsigned char>(p[i]);
    if (c != '\\') {
        // POSIX class, equivalence class or collating element names.
        if (c == '[' && i + 1 < p.size() && (p[i + 1] == ':' || p[i + 1] == '.' || p[i + 1] == '='))
            return std::nullopt;
        atom.value = c;
        ++i;
        return atom;
    }
    if (i + 1 >= p.size()) return std::nullopt;
    const char e = p[i + 1];
    switch (e) {
        case 'd': case 'D': case 's': case 'S': case 'w': case 'W':
            atom.isClass = true;
            atom.classLetter = e;
            i += 2;
            return atom;
        case 'b': atom.value = 0x08; break;
        case 't': atom.value = '\t'; break;
        case 'n': atom.value = '\n'; break;
        case 'r': atom.value = '\r'; break;
        case 'f': atom.value = '\f'; break;
        case 'v': atom.value = '\v'; break;
        case 'x': {
            if (i + 3 >= p.size()) return std::nullopt;
            const int hi = hexValue(p[i + 2]), lo = hexValue(p[i + 3]);
            if (hi < 0 || lo < 0) return std::nullopt;
            atom.value = static_cast<unsigned char>(hi * 16 + lo);
            i += 4;
            return atom;
        }
        default:
            if (isAsciiAlnum(static_cast<unsigned char>(e))) return std::nullopt;
            atom.value = static_cast<unsigned char>(e);
            break;
    }
    i += 2;
    return atom;
}

// Rewrites an ECMAScript pattern (already accepted by std::regex) in Boost's
// Perl syntax with the same meaning over bytes: '.' excludes only LF and CR,
// '^' and '$' hold only at the text's edges, every literal other than a letter,
// a digit or a byte from 0x80 is spelled as a hexadecimal escape so that no
// Perl-only construct can appear. Returns nullopt when the pattern uses
// anything outside the rewritten subset (back-references, \c, \u, \0, POSIX
// classes, ranges over bytes from 0x80, unusual bracket forms): such patterns
// keep the standard engine.
std::optional<std::string> toNonRecursiveSyntax(const std::string& p) {
    std::string out;
    out.reserve(p.size() * 2);
    bool afterQuantifier = false, afterLazyMark = false;
    size_t i = 0;
    while (i < p.size()) {
        const auto c = static_cast<unsigned char>(p[i]);
        bool quantifier = false, lazyMark = false;
        if (c == '\\') {
            if (i + 1 >= p.size()) return std::nullopt;
            const char e = p[i + 1];
            switch (e) {
                case 'd': case 'D': case 's': case 'S': case 'w': case 'W': case 'b': case 'B':
                    out += '\\';
                    out += e;
                    i += 2;
                    break;
                case 'x': {
                    size_t k = i;
                    auto atom = readClassAtom(p, k);
                    if (!atom) return std::nullopt;
                    appendHexEscape(out, atom->value);
                    i = k;
                    break;
                }
                case 't': appendHexEscape(out, '\t'); i += 2; break;
                case 'n': appendHexEscape(out, '\n'); i += 2; break;
                case 'r': appendHexEscape(out, '\r'); i += 2; break;
                case 'f': appendHexEscape(out, '\f'); i += 2; break;
                case 'v': appendHexEscape(out, '\v'); i += 2; break;
                default:
                    if (isAsciiAlnum(static_cast<unsigned char>(e))) return std::nullopt;
                    appendHexEscape(out, static_cast<unsigned char>(e));
                    i += 2;
                    break;
            }
        } else if (c == '.') {
            out += "[^\\x{0A}\\x{0D}]";
            ++i;
        } else if (c == '^') {
            out += "\\A";
            ++i;
        } else if (c == '$') {
            out += "\\z";
            ++i;
        } else if (c == '(') {
            if (i + 1 < p.size() && p[i + 1] == '?') {
                if (i + 2 >= p.size() || (p[i + 2] != ':' && p[i + 2] != '=' && p[i + 2] != '!'))
                    return std::nullopt;
                out.append(p, i, 3);
                i += 3;
            } else {
                out += '(';
                ++i;
            }
        } else if (c == ')' || c == '|') {
            out += static_cast<char>(c);
            ++i;
        } else if (c == '*' || c == '+' || c == '?') {
            // '?' right after a quantifier makes it lazy; any other stacked
            // quantifier (Perl's possessive forms) is left to the standard engine.
            if (afterLazyMark || (afterQuantifier && c != '?')) return std::nullopt;
            out += static_cast<char>(c);
            lazyMark = afterQuantifier;
            quantifier = !afterQuantifier;
            ++i;
        } else if (c == '{') {
            const size_t close = p.find('}', i);
            if (close == std::string::npos) return std::nullopt;
            bool comma = false;
            for (size_t k = i + 1; k < close; ++k) {
                if (p[k] == ',' && !comma) comma = true;
                else if (!isAsciiDigit(static_cast<unsigned char>(p[k]))) return std::nullopt;
            }
            if (afterQuantifier || afterLazyMark || close == i + 1 || p[i + 1] == ',')
                return std::nullopt;
            out.append(p, i, close + 1 - i);
            quantifier = true;
            i = close + 1;
        } else if (c == '[') {
            ++i;
            out += '[';
            if (i < p.size() && p[i] == '^') {
                out += '^';
                ++i;
            }
            if (i >= p.size() || p[i] == ']') return std::nullopt;
            while (i < p.size() && p[i] != ']') {
                auto first = readClassAtom(p, i);
                if (!first) return std::nullopt;
                if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
                    ++i;
                    auto last = readClassAtom(p, i);
                    if (!last || first->isClass || last->isClass) return std::nullopt;
                    if (first->value >= 0x80 || last->value >= 0x80 || first->value > last->value)
                        return std::nullopt;
                    appendHexEscape(out, first->value);
                    out += '-';
                    appendHexEscape(out, last->value);
                } else if (first->isClass) {
                    out += '\\';
                    out += first->classLetter;
                } else {
                    appendHexEscape(out, first->value);
                }
            }
            if (i >= p.size()) return std::nullopt;
            out += ']';
            ++i;
        } else if (isAsciiAlnum(c) || c >= 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            appendHexEscape(out, c);
            ++i;
        }
        afterQuantifier = quantifier;
        afterLazyMark = lazyMark;
    }
    return out;
}

// Both compiled forms of one pattern. The standard form decides validity (and
// the exception an invalid pattern raises); matching uses the Boost form, whose
// matcher keeps its backtracking state on the heap instead of recursing once
// per repeated character.
struct CompiledPattern {
    std::regex standard;
    std::unique_ptr<boost::regex> nonRecursive;  // null: the standard engine matches
};

// Patterns come from a fixed set in the library's code, so the cache stays small.
struct RegexCache {
    std::shared_mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<const CompiledPattern>> compiled;
};

RegexCache& regexCache() {
    static RegexCache cache;
    return cache;
}

const CompiledPattern& compiledPattern(const std::string& pattern) {
    RegexCache& cache = regexCache();
    {
        std::shared_lock lock(cache.mutex);
        auto it = cache.compiled.find(pattern);
        if (it != cache.compiled.end()) return *it->second;
    }
    auto entry = std::make_unique<CompiledPattern>();
    entry->standard.imbue(std::locale::classic());
    entry->standard.assign(pattern, std::regex::ECMAScript);
    if (auto translated = toNonRecursiveSyntax(pattern)) {
        try {
            auto re = std::make_unique<boost::regex>();
            re->imbue(std::locale::classic());
            re->assign(*translated, boost::regex::perl);
            if (re->mark_count() == entry->standard.mark_count())
                entry->nonRecursive = std::move(re);
        } catch (const std::exception&) {
            // Left to the standard engine.
        }
    }
    std::unique_lock lock(cache.mutex);
    auto [it, inserted] = cache.compiled.try_emplace(pattern, std::move(entry));
    return *it->second;
}

// Calls onMatch(match) for every match as std::sregex_iterator would visit
// them: non-overlapping, left to right; after an empty match a non-empty match
// at the same position is tried first, then the search moves on by one byte.
// The match's prefix runs from the end of the previous match.
template <typename OnMatch>
std::string::const_iterator forEachMatch(const std::string& text, const CompiledPattern& compiled,
                                         OnMatch&& onMatch) {
    const auto begin = text.cbegin(), end = text.cend();
    auto last = begin;
    if (!compiled.nonRecursive) {
        for (std::sregex_iterator it(begin, end, compiled.standard), stop; it != stop; ++it) {
            onMatch(*it);
            last = (*it)[0].second;
        }
        return last;
    }
    const boost::regex& re = *compiled.nonRecursive;
    namespace bc = boost::regex_constants;
    boost::smatch found;
    // Boost gives up on a search that visits too many states or needs too much
    // backtracking memory, with a std::runtime_error; the caller sees the
    // standard engine's error for the same conditions instead.
    auto search = [&](std::string::const_iterator from, bc::match_flag_type flags) {
        try {
            return boost::regex_search(from, end, found, re, flags, begin);
        } catch (const boost::regex_error& e) {
            throw std::regex_error(e.code() == bc::error_stack ? std::regex_constants::error_stack
                                                               : std::regex_constants::error_complexity);
        } catch (const std::runtime_error&) {
            throw std::regex_error(std::regex_constants::error_complexity);
        }
    };
    std::smatch match;
    bool ok = search(begin, bc::match_default);
    while (ok) {
        StdMatchWriter::assign(match, found, begin, last, end);
        onMatch(match);
        const auto matchEnd = found[0].second;
        const bool empty = found[0].first == matchEnd;
        last = matchEnd;
        if (!empty) {
            ok = search(matchEnd, bc::match_default);
        } else if (matchEnd == end) {
            break;
        } else {
            ok = search(matchEnd, bc::match_not_null | bc::match_continuous) ||
                 search(std::next(matchEnd), bc::match_default);
        }
    }
    return last;
}

}  // namespace

const std::regex& compiledRegex(const std::string& pattern) {
    return compiledPattern(pattern).standard;
}

std::string regexReplaceFormat(const std::string& text, const std::string& pattern,
                               const std::string& format) {
    try {
        const CompiledPattern& compiled = compiledPattern(pattern);
        std::string out;
        out.reserve(text.size());
        auto last = forEachMatch(text, compiled, [&](const std::smatch& m) {
            out.append(m.prefix().first, m.prefix().second);
            m.format(std::back_inserter(out), format);
        });
        out.append(last, text.cend());
        return out;
    } catch (...) {
        return text;
    }
}

std::string regexReplaceCallback(const std::string& text, const std::string& pattern,
                                 const RegexCallback& callback) {
    const CompiledPattern& compiled = compiledPattern(pattern);
    std::string out;
    out.reserve(text.size());
    const auto last = forEachMatch(text, compiled, [&](const std::smatch& m) {
        out.append(m.prefix().first, m.prefix().second);
        out += callback(m);
    });
    out.append(last, text.cend());
    return out;
}

std::string replaceLiteralAll(const std::string& text, const std::string& from,
                              const std::string& to) {
    if (from.empty()) return text;
    std::string out;
    out.reserve(text.size());
    size_t last = 0;
    for (size_t found = text.find(from); found != std::string::npos;
         found = text.find(from, last)) {
        out.append(text, last, found - last);
        out += to;
        last = found + from.size();
    }
    out.append(text, last, std::string::npos);
    return out;
}

std::string collapseSpaces(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

std::string trimWhitespace(const std::string& text) {
    auto isTrimmed = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t begin = 0, end = text.size();
    while (begin < end && isTrimmed(text[begin])) ++begin;
    while (end > begin && isTrimmed(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

int utf8SequenceLength(const std::string& text, size_t pos) {
    if (pos >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

uint32_t decodeUtf8At(const std::string& text, size_t& pos) {
    if (pos >= text.size()) return kReplacementCharacter;
    const auto lead = static_cast<unsigned char>(text[pos]);
    int following;
    uint32_t value;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        following = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        following = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        following = 3;
        value = lead & 0x07;
    } else {
        ++pos;
        return kReplacementCharacter;
    }
    ++pos;
    for (int k = 0; k < following; ++k) {
        if (pos >= text.size()) return kReplacementCharacter;
        const auto c = static_cast<unsigned char>(text[pos]);
        if ((c & 0xC0) != 0x80) return kReplacementCharacter;
        value = (value << 6) | (c & 0x3F);
        ++pos;
    }
    return value;
}

uint32_t codePointAt(const std::string& text, size_t pos) {
    return decodeUtf8At(text, pos);
}

bool isHebrewLetter(uint32_t codePoint) {
    return codePoint >= 0x05D0 && codePoint <= 0x05EA;
}

bool isHebrewLetterAt(const std::string& text, size_t pos) {
    return isHebrewLetter(codePointAt(text, pos));
}

int countHebrewLetters(const std::string& text, size_t pos) {
    int count = 0;
    while (pos < text.size()) {
        size_t next = pos;
        if (!isHebrewLetter(decodeUtf8At(text, next))) break;
        ++count;
        pos += static_cast<size_t>(utf8SequenceLength(text, pos));
    }
    return count;
}

bool isAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

std::string intToString(int value) {
    return std::to_string(value);
}

}  // namespace marknet
