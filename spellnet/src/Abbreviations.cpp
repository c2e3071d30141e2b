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

}  // namespace

std::string expandAbbreviations(const std::string& text)
{
    auto table = abbreviationTable();
    std::sort(table.begin(), table.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    std::string out = text;
    for (const auto& [abbreviation, expansion] : table) {
        const bool endsWithDot = !abbreviation.empty() && abbreviation.back() == '.';
        const std::string pattern = "(?<![A-Za-z0-9_\\x80-\\xFF])" + escapeRegex(abbreviation) +
                                    (endsWithDot ? "" : "(?![A-Za-z0-9_\\x80-\\xFF.])");
        out = replaceAll(*getCachedRegex(pattern, ""), out, endsWithDot ? expansion + " " : expansion);
    }
    static const Regex* const blankRuns = getCachedRegex("\\s{2,}", "");
    return replaceAll(*blankRuns, out, " ");
}

}  // namespace spellnet
