#pragma once
// A resources folder written by the build's lexon-make-fixture, for tests of
// liblexon and of its callers; removed with the object.
//
//   lexon_fixtures::FixtureFolder resources({"de", "fr_fr_ipa"});
//   options.dataPath = resources.path().c_str();
//
// No languages: every language the generator can write. The generator is
// found in TALVEX_BIN_DIR (the tests' environment) or the build's bin folder.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace lexon_fixtures {

class FixtureFolder {
public:
  explicit FixtureFolder(std::initializer_list<std::string> languages = {}) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lexon-fixture-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    const char* bin = std::getenv("TALVEX_BIN_DIR");
    std::string command = "'" + std::string(bin ? std::string(bin) : std::string(TALVEX_BINARY_DIR) + "/bin") + "/lexon-make-fixture' '" +
                          path_.string() + "'";
    for (const std::string& language : languages) command += " '" + language + "'";
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      remove();
      throw std::runtime_error("the fixture generator failed: " + command);
    }
  }
  ~FixtureFolder() { remove(); }
  FixtureFolder(const FixtureFolder&) = delete;
  FixtureFolder& operator=(const FixtureFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }

private:
  void remove() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::filesystem::path path_;
};

}  // namespace lexon_fixtures
