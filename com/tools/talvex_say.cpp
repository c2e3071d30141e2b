// talvex-say: speaks a text with an installed voice through the speech-API
// stand-in, as a speaking application would, and writes a WAV file.
//
//   talvex-say [options] [--] "text"       (or --file PATH, "-" for stdin)
//     --                     ends the options: what follows is the text, even
//                            when it begins with "-" ("-" alone is still stdin)
//     -o, --output PATH      WAV file to write (22050 Hz, 16-bit mono)
//     --voice NAME           voice token name (default: the first voice of ours)
//     --rate N               speaking rate -10 .. 10 (0 normal)
//     --volume N             volume 0 .. 100
//     --abort-after-ms N     the application stops the speaking after N ms
//     --abort-after-audio-ms N   ... once N ms of audio have arrived
//     --verbose              show the libraries' diagnostics on standard error
//   talvex-say --list-voices
//   talvex-say --register-voice NAME --internal-name ID [--display-name TEXT]
//              [--language HEX] [--module PATH]   (adds a token of our voice object)
//
// The text goes to the voice object whole, line breaks included: the bridge
// ends a sentence at every line break, so each line is spoken as a sentence.
// It is UTF-8 (a leading byte-order mark left out) or, after a UTF-16
// byte-order mark, UTF-16. A text that the voice object could not take whole
// is refused: a NUL character, ill-formed UTF-8 or UTF-16, UTF-32 (or UTF-16
// without a byte-order mark), a read error or more than 4 MiB; so is a text
// with nothing to speak (empty, white space only), a second text (one per
// call, from one place) and an output that is the text's own file.
// Word events go to standard output, one line each:
//   word <position> <length> <audio ms> <text>
// (text: the word's first 60 characters, then "…" when it is longer).
// A summary goes to standard error; the libraries' diagnostics are dropped
// unless --verbose (or a log file is chosen in Talvex.ini).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "SayRun.h"
#include "SayText.h"
#include "StringUtils.h"
#include "utils.h"

namespace {

int usage(const char* message)
{
    if (message != nullptr)
        std::fprintf(stderr, "talvex-say: %s\n", message);
    std::fprintf(stderr,
                 "usage: talvex-say [-o out.wav] [--voice NAME] [--rate -10..10] [--volume 0..100]\n"
                 "                  [--abort-after-ms N] [--abort-after-audio-ms N] [--verbose]\n"
                 "                  [--] (\"text\" | --file PATH | -)\n"
                 "       talvex-say --list-voices\n"
                 "       talvex-say --register-voice NAME --internal-name ID [--display-name TEXT]\n"
                 "                  [--language HEX] [--module PATH]\n"
                 "\"--\" ends the options, so a text may begin with \"-\" (\"-\" alone is still standard input).\n");
    return 2;
}

// A word whose audio spans many parts has its event once per part, so a
// line shows at most the first kWordLineCharacters characters of the word,
// then "…"; the position and length fields still give the whole word.
constexpr size_t kWordLineCharacters = 60;

std::string wordForLine(const std::u16string& text, uint32_t position, uint32_t length)
{
    if (position >= text.size())
        return std::string();
    const size_t end = position + std::min<size_t>(length, text.size() - position);
    size_t at = position;
    for (size_t characters = 0; at < end && characters < kWordLineCharacters; ++characters) {
        const bool pair = at + 1 < end && text[at] >= 0xD800 && text[at] <= 0xDBFF && text[at + 1] >= 0xDC00 &&
                          text[at + 1] <= 0xDFFF;
        at += pair ? 2 : 1;
    }
    std::string line = StringUtils::wstring_to_stringUTF8(text.substr(position, at - position));
    if (at < end)
        line += "\u2026";
    return line;
}

bool parseInt(const char* text, long lo, long hi, long& out)
{
    if (text == nullptr || *text == 0)
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != 0 || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// The bytes of the text: the argument, the file or standard input. False
// with *error set when they cannot be read.
bool textBytes(const std::string& textArg, const std::string& textFile, std::string& bytes, std::string* error)
{
    if (textFile.empty()) {
        bytes = textArg;
        return true;
    }
    if (textFile == "-")
        return talvexsay::readTextBytes(STDIN_FILENO, "standard input", bytes, error);
    const int fd = ::open(textFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read " + textFile + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = talvexsay::readTextBytes(fd, textFile, bytes, error);
    ::close(fd);
    return ok;
}

constexpr const char* kOneText =
    "only one text per call, from one place: the command line, --file PATH or standard input (-)";

// Whether writing the WAV file `output` would overwrite the text's file (or
// what standard input reads): the same file, by device and inode, whatever
// the names (links, "./notes.txt"). Only a regular file can be overwritten.
bool outputIsInput(const std::string& output, const std::string& textFile)
{
    struct stat out {};
    struct stat in {};
    if (output.empty() || textFile.empty() || ::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode))
        return false;
    const int got = textFile == "-" ? ::fstat(STDIN_FILENO, &in) : ::stat(textFile.c_str(), &in);
    return got == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// Why the store lists no voice: where it looked, and what to set.
std::string noVoiceFound(const voicetokens::VoiceTokenStore& store)
{
    struct stat st {};
    const bool exists = ::stat(store.path().c_str(), &st) == 0;
    const char* common = std::getenv("TALVEX_COMMON_DIR");
    return "found no voice: " + store.path() + (exists ? " lists none" : " does not exist") +
           (common != nullptr && *common != 0 ? std::string(" (TALVEX_COMMON_DIR=") + common + ")"
                                              : std::string(" (TALVEX_COMMON_DIR is not set)")) +
           "; set TALVEX_COMMON_DIR to a machine-wide folder with voices, such as the common/ folder that "
           "scripts/make-demo-folder makes";
}

// The most audio data a WAV file takes: what its header can state (4 GiB),
// or less when TALVEX_MAX_WAV_BYTES says so (tests of the limit).
uint64_t wavLimitBytes()
{
    const char* text = std::getenv("TALVEX_MAX_WAV_BYTES");
    if (text == nullptr || *text == 0)
        return talvexsay::kMaxWavDataBytes;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    return errno == 0 && *end == 0 && v < talvexsay::kMaxWavDataBytes ? v : talvexsay::kMaxWavDataBytes;
}

uint64_t fileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string output;
    std::string voice;
    std::string textArg;
    std::string textFile;
    bool haveText = false;
    bool optionsEnded = false;  // after "--" every argument is the text
    bool listVoices = false;
    bool verbose = false;
    std::string registerName;
    std::string internalName;
    std::string displayName;
    std::string language;
    std::string modulePath;
    talvexsay::SpeakOptions options;
    FILE* status = stderr;  // the original standard error once the libraries' streams are redirected

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Every option's value names something: an empty one is a mistake
        // (an unset shell variable, say), never a request for the default.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                usage((std::string(what) + " needs a value").c_str());
                std::exit(2);
            }
            if (*argv[i + 1] == 0) {
                usage((std::string(what) + " needs a value that is not empty").c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        long n = 0;
        // After "--" only "-" keeps its meaning (standard input); it is no option.
        if (optionsEnded && a != "-") {
            if (haveText)
                return usage(kOneText);
            textArg = a;
            haveText = true;
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "-o" || a == "--output") {
            output = value(a.c_str());
        } else if (a == "--voice") {
            voice = value("--voice");
        } else if (a == "--rate") {
            if (!parseInt(value("--rate"), -10, 10, n))
                return usage("--rate takes -10 .. 10");
            options.rate = static_cast<int32_t>(n);
        } else if (a == "--volume") {
            if (!parseInt(value("--volume"), 0, 100, n))
                return usage("--volume takes 0 .. 100");
            options.volume = static_cast<uint16_t>(n);
        } else if (a == "--abort-after-audio-ms") {
            if (!parseInt(value("--abort-after-audio-ms"), 0, INT_MAX, n))
                return usage("--abort-after-audio-ms takes a number of milliseconds");
            options.abortAfterAudioMs = n;
        } else if (a == "--abort-after-ms") {
            if (!parseInt(value("--abort-after-ms"), 0, INT_MAX, n))
                return usage("--abort-after-ms takes a number of milliseconds");
            options.abortAfterMs = n;
        } else if (a == "--file") {
            const char* path = value("--file");
            if (haveText)
                return usage(kOneText);
            textFile = path;
            haveText = true;
        } else if (a == "--verbose") {
            verbose = true;
        } else if (a == "--list-voices") {
            listVoices = true;
        } else if (a == "--register-voice") {
            registerName = value("--register-voice");
        } else if (a == "--internal-name") {
            internalName = value("--internal-name");
        } else if (a == "--display-name") {
            displayName = value("--display-name");
        } else if (a == "--language") {
            language = value("--language");
        } else if (a == "--module") {
            modulePath = value("--module");
        } else if (a == "-h" || a == "--help") {
            usage(nullptr);
            return 0;
        } else if (a == "-") {
            if (haveText)
                return usage(kOneText);
            textFile = "-";
            haveText = true;
        } else if (!a.empty() && a[0] == '-' && a.size() > 1) {
            return usage(("unknown option " + a).c_str());
        } else {
            if (haveText)
                return usage(kOneText);
            textArg = a;
            haveText = true;
        }
    }

    try {
        const voicetokens::VoiceTokenStore store;

        if (listVoices) {
            const std::vector<voicetokens::VoiceToken> tokens = store.enumerate();
            if (tokens.empty()) {
                std::fprintf(stderr, "talvex-say: %s\n", noVoiceFound(store).c_str());
                return 1;
            }
            for (const auto& t : tokens)
                std::printf("%s\t%s\t%s\n", t.name.c_str(), t.attribute("Name").c_str(),
                            t.attribute(speechapi::kTokenClassIdValue).empty() ? "outside voice" : "Talvex voice");
            if (std::fflush(stdout) != 0) {
                std::fprintf(stderr, "talvex-say: cannot write the list to standard output: %s\n",
                             std::strerror(errno));
                return 1;
            }
            return 0;
        }

        const bool registering = !registerName.empty();
        if (registering && internalName.empty())
            return usage("--register-voice needs --internal-name");
        std::u16string text;
        std::optional<voicetokens::VoiceToken> token;
        if (!registering) {
            if (!haveText)
                return usage("no text");
            // Refused before anything is read or written.
            if (outputIsInput(output, textFile))
                return usage(("the output " + output + " is the text's file" +
                              (textFile == "-" ? std::string(" (on standard input)") : " " + textFile) +
                              ": the WAV file would overwrite the text")
                                 .c_str());
            std::string bytes;
            std::string error;
            const std::string source =
                textFile.empty() ? "the text" : textFile == "-" ? "standard input" : textFile;
            if (!textBytes(textArg, textFile, bytes, &error) || !talvexsay::decodeText(bytes, source, text, &error)) {
                std::fprintf(stderr, "talvex-say: %s\n", error.c_str());
                return 1;
            }
            if (const std::string nothing = talvexsay::nothingToSpeak(bytes, text); !nothing.empty()) {
                std::fprintf(stderr, "talvex-say: %s %s: nothing to speak%s\n", source.c_str(), nothing.c_str(),
                             output.empty() ? "" : ", so no WAV file is written");
                return 1;
            }
            token = talvexsay::findVoice(store, voice);
            if (!token) {
                if (voice.empty() && store.enumerate().empty())
                    std::fprintf(stderr, "talvex-say: %s\n", noVoiceFound(store).c_str());
                else
                    std::fprintf(stderr, "talvex-say: no voice %s in %s (see --list-voices)\n",
                                 voice.empty() ? "of ours" : voice.c_str(), store.path().c_str());
                return 1;
            }
            // A token without our class is a voice of another engine, which
            // the speech API would create from that engine's own module.
            if (token->attribute(speechapi::kTokenClassIdValue).empty()) {
                std::fprintf(stderr,
                             "talvex-say: the voice %s belongs to another engine, which this program cannot create; "
                             "it speaks with the voices of Talvex (see --list-voices)\n",
                             token->name.c_str());
                return 1;
            }
        }

        // Our own results go to the original standard output and error; the
        // libraries write their diagnostics to standard output and error,
        // which lead to standard error (--verbose) or nowhere.
        const int resultsFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        const int statusFd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        FILE* results = resultsFd >= 0 ? ::fdopen(resultsFd, "w") : nullptr;
        FILE* statusCopy = statusFd >= 0 ? ::fdopen(statusFd, "w") : nullptr;
        if (results == nullptr || statusCopy == nullptr) {
            std::fprintf(stderr, "talvex-say: cannot set up the output streams\n");
            return 1;
        }
        talvexsay::LibraryDiagnostics diagnostics;
        if (std::string error; !diagnostics.start(verbose ? statusFd : -1, &error)) {
            std::fprintf(stderr, "talvex-say: %s\n", error.c_str());
            return 1;
        }
        status = statusCopy;

        if (registering) {
            voicetokens::VoiceToken newToken{registerName, {}};
            const bool moduleGiven = !modulePath.empty();
            if (!moduleGiven)
                modulePath = talvexsay::moduleForToken(newToken);
            // Messages name the module as the user gave it.
            const std::string shownModule = moduleGiven ? modulePath : modulePath + " (the default module)";
            if (struct stat st {}; ::stat(modulePath.c_str(), &st) != 0) {
                std::fprintf(status, "talvex-say: cannot use the module %s: %s\n", shownModule.c_str(),
                             std::strerror(errno));
                return 1;
            }
            char resolved[PATH_MAX];
            if (::realpath(modulePath.c_str(), resolved) != nullptr)
                modulePath = resolved;
            std::string error;
            const std::string classId = talvexsay::voiceObjectClassId(modulePath, &error);
            diagnostics.stop();
            if (classId.empty()) {
                std::fprintf(status, "talvex-say: cannot use the module %s: %s\n", shownModule.c_str(),
                             error.c_str());
                return 1;
            }
            newToken.attributes["Name"] = displayName.empty() ? registerName : displayName;
            if (!language.empty())
                newToken.attributes["Language"] = language;
            newToken.attributes[speechapi::kTokenClassIdValue] = classId;
            newToken.attributes[speechapi::kTokenInprocServerValue] = modulePath;
            newToken.attributes[speechapi::kTokenInternalNameValue] = internalName;
            store.add(newToken);
            std::fprintf(results, "registered %s (%s) in %s\n", registerName.c_str(), internalName.c_str(),
                         store.path().c_str());
            if (std::fclose(results) != 0) {
                std::fprintf(status, "talvex-say: cannot write to standard output: %s\n", std::strerror(errno));
                return 1;
            }
            return 0;
        }

        // voxcom's bridge writes its notes to this file instead of standard
        // error when the user's settings ask for a log.
        std::string bridgeLog;
        try {
            bridgeLog = StringUtils::wstring_to_stringUTF8(utils::getRoamingAppDataDir()) + "/Talvex-log.txt";
        } catch (const std::exception&) {
            // No per-user folder: voxcom writes no log either.
        }
        const uint64_t bridgeLogStart = bridgeLog.empty() ? 0 : fileSize(bridgeLog);

        talvexsay::VoiceSession session;
        if (!session.open(*token)) {
            std::fprintf(status, "talvex-say: %s%s\n", session.error().c_str(),
                         verbose ? "" : " (--verbose shows the libraries' diagnostics)");
            return 1;
        }
        // The WAV file grows as the audio arrives, so memory stays small
        // whatever the length of the text.
        talvexsay::WavFileWriter wav(wavLimitBytes());
        bool wavStarted = false;
        bool wavOpened = false;
        if (!output.empty()) {
            options.formatSink = [&](const speechapi::WAVEFORMATEX& format) {
                wavStarted = true;
                wavOpened = wav.open(output, format);
                return wavOpened;
            };
            options.audioSink = [&wav](const char* data, size_t bytes) { return wav.append(data, bytes); };
        }
        const talvexsay::SpeakResult r = session.speak(text, options);
        // A file that could not take the audio is the one thing to tell: the
        // speaking stopped at the failure. The file is left a valid WAV of
        // what reached it.
        if (wavStarted && (!wav.finish() || !wavOpened)) {
            std::string why = wav.error();
            if (wav.full() && r.format.nAvgBytesPerSec > 0) {
                char held[160];
                std::snprintf(held, sizeof held, "; the file holds the first %.1f s of the speech, and the rest of "
                                                 "the text was not spoken",
                              static_cast<double>(wav.dataBytes()) / r.format.nAvgBytesPerSec);
                why += held;
            }
            std::fprintf(status, "talvex-say: cannot write %s: %s\n", output.c_str(), why.c_str());
            return 1;
        }
        if (speechapi::FAILED(r.hr)) {
            std::fprintf(status, "talvex-say: Speak failed (0x%08X)\n", static_cast<unsigned>(r.hr));
            return 1;
        }
        const double bytesPerMs = r.format.nAvgBytesPerSec / 1000.0;
        for (const auto& w : r.words) {
            std::fprintf(results, "word %u %u %.0f %s\n", w.position, w.length,
                         bytesPerMs > 0 ? static_cast<double>(w.audioOffsetBytes) / bytesPerMs : 0.0,
                         wordForLine(text, w.position, w.length).c_str());
        }
        const std::string firstAudio =
            r.firstAudioMs >= 0 ? "first audio after " + std::to_string(std::lround(r.firstAudioMs)) + " ms, " : "";
        std::fprintf(status,
                     "talvex-say: %s: %zu bytes of audio (%.2f s), %zu word events, %stotal %.0f ms%s\n",
                     token->name.c_str(), static_cast<size_t>(r.audioBytes),
                     bytesPerMs > 0 ? r.audioBytes / bytesPerMs / 1000.0 : 0.0,
                     r.words.size(), firstAudio.c_str(), r.totalMs,
                     r.abortToEndMs >= 0 ? (", stopped " + std::to_string(static_cast<int>(r.abortToEndMs)) +
                                            " ms after the abort")
                                               .c_str()
                                         : "");
        // Audio cut short or missing is a failure, whatever the speech API
        // answered (the voice object reports success either way).
        bool incomplete = false;
        for (const std::string& notice : r.notices) {
            std::fprintf(status, "talvex-say: the audio was cut short: %s\n", notice.c_str());
            incomplete = true;
        }
        // A worker's error answer ends the call where it stands: the rest of
        // the text is not spoken. The bridge keeps such an answer to its
        // diagnostics (the speech API would show the user nothing); the
        // worker's own log says what went wrong.
        diagnostics.stop();
        const bool workerError = diagnostics.sawWorkerError() ||
                                 (!bridgeLog.empty() && talvexsay::logNotesWorkerError(bridgeLog, bridgeLogStart));
        const bool hasWords = text.find_first_not_of(u" \t\r\n") != std::u16string::npos;
        if (workerError) {
            const std::string roaming =
                bridgeLog.empty() ? std::string("<per-user folder>") : bridgeLog.substr(0, bridgeLog.rfind('/'));
            std::fprintf(status,
                         "talvex-say: %s: the worker answered with an error. Its log says why: with log_enabled=yes "
                         "in section [general] of %s/Talvex.ini, the worker writes %s/Talvex-log-worker-<n>.txt\n",
                         r.audioBytes == 0 ? "the voice gave no audio" : "the audio was cut short", roaming.c_str(),
                         roaming.c_str());
            incomplete = true;
        } else if (r.audioBytes == 0 && hasWords && r.abortToEndMs < 0) {
            std::fprintf(status, "talvex-say: the voice gave no audio%s\n",
                         verbose ? "" : " (--verbose shows the libraries' diagnostics)");
            incomplete = true;
        }
        if (std::fflush(results) != 0 || std::ferror(results)) {
            std::fprintf(status, "talvex-say: cannot write the word events to standard output: %s\n",
                         std::strerror(errno));
            return 1;
        }
        session.close();
        diagnostics.stop();
        std::fflush(status);
        return incomplete ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(status, "talvex-say: %s\n", e.what());
        return 1;
    }
}
