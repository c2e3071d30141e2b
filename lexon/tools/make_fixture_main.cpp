// lexon-make-fixture: writes a small resources folder for liblexon's language
// engines, in the formats the engines read (the real language data are not
// part of this tree).
//   lexon-make-fixture OUTDIR            every language this build can write
//   lexon-make-fixture OUTDIR en_us de   only these
//   lexon-make-fixture --list            the languages it can write
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <string>

#include "fixture_registry.h"

namespace {

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s OUTDIR [LANGUAGE...]   write the resources of every language, or of those named\n"
               "       %s --list                 name the languages it can write\n",
               program, program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  auto& writers = lexon_fixtures::fixtureWriters();
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const auto& [language, writer] : writers) std::printf("%s\n", language.c_str());
    return 0;
  }
  if (argc < 2) return usage(argv[0]);
  // An option (--help included) is never taken for a folder or a language.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-') return usage(argv[0]);
  const std::filesystem::path out = argv[1];
  std::set<std::string> wanted;
  for (int i = 2; i < argc; ++i) {
    if (!writers.count(argv[i])) {
      std::fprintf(stderr, "lexon-make-fixture: no fixture for language \"%s\"\n", argv[i]);
      return 2;
    }
    wanted.insert(argv[i]);
  }
  try {
    std::filesystem::create_directories(out);
    // Languages that read the same files share their writer: it runs once.
    std::set<lexon_fixtures::FixtureWriter> written;
    for (const auto& [language, writer] : writers)
      if ((wanted.empty() || wanted.count(language)) && written.insert(writer).second) writer(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lexon-make-fixture: %s\n", e.what());
    return 1;
  }
  return 0;
}
