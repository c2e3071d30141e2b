#pragma once
// The request dispatcher: what voxhost does with one request read from the
// pipe. Returns after its last response has been handed to `send`. A failure
// of a back end, the cache or the settings is answered with a type 2 response
// and logged; only an exception of `send` itself leaves it (the
// channel is gone), which ends the request loop.
#include <string>

#include "host/host.h"
#include "ipc/RPC.h"

// stopBlock may be null (then the back ends never see a stop request).
void processRequest(RPCSpeakRequest& request, const SendResponseFunction& send,
                    RPCSpeakRequestShm* stopBlock);

// The fallback rule: false only for a voice whose language is exactly "he"
// and a non-empty detected language other than "he" (that text goes to the
// detected language's default voice).
bool shouldUseModelLanguage(const std::string& voiceLanguage, const std::string& detectedLanguage);
