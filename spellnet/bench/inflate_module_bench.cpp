// Time and peak memory of initialising libspellnet from a resources zip
// whose TorchScript module (itself a zip) has its data.pkl record replaced
// by zeros that inflate to a gigabyte (about 1 MiB compressed): the module's
// own entries are checked against the inflate ratio before libtorch reads
// them, so the initialisation fails at once. The archive is written by a
// child process under /tmp and removed afterwards; the module is the
// "spellnet_idmap" fixture of scripts/torchscript-fixtures.py.
//
//   bench_inflate_module [MiB]     default 1024
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../../foundation/bench/zero_entry_zip.h"
#include "../../lumivox_tts/tests/TorchScriptFixtures.h"
#include "cSpellnet.h"

int main(int argc, char** argv) {
  const uint64_t bytes = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024) << 20;
  benchzip::TempFolder tmp;
  const std::string path = (tmp.path / "resources.zip").string();
  std::fflush(stdout);
  const pid_t writer = fork();
  if (writer == 0) {
    const std::string module = (tmp.path / "model.pt").string();
    std::filesystem::copy_file(torchscriptfixtures::path("spellnet_idmap"), module);
    benchzip::replaceWithZeros(module, "/data.pkl", bytes);
    std::ifstream in(module, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    benchzip::writeZip(path,
                       {{"spellnet_resources/input_vocab.txt", "_ 10\nt 5\ni 5\np 5\nk 5\na 5\n"},
                        {"spellnet_resources/ipa_vocab.txt", "| 10\nt 5\ni 5\np 5\nk 5\na 5\n"},
                        {"spellnet_resources/model.pt", content.str()}},
                       "spellnet_resources/unused", 0);
    _exit(0);
  }
  int status = 0;
  if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the archive could not be written\n");
    return 1;
  }
  std::printf("spellnet_resources/model.pt, data.pkl inside (archive %.2f MiB)\n",
              static_cast<double>(std::filesystem::file_size(path)) / 1048576.0);
  benchzip::measure("module", bytes, [&] {
    const bool ok = cSpellnet_InitializeFromFile(path.c_str());
    cSpellnet_Finalize();
    return ok ? std::string("loaded") : std::string("not loaded");
  });
  return 0;
}
