#pragma once
// Registry of the per-language resource writers of lexon-make-fixture. Each
// file in fixtures/ registers the languages it writes:
//   LEXON_FIXTURE("en_us", writeEnglish);
// A writer adds its files to the resources folder it is given (the folder
// liblexon's dataPath names); writers of several languages share the folder.
#include <filesystem>
#include <map>
#include <string>

namespace lexon_fixtures {

using FixtureWriter = void (*)(const std::filesystem::path& resources);

inline std::map<std::string, FixtureWriter>& fixtureWriters() {
  static std::map<std::string, FixtureWriter> writers;
  return writers;
}

struct FixtureRegistration {
  FixtureRegistration(const char* language, FixtureWriter writer) { fixtureWriters()[language] = writer; }
};

}  // namespace lexon_fixtures

#define LEXON_FIXTURE_CAT2(a, b) a##b
#define LEXON_FIXTURE_CAT(a, b) LEXON_FIXTURE_CAT2(a, b)
#define LEXON_FIXTURE(language, writer) \
  static const lexon_fixtures::FixtureRegistration LEXON_FIXTURE_CAT(lexonFixture_, __LINE__)(language, writer)
