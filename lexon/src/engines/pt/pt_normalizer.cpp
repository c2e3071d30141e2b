// The Portuguese normaliser: every line through the chain of converters.
#include <unicode/uchar.h>

#include <algorithm>

#include "engines/pt/pt_engine.h"
#include "engines/pt/pt_normalizer.h"

namespace lexon::pt {

SuperStringU32 TextProcessor::process_text(const SuperStringU32& text, const std::string& lang) {
  SuperStringU32 output;
  for (const SuperStringU32& line : text.splitlines()) {
    // A line of white space only comes out of the chain empty: no converter
    // matches it and the sanitiser removes it; skipping the chain keeps texts
    // of many empty lines fast.
    if (std::all_of(line.begin(), line.end(), [](char32_t c) { return u_isspace(static_cast<UChar32>(c)); })) {
      output += U'\n';
      continue;
    }
    // The sign first, so that every reading of the number after it keeps it.
    SuperStringU32 out = FloatConverter::joinSpacedGroups(line);
    out = MinusSignConverter::minus_main(out, lang);
    out = MonetaryValueConverter::TextNormalizer::normalize_text(out, lang);
    out = MetricSymbolConverter::convert_metric_symbols(out, lang);
    out = FractionConverter::fraction_main(out, lang);
    out = DateFormatConverter::date_format_main(out, lang);
    out = TimeConverter::time_main(out, lang);
    out = OrdinalNumberConverter::NumberConverter::convert_numbers(out, lang);
    out = RangeDateConverter::range_date_main(out, lang);
    out = FloatConverter::integer_float_main(out, lang);
    out = AcronymousStringFormatter::AcronymProcessor::process_text(out);
    out = StringSanitizer::StringCleaner::clean_text(out, lang);
    output += out;
    output += U'\n';
  }
  return output.strip();
}

SuperStringU32 normalize(const BasePtEngine* engine, const SuperStringU32& text) {
  return TextProcessor::process_text(SuperStringU32(text), engine->language);
}

}  // namespace lexon::pt
