#pragma once
// The voice catalogue: "voice.dat" (the JSON under the model key) or
// "voice.json" in <machine-wide data folder>/Talvex. Read once at start-up.
#include <string>
#include <vector>

namespace voices {

struct InstalledVoice {
  std::string Id;              // the speech API's voice id; requests name it
  std::string VoiceType;       // "Internal", "Acapela" or "ExternalSAPI"
  std::string ExternalId;      // the outside engine's name of the voice
  std::string LanguageCode;    // e.g. "he"
  std::string DownloadedPath;  // the voice archive (UTF-8 path)
};

// Reads the catalogue file. Failures are raised: the file reader's error,
// the JSON reader's errors, std::runtime_error "invalid voice type". No
// partial list is returned; only an entry whose default archive would lie
// outside the Voices folder is left out, with a log line.
std::vector<InstalledVoice> getInstalledVoices();

// The parsing step alone: `json` is the catalogue text, `voicesDir` the
// folder of default archives. Same failures as getInstalledVoices.
std::vector<InstalledVoice> parseInstalledVoices(const std::string& json,
                                                 const std::string& voicesDir);

}  // namespace voices

// The process-wide catalogue, in file order; filled by initHost.
extern std::vector<voices::InstalledVoice> installedVoices;
