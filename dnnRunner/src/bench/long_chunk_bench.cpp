// Time and peak resident memory of one cDnnRunner_SynthesizeToBuffer call on
// phoneme strings of 2,000 phones (one synthesis) and of 4,000 and 6,000
// (spoken piece by piece), with the demo's synthetic voices (PARAVOC at
// 22050 Hz, Lpcvox at 16000 Hz, six 5 ms frames per phone). Each call runs
// in a child process of its own, so its peak is its own; a child that only
// loads the voice gives the base, and "synthesis" is the peak above it less
// the audio handed out.
//
//   bench_long_chunk [phones...]   default 2000 4000 6000
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DnnVoiceFixture.h"
#include "cDnnRunner.h"

namespace {

// Words of five phones of width 1, a comma every twelve words.
std::string phonemesOf(int phones) {
  static const char cycle[] = "abkodelimu";
  std::string text = "_";
  for (int i = 0, word = 0; i < phones - 2; ++i) {
    if (i % 5 == 0) {
      if (word > 0 && word % 12 == 0) text += ",";
      text += " .";
      ++word;
    }
    text += cycle[i % 10];
  }
  return text + " _";
}

struct Measure {
  double seconds = 0;
  long peakKb = 0;
  long audioKb = 0;
  bool ok = false;
};

// Runs one call (phones 0: load only) in a child; the child reports its
// time and audio size through a pipe, the kernel its peak.
Measure measure(const std::string& image, int phones) {
  int fds[2];
  Measure m;
  if (pipe(fds) != 0) return m;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    cDnnRunner_Initialize();
    Model* model = nullptr;
    double numbers[2] = {0, 0};
    try {
      cDnnRunner_CreateModelFromBuffer(&model, image.data(), int32_t(image.size()), "");
      if (phones > 0) {
        const std::string text = phonemesOf(phones);
        cDnnRunnerSynthesizeOptions options;
        cDnnRunner_CreateSynthesizeOptions(&options);
        cDnnRunnerGeneratedAudio audio{};
        const auto start = std::chrono::steady_clock::now();
        cDnnRunner_SynthesizeToBuffer(nullptr, model, text.c_str(), &options, &audio);
        numbers[0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        numbers[1] = double(audio.sampleCount) * 2 / 1024;
        cDnnRunner_FreeGeneratedAudio(&audio);
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%d phones: %s\n", phones, e.what());
      _exit(1);
    }
    if (write(fds[1], numbers, sizeof numbers) != sizeof numbers) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  double numbers[2] = {0, 0};
  const bool got = pid > 0 && read(fds[0], numbers, sizeof numbers) == sizeof numbers;
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && got && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    m.ok = true;
    m.seconds = numbers[0];
    m.audioKb = long(numbers[1]);
    m.peakKb = usage.ru_maxrss;
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {2000, 4000, 6000};
  struct Voice {
    const char* name;
    dnnfixture::VoiceSpec spec;
  };
  Voice voices[2];
  voices[0].name = "PARAVOC 22050 Hz";
  voices[0].spec.sampleRate = 22050;
  voices[0].spec.symbolWidth = 1;
  voices[1].name = "LPCVOX 16000 Hz";
  voices[1].spec.vocoder = "LPCVOX";
  voices[1].spec.sampleRate = 16000;
  voices[1].spec.symbolWidth = 1;
  for (const Voice& v : voices) {
    const std::string image = dnnfixture::ZipImage(dnnfixture::MakeVoice(v.spec));
    const Measure base = measure(image, 0);
    std::printf("%s: voice loaded, peak %ld KiB\n", v.name, base.peakKb);
    std::printf("  %7s %9s %12s %11s %16s\n", "phones", "time s", "peak KiB", "audio KiB", "synthesis KiB");
    for (int phones : counts) {
      const Measure m = measure(image, phones);
      if (!m.ok) {
        std::printf("  %7d failed\n", phones);
        continue;
      }
      std::printf("  %7d %9.2f %12ld %11ld %16ld\n", phones, m.seconds, m.peakKb, m.audioKb,
                  m.peakKb - base.peakKb - m.audioKb);
    }
  }
  return 0;
}
