// HMM synthesis speed for a 200-phoneme string with a built-in voice, split
// into label building, hts_engine (48000 Hz samples) and the resampler
// (48000 -> 22050 Hz); real-time ratio = processing time / audio duration.
//   bench_hmm_synthesis [voice] [rounds]
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "SyntheticVoice.h"
#include "TTSEngine.h"
#include "talvex_vfs_loader.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The comma is not a separator here, so each pause counts as one of the 200 phonemes.
bool isSeparator(char c) { return c == ' ' || c == '.' || c == '#'; }

// 200 phonemes (every byte but the separators): two-syllable words, the
// second syllable stressed, a comma pause every eighth word.
std::string phonemeString() {
  const char* syllables[] = {"ma", "lo", "pe", "dri", "ka", "su", "ven", "to", "ri", "bal"};
  std::string text;
  int phonemes = 0;
  for (int i = 0; phonemes < 200; ++i) {
    // Odd syllables join the word before them and even ones start a new word, giving "ma.lo
    // pe.dri". Sixteen syllables are eight words, so i = 16 brings the first comma.
    std::string chunk = i == 0 ? "" : (i % 2 ? "." : (i % 16 == 0 ? " , " : " "));
    chunk += syllables[i % 10];
    for (char c : chunk) {
      // Stops in the middle of a syllable if need be, so the total is exactly 200.
      if (phonemes == 200) break;
      text += c;
      if (!isSeparator(c)) ++phonemes;
    }
  }
  return text;
}

// Builds the archive through a temporary file: mkstemp reserves the name, libzip writes to that
// path, and the bytes are read back before the file is removed.
std::string zipOfVoice(const std::string& name) {
  char path[] = "/tmp/hmmvox-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  int error = 0;
  zip_t* archive = zip_open(path, ZIP_TRUNCATE, &error);
  // Must stay alive until zip_close(), because zip_source_buffer() keeps pointers to the contents
  // and libzip reads them only when it writes the archive.
  const auto files = hmmvox::voicegen::syntheticVoiceFiles(name);
  for (const auto& [file, content] : files)
    zip_file_add(archive, file.c_str(), zip_source_buffer(archive, content.data(), content.size(), 0), 0);
  zip_close(archive);
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::remove(path);
  return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string voiceName = argc > 1 ? argv[1] : "veska";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;

  // The engine the library builds for the voice, reached directly to time each stage.
  const std::string archive = zipOfVoice(voiceName);
  const std::shared_ptr<vfs::Root> root = talvex_vfs_loader::vfsOpenMemory(archive);
  hmmvox::CTTSEngine owned(48000, 1.0);
  if (!owned.Configure(*root)) {
    std::fprintf(stderr, "cannot configure %s\n", voiceName.c_str());
    return 1;
  }
  hmmvox::CTTSEngine* engine = &owned;

  const std::string phonemes = phonemeString();
  double labelSeconds = 0, htsSeconds = 0, resampleSeconds = 0, audioSeconds = 0;
  size_t samples48k = 0;
  for (int r = 0; r < rounds; ++r) {
    Clock::time_point t = Clock::now();
    const std::list<std::string> labels = engine->Convert2HTS(phonemes);
    labelSeconds += secondsSince(t);

    t = Clock::now();
    // A new buffer in each round, so its used size covers this round's audio alone.
    hmmvox::CMemoryBuffer buffer;
    engine->SynthesizeRAW(labels, buffer);
    htsSeconds += secondsSince(t);

    // Joining the bytes into samples, low byte first, happens between two timed stages and is
    // charged to neither: 0x10 0x27 becomes 0x2710, or 10000.
    std::vector<int16_t> in(buffer.used / 2), out;
    for (size_t i = 0; i < in.size(); ++i)
      in[i] = static_cast<int16_t>(buffer.data[2 * i] | (buffer.data[2 * i + 1] << 8));
    t = Clock::now();
    // The factor is 22050 / 48000, so one second of input, 48000 samples, becomes 22050.
    hmmvox::AudioProcessor::changeSampleRate(in, out, 0.459375);
    resampleSeconds += secondsSince(t);

    samples48k = in.size();
    // Duration is taken from the 48 kHz samples before resampling, so all the ratios share the
    // same base.
    audioSeconds += static_cast<double>(in.size()) / 48000.0;
  }

  size_t count = 0;
  for (char c : phonemes) count += !isSeparator(c);
  std::printf("voice %s, %zu phonemes, %zu labels, %d rounds, %.2f s of audio per round (%zu samples at 48 kHz)\n",
              voiceName.c_str(), count, count + 2, rounds, audioSeconds / rounds, samples48k);
  // Both sums run over all rounds, so the ratio needs no division by rounds: 0.5 s of work for 10
  // s of audio gives 0.05, and values below 1 are faster than real time.
  std::printf("labels     %8.3f ms/round  RTF %.5f\n", 1000 * labelSeconds / rounds, labelSeconds / audioSeconds);
  std::printf("hts_engine %8.3f ms/round  RTF %.5f\n", 1000 * htsSeconds / rounds, htsSeconds / audioSeconds);
  std::printf("resampler  %8.3f ms/round  RTF %.5f\n", 1000 * resampleSeconds / rounds,
              resampleSeconds / audioSeconds);
  // Sums the three timed stages only; building the archive, configuring the engine and joining
  // bytes are left out.
  const double total = labelSeconds + htsSeconds + resampleSeconds;
  std::printf("total      %8.3f ms/round  RTF %.5f\n", 1000 * total / rounds, total / audioSeconds);
  return 0;
}
