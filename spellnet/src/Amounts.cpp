#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FrenchPasses.h"

namespace spellnet {
namespace {

// The most groups of three digits one amount may hold. Far more than any
// number has (the largest read as a number has seven); a longer run of groups
// is no amount. Bounding the repeat keeps each try of an amount short: the
// matcher saves states for every group it may give back, and on a long run
// it gave up with an error, failing the whole text.
constexpr size_t kMaxAmountGroups = 100;

// Shared by the currency rules: digit groups of three with at most two
// decimals, or any run of digits with at most two decimals.
const std::string kAmount = "-?\\d{1,3}(?:[.,\\s]\\d{3}){0," + std::to_string(kMaxAmountGroups) +
                            "}(?:[.,]\\d{1,2})?|-?\\d+(?:[.,]\\d{1,2})?";

// Sign groups match whole signs (the engine works on bytes, so no bracket class).
const char* const kSign = "(\\$|€|£)";
const char* const kSignOrCent = "(\\$|€|£|¢)";

std::string signWord(const std::string& sign)
{
    if (sign == "€")
        return "euros";
    if (sign == "£")
        return "livres";
    if (sign == "¢")
        return "centimes";
    return "dollars";
}

const std::map<std::string, std::string>& currencyCodes()
{
    static const std::map<std::string, std::string> codes = {
        {"CAD", "dollars canadiens"}, {"CA", "dollars canadiens"},   {"USD", "dollars américains"},
        {"US", "dollars américains"}, {"EUR", "euros"},              {"GBP", "livres sterling"},
        {"AUD", "dollars australiens"}, {"CHF", "francs suisses"},   {"JPY", "yens"},
    };
    return codes;
}

// White space as \s may take it (0x85 and 0xA0 too, as in a single-byte locale).
bool isMatchSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0; }

// "$", "€" (E2 82 AC), "£" (C2 A3) or "¢" (C2 A2) at p.
bool signAt(const std::string& text, size_t p)
{
    const auto c = static_cast<unsigned char>(text[p]);
    if (c == '$')
        return true;
    if (c == 0xC2)
        return p + 1 < text.size() && (text[p + 1] == '\xA3' || text[p + 1] == '\xA2');
    return c == 0xE2 && text.compare(p, 3, "€") == 0;
}

// A currency or cent sign, or the first white space of a run that a digit,
// "-" or a sign follows. (A match never ends on white space, so a search
// never starts inside such a run.)
// Whether p is the first white space of a run and `follows` holds for the
// first character after the run.
template <class Follows>
bool firstSpaceOfRunBefore(const std::string& text, size_t p, Follows follows)
{
    if (!isMatchSpace(static_cast<unsigned char>(text[p])) ||
        (p > 0 && isMatchSpace(static_cast<unsigned char>(text[p - 1]))))
        return false;
    size_t q = p + 1;
    while (q < text.size() && isMatchSpace(static_cast<unsigned char>(text[q])))
        ++q;
    return q < text.size() && follows(q);
}

bool leadsNumber(const std::string& text, size_t p)
{
    return signAt(text, p) || firstSpaceOfRunBefore(text, p, [&text](size_t q) {
               return isAsciiDigit(static_cast<unsigned char>(text[q])) || text[q] == '-' || signAt(text, q);
           });
}

// As leadsNumber, or "-", or one of the last three digits of a run.
bool leadsAmount(const std::string& text, size_t p)
{
    if (digitAt(text, p)) {
        for (size_t k = 1; k <= 3; ++k)
            if (p + k >= text.size() || !isAsciiDigit(static_cast<unsigned char>(text[p + k])))
                return true;
        return false;
    }
    return text[p] == '-' || leadsNumber(text, p);
}

// "CA$" or "US$" at p, or the first white space of a run that one follows.
bool leadsCodedDollar(const std::string& text, size_t p)
{
    auto codedAt = [&text](size_t q) { return text.compare(q, 3, "CA$") == 0 || text.compare(q, 3, "US$") == 0; };
    return codedAt(p) || firstSpaceOfRunBefore(text, p, codedAt);
}

size_t nextCodedDollarStart(const std::string& text, size_t from, size_t)
{
    for (size_t p = from; p < text.size(); ++p)
        if (leadsCodedDollar(text, p))
            return p;
    return std::string::npos;
}

bool isGroupSeparator(unsigned char c) { return c == '.' || c == ',' || isMatchSpace(c); }

// The runs of digit groups that are no amount: each digit run joined to the
// next by one separator, the inner runs of exactly three digits (the amount's
// repeated group), more than kMaxAmountGroups joins in all. An amount is
// neither sought nor taken inside one. Marked once per text, on first use.
class LongGroupRuns {
public:
    bool covers(const std::string& text, size_t p)
    {
        mark(text);
        return p < marked_.size() && marked_[p];
    }

    // The first position at or after p outside every such run.
    size_t after(const std::string& text, size_t p)
    {
        mark(text);
        while (p < marked_.size() && marked_[p])
            ++p;
        return p;
    }

private:
    void mark(const std::string& text)
    {
        if (text_ == &text)
            return;
        text_ = &text;
        const size_t n = text.size();
        marked_.assign(n, false);
        auto digit = [&text](size_t q) { return isAsciiDigit(static_cast<unsigned char>(text[q])); };
        size_t i = 0;
        while (i < n) {
            if (!digit(i)) {
                ++i;
                continue;
            }
            const size_t first = i;
            size_t end = i;
            while (end < n && digit(end))
                ++end;
            size_t joins = 0;
            size_t next = end;  // where the search for the next run goes on
            while (end + 3 < n && isGroupSeparator(static_cast<unsigned char>(text[end])) && digit(end + 1)) {
                size_t runEnd = end + 1;
                while (runEnd < n && digit(runEnd))
                    ++runEnd;
                if (runEnd - (end + 1) < 3)
                    break;  // a short run begins runs of its own
                ++joins;
                const size_t runStart = end + 1;
                end = runEnd;
                next = end;
                if (runEnd - runStart > 3) {
                    next = runStart;  // a longer run ends this one and may begin the next
                    break;
                }
            }
            if (joins > kMaxAmountGroups)
                for (size_t q = first; q < end; ++q)
                    marked_[q] = true;
            i = next > first ? next : first + 1;
        }
    }

    const std::string* text_ = nullptr;
    std::vector<bool> marked_;
};

// A start finder that passes over the runs `runs` marks.
template <typename Finder>
StartFinder outside(LongGroupRuns& runs, Finder finder)
{
    return [&runs, finder](const std::string& text, size_t from, size_t searchStart) {
        size_t p = finder(text, from, searchStart);
        while (p != std::string::npos && runs.covers(text, p))
            p = finder(text, runs.after(text, p), searchStart);
        return p;
    };
}

// Takes a match only when its amount (group `amountGroup`) is outside the runs `runs` marks.
MatchFilter amountOutside(LongGroupRuns& runs, size_t amountGroup)
{
    return [&runs, amountGroup](const Match& match, const std::string& text) {
        const auto& amount = match.groups[amountGroup - 1];
        if (amount.first < 0)
            return true;
        size_t p = static_cast<size_t>(amount.first);
        if (p < text.size() && text[p] == '-')
            ++p;
        return !runs.covers(text, p);
    };
}

// A currency sign ("$", "€", "£") at p, or "CA$" / "US$" in any case.
bool leadsScaledAmount(const std::string& text, size_t p)
{
    if (text[p] == '$' || text.compare(p, 3, "€") == 0 || text.compare(p, 2, "£") == 0)
        return true;
    if (p + 2 >= text.size() || text[p + 2] != '$')
        return false;
    const char a = static_cast<char>(text[p] | 0x20), b = static_cast<char>(text[p + 1] | 0x20);
    return (a == 'c' && b == 'a') || (a == 'u' && b == 's');
}

size_t nextSignOrCodedSign(const std::string& text, size_t from, size_t)
{
    for (size_t p = from; p < text.size(); ++p)
        if (leadsScaledAmount(text, p))
            return p;
    return std::string::npos;
}

// The scale a written abbreviation stands for ("k", "M", "Md"...; any case).
enum class Scale { Thousands, Millions, Billions };

Scale scaleOf(const std::string& abbreviation)
{
    std::string lower;
    for (char c : abbreviation)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "k")
        return Scale::Thousands;
    if (lower == "m")
        return Scale::Millions;
    return Scale::Billions;
}

// "8" "M" "€" -> "8 millions d'euros"; "1,5" "M" "$" "CA" -> "1,5 million de
// dollars canadiens"; "12" "k" "€" -> "12 mille euros". The amount stays in
// digits for the number rules; "million" and "milliard" are singular below 2.
std::string scaledAmountWords(const std::string& amount, const std::string& abbreviation, const std::string& sign,
                              const std::string& code)
{
    std::string currency = sign == "€" ? "euros" : sign == "£" ? "livres" : "dollars";
    std::string upperCode;
    for (char c : code)
        upperCode += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::string rest;  // a code that does not go with the sign stays as written
    if (!code.empty() && sign == "$")
        currency += upperCode.rfind("CA", 0) == 0 ? " canadiens" : " américains";
    else if (!code.empty())
        rest = " " + code;
    const Scale scale = scaleOf(abbreviation);
    if (scale == Scale::Thousands)
        return (amount == "1" ? std::string() : amount + " ") + "mille " + currency + rest;
    std::string integer = amount.substr(0, amount.find_first_of(".,"));
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
    const bool singular = integer.empty() || integer == "1";
    std::string words = scale == Scale::Millions ? "million" : "milliard";
    if (!singular)
        words += 's';
    return amount + " " + words + (currency[0] == 'e' ? " d'" : " de ") + currency + rest;
}

}  // namespace

std::string readScaledAmounts(const std::string& text)
{
    // A scale abbreviation joined to a currency sign after the amount
    // ("8 M€", "12 k€", "3 Md$ CA"), or a sign or coded dollar before it and
    // the abbreviation after ("US$5M", "€2,5 Md"). The abbreviations: k
    // (thousands), M (millions), Md, Mds, Mrd, Mrds and G (billions), in any case.
#define SCALE "(k|m|md|mds|mrd|mrds|g)"
// No letter or digit after: ASCII ones, or a Latin letter with an accent
// (lead bytes 0xC3-0xC5); punctuation and quote marks may follow.
#define NOT_WORD "(?![A-Za-z0-9_\\xC3-\\xC5])"
    static const Regex* const signAfter = getCachedRegex(
        "(?<![A-Za-z0-9_\\x80-\\xFF.,])(\\d+(?:[.,]\\d+)?) ?" SCALE " ?(€|\\$|£)(?: ?(cad|ca|usd|us)" NOT_WORD ")?" NOT_WORD,
        "i");
    static const Regex* const signBefore = getCachedRegex(
        "(?<![A-Za-z0-9_\\x80-\\xFF])(?:(ca|us)\\$|(€|\\$|£)) ?(\\d+(?:[.,]\\d+)?) ?" SCALE NOT_WORD, "i");
#undef SCALE
#undef NOT_WORD
    std::string out = replaceEachFrom(
        *signAfter, text,
        [](const std::string& t, size_t from, size_t searchStart) {
            return firstInEachRun(t, from, searchStart, isAsciiDigit, digitAt, nullptr);
        },
        [](const Match& m, const std::string& input) {
            return scaledAmountWords(m.group(1, input), m.group(2, input), m.group(3, input), m.group(4, input));
        });
    return replaceEachFrom(*signBefore, out, nextSignOrCodedSign, [](const Match& m, const std::string& input) {
        const std::string coded = m.group(1, input);
        return scaledAmountWords(m.group(3, input), m.group(4, input), coded.empty() ? m.group(2, input) : "$", coded);
    });
}

size_t nextNumberStart(const std::string& text, size_t from, size_t searchStart)
{
    return firstInEachRun(text, from, searchStart, isAsciiDigit, digitAt, leadsNumber);
}

size_t nextAmountStart(const std::string& text, size_t from, size_t searchStart)
{
    return firstInEachRun(text, from, searchStart, isAsciiDigit, digitAt, leadsAmount);
}

std::string stripDigitGrouping(const std::string& amount)
{
    static const Regex* const noBreakSpaces = getCachedRegex("\xC2\xA0|\xE2\x80\xAF", "");
    static const Regex* const spaces = getCachedRegex(" ", "");
    static const Regex* const groupComma = getCachedRegex("(?<=\\d),(?=\\d{3}\\b)", "");
    static const Regex* const groupDot = getCachedRegex("(?<=\\d)\\.(?=\\d{3}\\b)", "");
    std::string out = replaceAll(*noBreakSpaces, amount, " ");
    out = replaceAll(*spaces, out, "");
    out = replaceAll(*groupComma, out, "");
    return replaceAll(*groupDot, out, "");
}

std::string readCodedDollarAmount(const Match& match, const std::string& input)
{
    return match.group(1, input) + stripDigitGrouping(match.group(3, input)) + " " +
           (match.group(2, input) == "CA" ? "dollars canadiens" : "dollars américains");
}

std::string readAmountDollarCode(const Match& match, const std::string& input)
{
    const std::string code = match.group(3, input);
    const char* words = code == "CAD" || code == "CA" ? "dollars canadiens"
                        : code == "USD"                ? "dollars américains"
                        : code == "EUR"                ? "euros"
                                                       : "livres sterling";
    return match.group(1, input) + stripDigitGrouping(match.group(2, input)) + " " + words;
}

std::string readAmountWithCode(const Match& match, const std::string& input)
{
    const std::string code = match.group(4, input);
    const auto found = currencyCodes().find(code);
    return match.group(1, input) + stripDigitGrouping(match.group(3, input)) + " " +
           (found != currencyCodes().end() ? found->second : code);
}

std::string readAmountSymbolAfter(const Match& match, const std::string& input)
{
    return match.group(1, input) + stripDigitGrouping(match.group(2, input)) + " " + signWord(match.group(3, input));
}

std::string readAmountSymbolBefore(const Match& match, const std::string& input)
{
    const std::string sign = match.group(2, input);
    return match.group(1, input) + stripDigitGrouping(match.group(3, input)) + " " +
           (sign == "¢" ? std::string("dollars") : signWord(sign));
}

std::string readAmountsAndSymbols(const std::string& text)
{
    static const std::pair<const Regex*, const char*> symbols[] = {
        {getCachedRegex("&", ""), " et "},
        {getCachedRegex("%", ""), " pour cent "},
        {getCachedRegex("\\+", ""), " plus "},
        {getCachedRegex("=", ""), " égal "},
        {getCachedRegex("\\*", ""), " étoile "},
        {getCachedRegex("#", ""), " dièse "},
        {getCachedRegex("\\bpoint ca\\b", "i"), "point c a"},
        {getCachedRegex("\\bpoint qc\\b", "i"), "point q c"},
        {getCachedRegex("\\bpoint gc\\b", "i"), "point g c"},
    };
    std::string out = text;
    for (const auto& [regex, words] : symbols)
        out = replaceAll(*regex, out, words);

    // Each rule is tried only where its match may begin, each try on its own
    // (the matcher's allowance of saved states is per search), and never
    // inside a run of more digit groups than an amount holds.
    const std::string& amount = kAmount;
    {
        LongGroupRuns runs;
        out = replaceEachFrom(*getCachedRegex("(\\s*)\\b(CA|US)\\$\\s*(" + amount + ")\\b", ""), out,
                              outside(runs, nextCodedDollarStart), amountOutside(runs, 3), readCodedDollarAmount);
    }
    {
        LongGroupRuns runs;
        out = replaceEachFrom(*getCachedRegex("(\\s*)\\b(" + amount + ")\\s*\\$\\s*(CAD|CA|USD|EUR|GBP)\\b", ""), out,
                              outside(runs, nextAmountStart), amountOutside(runs, 2), readAmountDollarCode);
    }
    {
        // An amount read as groups of three may begin at any of the last
        // three digits of a run.
        LongGroupRuns runs;
        out = replaceEachFrom(*getCachedRegex("(\\s*)" + std::string(kSign) + "?\\s*(" + amount +
                                                  ")\\s+(CAD|USD|EUR|GBP|CA|US|AUD|CHF|JPY)\\b",
                                              ""),
                              out, outside(runs, nextAmountStart), amountOutside(runs, 3), readAmountWithCode);
    }
    {
        // The look-ahead tests the one byte after the sign: the bracket class
        // holds the raw bytes of the two dashes, so their lead byte 0xE2
        // passes (and so do the typographic quotes that close a quotation,
        // ’ and ”); a quote mark may close it too (", ', »).
        LongGroupRuns runs;
        out = replaceEachFrom(
            *getCachedRegex("(\\s*)\\b(" + amount + ")\\s*" + kSignOrCent + "(?=\\s|[)\\].,;:!?–—\"']|\xC2\xBB|$)", ""),
            out,
            outside(runs, nextAmountStart), amountOutside(runs, 2), readAmountSymbolAfter);
    }
    {
        LongGroupRuns runs;
        out = replaceEachFrom(*getCachedRegex("(\\s*)" + std::string(kSign) + "\\s*(" + amount + ")\\b", ""), out,
                              outside(runs, nextNumberStart), amountOutside(runs, 3), readAmountSymbolBefore);
    }
    return squeezeBlanks(out);
}

std::string shieldIsoDate(const Match& match, const std::string& input)
{
    return match.group(1, input) + "__ISOSEP__" + match.group(2, input) + "__ISOSEP__" + match.group(3, input);
}

std::string dashCodedCurrencyRange(const Match& match, const std::string& input)
{
    const std::string firstCode = match.group(1, input);
    std::string secondCode = match.group(3, input);
    if (secondCode.empty())
        secondCode = firstCode;
    return firstCode + "$" + match.group(2, input) + "–" + secondCode + "$" + match.group(4, input);
}

std::string dashSuffixSymbolRange(const Match& match, const std::string& input)
{
    return match.group(1, input) + match.group(2, input) + "–" + match.group(3, input) + match.group(4, input);
}

std::string dashSymbolRange(const Match& match, const std::string& input)
{
    return " " + match.group(1, input) + match.group(2, input) + "–" + match.group(3, input) + match.group(4, input);
}

std::string readCodedCurrencyRange(const Match& match, const std::string& input)
{
    return " " + match.group(1, input) + "$" + match.group(2, input) + " à " + match.group(3, input) + "$" +
           match.group(4, input);
}

std::string readSuffixSymbolRange(const Match& match, const std::string& input)
{
    const std::string firstSign = match.group(2, input);
    std::string secondSign = match.group(4, input);
    if (!firstSign.empty() && secondSign.empty())
        secondSign = firstSign;
    return " " + match.group(1, input) + firstSign + " à " + match.group(3, input) + secondSign;
}

std::string readSymbolRange(const Match& match, const std::string& input)
{
    const std::string firstSign = match.group(1, input);
    std::string secondSign = match.group(3, input);
    if (!firstSign.empty() && secondSign.empty())
        secondSign = firstSign;
    return " " + firstSign + match.group(2, input) + " à " + secondSign + match.group(4, input);
}

}  // namespace spellnet
