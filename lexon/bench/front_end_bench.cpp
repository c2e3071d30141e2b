// One 10,000-character text through the front end's library-wide steps:
// lexon_PhoneticizeUTF8 with a trivial registered engine (preprocessing, the
// engine, phoneme post-processing), and each step alone, with the compiled-
// pattern cache on and off. The engine spells every word letter by letter
// with the string tools the real engines use (split on spaces, split on a
// literal "-", a white-space test per word), so it compiles patterns per call
// the way they do. Usage: bench_front_end [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "engines_manager.h"
#include "entrypoint.h"
#include "lexon.h"
#include "re.h"

namespace {

using lexon::SuperStringU32;

class SpellingEngine : public lexon::ILangEngine {
public:
  lexon::EngineOutput process(const std::string& text) const override {
    lexon::EngineOutput output;
    const SuperStringU32 space(" ");
    SuperStringU32 phonemes;
    for (const SuperStringU32& word : SuperStringU32(text.c_str()).split()) {
      if (word.isspace()) continue;
      for (const SuperStringU32& part : word.split(SuperStringU32("-"))) {
        phonemes += space.join(part.lower().split_chars());
        phonemes += U"  _  ";
      }
    }
    output.normalized = text;
    output.phonemes = StringUtils::u32_to_u8(phonemes);
    return output;
  }
};

std::string makeText(size_t characters) {
  const char* words[] = {"The",   "quick", "brown", "fox\u2019s", "well\u2013known", "jump", "over",
                         "lazy",  "dogs",  "at",    "12:30",      "\u201Cnoon\u201D", "twenty-one", "times."};
  std::u32string text;
  for (size_t i = 0; text.size() < characters; ++i) {
    if (!text.empty()) text += U' ';
    text += StringUtils::u8_to_u32(words[i % (sizeof(words) / sizeof(words[0]))]);
  }
  text.resize(characters);
  return StringUtils::u32_to_u8(text);
}

double bestMs(int runs, const std::function<void()>& step) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    step();
    const auto end = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::string text = makeText(10000);
  lexon::engines_manager::registerEngine("bench_spelling",
                                         [](const std::string&) { return std::make_unique<SpellingEngine>(); });
  lexon::engines_manager::loadLanguage("bench_spelling");
  const lexon::ILangEngine* engine = lexon::engines_manager::getEngine("bench_spelling");
  const std::string cleaned = lexon::preprocessText(text);
  const std::string raw = engine->process(cleaned).phonemes;

  std::printf("text: 10000 characters (%zu bytes), engine output %zu bytes, best of %d runs\n", text.size(),
              raw.size(), runs);
  std::printf("%-26s %14s %14s\n", "step", "cache on (ms)", "cache off (ms)");
  struct Step {
    const char* name;
    std::function<void()> run;
  };
  size_t sink = 0;
  const Step steps[] = {
      {"lexon_PhoneticizeUTF8",
       [&] {
         int err = 0;
         char* phonemes = lexon_PhoneticizeUTF8(text.c_str(), "bench_spelling", &err);
         if (!phonemes || err != LEXON_OK) std::abort();
         sink += phonemes[0];
         lexon_Free(phonemes);
       }},
      {"  preprocessText", [&] { sink += lexon::preprocessText(text).size(); }},
      {"  engine process", [&] { sink += engine->process(cleaned).phonemes.size(); }},
      {"  postprocessPhonemes", [&] { sink += lexon::postprocessPhonemes(raw).size(); }},
  };
  for (const Step& step : steps) {
    lexon::setPatternCacheEnabled(true);
    const double cached = bestMs(runs, step.run);
    lexon::setPatternCacheEnabled(false);
    const double uncached = bestMs(runs, step.run);
    std::printf("%-26s %14.3f %14.3f\n", step.name, cached, uncached);
  }
  return sink == 0 ? 1 : 0;
}
