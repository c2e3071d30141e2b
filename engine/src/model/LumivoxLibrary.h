#pragma once
// libLumivox, the TorchScript voice runtime, opened on first use instead of
// linked: it brings the tensor runtime (about a second and 150 MiB at start),
// and most processes never load a voice of the "glowtts_melgan" family.
//
// The functions below are libLumivox's, under the same names; each opens the
// library when it is not open yet (beside the program or library holding the
// engine first, then by the loader's normal search). Without the library they
// give the result of a failed call: false, null, or nothing done.
#include <cstdint>
#include <string>

#include "cLumivox.h"

namespace talvexengine::lumivox {

// Opens libLumivox if needed; true when it is there.
bool load();
// Whether libLumivox is open (never opens it).
bool loaded();
// Why it could not be opened; empty otherwise.
std::string loadError();

// The process-wide start of the runtime. initialize() starts it now when the
// library is open, or as soon as it is opened; finalize() undoes a start that
// happened and forgets one still due.
void initialize();
void finalize();

cLumivoxEngine* CreateEngine(cLumivoxEngine** out);
void FreeEngine(cLumivoxEngine* engine);
bool CreateModelFromPath(cLumivoxModel** out, const char* path, const char* voiceName);
void FreeModel(cLumivoxModel* model);
bool IsStreamSupported(const cLumivoxModel* model);
void CreateSynthesizeOptions(cLumivoxSynthesizeOptions* options);
bool SynthesizeToBuffer(cLumivoxEngine* engine, cLumivoxModel* model, const char* phonemes,
                        const cLumivoxSynthesizeOptions* options, cLumivoxGeneratedAudio* out);
void FreeGeneratedAudio(cLumivoxGeneratedAudio* audio);
bool StreamInit(cLumivoxEngine* engine, cLumivoxModel* model, const char* phonemes,
                const cLumivoxSynthesizeOptions* options, cLumivoxStream** out);
bool StreamNextBuffer(cLumivoxStream* stream, cLumivoxGeneratedAudio* out, int32_t* finished);
void FreeStream(cLumivoxStream* stream);

}  // namespace talvexengine::lumivox
