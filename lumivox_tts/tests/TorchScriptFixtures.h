// TorchScript fixture modules for tests: scripted on first use by
// scripts/torchscript-fixtures.py (Debian's /usr/bin/python3 with torch)
// into a private temporary folder that goes when the process ends.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>

namespace torchscriptfixtures {

class Folder {
public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvex-torchscript-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

inline Folder& folder() {
  static Folder instance;
  return instance;
}

// Scripts every named module that is not there yet, in one run.
inline void prepare(std::initializer_list<std::string> names) {
  std::string command = "/usr/bin/python3 '" + std::string(TALVEX_SOURCE_DIR) + "/scripts/torchscript-fixtures.py' '" +
                        folder().path.string() + "'";
  bool missing = false;
  for (const auto& name : names)
    if (!std::filesystem::exists(folder().path / (name + ".pt"))) {
      command += " " + name;
      missing = true;
    }
  if (!missing) return;
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the TorchScript fixture script failed: " + command);
}

// The path of a fixture module, scripted when needed.
inline std::string path(const std::string& name) {
  prepare({name});
  return (folder().path / (name + ".pt")).string();
}

inline std::string bytes(const std::string& name) {
  std::ifstream in(path(name), std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace torchscriptfixtures
