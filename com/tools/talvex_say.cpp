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
// Word events go to standard output, one line each:
//   word <position> <length> <audio ms> <text>
// (text: the word's first 60 characters, then "…" when it is longer).
// A summary goes to standard error; the libraries' diagnostics are dropped
// unless --verbose (or a log file is chosen in Talvex.ini).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "SayRun.h"
#include "StringUtils.h"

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

// Text files and standard input are read up to this size.
constexpr size_t kMaxTextBytes = 4 * 1024 * 1024;

bool readAll(std::istream& in, std::string& out)
{
    char buf[65536];
    out.clear();
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        out.append(buf, static_cast<size_t>(in.gcount()));
        if (out.size() > kMaxTextBytes)
            return false;
    }
    return true;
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
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                usage((std::string(what) + " needs a value").c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        long n = 0;
        // After "--" only "-" keeps its meaning (standard input); it is no option.
        if (optionsEnded && a != "-") {
            if (haveText)
                return usage("only one text");
            textArg = a;
            haveText = true;
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "-o" || a == "--output") {
            output = value("-o");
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
            textFile = value("--file");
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
            textFile = "-";
            haveText = true;
        } else if (!a.empty() && a[0] == '-' && a.size() > 1) {
            return usage(("unknown option " + a).c_str());
        } else {
            if (haveText)
                return usage("only one text");
            textArg = a;
            haveText = true;
        }
    }

    try {
        const voicetokens::VoiceTokenStore store;

        if (listVoices) {
            for (const auto& t : store.enumerate())
                std::printf("%s\t%s\t%s\n", t.name.c_str(), t.attribute("Name").c_str(),
                            t.attribute(speechapi::kTokenClassIdValue).empty() ? "outside voice" : "Talvex voice");
            return 0;
        }

        if (!registerName.empty()) {
            if (internalName.empty())
                return usage("--register-voice needs --internal-name");
            voicetokens::VoiceToken token{registerName, {}};
            if (modulePath.empty())
                modulePath = talvexsay::moduleForToken(token);
            char resolved[PATH_MAX];
            if (::realpath(modulePath.c_str(), resolved) != nullptr)
                modulePath = resolved;
            std::string error;
            const std::string classId = talvexsay::voiceObjectClassId(modulePath, &error);
            if (classId.empty()) {
                std::fprintf(stderr, "talvex-say: %s\n", error.c_str());
                return 1;
            }
            token.attributes["Name"] = displayName.empty() ? registerName : displayName;
            if (!language.empty())
                token.attributes["Language"] = language;
            token.attributes[speechapi::kTokenClassIdValue] = classId;
            token.attributes[speechapi::kTokenInprocServerValue] = modulePath;
            token.attributes[speechapi::kTokenInternalNameValue] = internalName;
            store.add(token);
            std::printf("registered %s (%s) in %s\n", registerName.c_str(), internalName.c_str(),
                        store.path().c_str());
            return 0;
        }

        if (!haveText)
            return usage("no text");
        std::string utf8 = textArg;
        if (!textFile.empty()) {
            bool ok = false;
            if (textFile == "-") {
                ok = readAll(std::cin, utf8);
            } else {
                std::ifstream in(textFile, std::ios::binary);
                if (!in) {
                    std::fprintf(stderr, "talvex-say: cannot read %s\n", textFile.c_str());
                    return 1;
                }
                ok = readAll(in, utf8);
            }
            if (!ok) {
                std::fprintf(stderr, "talvex-say: text longer than %zu bytes\n", kMaxTextBytes);
                return 1;
            }
        }
        const std::u16string text = StringUtils::stringUTF8_to_wstring(utf8);

        const auto token = talvexsay::findVoice(store, voice);
        if (!token) {
            std::fprintf(stderr, "talvex-say: no voice %s in %s (see --list-voices)\n",
                         voice.empty() ? "of ours" : voice.c_str(), store.path().c_str());
            return 1;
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
        status = statusCopy;
        if (verbose) {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
        } else if (const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC); devnull >= 0) {
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
            ::close(devnull);
        }

        talvexsay::VoiceSession session;
        if (!session.open(*token)) {
            std::fprintf(status, "talvex-say: %s%s\n", session.error().c_str(),
                         verbose ? "" : " (--verbose shows the libraries' diagnostics)");
            return 1;
        }
        // The WAV file grows as the audio arrives, so memory stays small
        // whatever the length of the text.
        talvexsay::WavFileWriter wav;
        bool wavOpened = true;
        if (!output.empty()) {
            options.formatSink = [&](const speechapi::WAVEFORMATEX& format) {
                wavOpened = wav.open(output, format);
                return wavOpened;
            };
            options.audioSink = [&wav](const char* data, size_t bytes) { return wav.append(data, bytes); };
        }
        const talvexsay::SpeakResult r = session.speak(text, options);
        if (!wavOpened) {
            std::fprintf(status, "talvex-say: cannot write %s\n", output.c_str());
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
        std::fprintf(status,
                     "talvex-say: %s: %zu bytes of audio (%.2f s), %zu word events, first audio after %.0f ms, "
                     "total %.0f ms%s\n",
                     token->name.c_str(), static_cast<size_t>(r.audioBytes),
                     bytesPerMs > 0 ? r.audioBytes / bytesPerMs / 1000.0 : 0.0,
                     r.words.size(), r.firstAudioMs, r.totalMs,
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
        const bool hasWords = text.find_first_not_of(u" \t\r\n") != std::u16string::npos;
        if (r.audioBytes == 0 && hasWords && r.abortToEndMs < 0) {
            std::fprintf(status, "talvex-say: the voice gave no audio%s\n",
                         verbose ? "" : " (--verbose shows the libraries' diagnostics)");
            incomplete = true;
        }
        std::fflush(results);
        if (!output.empty() && !wav.finish()) {
            std::fprintf(status, "talvex-say: cannot write %s\n", output.c_str());
            return 1;
        }
        session.close();
        std::fflush(status);
        return incomplete ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(status, "talvex-say: %s\n", e.what());
        return 1;
    }
}
