// The speech API's side of voice tokens (stand-in): a token object over one
// entry of the voice-token store, handed to an engine by SetObjectToken.
#pragma once

#include "VoiceTokenStore.h"
#include "speech_api.h"

namespace speechapi {

// A new token object holding a copy of the entry, with one reference for the
// caller (Release it). Its GetStringValue answers the entry's attributes by
// name (case-insensitive); the empty name asks for the display name
// ("Name"). Thread-safe reference count; values are read-only.
ISpObjectToken* createTokenObject(const voicetokens::VoiceToken& token);

}  // namespace speechapi
