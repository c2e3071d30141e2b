// One engine of the vendor SDK with one open voice, speaking one text.
#pragma once

#include "BabTtsBinding.h"

#include <string>

class CAcapelaTTS {
public:
    // Consecutive read errors after which speaking gives up: a persistent
    // error must not keep the program reading forever.
    static constexpr int kMaxReadErrorRun = 16;
    // Most audio one text may yield (about 3 hours at 22050 Hz); an SDK that
    // never reports the end is stopped here.
    static constexpr size_t kMaxAudioBytes = 512u * 1024u * 1024u;

    // Creates the engine and opens the voice; failures are written to standard
    // error and leave no engine (handle() == 0).
    CAcapelaTTS(const BabTtsApi& api, const std::string& voiceName);
    CAcapelaTTS(const CAcapelaTTS&) = delete;
    CAcapelaTTS& operator=(const CAcapelaTTS&) = delete;

    BabTtsHandle handle() const { return handle_; }

    // Inserts the text and reads every buffer into out (bytes, in reading
    // order). False on a refused text or when reading fails for good.
    bool Speak(const std::string& text, std::string& out);

private:
    const BabTtsApi& api_;
    BabTtsHandle handle_ = nullptr;
};
