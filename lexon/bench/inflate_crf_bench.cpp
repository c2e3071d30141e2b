// Time and peak memory of enabling German from a resources zip whose CRF
// letter-to-sound model (de_crf.crf) is an entry of zeros that inflates to a
// gigabyte (about 1 MiB compressed): the archive reader refuses the entry
// for its inflate ratio before inflating it, so the language fails at once.
// The archive is written by a child process under /tmp and removed
// afterwards.
//
//   bench_inflate_crf [MiB]     default 1024
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../../foundation/bench/zero_entry_zip.h"
#include "fixture_folder.h"
#include "lexon.h"

int main(int argc, char** argv) {
  const uint64_t bytes = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024) << 20;
  const char* const entry = "lexon_resources/de/de_crf.crf";
  benchzip::TempFolder tmp;
  const std::string path = (tmp.path / "resources.zip").string();
  std::fflush(stdout);
  const pid_t writer = fork();
  if (writer == 0) {
    lexon_fixtures::FixtureFolder resources({"de"});
    std::map<std::string, std::string> entries;
    for (const auto& file : std::filesystem::recursive_directory_iterator(resources.path())) {
      if (!file.is_regular_file()) continue;
      std::ifstream in(file.path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      entries[std::filesystem::relative(file.path(), resources.path()).generic_string()] = content.str();
    }
    benchzip::writeZip(path, entries, entry, bytes);
    _exit(0);
  }
  int status = 0;
  if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the archive could not be written\n");
    return 1;
  }
  std::printf("%s (archive %.2f MiB)\n", entry, static_cast<double>(std::filesystem::file_size(path)) / 1048576.0);
  benchzip::measure("crf", bytes, [&] {
    lexon_InitOptions options;
    lexon_InitializeOptions(&options);
    options.dataPath = path.c_str();
    lexon_InitializeEx(&options);
    lexon_EnableLanguage("de");
    int err = 0;
    char* phonemes = lexon_PhoneticizeUTF8("a", "de", &err);
    lexon_Free(phonemes);
    lexon_Finalize();
    return err == LEXON_ERR_NOT_LOADED ? std::string("language not loaded") : std::string("loaded");
  });
  return 0;
}
