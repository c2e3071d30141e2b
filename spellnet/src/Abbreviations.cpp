/*
 * Expands written French abbreviations into words by plain text search, one table entry after
 * another. expandAbbreviations orders the entries from longest to shortest and passes the text
 * through replaceStandingAlone once per entry, so each pass works on the result of the one before.
 * A last expression folds the blanks this leaves into single spaces.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "FrenchPasses.h"

namespace spellnet {
namespace {

const std::vector<std::pair<std::string, std::string>>& abbreviationTable()
{
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"M.", "Monsieur"},       {"Mme", "Madame"},          {"Mlle", "Mademoiselle"},
        {"Dr.", "Docteur"},       {"Dr", "Docteur"},          {"s.v.p.", "s'il vous plaît"},
        {"Cie.", "Compagnie"},    {"bcp", "beaucoup"},        {"adj.", "adjectif"},
        {"adv.", "adverbe"},      {"auj.", "aujourd'hui"},    {"bât.", "bâtiment"},
        {"ex.", "exemple"},       {"sing.", "singulier"},     {"pl.", "pluriel"},
        {"c-à-d", "c'est-à-dire"}, {"etc.", "et cetera"},     {"St", "Saint"},
        {"Ste", "Sainte"},        {"blvd", "boulevard"},      {"boul.", "boulevard"},
        {"av.", "avenue"},        {"cdlt", "cordialement"},   {"qq ch", "quelque chose"},
        {"qq'un", "quelqu'un"},   {"qq", "quelque"},          {"n.f.", "nom féminin"},
        {"n.m.", "nom masculin"}, {"J.-C.", "Jésus Christ"},  {"hist.", "histoire"},
        {"incl.", "incluant"},    {"p.", "page"},             {"art.", "article"},
        {"no.", "numéro"},
    };
    return table;
}

// Bytes an abbreviation may not touch: letters, digits, "_" and every byte of
// a non-ASCII character.
bool isWordPart(unsigned char c) { return isAsciiAlnum(c) || c == '_' || c >= 0x80; }

// Every occurrence of `word` that no word part precedes (and, unless the word
// ends with a dot, that no word part or dot follows), left to right without
// overlaps, replaced by `with`. A literal search: no expression per position.
std::string replaceStandingAlone(const std::string& text, const std::string& word, const std::string& with)
{
    // A final dot already closes the word, so "M.Dupont" is still expanded, while "Mme" is not
    // taken from "Mmes" or "Mme.".
    const bool endsWithDot = !word.empty() && word.back() == '.';
    std::string out;
    size_t copied = 0;
    for (size_t at = text.find(word); at != std::string::npos;) {
        const size_t after = at + word.size();
        const bool freeBefore = at == 0 || !isWordPart(static_cast<unsigned char>(text[at - 1]));
        const bool freeAfter = endsWithDot || after == text.size() ||
                               !(isWordPart(static_cast<unsigned char>(text[after])) || text[after] == '.');
        if (!freeBefore || !freeAfter) {
            // Moves on by one byte, not past the word, as a rejected occurrence may overlap one
            // that stands alone.
            at = text.find(word, at + 1);
            continue;
        }
        out.append(text, copied, at - copied);
        out += with;
        copied = after;
        at = text.find(word, after);
    }
    if (copied == 0 && out.empty())
        return text;
    out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace

std::string expandAbbreviations(const std::string& text)
{
    // A copy, because the shared table is const and the entries need another order.
    auto table = abbreviationTable();
    // Longest first, counted in bytes: "p." would otherwise match inside "s.v.p.", since the dot
    // before it is no word part, and "qq" would take the start of "qq ch".
    std::sort(table.begin(), table.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    std::string out = text;
    for (const auto& [abbreviation, expansion] : table) {
        const bool endsWithDot = !abbreviation.empty() && abbreviation.back() == '.';
        // The added blank keeps the next word apart: "p.12" becomes "page 12". "p. 12" gets two
        // blanks, folded below.
        out = replaceStandingAlone(out, abbreviation, endsWithDot ? expansion + " " : expansion);
    }
    // \s covers line breaks too, so a run of them becomes one space even where nothing was
    // expanded.
    static const Regex* const blankRuns = getCachedRegex("\\s{2,}", "");
    return replaceAll(*blankRuns, out, " ");
}

}  // namespace spellnet
