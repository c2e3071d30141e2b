// Normalised characters per second of the French normaliser on a
// 10,000-character news-like text with numbers, dates, times, amounts,
// units, addresses and abbreviations.
//
//   bench_normalize_french [rounds]      (default 20; best and median reported)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "NormalizeFrench.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::string paragraph =
        "Le 14/07/2024 à 14h30, M. Dupont a payé 1 234,50 $ pour 3 kg de pommes au marché de St-Jérôme. "
        "La RAMQ rappelle que le 9-1-1 répond 24 heures sur 24; écrivez à info@exemple.qc.ca ou visitez "
        "https://www.exemple.fr. Au XIXe siècle, Louis XIV régnait déjà depuis longtemps, etc. "
        "Les prix varient de 10 € à 20 € et la température atteint 25°C. Appelez le (514) 555-1234 poste 12. ";
    std::string text;
    while (text.size() < 10000)
        text += paragraph;
    text.resize(10000);
    spellnet::normalizeFrench(text);  // compiles every pattern once

    std::vector<double> ms;
    size_t outSize = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        outSize = spellnet::normalizeFrench(text).size();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    const double best = ms.front(), median = ms[ms.size() / 2];
    std::printf("text: %zu bytes in, %zu bytes out, %d rounds\n", text.size(), outSize, rounds);
    std::printf("best %.2f ms (%.0f characters/s), median %.2f ms (%.0f characters/s)\n", best,
                text.size() / best * 1000.0, median, text.size() / median * 1000.0);
    return 0;
}
