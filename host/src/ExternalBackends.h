// Helper-program back ends: voices spoken by vendorhost (vendor SDK voices)
// and sysvoicehost (voices installed in the speech API), one child process
// per text.
//
// Protocol with the child: argument 1 the voice name; standard input a 32-bit
// little-endian byte count and the UTF-8 text (kept open until the child's
// output is collected); standard output raw 16-bit mono PCM at 22050 Hz, ended
// by the child closing it; standard error a few diagnostic lines. The child's
// exit code does not change the outcome.
//
// Both outputs are read at the same time, and the child has a time limit: a
// missing, failing or hung helper yields empty audio and an "error" log line,
// never a hung or dead worker. Main thread only (one child at a time).
#pragma once

#include <string>
#include <vector>

// Speaks text (UTF-8) with a vendor SDK voice through vendorhost; the PCM as
// bytes, empty when nothing came. When `failed` is given it tells a run that
// gave no audio because it failed (not started, killed at the time limit, or
// ended with a non-zero exit code and no audio) from a run that succeeded
// with empty audio (exit code 0); audio that came is used whatever the code.
std::string engine_SynthesizeAcapela(const std::string& voiceName, const std::string& text,
                                     bool* failed = nullptr);
// The same with sysvoicehost; voiceName is the voice's token name.
std::string engine_SynthesizeSAPI(const std::string& voiceName, const std::string& text,
                                  bool* failed = nullptr);

namespace helperbackend {

// Where the helper programs live and how long one may run.
struct HelperSettings {
    std::string programDir;  // folder holding vendorhost and sysvoicehost
    int timeoutMs = 60000;   // whole run: start to reaped child
};

// $TALVEX_HELPER_DIR when set, else the "x86" folder beside the running
// program; the time limit from "helper_timeout_seconds" in section "general"
// of Talvex.ini (default 60, at least 1).
HelperSettings readHelperSettings();

// One run of a helper program.
struct HelperRun {
    bool started = false;      // false: the program could not be started
    bool timedOut = false;     // killed at the time limit
    bool completed = false;    // the child ended and was reaped within the limit
    bool outputTooLarge = false;
    int exitCode = -1;         // -1 when it did not end normally
    std::string audio;         // standard output
    std::vector<std::string> errorLines;  // standard error, without line ends
    std::string failure;       // why the run failed, for the log
};

// Most standard output accepted (about 3 hours of audio) and most standard
// error kept; beyond the first the child is killed, beyond the second the
// rest is read and dropped.
inline constexpr size_t kMaxAudioBytes = 512u * 1024u * 1024u;
inline constexpr size_t kMaxErrorBytes = 64u * 1024u;

// Starts program with the single argument, sends the framed text, collects
// both outputs until they end, then reaps the child; kills it at timeoutMs.
// Never throws for child failures; std::bad_alloc may pass.
HelperRun runVoiceHelper(const std::string& program, const std::string& argument, const std::string& text,
                         int timeoutMs);

// The 4-byte little-endian length followed by the text.
std::string frameText(const std::string& text);

}  // namespace helperbackend
