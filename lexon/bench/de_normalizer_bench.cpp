// German normalisation speed on a 10,000-character text that mixes plain
// prose with numbers, years, clock times, dates, money, measurements and
// words in capitals. Prints characters (code points) and UTF-8 bytes of input
// normalised per second on one thread.
// Usage: bench_de_normalizer [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "StringUtils.h"
#include "engines/de/de_normalizer.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  const std::u32string paragraph =
      U"Am Montag, den 3. Mai 1999 um 13:05 trafen sich die Vertreter der EU in Baden-Württemberg. "
      U"Der Vertrag (siehe oben) kostete 2.5 USD pro Stück, insgesamt $5 million – also 4,5 Prozent mehr. "
      U"Die Temperatur lag bei 20 °C, der Wind wehte mit 5 km/h; die Strecke war 12 km lang. "
      U"Seit dem 15. Okt. 2020 gilt die neue Regel & die alte ist vergessen, sagt die NASA. "
      U"Es ist schön, dass wir heute so viel über Häuser, Bäume und Straßen erfahren haben. "
      U"Geht's noch? Der 2. Platz ging an Team 7, das 1.000 Punkte und 12/24/2020 als Termin hatte. ";
  std::u32string text;
  while (text.size() + paragraph.size() <= 10000) text += paragraph;
  text += paragraph.substr(0, 10000 - text.size());
  const std::string input = StringUtils::u32_to_u8(text);

  size_t outBytes = lexon::de::normalize(nullptr, input).size();  // warm-up
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) outBytes += lexon::de::normalize(nullptr, input).size();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  const double chars = static_cast<double>(text.size()) * rounds / seconds;
  const double bytes = static_cast<double>(input.size()) * rounds / seconds;
  std::printf("text: %zu characters, %zu UTF-8 bytes; %d rounds in %.3f s\n", text.size(), input.size(), rounds,
              seconds);
  std::printf("normalised: %.0f characters/s, %.3f MB/s (input bytes), %.2f ms per text\n", chars, bytes / 1e6,
              1e3 * seconds / rounds);
  return outBytes > 0 ? 0 : 1;
}
