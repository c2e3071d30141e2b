#pragma once
// A small synthetic HMM voice in the model-file layout libhmmvox loads: five
// states; spectrum (mel-cepstrum), log F0 (multi-space) and low-pass filter
// streams; dynamic windows; global variances; a duration tree that asks one
// question (is the phoneme a pause). It makes sound, not speech: the trees
// only tell pauses, vowels and voiced sounds apart.
#include <map>
#include <string>

namespace hmmvox::voicegen {

// The twenty model files of one voice, by file name. Binary files hold
// big-endian 32-bit integers and floats.
std::map<std::string, std::string> syntheticVoiceFiles(const std::string& voiceName);

// Big-endian writers for the binary density files (tests build their own).
void appendIntBE(std::string& out, int value);
void appendFloatBE(std::string& out, float value);

}  // namespace hmmvox::voicegen
