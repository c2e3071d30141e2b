// Random German texts through lexon_PhoneticizeUTF8 ("de" and "de_ipa"):
// words, numbers, dates, times, sums of money, capitals and punctuation
// joined by white space of every kind (tabs, line breaks, no-break, thin and
// ideographic spaces, runs of them). Counts the calls that fail, and among
// them those that fail only because of their white space: the same text with
// every white-space run written as one plain space succeeds.
// Usage: bench_de_random_texts <resources folder> [texts] [seed]
// (the resources folder is the build's bin/resources.dat, or any folder
// written by lexon-make-fixture with "de").
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lexon.h"

namespace {

const std::vector<std::string> kWords = {
    "Das", "das", "Haus", "ist", "gut", "ja", "Ja", "und", "der", "die", "ein", "eine", "am", "an", "dem",
    "um", "Uhr", "Mai", "mit", "in", "ich", "nicht", "heute", "Tag", "drei", "zehn", "Euro", "Welt",
    "Hallo", "Schule", "Wasser", "Kind", "Straße", "Brücke", "Köln", "über", "Mädchen", "USA", "EU",
    "A.", "Dr.", "z.B.", "5", "42", "2024", "13:05", "3.", "1.250,50", "1,5", "€5", "$3", "10 EUR",
    "3. Mai", "12.05.2023", "5 km", "20 kg", "-", "—", "(gut)", "\"ja\"", "Haus,", "gut.", "ja!",
    "so?", "naja;", "dort:", "&", "100%", "x-y", "Kaffee-Haus",
};

const std::vector<std::string> kSpaces = {
    " ", " ", " ", " ", "  ", "\t", "\n", "\r\n", "\v", "\f", "\u00a0", "\u2009", "\u202f",
    "\u2002", "\u2003", "\u205f", "\u3000", "\u1680", "\u2028", "\u2029", " \t ", "\u00a0 ",
};

bool isPlainSpace(const std::string& space) { return space == " "; }

struct Text {
  std::string withSpaces;  // the random white space
  std::string plain;       // every separator a single " "
  bool onlyPlain = true;
};

Text randomText(std::mt19937& random) {
  std::uniform_int_distribution<size_t> length(1, 12);
  std::uniform_int_distribution<size_t> word(0, kWords.size() - 1);
  std::uniform_int_distribution<size_t> space(0, kSpaces.size() - 1);
  Text text;
  const size_t count = length(random);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) {
      const std::string& separator = kSpaces[space(random)];
      text.withSpaces += separator;
      text.plain += " ";
      text.onlyPlain = text.onlyPlain && isPlainSpace(separator);
    }
    const std::string& chosen = kWords[word(random)];
    text.withSpaces += chosen;
    text.plain += chosen;
  }
  return text;
}

int phonetize(const std::string& text, const char* language) {
  int err = -1;
  char* out = lexon_PhoneticizeUTF8(text.c_str(), language, &err);
  lexon_Free(out);
  return err;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <resources folder> [texts] [seed]\n", argv[0]);
    return 2;
  }
  const int texts = argc > 2 ? std::atoi(argv[2]) : 3000;
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1;

  lexon_InitOptions options{};
  lexon_InitializeOptions(&options);
  options.dataPath = argv[1];
  lexon_InitializeEx(&options);
  for (const char* language : {"de", "de_ipa"}) lexon_EnableLanguage(language);

  std::mt19937 random(seed);
  for (const char* language : {"de", "de_ipa"}) {
    int failed = 0, failedForWhiteSpace = 0, withOtherSpace = 0;
    std::mt19937 languageRandom(random());
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < texts; ++i) {
      const Text text = randomText(languageRandom);
      withOtherSpace += text.onlyPlain ? 0 : 1;
      if (phonetize(text.withSpaces, language) != LEXON_ERR_FAILED) continue;
      ++failed;
      if (phonetize(text.plain, language) == LEXON_OK) {
        ++failedForWhiteSpace;
        if (failedForWhiteSpace <= 5) std::printf("  fails for its white space: \"%s\"\n", text.withSpaces.c_str());
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-7s %d texts (%d with white space other than single spaces): %d error 2, %d of them from white "
                "space only; %.2f s\n",
                language, texts, withOtherSpace, failed, failedForWhiteSpace, seconds);
  }
  lexon_Finalize();
  return 0;
}
