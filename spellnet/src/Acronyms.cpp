/*
 * Spells known acronyms as separate characters and turns lone letters into their French names.
 * Both passes find candidates with an expression and let a callback choose the replacement:
 * lookupAcronym for spellAcronyms, nameLetter for nameSingleLetters. Run on the result of the
 * first, the second turns "P D F" into "pé dé èf". All-digit acronyms are also checked against the
 * text around them, so that a piece of a longer number stays as written.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "FrenchPasses.h"

namespace spellnet {
namespace {

// The keys serve twice, as the branches of the search pattern and for the lookup of what it
// matched. The lookup is case-sensitive, hence separate entries for "FAQ" and "faq".
const std::map<std::string, std::string>& acronymTable()
{
    static const std::map<std::string, std::string> table = {
        {"RAMQ", "R A M Q"},     {"CLSC", "C L S C"},         {"CHSLD", "C H S L D"}, {"CISSS", "C I S S S"},
        {"CIUSSS", "C I U S S S"}, {"GMF", "G M F"},          {"PDF", "P D F"},       {"SAAQ", "S A A Q"},
        {"CNESST", "C N E S S T"}, {"SPVM", "S P V M"},       {"VPN", "V P N"},       {"SIM", "S I M"},
        {"SMS", "S M S"},        {"SQ", "S Q"},               {"IMC", "I M C"},       {"STM", "S T M"},
        {"911", "9 1 1"},        {"9-1-1", "9 1 1"},          {"811", "8 1 1"},       {"8-1-1", "8 1 1"},
        {"FAQ", "F A Q"},        {"faq", "f a q"},            {"ID", "I D"},          {"VIP", "V I P"},
        {"vip", "v i p"},        {"QC", "Q C"},               {"qc", "q c"},
    };
    return table;
}

const std::map<char, std::string>& letterNames()
{
    static const std::map<char, std::string> names = {
        {'a', "a"},  {'b', "bé"}, {'c', "cé"}, {'d', "dé"},  {'e', "eu"}, {'f', "èf"}, {'g', "gé"},
        {'h', "ach"}, {'i', "i"}, {'j', "ji"}, {'k', "ka"},  {'l', "èl"}, {'m', "èm"}, {'n', "èn"},
        {'o', "o"},  {'p', "pé"}, {'q', "ku"}, {'r', "èr"},  {'s', "ès"}, {'t', "té"}, {'u', "u"},
        {'v', "vé"}, {'w', "double vé"}, {'x', "iks"}, {'y', "i grec"}, {'z', "zède"},
    };
    return names;
}

// False past the end of the text, so callers may probe positions after a match without checking
// the length.
bool isDigitByte(const std::string& text, size_t p) { return p < text.size() && text[p] >= '0' && text[p] <= '9'; }

bool isGroupBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the digits from `start` to `end` are one group of a number rather
// than a number of their own: a digit and a space, "." or "," stand right
// before them ("94 911", "12.811", "3,911"); or a decimal mark and a digit
// follow ("911,5"); or spaces and a group of exactly three digits follow
// ("911 234"), as the digit groups are joined later.
bool isGroupOfANumber(const std::string& text, size_t start, size_t end)
{
    if (start > 0) {
        size_t p = start - 1;
        if (text[p] == '.' || text[p] == ',') {
            if (p > 0 && isDigitByte(text, p - 1))
                return true;
        } else if (isGroupBlank(text[p])) {
            // Passes over the whole run of blanks. In "12, 911" it stops after the comma, which is
            // no digit, so "911" is still spelled.
            while (p > 0 && isGroupBlank(text[p - 1]))
                --p;
            if (p > 0 && isDigitByte(text, p - 1))
                return true;
        }
    }
    // The digit is required because a dot may just end the sentence: "911." is still spelled.
    if (end < text.size() && (text[end] == '.' || text[end] == ',') && isDigitByte(text, end + 1))
        return true;
    size_t q = end;
    while (q < text.size() && isGroupBlank(text[q]))
        ++q;
    // The fourth position must not be a digit: "911 234" is one number, but in "911 2345" the
    // "911" stands alone.
    return q > end && isDigitByte(text, q) && isDigitByte(text, q + 1) && isDigitByte(text, q + 2) &&
           !isDigitByte(text, q + 3);
}

}  // namespace

std::string lookupAcronym(const Match& match, const std::string& input)
{
    // The look-arounds of the pattern take no characters, so match.start and match.end enclose
    // exactly this key. "9-1-1" contains dashes and therefore skips the number test below.
    const std::string key = match.group(1, input);
    // The emergency numbers ("911", "811") are spelled only standing alone:
    // as a group of a longer number they are read with it.
    if (key.find_first_not_of("0123456789") == std::string::npos && isGroupOfANumber(input, match.start, match.end))
        return key;
    const auto found = acronymTable().find(key);
    return found != acronymTable().end() ? found->second : key;
}

std::string nameLetter(const Match& match, const std::string& input)
{
    const std::string letter = match.group(1, input);
    // Lowercase "y" stays, as in "il y a"; a capital "Y" goes on and becomes "i grec".
    if (letter.size() != 1 || letter == "y")
        return letter;
    char c = letter[0];
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    const auto found = letterNames().find(c);
    return found != letterNames().end() ? found->second : letter;
}

std::string spellAcronyms(const std::string& text)
{
    std::vector<std::string> keys;
    for (const auto& entry : acronymTable())
        keys.push_back(entry.first);
    // Alternation tries its branches in order, so a key that begins another one must come after
    // it.
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string alternation;
    for (const std::string& key : keys) {
        if (!alternation.empty())
            alternation += '|';
        alternation += escapeRegex(key);
    }
    const Regex* regex =
        getCachedRegex("(?<![A-Za-z0-9_\\x80-\\xFF])(" + alternation + ")(?![A-Za-z0-9_\\x80-\\xFF])", "");
    return squeezeBlanks(replaceEach(*regex, text, lookupAcronym));
}

std::string nameSingleLetters(const std::string& text)
{
    // Apostrophe and dash are barred as neighbours, which leaves the "l" of "l'eau" and the "t" of
    // "a-t-il" alone. Neighbours are tested but not consumed, so letters separated by a single
    // blank can all match.
    static const Regex* const loneLetter =
        getCachedRegex("(?<![A-Za-z0-9_\\x80-\\xFF'\\-])([A-Za-z])(?![A-Za-z0-9_\\x80-\\xFF'\\-])", "");
    return replaceEach(*loneLetter, text, nameLetter);
}

}  // namespace spellnet
