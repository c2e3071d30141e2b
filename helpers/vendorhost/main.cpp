// vendorhost: speaks one text with a voice of the vendor voice SDK.
//
// Usage: vendorhost <voice name>; the text arrives on standard input and the
// 16-bit mono PCM at 22050 Hz leaves on standard output (see HelperProtocol.h).
//
// The SDK library is loaded from the voice bundle's install folder: the first
// existing folder of $TALVEX_VENDOR_BUNDLE_DIRS (a ':'-separated list) or, when
// that is unset, of the SDK's two fixed install folders. On Windows these are
// "Veska2Bundle\Veska2" in the 32-bit and in the 64-bit program folder; here
// they lie in the machine-wide data folder (see known_folders.h):
//   <common>/ProgramFilesX86/Veska2Bundle/Veska2
//   <common>/ProgramFiles/Veska2Bundle/Veska2
#include "BabTtsBinding.h"
#include "CAcapelaTTS.h"
#include "HelperProtocol.h"
#include "known_folders.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The SDK's library file inside the bundle folder.
constexpr const char* kSdkLibraryName = "libAcaTTS.so";
constexpr int kSpeechSpeed = 100;

std::vector<std::string> bundleFolders()
{
    const char* setting = std::getenv("TALVEX_VENDOR_BUNDLE_DIRS");
    if (!setting) {
        const std::string common = talvex::known_folders::commonAppDataDir();
        return {common + "/ProgramFilesX86/Veska2Bundle/Veska2", common + "/ProgramFiles/Veska2Bundle/Veska2"};
    }
    std::vector<std::string> folders;
    std::string list = setting;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

bool dirExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv)
{
    helperprotocol::setBinaryStdio();
    if (argc != 2)
        return 1;
    const std::string voiceName = argv[1];

    std::string text;
    if (const auto r = helperprotocol::readText(text); r != helperprotocol::ReadResult::Ok) {
        std::fprintf(stderr, "FAILURE: Reading text: %s\n", helperprotocol::describe(r));
        return 1;
    }

    std::string bundle;
    for (const auto& folder : bundleFolders()) {
        if (dirExists(folder)) {
            bundle = folder;
            break;
        }
    }
    if (bundle.empty()) {
        std::fprintf(stderr, "FAILURE: Not installed\n");
        return 1;
    }

    const std::string libraryPath = bundle + (bundle.back() == '/' ? "" : "/") + kSdkLibraryName;
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        std::fprintf(stderr, "FAILURE: Loading %s: %s\n", libraryPath.c_str(), why ? why : "unknown error");
        return 1;
    }

    BabTtsApi api;
    if (!BabTtsInitDll(library, api)) {
        std::fprintf(stderr, "FAILURE: BabTtsInitDll\n");
        dlclose(library);
        return 1;
    }
    if (!api.BabTTS_Init()) {
        std::fprintf(stderr, "FAILURE: BabTTS_Init\n");
        dlclose(library);
        return 1;
    }

    int exitCode = 1;
    {
        CAcapelaTTS tts(api, voiceName);
        if (!tts.handle()) {
            dlclose(library);
            return 1;
        }
        const int speedResult = api.BabTTS_SetSettings(tts.handle(), BABTTS_PARAM_SPEED, kSpeechSpeed);
        if (speedResult != 0)
            std::fprintf(stderr, "FAILURE: BabTTS_SetSettings(BABTTS_PARAM_SPEED, %d) = %d\n", kSpeechSpeed, speedResult);
        else
            std::fprintf(stderr, "BabTTS speech speed: %d\n", kSpeechSpeed);

        std::string audio;
        if (tts.Speak(text, audio)) {
            std::fprintf(stderr, "Speak done: got %d bytes of data\n", static_cast<int>(audio.size()));
            // A parent that went away cannot be told; the exit code says it.
            exitCode = helperprotocol::writeAllToStdout(audio.data(), audio.size()) ? 0 : 1;
        } else {
            std::fprintf(stderr, "FAILURE: Speak\n");
        }
        std::string().swap(audio);
        api.BabTTS_Close(tts.handle());
    }
    dlclose(library);
    return exitCode;
}
