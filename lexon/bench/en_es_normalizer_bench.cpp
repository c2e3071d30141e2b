// Normalised characters per second of the English and Spanish normalisers on
// a 10,000-character news-like text per language (sentences written for this
// benchmark, repeated and cut to length at a word boundary).
// Usage: bench_en_es_normalizer [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "StringUtils.h"
#include "engines/en/EnEngine.h"
#include "engines/en/en_normalizer.h"
#include "engines/es/es_normalizer.h"

namespace {

// Gives lexon::en::normalize an engine object to point at without loading a resource folder. The
// normaliser is timed alone, so process returns an empty output.
class BenchEngine : public lexon::en::EnEngine {
public:
  lexon::EngineOutput process(const std::string&) const override { return {}; }
};

const char* kEnglish =
    "WASHINGTON (Reuters) - Dr. Smith told reporters on Tuesday that the company's profits rose 12.5% in 2019, "
    "the 3rd rise in a row. \"We expect 1,250 new jobs,\" said Mr. Brown, whose office at 221 Baker St. can be "
    "reached at +1 (212) 555-0100 or press@example.com. The NASA probe, launched in 1984, travelled 4,500,000 "
    "miles; its team of 37 engineers worked with #1 priority. Gen. Lee & Capt. Ross visited Mt. Rainier with "
    "their 2nd crew of mp3 fans - a well-known group.\n";
const char* kSpanish =
    "MADRID (Efe) - El Sr. García dijo el martes que los beneficios de la empresa crecieron un 12.5% en 2019, "
    "la 3ª subida seguida. «Esperamos 1,250 empleos nuevos», añadió la Sra. López, cuya oficina en la Avda. del "
    "Puerto 221 atiende en prensa@ejemplo.es. La sonda, lanzada en 1984, recorrió 4,500,000 kilómetros; su "
    "equipo de 37 ingenieros trabajó con prioridad #1. El Dr. Pérez y la Profa. Ruiz visitaron EE.UU. con su "
    "2º grupo de fans del mp3 - un grupo bien conocido.\n";

// Works on code points rather than bytes, so the cut can't split a multi-byte letter such as "í".
// The sentences must not be empty, or the loop that repeats them would never end.
std::string makeText(const char* sentences, size_t characters) {
  const std::u32string unit = StringUtils::u8_to_u32(sentences);
  std::u32string text;
  while (text.size() < characters) text += unit;
  // The loop stops at or past the wanted length, by less than one unit, so the surplus is cut
  // here.
  text.resize(characters);
  // Drops the last space and what follows it, so that the text doesn't end in half a word. The
  // result is therefore a little shorter than asked; a text without a space keeps its full length.
  const size_t space = text.rfind(U' ');
  if (space != std::u32string::npos) text.resize(space);
  return StringUtils::u32_to_u8(text);
}

template <typename Normalize>
void measure(const char* name, const std::string& text, int rounds, Normalize normalize) {
  // Counted from the text itself, since the cut leaves fewer than the 10,000 characters asked for;
  // the rates below rest on this figure.
  const size_t characters = StringUtils::u8_to_u32(text).size();
  // The warm-up output stays in the total, which is why the bytes per call are divided by rounds +
  // 1.
  size_t outputBytes = normalize(text).size();  // warm-up (tables, name cache)
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  for (int i = 0; i < rounds; ++i) outputBytes += normalize(text).size();
  // With 1,000,000 ticks per second, 250,000 ticks are 0.25 s, or 5 ms per call over 50 rounds.
  const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // CPU time is the per-core figure; wall time also counts waiting on a busy machine.
  std::printf("%-8s %6zu chars %6zu bytes | cpu %8.3f ms/call %9.0f chars/s %5.2f MB/s | wall %8.3f ms/call "
              "%9.0f chars/s | out %zu bytes\n",
              name, characters, text.size(), 1000.0 * cpuSeconds / rounds, characters * rounds / cpuSeconds,
              text.size() * rounds / cpuSeconds / 1e6, 1000.0 * seconds / rounds, characters * rounds / seconds,
              outputBytes / (rounds + 1));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  BenchEngine engine;
  const std::string english = makeText(kEnglish, 10000);
  const std::string spanish = makeText(kSpanish, 10000);
  measure("english", english, rounds, [&](const std::string& t) { return lexon::en::normalize(&engine, t); });
  measure("spanish", spanish, rounds, [&](const std::string& t) { return lexon::es::normalize(nullptr, t); });
  return 0;
}
