#include <algorithm>
#include <map>
#include <vector>

#include "FrenchPasses.h"

namespace spellnet {
namespace {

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

}  // namespace

std::string lookupAcronym(const Match& match, const std::string& input)
{
    const std::string key = match.group(1, input);
    const auto found = acronymTable().find(key);
    return found != acronymTable().end() ? found->second : key;
}

std::string nameLetter(const Match& match, const std::string& input)
{
    const std::string letter = match.group(1, input);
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
    static const Regex* const loneLetter =
        getCachedRegex("(?<![A-Za-z0-9_\\x80-\\xFF'\\-])([A-Za-z])(?![A-Za-z0-9_\\x80-\\xFF'\\-])", "");
    return replaceEach(*loneLetter, text, nameLetter);
}

}  // namespace spellnet
