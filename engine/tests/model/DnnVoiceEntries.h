// Synthetic DNN voices for the engine's model tests, from the runner's
// voice generator.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "DnnVoiceFixture.h"

namespace modeltest {

// Entries of a synthetic DNN voice named voiceName (the name its two
// configuration files carry; "" for folders loaded without a name): PARAVOC
// at 22050 Hz, one-character phone symbols, six frames per phone, no
// "voice_name" (writeArchive adds it), "engine_type" dnn and "lang" en-US.
inline std::map<std::string, std::string> dnnVoiceEntries(const std::string& voiceName,
                                                          std::vector<int> acousticHidden = {16}) {
  dnnfixture::VoiceSpec spec;
  spec.voiceName = voiceName;
  spec.sampleRate = 22050;
  spec.symbolWidth = 1;
  spec.acousticHidden = std::move(acousticHidden);
  auto entries = dnnfixture::MakeVoice(spec);
  entries.erase("voice_name");
  return entries;
}
// Samples of n phones of such a voice.
inline size_t dnnVoiceSamples(int phones) { return size_t(dnnfixture::ParavocSamples(6L * phones, 22050)); }

}  // namespace modeltest
