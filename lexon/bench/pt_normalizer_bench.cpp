// Portuguese normalisation speed on a 10,000-character text that mixes prose
// with money, percentages, units, fractions, dates, clock times, ordinals,
// ranges, decimal numbers, acronyms and punctuation. Prints characters (code
// points) of input normalised per second on one thread.
// Usage: bench_pt_normalizer [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "StringUtils.h"
#include "engines/pt/pt_normalizer.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  const std::u32string paragraph =
      U"Em 15/03/2020, às 10:30, a ONU publicou um relatório (veja pp. 12) sobre o Brasil. "
      U"O preço subiu 16% e chegou a R$ 1.234,56; em dólares, US$ 250,00 ou $ 3. "
      U"A estrada tem 120 km e o limite é 80 km/h, com 50 hab/km² na região. "
      U"Use 3/4 do copo e 2kg de farinha; o 1º lugar e a 2ª colocada receberam 3,5 pontos. "
      U"De 10-20 pessoas vieram à reunião da CNPJ, disse José Jr às 07h05. "
      U"A COVID-19 atingiu 1.234.567 pessoas; o \"mp3 player\" custa R$ 99,90. "
      U"Não é fácil, mas ação e coração vão além da razão!\n";
  std::u32string text;
  while (text.size() + paragraph.size() <= 10000) text += paragraph;
  text += paragraph.substr(0, 10000 - text.size());
  const lexon::SuperStringU32 input(text);

  size_t outChars = lexon::pt::TextProcessor::process_text(input, "pt_br").size();  // warm-up
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) outChars += lexon::pt::TextProcessor::process_text(input, "pt_br").size();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  std::printf("text: %zu characters, %zu UTF-8 bytes; %d rounds in %.3f s\n", text.size(),
              StringUtils::u32_to_u8(text).size(), rounds, seconds);
  std::printf("normalised: %.0f characters/s, %.2f ms per text\n", static_cast<double>(text.size()) * rounds / seconds,
              1e3 * seconds / rounds);
  return outChars > 0 ? 0 : 1;
}
