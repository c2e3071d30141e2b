/*
 * Forwards each call to a libLumivox function looked up at run time, so the program can run
 * without that library. Calls that need the runtime go through load(), which opens the library and
 * then performs a start that initialize() asked for; the free functions only check loaded(). The
 * flags startWanted and started, shared under startMutex, let initialize() come before or after
 * the opening.
 */
#include "model/LumivoxLibrary.h"

#include <cstring>
#include <mutex>

#include "LazyLibrary.h"
#include "Log.h"

namespace talvexengine::lumivox {

namespace {

// The functions in the order given to the loader.
#define TALVEX_LUMIVOX_FUNCTIONS(X)                                                                        \
  X(Initialize) X(Finalize) X(CreateEngine) X(FreeEngine) X(CreateModelFromPath) X(FreeModel)              \
  X(IsStreamSupported) X(CreateSynthesizeOptions) X(SynthesizeToBuffer) X(FreeGeneratedAudio) X(StreamInit) \
  X(StreamNextBuffer) X(FreeStream)

// The numbers and the loader's names come from one list, so k##name is also that name's position
// in the table: kFreeEngine is 3, and entry 3 is "cLumivox_FreeEngine".
enum Index : size_t {
#define TALVEX_LUMIVOX_INDEX(name) k##name,
  TALVEX_LUMIVOX_FUNCTIONS(TALVEX_LUMIVOX_INDEX)
#undef TALVEX_LUMIVOX_INDEX
};

talvex::LazyLibrary& library() {
  static talvex::LazyLibrary lumivox("libLumivox.so", {
#define TALVEX_LUMIVOX_NAME(name) "cLumivox_" #name,
                                                          TALVEX_LUMIVOX_FUNCTIONS(TALVEX_LUMIVOX_NAME)
#undef TALVEX_LUMIVOX_NAME
                                                      });
  return lumivox;
}

// decltype only reads the function's type from the header and makes no link-time reference to it.
#define TALVEX_LUMIVOX_CALL(name) library().function<decltype(&cLumivox_##name)>(k##name)

// The start of the runtime: asked for by initialize(), done once the library
// is open.
std::mutex startMutex;
bool startWanted = false;
bool started = false;

// Runs from both load() and initialize(), so either may come first. If initialize() does, the
// library is not loaded yet and nothing happens here; the later load() finds startWanted set and
// calls Initialize once.
void startIfDue() {
  std::lock_guard<std::mutex> lock(startMutex);
  if (startWanted && !started && library().loaded()) {
    TALVEX_LUMIVOX_CALL(Initialize)();
    started = true;
  }
}

}  // namespace

// Every call passes here, so a call racing the first one waits until the
// runtime has been started.
bool load() {
  if (!library().load()) return false;
  startIfDue();
  return true;
}

bool loaded() { return library().loaded(); }

std::string loadError() { return library().error(); }

void initialize() {
  {
    // This lock must end with the block: startIfDue() takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(startMutex);
    startWanted = true;
  }
  startIfDue();
}

void finalize() {
  std::lock_guard<std::mutex> lock(startMutex);
  // With the wish cleared, a later load() does not start the runtime again until initialize() is
  // called.
  startWanted = false;
  if (started) {
    TALVEX_LUMIVOX_CALL(Finalize)();
    started = false;
  }
}

cLumivoxEngine* CreateEngine(cLumivoxEngine** out) {
  if (!load()) {
    if (out) *out = nullptr;
    return nullptr;
  }
  return TALVEX_LUMIVOX_CALL(CreateEngine)(out);
}

void FreeEngine(cLumivoxEngine* engine) {
  // Checks loaded() instead of calling load(), so that freeing never opens the library.
  if (engine && loaded()) TALVEX_LUMIVOX_CALL(FreeEngine)(engine);
}

bool CreateModelFromPath(cLumivoxModel** out, const char* path, const char* voiceName) {
  if (!load()) {
    talvex::logLine("talvex/lumivox", "libLumivox is not available: %s", loadError().c_str());
    return false;
  }
  return TALVEX_LUMIVOX_CALL(CreateModelFromPath)(out, path, voiceName);
}

void FreeModel(cLumivoxModel* model) {
  if (model && loaded()) TALVEX_LUMIVOX_CALL(FreeModel)(model);
}

bool IsStreamSupported(const cLumivoxModel* model) {
  return load() && TALVEX_LUMIVOX_CALL(IsStreamSupported)(model);
}

void CreateSynthesizeOptions(cLumivoxSynthesizeOptions* options) {
  if (load()) {
    TALVEX_LUMIVOX_CALL(CreateSynthesizeOptions)(options);
  } else if (options) {
    std::memset(options, 0, sizeof *options);
  }
}

bool SynthesizeToBuffer(cLumivoxEngine* engine, cLumivoxModel* model, const char* phonemes,
                        const cLumivoxSynthesizeOptions* options, cLumivoxGeneratedAudio* out) {
  return load() && TALVEX_LUMIVOX_CALL(SynthesizeToBuffer)(engine, model, phonemes, options, out);
}

void FreeGeneratedAudio(cLumivoxGeneratedAudio* audio) {
  // A record without samples, such as one still zeroed after a failed call, is skipped.
  if (audio && audio->samples && loaded()) TALVEX_LUMIVOX_CALL(FreeGeneratedAudio)(audio);
}

bool StreamInit(cLumivoxEngine* engine, cLumivoxModel* model, const char* phonemes,
                const cLumivoxSynthesizeOptions* options, cLumivoxStream** out) {
  // Cleared before load(), so a missing library also leaves the caller with a null stream.
  if (out) *out = nullptr;
  return load() && TALVEX_LUMIVOX_CALL(StreamInit)(engine, model, phonemes, options, out);
}

bool StreamNextBuffer(cLumivoxStream* stream, cLumivoxGeneratedAudio* out, int32_t* finished) {
  return load() && TALVEX_LUMIVOX_CALL(StreamNextBuffer)(stream, out, finished);
}

void FreeStream(cLumivoxStream* stream) {
  if (stream && loaded()) TALVEX_LUMIVOX_CALL(FreeStream)(stream);
}

}  // namespace talvexengine::lumivox
