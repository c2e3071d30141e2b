/*
 * Rewrites raw text for the phonetizer through a fixed chain of passes in normalizeHebrew, where a
 * pass takes the whole string and returns a new one. The passes share no state, so the text is
 * their only link and their order matters: phone numbers, times and dates are read while their
 * dashes, colons and slashes still stand, and the marks left over become pauses, words or spaces
 * afterwards. The dash and slash rules run on scanDashes, which hands them the output so far and
 * the position of the mark. Positions are byte offsets into UTF-8, with a Hebrew letter taking two
 * bytes.
 */
#include "HebrewNormaliser.h"

#include "ClauseCommas.h"
#include "NormaliserTables.h"
#include "NumericDates.h"
#include "NumericPatterns.h"
#include "TextOperations.h"
#include "TimeDateReadings.h"

#include <algorithm>
#include <cstdint>

namespace marknet {
namespace {

bool isDigitByte(char c) {
    return isAsciiDigit(static_cast<unsigned char>(c));
}

bool isLetterByte(char c) {
    return isAsciiLetter(static_cast<unsigned char>(c));
}

bool isSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

// Length of the character at pos, never past the end and never 0.
size_t charLength(const std::string& text, size_t pos) {
    return std::min<size_t>(std::max(1, utf8SequenceLength(text, pos)), text.size() - pos);
}

// Hebrew letters at the end of out, read backwards two bytes at a time.
int trailingHebrewLetters(const std::string& out) {
    int count = 0;
    size_t end = out.size();
    while (end >= 2 && isHebrewLetterAt(out, end - 2)) {
        ++count;
        end -= 2;
    }
    return count;
}

bool endsWithPrefixLetter(const std::string& out) {
    if (out.size() < 2) return false;
    for (const char* q : tables::kPrefixLetters)
        if (out.compare(out.size() - 2, 2, q) == 0) return true;
    return false;
}

std::string replaceAll(std::string text, std::initializer_list<const char*> from, const char* to) {
    for (const char* f : from) text = replaceLiteralAll(text, f, to);
    return text;
}

// Runs `onDash` at every '-' (its result is emitted in place of the dash);
// every other character is copied whole.
template <typename OnDash>
std::string scanDashes(const std::string& text, char mark, OnDash onDash) {
    // A rule looks left at out, which is already rewritten, and right at the untouched source. The
    // mark must be ASCII ('-' or '/' here), as it is compared with a single byte.
    std::string out;
    out.reserve(text.size() + 16);
    size_t p = 0;
    while (p < text.size()) {
        if (text[p] == mark) {
            out += onDash(out, p);
            ++p;
            continue;
        }
        const size_t len = charLength(text, p);
        out.append(text, p, len);
        p += len;
    }
    return out;
}

// A hyphen or en dash with blanks on both sides becomes a comma pause: "a - b" gives "a , b". If a
// digit stands next to the blanks, as in "10 - 12", the dash stays for the number passes.
std::string spacedDashesToCommas(const std::string& text) {
    const size_t n = text.size();
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        if (!isSpaceOrTab(text[i])) {
            out += text[i++];
            continue;
        }
        const size_t b = i;
        while (i < n && isSpaceOrTab(text[i])) ++i;
        size_t dash = 0;
        if (i < n && text[i] == '-')
            dash = 1;
        else if (i + 2 < n && text.compare(i, 3, "\u2013") == 0)
            dash = 3;
        if (dash == 0) {
            out.append(text, b, i - b);
            continue;
        }
        const size_t j = i + dash;
        size_t k = j;
        while (k < n && isSpaceOrTab(text[k])) ++k;
        if (k == j || (b > 0 && isDigitByte(text[b - 1])) || (k < n && isDigitByte(text[k]))) {
            // Only the blanks are copied. i still points at the dash, which the next rounds copy
            // as ordinary bytes.
            out.append(text, b, i - b);
            continue;
        }
        out += " , ";
        i = k;
    }
    return out;
}

// Both sides need at least two Hebrew letters, so a one-letter prefix keeps its dash for
// markPrefixDashes.
std::string compoundDashesToSpaces(const std::string& text) {
    return scanDashes(text, '-', [&text](const std::string& out, size_t p) {
        const bool spaced = trailingHebrewLetters(out) >= 2 && countHebrewLetters(text, p + 1) >= 2;
        return std::string(spaced ? " " : "-");
    });
}

// One Latin letter is enough on its side, but the Hebrew side needs two. A single Hebrew letter
// before a Latin word is left to the prefix rule.
std::string latinHebrewDashesToSpaces(const std::string& text) {
    return scanDashes(text, '-', [&text](const std::string& out, size_t p) {
        const bool latinBefore = !out.empty() && isLetterByte(out.back());
        const bool latinAfter = p + 1 < text.size() && isLetterByte(text[p + 1]);
        const bool spaced = (latinBefore && countHebrewLetters(text, p + 1) >= 2) ||
                            (trailingHebrewLetters(out) >= 2 && latinAfter);
        return std::string(spaced ? " " : "-");
    });
}

// What stands before the dash decides: a prefix letter keeps it and gains a space, another Hebrew
// letter has it replaced by a space, and anything else keeps it, so "13-15" is unchanged.
std::string dashesBeforeDigits(const std::string& text) {
    return scanDashes(text, '-', [&text](const std::string& out, size_t p) {
        if (!(p + 1 < text.size() && isDigitByte(text[p + 1]))) return std::string("-");
        // Without this check out.size() - 2 below would wrap around on a short output.
        if (out.size() < 2) return std::string("-");
        if (endsWithPrefixLetter(out)) return std::string("- ");
        if (isHebrewLetterAt(out, out.size() - 2)) return std::string(" ");
        return std::string("-");
    });
}

std::string semicolonsAndColons(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A colon directly before a digit is kept, so "12:30" stays whole, while "a: b" gets a
        // comma. The extra blanks are collapsed later.
        if (c == ';' || (c == ':' && !(i + 1 < text.size() && isDigitByte(text[i + 1]))))
            out += " , ";
        else
            out += c;
    }
    return out;
}

// Between two Hebrew words of at least two letters the slash is read as a word. Next to a digit it
// stays, as in "3/4", and otherwise it becomes a comma, so "a/b" gives "a,b".
std::string slashesToWords(const std::string& text) {
    return scanDashes(text, '/', [&text](const std::string& out, size_t p) {
        if (trailingHebrewLetters(out) >= 2 && countHebrewLetters(text, p + 1) >= 2)
            return std::string(tables::kSlashOrWord);
        const bool digitNear = (!out.empty() && isDigitByte(out.back())) ||
                               (p + 1 < text.size() && isDigitByte(text[p + 1]));
        return std::string(digitNear ? "/" : ",");
    });
}

// Neither an ASCII letter, digit nor '_', and not within a Hebrew word.
bool isWordBoundaryAt(const std::string& text, size_t pos) {
    const char c = text[pos];
    return !isLetterByte(c) && !isDigitByte(c) && c != '_' && !isHebrewLetterAt(text, pos);
}

// Two single Hebrew letters with a dot between them, with or without spaces after it, lose the dot
// and are set apart by one space. Both must stand alone, so a word that ends a sentence before
// another word is not touched.
std::string joinInitials(const std::string& text) {
    const size_t n = text.size();
    std::string out;
    out.reserve(n);
    // Text before last is already in out. A match copies the stretch from last up to p, and the
    // tail is copied after the loop.
    size_t last = 0, p = 0;
    while (p + 1 < n) {
        const size_t len = charLength(text, p);
        if (isHebrewLetterAt(text, p)) {
            // A preceding Hebrew letter would start two bytes back, hence the look at p - 2, which
            // is skipped when fewer than two bytes come before.
            const bool before =
                p == 0 || (!isLetterByte(text[p - 1]) && !isDigitByte(text[p - 1]) &&
                           text[p - 1] != '_' && (p < 2 || !isHebrewLetterAt(text, p - 2)));
            if (before && p + len < n && text[p + len] == '.') {
                size_t q = p + len + 1;
                while (q < n && text[q] == ' ') ++q;
                if (q < n && isHebrewLetterAt(text, q)) {
                    const size_t m = charLength(text, q);
                    const size_t r = q + m;
                    // The end of the text is tested first because isWordBoundaryAt reads the byte
                    // at its position.
                    if (r == n || isWordBoundaryAt(text, r)) {
                        out.append(text, last, p - last);
                        out.append(text, p, len);
                        out += ' ';
                        out.append(text, q, m);
                        p = last = r;
                        continue;
                    }
                }
            }
        }
        p += len;
    }
    out.append(text, last, std::string::npos);
    return out;
}

bool isLetterAt(const std::string& text, size_t pos) {
    return isLetterByte(text[pos]) || isHebrewLetterAt(text, pos);
}

// A sign written right after a number (15°C): outside ASCII and the Hebrew
// block, neither a letter nor a digit of this text.
bool isSymbolAt(const std::string& text, size_t pos) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) return false;
    const uint32_t c = codePointAt(text, pos);
    // Leaving out the whole Hebrew block means that a vowel point after a digit is not taken for a
    // sign.
    return c != 0xFFFD && (c < 0x0590 || c > 0x05FF);
}

// Puts a space where a letter meets a digit, in either order, and between a digit and a following
// non-ASCII sign: "abc12" gives "abc 12" and "15°C" gives "15 °C". ASCII signs after a digit are
// not separated.
std::string separateLettersAndDigits(const std::string& text) {
    const size_t n = text.size();
    std::string out;
    out.reserve(n + n / 8);
    size_t p = 0;
    while (p < n) {
        const size_t len = charLength(text, p);
        out.append(text, p, len);
        const size_t next = p + len;
        if (next < n) {
            const bool curLetter = isLetterAt(text, p), curDigit = isDigitByte(text[p]);
            // A sign glued to a number is set apart too, so that a word made
            // of the sign and a letter after it ("°C") does not take the
            // number's digits with it.
            if ((curLetter && isDigitByte(text[next])) ||
                (curDigit && (isLetterAt(text, next) || isSymbolAt(text, next))))
                out += ' ';
        }
        p = next;
    }
    return out;
}

// The common vulgar fraction characters and their words.
struct FractionWord {
    const char* character;
    const char* words;
};
constexpr FractionWord kFractionCharacters[] = {
    {"\u00BD", "חצי"},          {"\u2153", "שליש"},         {"\u2154", "שני שלישים"},
    {"\u00BC", "רבע"},          {"\u00BE", "שלושה רבעים"},  {"\u2155", "חמישית"},
    {"\u2156", "שתי חמישיות"},  {"\u2157", "שלוש חמישיות"}, {"\u2158", "ארבע חמישיות"},
    {"\u2159", "שישית"},        {"\u215A", "חמש שישיות"},   {"\u2150", "שביעית"},
    {"\u215B", "שמינית"},       {"\u215C", "שלוש שמיניות"}, {"\u215D", "חמש שמיניות"},
    {"\u215E", "שבע שמיניות"},  {"\u2151", "תשיעית"},       {"\u2152", "עשירית"},
};

// A fraction character becomes its words, which no later step drops, joined
// by "and" to a whole number written right before it (1½ is "one and a half").
std::string fractionCharactersToWords(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    size_t p = 0;
    while (p < text.size()) {
        const size_t len = charLength(text, p);
        const FractionWord* found = nullptr;
        // The fraction characters are all multi-byte, so ASCII text skips the table.
        if (len > 1)
            for (const FractionWord& row : kFractionCharacters)
                if (text.compare(p, len, row.character) == 0) found = &row;
        if (found == nullptr) {
            out.append(text, p, len);
        } else {
            const bool afterNumber = !out.empty() && isDigitByte(out.back());
            // The added blanks may double existing ones, which does no harm because
            // insertClauseCommas runs next and rejoins the tokens with single spaces.
            out += afterNumber ? " \u05D5" : " ";
            out += found->words;
            out += ' ';
        }
        p += len;
    }
    return out;
}

}  // namespace

std::string markPrefixDashes(const std::string& text) {
    const size_t n = text.size();
    std::string out;
    out.reserve(n + 8);
    size_t p = 0;
    while (p < n) {
        bool matched = false;
        // The prefix letter takes bytes p and p + 1, the dash p + 2, and a letter must follow.
        // After the rewrite a space follows the dash, so a second run leaves the result as it is.
        if (p + 3 < n && text[p + 2] == '-' &&
            (isLetterByte(text[p + 3]) || isHebrewLetterAt(text, p + 3))) {
            for (const char* q : tables::kPrefixLetters) {
                if (text.compare(p, 2, q) == 0) {
                    out += q;
                    out += "- ";
                    p += 3;
                    matched = true;
                    break;
                }
            }
        }
        if (matched) continue;
        const size_t len = charLength(text, p);
        out.append(text, p, len);
        p += len;
    }
    return out;
}

std::string normalizeHebrew(const std::string& input) {
    // Has to come before insertClauseCommas, which splits at ASCII whitespace only and would keep
    // these spaces inside a token.
    std::string t = replaceAll(input, {"\u00A0", "\u2009", "\u2003", "\u2002"}, " ");
    // Runs while whole numbers are still digits, since the joining "and" depends on a digit right
    // before the fraction character.
    t = fractionCharactersToWords(t);
    t = insertClauseCommas(t);
    t = spacedDashesToCommas(t);
    // Coming after spacedDashesToCommas, this keeps a maqaf with blanks around it from turning
    // into a comma, while a maqaf between words is still handled by the dash passes below.
    t = replaceLiteralAll(t, "\u05BE", "-");
    // Removes the commas within numbers before the digit passes, which would otherwise meet
    // separate groups: "1,234,567" becomes "1234567".
    t = regexReplaceFormat(t, R"((\d),(\d))", "$1$2");
    t = compoundDashesToSpaces(t);
    t = markPrefixDashes(t);
    t = latinHebrewDashesToSpaces(t);
    // Both plus variants become the ASCII sign that the phone pattern below looks for.
    t = replaceLiteralAll(t, "\uFB29", "+");
    t = replaceLiteralAll(t, "\uFF0B", "+");
    // The plus may stand before or after the number. Between the first and last digit come 6 to 17
    // digits, blanks or dashes, so the shortest match has 8 characters besides the plus.
    t = regexReplaceCallback(t, R"(\+\d[\d\s\-]{6,17}\d|\d[\d\s\-]{6,17}\d\+)",
                             onInternationalPhoneMatch);
    t = regexReplaceCallback(t, R"(\b\d{10,}\b)", onLongDigitRunMatch);
    // From here the passes take their digits in turn, each seeing only what the earlier ones left.
    // Moving one changes which reading an ambiguous number gets.
    t = replacePhoneNumbers(t);
    t = replaceDurations(t);
    t = replaceClockTimes(t);
    t = replaceNumericDates(t);
    t = expandShortYears(t);
    t = replaceFractions(t);
    t = replaceDayMonthNumbers(t);
    t = replaceDecimals(t);
    t = spellDigitStrings(t);
    // Sets quotes at the edge of a word apart with blanks, while a quote inside a word, as in a
    // Hebrew acronym, stays attached.
    t = replaceLiteralAll(t, " \"", " \" ");
    t = replaceLiteralAll(t, "\" ", " \" ");
    t = replaceLiteralAll(t, "\t", " ");
    // Waits until the number passes are done, because it removes or spaces dashes that stand
    // before digits.
    t = dashesBeforeDigits(t);
    t = replaceAll(t, {"\u201C", "\u201D", "\u201E", "\u201F", "\u00AB", "\u00BB"}, "\"");
    t = replaceLiteralAll(t, "\u2014", ",");
    t = replaceLiteralAll(t, "|", ",");
    // Brackets become pauses, and the neighbouring commas this can create are merged further down.
    t = replaceAll(t, {"(", ")", "[", "]", "{", "}"}, ",");
    t = semicolonsAndColons(t);
    for (const auto& w : tables::kSymbolWords) t = replaceLiteralAll(t, w.key, w.value);
    // Comes before joinInitials, which accepts just one dot between two letters.
    t = regexReplaceFormat(t, R"(\.{2,})", ".");
    for (const auto& w : tables::kMarkWords) t = replaceLiteralAll(t, w.key, w.value);
    t = replaceAll(t, {"'", "\u2018", "\u2019", "\u05F3", "\u02BC", "`"}, "'");
    // Gershayim turn into an apostrophe and not a straight quote, so the step that removes quote
    // pairs does not see them.
    t = replaceLiteralAll(t, "\u05F4", "'");
    t = slashesToWords(t);
    t = joinInitials(t);
    t = separateLettersAndDigits(t);
    // Merges pauses that met through the replacements: "a); b" has become "a, ,  b" and ends as
    // "a, b" once the spaces are collapsed.
    t = regexReplaceFormat(t, R"(,\s*,+)", ",");
    t = collapseSpaces(t);
    // Drops the quotes around a quotation and keeps its text. The lookahead leaves the following
    // blank or mark in place, so that blank can also open the next match. An empty pair does not
    // match, as one character is required inside.
    t = regexReplaceFormat(t, R"re(\s"([^"]+?)"(?=\s|,|[.!?]|$))re", " $1");
    // Catches a prefix, dash and letter that came together only through the passes since the first
    // call.
    t = markPrefixDashes(t);
    // Needed again because removing quotes leaves double blanks, and the result must not contain a
    // run of spaces.
    t = collapseSpaces(t);
    return trimWhitespace(t);
}

}  // namespace marknet
