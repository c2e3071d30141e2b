// Long texts through liblexon's C API, one call at a time on one core: runs
// of one character or of a short pattern (200,000 characters by default) and
// about 1 MiB of prose in several scripts, for each language named. Prints
// the seconds of each lexon_PhoneticizeUTF8 call and whether it kept to its
// goal (2 s for a run, 3 s for prose).
//
// Usage: bench_long_texts DATA_DIR [--library PATH] [--length N] [--prose BYTES]
//                         [--case NAME]... [LANGUAGE...]
//   DATA_DIR   a resources folder as lexon-make-fixture writes it; the
//              Mandarin tables of the tests are added when it has none
//   --library  the liblexon.so to measure (default: ../bin/liblexon.so beside
//              this program), so two builds can be compared on the same texts
//   --case     only the named texts (bench_long_texts --cases lists them)
//   LANGUAGE   default: every language the library supports
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../tests/lexon_zh/zh_cn_fixture.h"
#include "lexon.h"

namespace {

// The library's functions, looked up by name in the library measured.
struct Api {
  // Each pointer takes its type from the declaration in lexon.h, so the signatures follow the
  // header. decltype does not evaluate its operand, so these lines need no link to the library;
  // the addresses come from dlsym at run time.
  decltype(&lexon_InitializeEx) initializeEx = nullptr;
  decltype(&lexon_EnableLanguage) enableLanguage = nullptr;
  decltype(&lexon_IsLanguageSupported) isLanguageSupported = nullptr;
  decltype(&lexon_PhoneticizeUTF8) phoneticizeUtf8 = nullptr;
  decltype(&lexon_Free) freeString = nullptr;
  decltype(&lexon_Finalize) finalize = nullptr;
};

// Function is deduced from the Api field passed in, which gives the untyped dlsym address its
// signature. A missing name leaves the field null, is reported, and returns false so that main can
// stop.
template <typename Function>
bool bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function) std::fprintf(stderr, "bench_long_texts: %s missing\n", name);
  return function != nullptr;
}

// Adds whole patterns only and never goes past the requested characters: "U.S.A." has 6, so
// 200,000 gives 33,333 copies and 199,998 characters. charactersPerPattern must be above zero, or
// the count would never advance.
std::string repeated(const std::string& pattern, size_t characters, size_t charactersPerPattern) {
  std::string text;
  for (size_t count = 0; count + charactersPerPattern <= characters; count += charactersPerPattern) text += pattern;
  return text;
}

// Cycles through the sentences until the text holds at least the requested bytes. The last
// sentence is kept whole, so the text may run over by part of one, but no UTF-8 sequence is cut.
// The list must not be empty, as its size is the divisor.
std::string proseOf(const std::vector<std::string>& sentences, size_t bytes) {
  std::string text;
  for (size_t i = 0; text.size() < bytes; ++i) {
    text += sentences[i % sentences.size()];
    text += ' ';
  }
  return text;
}

struct Case {
  std::string name;
  std::string text;
  // Selects the time goal in main: 3 s when true, 2 s when false.
  bool prose;
};

// length counts characters while proseBytes counts bytes, so texts of equal length differ in size:
// 200,000 of the three-byte U+4E2D make 600,000 bytes.
std::vector<Case> makeCases(size_t length, size_t proseBytes) {
  // Every unit here must be a single code point, because the loop below passes 1 as its character
  // count.
  const std::vector<std::pair<std::string, std::string>> runs = {
      {"digits", "1"},           {"letters", "a"},         {"capitals", "A"},       {"dots", "."},
      {"exclamations", "!"},     {"ampersands", "&"},      {"hebrew", "\u05D0"},    {"han", "\u4E2D"},
      {"bidi", "\u200F"},        {"newlines", "\n"},       {"spaces", " "},         {"hyphens", "-"},
  };
  const std::vector<std::pair<std::string, std::string>> patterns = {
      {"usa", "U.S.A."},  {"one-dot", "1."},      {"initials", "A. "}, {"entities", "&amp;"},
      {"money", "1元"},   {"quantity", "1个"},    {"er", "a二"},       {"date", "5月1日"},
      {"hebrew-dots", "\u05D0."},
  };
  std::vector<Case> cases;
  for (const auto& [name, unit] : runs) cases.push_back({name, repeated(unit, length, 1), false});
  for (const auto& [name, pattern] : patterns) {
    size_t characters = 0;
    // Counts code points by skipping UTF-8 continuation bytes, whose top two bits are 10. "5月1日"
    // is 8 bytes but 4 characters, so 200,000 characters take 50,000 copies.
    for (unsigned char byte : pattern) characters += (byte & 0xC0) != 0x80;
    cases.push_back({name, repeated(pattern, length, characters), false});
  }
  cases.push_back({"prose-latin",
                   proseOf({"The quick brown fox jumps over the lazy dog at 12:30, twice.",
                            "Le petit chat dort sur le canapé depuis 3 heures.",
                            "Das kleine Haus steht am Ende der Straße Nr. 5."},
                           proseBytes),
                   true});
  cases.push_back({"prose-hebrew",
                   proseOf({"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05DE\u05D4 \u05E9\u05DC\u05D5\u05DE\u05DA "
                            "\u05D4\u05D9\u05D5\u05DD?",
                            "\u05D4\u05D9\u05DC\u05D3 \u05D4\u05DC\u05DA \u05DC\u05D1\u05D9\u05EA \u05D4\u05E1\u05E4\u05E8 "
                            "\u05D1\u05E9\u05E2\u05D4 8."},
                           proseBytes),
                   true});
  cases.push_back({"prose-han",
                   proseOf({"今天是2024年5月1日，我们的中国人你好世界。", "中华人民的书2个，甲乙丙丁重重！",
                            "你好，世界有3.5元和50%的人，电话13812345678。"},
                           proseBytes),
                   true});
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  // Only the names are printed, so tiny sizes avoid building the full texts. No data folder or
  // library is needed.
  if (argc == 2 && std::string(argv[1]) == "--cases") {
    for (const Case& c : makeCases(8, 8)) std::printf("%s\n", c.name.c_str());
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s DATA_DIR [--library PATH] [--length N] [--prose BYTES] [--case NAME]... [LANGUAGE...]\n",
                 argv[0]);
    return 2;
  }
  const std::string dataDir = argv[1];
  // The path is worked out as text from argv[0]: build/bench/bench_long_texts leads to
  // build/bin/liblexon.so.
  std::string libraryPath =
      (std::filesystem::path(argv[0]).parent_path() / ".." / "bin" / "liblexon.so").lexically_normal().string();
  size_t length = 200000;
  size_t proseBytes = 1 << 20;
  std::set<std::string> wantedCases;
  std::vector<std::string> languages;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (i + 1 < argc && argument == "--library") {
      libraryPath = argv[++i];
    } else if (i + 1 < argc && argument == "--length") {
      length = std::strtoul(argv[++i], nullptr, 10);
    } else if (i + 1 < argc && argument == "--prose") {
      proseBytes = std::strtoul(argv[++i], nullptr, 10);
    } else if (i + 1 < argc && argument == "--case") {
      wantedCases.insert(argv[++i]);
    } else {
      languages.push_back(argument);
    }
  }
  // Must come before initializeEx, which is given this folder. The tables are written into
  // DATA_DIR itself.
  if (!std::filesystem::exists(dataDir + "/lexon_resources/zh_cn")) zh_fixture::writeResources(dataDir);

  // RTLD_NOW resolves the library's undefined functions at load, so a missing one fails here and
  // lazy binding does not add to the timed calls.
  void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "bench_long_texts: %s\n", dlerror());
    return 1;
  }
  Api api;
  if (!bind(library, "lexon_InitializeEx", api.initializeEx) ||
      !bind(library, "lexon_EnableLanguage", api.enableLanguage) ||
      !bind(library, "lexon_IsLanguageSupported", api.isLanguageSupported) ||
      !bind(library, "lexon_PhoneticizeUTF8", api.phoneticizeUtf8) || !bind(library, "lexon_Free", api.freeString) ||
      !bind(library, "lexon_Finalize", api.finalize))
    return 1;
  // The braces zero the fields not set here. dataPath borrows dataDir's buffer, which lives until
  // main ends.
  lexon_InitOptions options{};
  options.dataPath = dataDir.c_str();
  api.initializeEx(&options);
  // Only the names listed here are tried, and those the library rejects are dropped. Languages
  // named on the command line skip this check.
  if (languages.empty()) {
    for (const char* name : {"de", "de_ipa", "en_uk", "en_uk_ipa", "en_us", "en_us_ipa", "es_us", "es_us_ipa",
                             "fr_ca_ipa", "fr_fr_ipa", "he_il", "he_il_ipa", "pt_br", "pt_br_ipa", "zh_cn"})
      if (api.isLanguageSupported(name)) languages.push_back(name);
  }

  // Built once and shared by all languages, so making the texts is never timed.
  const std::vector<Case> cases = makeCases(length, proseBytes);
  std::printf("%-10s %-13s %9s %9s %6s %s\n", "language", "text", "bytes", "seconds", "goal", "result");
  bool allKept = true;
  for (const std::string& language : languages) {
    // Called before the clock starts, so its cost stays out of the figures.
    api.enableLanguage(language.c_str());
    for (const Case& c : cases) {
      if (!wantedCases.empty() && !wantedCases.count(c.name)) continue;
      int error = 0;
      // A steady clock cannot jump when the system time is changed. Each text is timed once,
      // without a warm-up or an average.
      const auto start = std::chrono::steady_clock::now();
      char* phonemes = api.phoneticizeUtf8(c.text.c_str(), language.c_str(), &error);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The result goes back through the measured library's own free function, after the time is
      // taken.
      api.freeString(phonemes);
      const double goal = c.prose ? 3.0 : 2.0;
      // The comparison is strict, and one miss keeps allKept false for the rest of the run. It
      // rests on time alone; the error code is only printed.
      allKept = allKept && seconds < goal;
      std::printf("%-10s %-13s %9zu %9.3f %6s %s\n", language.c_str(), c.name.c_str(), c.text.size(), seconds,
                  seconds < goal ? "kept" : "MISSED", error == 0 ? "ok" : ("error " + std::to_string(error)).c_str());
      // Shows each row at once even when output is piped, since the next call may take long.
      std::fflush(stdout);
    }
  }
  api.finalize();
  // Status 3 means a missed goal, apart from 1 for a library that could not be loaded or bound and
  // 2 for wrong usage.
  return allKept ? 0 : 3;
}
