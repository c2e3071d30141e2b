// Time to first audio through the whole road (talvex-say's steps: voice
// token, voxcom, libvoxbridge, voxhost, back end), cold (a new engine object,
// so the bridge starts a new worker) and warm (the same object again), and
// the real-time factor of a 2,000-character text. Builds its own demo folder
// with scripts/make-demo-folder; the worker's audio cache is off.
//
//   bench_road [--runs N]
// Results on standard output; the libraries' diagnostics are discarded.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SayRun.h"

namespace {

// The vector is taken by value, so sorting leaves the caller's samples alone. An even count gives
// the upper of the two middle values (4 samples yield the third smallest), and no samples give -1.
double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string binDir()
{
    // An empty variable counts as unset.
    const char* env = std::getenv("TALVEX_BIN_DIR");
    return env && *env ? env : std::string(TALVEX_BINARY_DIR) + "/bin";
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    // Anything but exactly these two arguments leaves 5 runs. Text that atoi reads as 0 is raised
    // to 1, so each median has a sample.
    if (argc == 3 && std::string(argv[1]) == "--runs")
        runs = std::max(1, std::atoi(argv[2]));

    char pattern[] = "/tmp/talvex-road-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string setup = "TALVEX_DEMO_USE_CACHE=no '" + std::string(TALVEX_SOURCE_DIR) +
                              "/scripts/make-demo-folder' --with-standin-voice '" + binDir() + "' '" + folder +
                              "/common' '" + folder + "/roaming' >/dev/null";
    if (std::system(setup.c_str()) != 0) {
        std::fprintf(stderr, "bench_road: demo folder set-up failed\n");
        return 1;
    }
    // Set before the token store and the sessions exist, so that they and the processes started
    // later see the demo folder.
    setenv("TALVEX_COMMON_DIR", (folder + "/common").c_str(), 1);
    setenv("TALVEX_ROAMING_DIR", (folder + "/roaming").c_str(), 1);

    // The real standard output must be duplicated before descriptor 1 is replaced below. The copy
    // is numbered 3 or higher, clear of the standard streams, and close-on-exec keeps it out of
    // programs started later.
    FILE* results = fdopen(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3), "w");
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);

    std::string longText;
    for (int i = 0; longText.size() < 2000; ++i)
        longText += "This is sentence " + std::to_string(i + 1) +
                    " of the benchmark text, read aloud from start to end. ";
    // Whole sentences overshoot the target, so the text is cut to exactly 2,000 characters.
    longText.resize(2000);

    const voicetokens::VoiceTokenStore store;
    struct Voice {
        const char* token;
        const char* what;
    };
    for (const Voice& v : {Voice{"Talvex_he-IL_Demo", "English through the Hebrew voice's fallback (espeak-ng)"},
                           Voice{"Talvex_en-US_Standin", "own voice, Piper stand-in runtime (tones)"}}) {
        const auto token = store.find(v.token);
        if (!token) {
            std::fprintf(results, "%s: no token\n", v.token);
            continue;
        }
        std::vector<double> cold, warm;
        double rtf = -1, longAudioS = 0, longMs = 0;
        for (int r = 0; r < runs; ++r) {
            // A new session in each run makes the first speak cold; the second uses the same
            // session and is warm.
            talvexsay::VoiceSession session;
            if (!session.open(*token)) {
                std::fprintf(results, "%s: %s\n", v.token, session.error().c_str());
                return 1;
            }
            // The letter changes with the run (A, B, C and so on), so no two runs speak the same
            // sentence.
            const std::u16string first = u"Hello world, run " + std::u16string(1, char16_t(u'A' + r)) + u".";
            cold.push_back(session.speak(first, {}).firstAudioMs);
            const std::u16string second = u"How are you today, run " + std::u16string(1, char16_t(u'A' + r)) + u"?";
            warm.push_back(session.speak(second, {}).firstAudioMs);
            // The long text is spoken once, in the first run, after both short texts, so worker
            // start-up is not in its time.
            if (r == 0) {
                const std::u16string text(longText.begin(), longText.end());
                const talvexsay::SpeakResult res = session.speak(text, {});
                longAudioS = res.audio.size() / 44100.0;
                longMs = res.totalMs;
                // Below 1 is faster than playback: 500 ms for 10 s of audio gives 0.05. Without
                // audio the factor stays -1.
                rtf = longAudioS > 0 ? (longMs / 1000.0) / longAudioS : -1;
            }
        }
        std::fprintf(results, "%s (%s), %d runs, medians:\n", v.token, v.what, runs);
        std::fprintf(results, "  time to first audio, cold (new worker): %.0f ms\n", median(cold));
        std::fprintf(results, "  time to first audio, warm:              %.0f ms\n", median(warm));
        std::fprintf(results, "  2,000 characters: %.1f s of audio in %.0f ms, real-time factor %.3f\n", longAudioS,
                     longMs, rtf);
    }
    std::fclose(results);
    const std::string cleanup = "rm -rf '" + folder + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
