// The road beside espeak-ng run directly, on the same texts in one run:
//   - a 20,000-character English text: espeak-ng -w against talvex-say --file
//     (the demo's Hebrew voice, whose English text goes to the outside English
//     voice), wall time and each program's peak memory;
//   - first audio through the road, cold (a new talvex-say for a short text);
//   - one helper run (sysvoicehost) for a one-letter text;
// Builds its own demo folder; the worker's audio cache is off.
//
//   bench_beside_espeak [--runs N]      (default 5; medians are reported)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string binDir()
{
    const char* env = std::getenv("TALVEX_BIN_DIR");
    return env && *env ? env : std::string(TALVEX_BINARY_DIR) + "/bin";
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Run {
    double wallMs = 0;
    double peakMiB = 0;
    int exitCode = -1;
    std::string err;
};

// Runs a program with stdin from inputPath (or /dev/null), stdout discarded and
// stderr captured to a file; wall time and the child's own peak memory.
Run run(const std::vector<std::string>& args, const std::string& inputPath, const std::string& errPath)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Run r;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return r;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    r.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    r.peakMiB = usage.ru_maxrss / 1024.0;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errPath);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    if (argc == 3 && std::string(argv[1]) == "--runs")
        runs = std::max(1, std::atoi(argv[2]));

    char pattern[] = "/tmp/talvex-beside-espeak-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string setup = "TALVEX_DEMO_USE_CACHE=no '" + std::string(TALVEX_SOURCE_DIR) +
                              "/scripts/make-demo-folder' '" + binDir() + "' '" + folder + "/common' '" + folder +
                              "/roaming' >/dev/null";
    if (std::system(setup.c_str()) != 0) {
        std::fprintf(stderr, "bench_beside_espeak: demo folder set-up failed\n");
        return 1;
    }
    setenv("TALVEX_COMMON_DIR", (folder + "/common").c_str(), 1);
    setenv("TALVEX_ROAMING_DIR", (folder + "/roaming").c_str(), 1);
    // The demo's vendor bundle lies in the vendor SDK's install folder under common/.
    unsetenv("TALVEX_VENDOR_BUNDLE_DIRS");

    std::string longText;
    for (int i = 0; longText.size() < 20000; ++i)
        longText += "This is sentence " + std::to_string(i + 1) +
                    " of the benchmark text, read aloud from start to end. ";
    longText.resize(20000);
    const std::string longPath = folder + "/long.txt", shortPath = folder + "/short.txt";
    writeFile(longPath, longText);
    writeFile(shortPath, "Hello there.");
    const std::string err = folder + "/err.txt";
    const std::string say = binDir() + "/talvex-say";

    std::printf("runs: %d (medians)\n\n", runs);
    std::printf("%-48s %10s %10s\n", "20,000 characters of English", "wall ms", "peak MiB");
    std::vector<double> espeakMs, espeakMiB, roadMs, roadMiB;
    for (int i = 0; i < runs; ++i) {
        const Run e = run({"/usr/bin/espeak-ng", "-v", "en-us", "-w", folder + "/espeak.wav", "-f", longPath}, "", err);
        const Run t = run({say, "--file", longPath, "-o", folder + "/road.wav"}, "", err);
        if (e.exitCode != 0 || t.exitCode != 0) {
            std::fprintf(stderr, "bench_beside_espeak: a run failed: %s\n", t.err.c_str());
            return 1;
        }
        espeakMs.push_back(e.wallMs);
        espeakMiB.push_back(e.peakMiB);
        roadMs.push_back(t.wallMs);
        roadMiB.push_back(t.peakMiB);
    }
    std::printf("%-48s %10.0f %10.1f\n", "espeak-ng -w", median(espeakMs), median(espeakMiB));
    std::printf("%-48s %10.0f %10.1f\n", "talvex-say (whole road)", median(roadMs), median(roadMiB));
    std::printf("%-48s %10.2f\n\n", "road / espeak-ng", median(roadMs) / median(espeakMs));

    // First audio, cold: talvex-say reports it in its status line. (voxhost's
    // own start-up is measured by bench_worker_road.)
    std::vector<double> firstMs, espeakShortMs;
    static const std::regex first(R"(first audio after (\d+) ms)");
    for (int i = 0; i < runs; ++i) {
        const Run t = run({say, "--file", shortPath, "-o", folder + "/short.wav"}, "", err);
        std::smatch m;
        if (std::regex_search(t.err, m, first))
            firstMs.push_back(std::stod(m[1]));
        espeakShortMs.push_back(
            run({"/usr/bin/espeak-ng", "-v", "en-us", "-w", folder + "/espeak.wav", "-f", shortPath}, "", err).wallMs);
    }
    std::printf("%-48s %10.1f\n", "first audio through the road, cold (ms)", median(firstMs));
    std::printf("%-48s %10.1f\n\n", "espeak-ng -w whole short text (ms)", median(espeakShortMs));

    // One helper run for one letter (the framed protocol: 4-byte length, text).
    const std::string letterPath = folder + "/letter.bin";
    writeFile(letterPath, std::string("\x01\x00\x00\x00" "a", 5));
    std::vector<double> helperMs, trueMs;
    for (int i = 0; i < std::max(runs, 20); ++i) {
        const Run h = run({binDir() + "/x86/sysvoicehost", "TalvexOutside_en-US"}, letterPath, err);
        if (h.exitCode != 0) {
            std::fprintf(stderr, "bench_beside_espeak: sysvoicehost failed: %s\n", h.err.c_str());
            return 1;
        }
        helperMs.push_back(h.wallMs);
        trueMs.push_back(run({"/bin/true"}, "", err).wallMs);
    }
    std::printf("%-48s %10.1f\n", "sysvoicehost, one letter (ms)", median(helperMs));
    std::printf("%-48s %10.1f\n", "/bin/true, for the machine's process cost (ms)", median(trueMs));
    std::string rm = "rm -rf '" + folder + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
