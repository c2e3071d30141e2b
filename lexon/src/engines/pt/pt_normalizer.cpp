// The Portuguese normaliser: every line through the chain of converters.
#include "engines/pt/pt_engine.h"
#include "engines/pt/pt_normalizer.h"

namespace lexon::pt {

SuperStringU32 TextProcessor::process_text(const SuperStringU32& text, const std::string& lang) {
  SuperStringU32 output;
  for (const SuperStringU32& line : text.splitlines()) {
    SuperStringU32 out = MonetaryValueConverter::TextNormalizer::normalize_text(line, lang);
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
