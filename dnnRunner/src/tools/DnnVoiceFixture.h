// Synthetic DNN voices for tests, benchmarks and the demo folder: both pass
// configurations, a question file, label and output statistics, variances
// and tiny "MODL" networks whose weights and biases are chosen so that the
// voice's behaviour is known in advance:
//   - the duration network gives every phone `defaultPhoneFrames` frames, or
//     the number `phoneFrames` names for it (phone-aligned labels, so a
//     label-only pause keeps 60 frames);
//   - the acoustic network's output layer is zero, so every frame carries the
//     mean parameters of the statistics file (a steady voiced vowel).
// Made as a file map (archive name -> bytes) and written as a folder, a zip
// or a ".dat" (the zip under the model key's repeating XOR).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace dnnfixture {

using Files = std::map<std::string, std::string>;

struct VoiceSpec {
  std::string voiceName = "synthetic";
  std::string vocoder = "PARAVOC";  // or "LPCVOX"
  int sampleRate = 0;               // 0: 48000 for PARAVOC, 16000 for LPCVOX
  int frameLength = 1024;           // PARAVOC FFT length
  int minimumPhaseOrder = 511;      // PARAVOC post-filter order
  int mgcWidth = 4;                 // PARAVOC mel-cepstrum width (static)
  std::vector<int> durationHidden = {};  // extra duration hidden sizes (beyond the phone units)
  std::vector<int> acousticHidden = {16, 16};  // acoustic hidden layer sizes (TANH)
  int defaultPhoneFrames = 6;
  std::map<std::string, int> phoneFrames;  // per phone symbol
  int symbolWidth = 2;                     // length of every phone symbol (1 or 2)
  std::string lang = "en-US";              // "lang" entry (with "engine_type" dnn)
  unsigned seed = 7;                       // hidden weights (small values)
};

// The phone symbols of the question set for a symbol width: the vowels come
// first (two-letter doubles such as "aa" for width 2, "a" for width 1).
std::vector<std::string> Vowels(int symbolWidth);
std::vector<std::string> Consonants(int symbolWidth);

Files MakeVoice(const VoiceSpec& spec);

std::string ZipImage(const Files& files);
// The zip image XORed with `key` (empty: the archive loader's model key).
std::string DatImage(const Files& files, const std::string& key = "");

void WriteFolder(const std::filesystem::path& folder, const Files& files);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Frame count of a phone in the voice description (its own count or the default).
int FramesOf(const VoiceSpec& spec, const std::string& phone);
// Samples that the PARAVOC vocoder makes for T frames at rate fs.
long ParavocSamples(long frames, int fs);

}  // namespace dnnfixture
