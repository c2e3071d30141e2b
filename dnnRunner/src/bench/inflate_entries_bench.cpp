// Time and peak memory of loading a DNN voice whose configuration file,
// output statistics file or label-normalisation matrix file is a zip entry
// of zeros that inflates to a gigabyte (about 1 MiB compressed): the reads
// of those files are bounded by their kinds (settings, tables) and by the
// archive reader's inflate ratio, so the load fails at once without
// inflating the entry. Each case runs in a process of its own; its archive
// is written by a child process under /tmp and removed afterwards.
//
//   bench_inflate_entries [conf|stats|matrix [MiB]]
//     no argument: the three cases; MiB default 1024
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../../../foundation/bench/zero_entry_zip.h"
#include "DnnVoiceFixture.h"
#include "Model.h"

namespace {

// The fixture voice's entry of the case: the acoustic pass's configuration,
// its output statistics, its label-normalisation statistics (a float matrix).
std::string entryOf(const dnnfixture::Files& files, const std::string& which) {
  const std::string prefix = which == "conf"    ? "conf/test_synth_"
                             : which == "stats" ? "w/inter_module/norm_info__mgc"
                                                : "w/inter_module/label_norm_HTS_";
  std::string found;
  for (const auto& [name, bytes] : files)
    if (name.rfind(prefix, 0) == 0 && (found.empty() || files.at(found).size() < bytes.size())) found = name;
  if (found.empty()) throw std::runtime_error("no entry for " + which);
  return found;
}

int runCase(const std::string& which, uint64_t bytes) {
  benchzip::TempFolder tmp;
  const std::string path = (tmp.path / "voice.zip").string();
  const dnnfixture::Files files = dnnfixture::MakeVoice(dnnfixture::VoiceSpec{});
  const std::string entry = entryOf(files, which);
  const pid_t writer = fork();
  if (writer == 0) {
    benchzip::writeZip(path, files, entry, bytes);
    _exit(0);
  }
  int status = 0;
  if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the archive could not be written\n");
    return 1;
  }
  std::printf("%s (archive %.2f MiB)\n", entry.c_str(), static_cast<double>(std::filesystem::file_size(path)) / 1048576.0);
  benchzip::measure(which.c_str(), bytes, [&] {
    Model model;
    model.loadModel(path, "");
    return std::string("loaded");
  });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
  if (argc > 1) return runCase(argv[1], mib << 20);
  int failed = 0;
  for (const char* which : {"conf", "stats", "matrix"}) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      const int rc = runCase(which, mib << 20);
      std::fflush(stdout);
      _exit(rc);
    }
    int status = 0;
    failed |= child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  return failed;
}
