// Unit symbols written out as Portuguese words.
#include <algorithm>
#include <functional>

#include "engines/pt/pt_normalizer.h"
#include "engines/pt/pt_text_utils.h"

namespace lexon::pt::MetricSymbolConverter {

using namespace detail;

namespace {

// A number rule's replacement: the cardinal of group 1 and a fixed suffix.
using Replacement = std::function<SuperStringU32(const Match&, const std::string& lang)>;

struct Rule {
  std::string pattern;
  Replacement replacement;
};

Replacement fixed(const char* words) {
  const SuperStringU32 text(words);
  return [text](const Match&, const std::string&) { return text; };
}

Replacement numberThen(const char* suffix) {
  const SuperStringU32 text(suffix);
  return [text](const Match& m, const std::string& lang) { return cardinalOfDigits(lang, m.group(1)) + text; };
}

// For the rules whose number may have a decimal comma or point ("2,5 kg"),
// read whole as the plain-number step reads it.
Replacement decimalThen(const char* suffix) {
  const SuperStringU32 text(suffix);
  return [text](const Match& m, const std::string& lang) {
    const SuperStringU32 number = m.group(1);
    const bool whole = number.find_first_of(U".,") == std::u32string::npos;
    return (whole ? cardinalOfDigits(lang, number) : FloatConverter::plain_number_words(number, lang)) + text;
  };
}

struct CompiledRule {
  RegexWrapper pattern;
  Replacement replacement;
  normalizer_shared::StartTest start;  // for the rules that begin with digits; null for the others
};

// The rules, longest pattern text (in UTF-8 bytes) first, so a symbol is
// always read by the most specific rule that contains it ("km/h" before
// "km", "km²" before "m²"). Rules of equal length never compete.
const std::vector<CompiledRule>& rules() {
  static const std::vector<CompiledRule> compiled = [] {
    std::vector<Rule> table = {
        {"\\bha\\b", fixed(" hectares")},
        {"ha²|ha ²", fixed(" hectares quadrados")},
        {"ha³|ha ³", fixed(" hectares cúbicos")},
        {"hab/km²|hab/km ²", fixed(" habitantes por quilômetro quadrado")},
        {"hab/km³|hab/km ³", fixed(" habitantes por quilômetro cúbico")},
        {"hab/m³|hab/m ³", fixed(" habitantes por metro cúbico")},
        {"km²|km ²", fixed(" quilômetros quadrados")},
        {"km³|km ³", fixed(" quilômetros cúbicos")},
        {"km/s|km / s", fixed(" quilômetros por segundo")},
        {"km/h|km / h", fixed(" quilômetros por hora")},
        {"km", fixed(" quilômetros")},
        {"m/s|m / s", fixed(" metros por segundo")},
        {"m²|m ²", fixed(" metros quadrados")},
        {"m³|m ³", fixed(" metros cúbicos")},
        // The number before "g", "kg" and "°C" is taken whole, grouped or
        // with decimals ("1.000,5 kg"), never from inside a number: its last
        // group or digits alone would be read in place of the whole. A number of more
        // groups than any value has is no measure.
        {"(?<!\\d)(?<!\\d[.,])(\\d+(?:[.,]\\d+){0,6})g", decimalThen(" gramas")},
        {"(?<!\\d)(?<!\\d[.,])(\\d+(?:[.,]\\d+){0,6})\\s?kg", decimalThen(" quilogramas")},
        // A "c" that begins a word of its own ("3cm") is no degree sign.
        {"(\\d+)c(?![a-zA-Z])", numberThen(" graus celsius")},
        // The degree sign is often written as the ordinal indicator ("25ºC").
        {"(?<!\\d)(?<!\\d[.,])(\\d+(?:[.,]\\d+){0,6})\\s?[°º]C", decimalThen(" graus Celsius")},
    };
    std::stable_sort(table.begin(), table.end(),
                     [](const Rule& a, const Rule& b) { return a.pattern.size() > b.pattern.size(); });
    std::vector<CompiledRule> out;
    for (Rule& rule : table) {
      const bool digitsFirst = rule.pattern.find("(\\d+") != std::string::npos;
      out.push_back({re.compile(rule.pattern, 0), std::move(rule.replacement), digitsFirst ? startsDigitRun : nullptr});
    }
    return out;
  }();
  return compiled;
}

}  // namespace

SuperStringU32 convert_metric_symbols(SuperStringU32 text, const std::string& lang) {
  return perLine(text, [&lang](const SuperStringU32& line) {
    SuperStringU32 out = line;
    for (const CompiledRule& rule : rules()) {
      const auto replace = [&rule, &lang](const Match& m) { return rule.replacement(m, lang); };
      out = rule.start ? subAllAt(rule.pattern, out, rule.start, replace) : subAll(rule.pattern, out, replace);
    }
    return out;
  });
}

SuperStringU32 metric_main(const SuperStringU32& text, const std::string& lang) {
  return convert_metric_symbols(text, lang);
}

}  // namespace lexon::pt::MetricSymbolConverter
