// The exported cTalvex_ functions: thin wrappers that turn every exception
// into a log line and a 0 / null result (nothing crosses the boundary).
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "Log.h"
#include "StringUtils.h"
#include "api/cTalvexEngineImpl.h"
#include "api/globals.h"
#include "api/pipeline.h"
#include "cDnnRunner.h"
#include "model/LumivoxLibrary.h"
#include "cPiper.h"
#include "model/BackgroundLoader.h"
#include "model/cTalvexModelImpl.h"
#include "phonemes/EspeakPhonemizer.h"
#include "phonemes/Phonemes.h"
#include "talvex_engine.h"

namespace {

constexpr const char* kTag = "talvex";

// Both ways of building default options install this, so isStopRequested is a callable function
// even when the caller wants no stopping.
bool neverStop(void*) { return false; }

// Runs a synthesis body; 1 on success, 0 after logging the failure.
template <typename Body>
int guarded(Body body) {
    // Handlers are tried in order, so the specific loading handler has to stay ahead of the
    // std::exception one; placed after it, a type derived from std::exception would be caught
    // there and lose its own log text.
    try {
        body();
        return 1;
    } catch (const talvexengine::BackgroundLoadingException& e) {
        talvex::logLine(kTag, "loading error: %s", e.what());
    } catch (const std::exception& e) {
        talvex::logLine(kTag, "std::exception: %s", e.what());
    } catch (...) {
        talvex::logLine(kTag, "std::exception: %s", "unknown error");
    }
    return 0;
}

// 32 hexadecimal digits -> 16 bytes.
bool parseCacheKey(const char* hex, std::string& key) {
    // The length test comes first because the loop below reads hex[0] to hex[31] without looking
    // for the terminator.
    if (std::strlen(hex) != 32) return false;
    // The key is filled while parsing, so a bad digit returns false with the bytes decoded so far
    // still in it. Use it only after a true result.
    key.clear();
    for (int k = 0; k < 32; k += 2) {
        int byte = 0;
        for (int d = 0; d < 2; ++d) {
            const char c = hex[k + d];
            int v;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            else return false;
            // The high digit comes first: "a7" gives 10, then 10 * 16 + 7 = 167, stored as one
            // byte.
            byte = byte * 16 + v;
        }
        key.push_back(static_cast<char>(byte));
    }
    return true;
}

// A null options pointer means the defaults of cTalvex_CreateSynthesizeOptions.
const cTalvexSynthesizeOptions* orDefaults(const cTalvexSynthesizeOptions* options,
                                           cTalvexSynthesizeOptions& storage) {
    // The caller's struct is passed on as it is, without a copy. For null, the result points into
    // storage, which must therefore outlive the synthesis call; the exported functions keep it in
    // their own stack frame.
    if (options) return options;
    // Zeroing has to come before the assignments. It leaves the dictionaries, user data and
    // phoneticizer pointers null and the denoiser off. Keep these values in step with
    // cTalvex_CreateSynthesizeOptions.
    std::memset(&storage, 0, sizeof storage);
    storage.isStopRequested = neverStop;
    storage.speed = 1.0f;
    storage.pitch = 1.0f;
    return &storage;
}

// Reports by throwing, so it belongs inside a body run by guarded, which turns the exception into
// a log line and 0.
void requireText(const char* text) {
    if (!text) throw std::invalid_argument("null text");
}

}  // namespace

extern "C" {

TALVEX_ENGINE_API void cTalvex_InitializeInitOptions(cTalvexInitOptions* options) {
    if (options) std::memset(options, 0, sizeof *options);
}

TALVEX_ENGINE_API int cTalvex_Initialize(const char* resourcesPath) {
    cTalvexInitOptions options;
    // Clearing the struct before setting two fields means that a field added to it later starts at
    // zero here instead of holding stack garbage.
    cTalvex_InitializeInitOptions(&options);
    options.preloadAllLanguages = 1;
    options.resourcesPath = resourcesPath;
    return cTalvex_InitializeEx(&options);
}

TALVEX_ENGINE_API int cTalvex_InitializeEx(const cTalvexInitOptions* options) {
    try {
        // Null options are accepted and act like a zeroed struct: no preloading and an empty
        // resource path.
        const char* path = options ? options->resourcesPath : nullptr;
        const bool preloadAll = options && options->preloadAllLanguages != 0;
        // The path is stored in a global that is handed to the phoneme front further down, so it
        // must be set before that call.
        talvexengine::dataPath = path ? path : "";
        talvex::logLine(kTag, "Initializing audio engines...");
        talvexengine::lumivox::initialize();  // done when libLumivox is first opened
        // A throw from any start-up call jumps to the handlers below: the remaining steps, the
        // phoneme front among them, do not run and the result is 0.
        cDnnRunner_Initialize();
        espeak_wrapper_Initialize();
        cPiper_Initialize();
        talvex::logLine(kTag, "Initializing phoneme engines...");
        talvexengine::phonemes::initialize(talvexengine::dataPath, preloadAll);
        talvex::logLine(kTag, "Initialization done");
        return 1;
    } catch (const std::exception& e) {
        talvex::logLine(kTag, "initialization error: %s", e.what());
    } catch (...) {
        talvex::logLine(kTag, "initialization error: %s", "unknown error");
    }
    return 0;
}

TALVEX_ENGINE_API void cTalvex_Finalize(void) {
    try {
        // The phoneme front is started last and stopped first, and cPiper is stopped before
        // espeak_wrapper, the reverse of their start. A throw from one step skips those after it.
        talvexengine::phonemes::finalize();
        talvexengine::lumivox::finalize();  // only when it was started
        cPiper_Finalize();
        espeak_wrapper_Finalize();
    } catch (const std::exception& e) {
        talvex::logLine(kTag, "std::exception: %s", e.what());
    } catch (...) {
    }
}

TALVEX_ENGINE_API int cTalvex_OptimizeForNoOfThreads(int n) {
    // The DNN runtime divides by n.
    if (n < 1) {
        talvex::logLine(kTag, "Invalid number of threads: %d", n);
        return 0;
    }
    try {
        // The runtime's own result is passed through, unlike in the functions built on guarded,
        // which return a fixed 1 on success.
        return cDnnRunner_OptimizeForNoOfThreads(n);
    } catch (const std::exception& e) {
        talvex::logLine(kTag, "std::exception: %s", e.what());
    } catch (...) {
    }
    return 0;
}

TALVEX_ENGINE_API cTalvexVersion cTalvex_GetVersion(void) {
    cTalvexVersion v;
    // Clears the 97 entries of parts that are not set below, so the struct returned by value
    // carries no stack garbage.
    std::memset(&v, 0, sizeof v);
    v.header = 96;
    v.partCount = 3;
    v.parts[0] = 2;
    v.parts[1] = 4;
    v.parts[2] = 5;
    return v;
}

// Nothing is returned, so a caller can tell failure only by setting *out to null beforehand and
// testing it afterwards.
TALVEX_ENGINE_API void cTalvex_CreateEngine(cTalvexEngineImpl** out) {
    try {
        auto* engine = new cTalvexEngineImpl();
        // The cache's XOR key is a setting: 32 hexadecimal digits (16 bytes)
        // in TALVEX_ENGINE_CACHE_KEY replace our default.
        if (const char* hex = std::getenv("TALVEX_ENGINE_CACHE_KEY")) {
            std::string key;
            // A malformed value is not fatal: it is logged, and the engine keeps the default key
            // that its constructor installed.
            if (parseCacheKey(hex, key))
                engine->setCacheKey(key);
            else
                talvex::logLine(kTag, "Ignoring TALVEX_ENGINE_CACHE_KEY: 32 hexadecimal digits expected");
        }
        *out = engine;
    } catch (const std::exception& e) {
        talvex::logLine(kTag, "engine creation error: %s", e.what());
    } catch (...) {
    }
}

TALVEX_ENGINE_API void cTalvex_SetupCache(cTalvexEngineImpl* engine, const char* folder, int maxSize,
                                          int expirySeconds) {
    if (!engine) return;
    try {
        // Cleared before the conversion, so if that throws, the cache is off instead of still
        // pointing at the previous folder.
        engine->cacheDir.clear();
        engine->setupCache(StringUtils::stringUTF8_to_wstring(folder ? folder : ""), maxSize, expirySeconds);
    } catch (const std::exception& e) {
        talvex::logLine(kTag, "std::exception: %s", e.what());
    }
}

TALVEX_ENGINE_API void cTalvex_FreeEngine(cTalvexEngineImpl* engine) { delete engine; }

TALVEX_ENGINE_API void cTalvex_InitializeModelLoadOptions(cTalvexModelLoadOptions* options) {
    if (!options) return;
    options->voiceName = nullptr;
    options->loadInBackground = false;
}

TALVEX_ENGINE_API int cTalvex_CreateModelFromPath(cTalvexModelImpl** out, const char* path, const char* voiceName) {
    cTalvexModelLoadOptions options;
    cTalvex_InitializeModelLoadOptions(&options);
    options.voiceName = voiceName;
    return cTalvex_CreateModelFromPathWithOptions(out, path, &options);
}

TALVEX_ENGINE_API int cTalvex_CreateModelFromPathWithOptions(cTalvexModelImpl** out, const char* path,
                                                             const cTalvexModelLoadOptions* options) {
    // Declared outside the try so that the delete at the end can reach it after an exception as
    // well as after a false result from loadModel.
    cTalvexModelImpl* model = nullptr;
    try {
        model = new cTalvexModelImpl();
        if (!path) throw std::invalid_argument("null path");
        if (model->loadModel(path, options)) {
            *out = model;
            // Success leaves here, before the delete; from now on the caller owns the model.
            return 1;
        }
    } catch (const std::exception& e) {
        talvex::logLine(kTag, "model loading error: %s", e.what());
    } catch (...) {
        talvex::logLine(kTag, "model loading error: %s", "unknown error");
    }
    // If the allocation itself threw, the pointer is still null and the delete does nothing.
    delete model;
    return 0;
}

TALVEX_ENGINE_API void cTalvex_FreeModel(cTalvexModelImpl* model) {
    if (!model) return;
    try {
        // Unloading has its own try so that an exception from it is logged and the model is still
        // deleted below.
        model->unload();
    } catch (const std::exception& e) {
        talvex::logLine(kTag, "std::exception: %s", e.what());
    } catch (...) {
    }
    delete model;  // joins a loader thread that still runs
}

TALVEX_ENGINE_API const char* cTalvex_GetVoiceName(cTalvexModelImpl* model) {
    // Points into the model's own string, so the result must not be passed to cTalvex_Free.
    return model ? model->voiceName.c_str() : nullptr;
}

TALVEX_ENGINE_API const char* cTalvex_GetVoiceLang(cTalvexModelImpl* model) {
    return model ? model->voiceLanguage.c_str() : nullptr;
}

TALVEX_ENGINE_API void cTalvex_CreateSynthesizeOptions(cTalvexSynthesizeOptions* options) {
    if (!options) return;
    // Overwrites the whole struct, so call this before filling in fields of your own; anything set
    // earlier is lost.
    std::memset(options, 0, sizeof *options);
    options->isStopRequested = neverStop;
    options->speed = 1.0f;
    options->pitch = 1.0f;
}

TALVEX_ENGINE_API void cTalvex_CreatePhoneticizerOptions(cTalvexPhoneticizerOptions* options) {
    if (!options) return;
    options->phoneticize = nullptr;
    options->userData = nullptr;
    options->freeResult = nullptr;
}

TALVEX_ENGINE_API int cTalvex_SynthesizeTextToBuffer(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                                     const char* text, const cTalvexSynthesizeOptions* options,
                                                     cTalvexGeneratedAudio* out) {
    cTalvexSynthesizeOptions defaults;
    options = orDefaults(options, defaults);
    // The lambda captures by reference, which is sound because guarded runs it before this
    // function returns.
    return guarded([&] {
        requireText(text);
        // Tested before the inner try, so the cleanup there never receives a null record.
        if (!out) throw std::invalid_argument("null output record");
        try {
            talvexengine::synthesizeTextToBuffer(engine, model, text, options, out);
        } catch (...) {
            // A failed call hands out nothing half-built.
            talvexengine::freeGeneratedAudio(out);
            // Resetting after the free leaves no pointer to released memory in the caller's
            // record. The rethrow then lets guarded log the error and return 0.
            talvexengine::initGeneratedAudio(out);
            throw;
        }
    });
}

TALVEX_ENGINE_API int cTalvex_SynthesizeTextToCallback(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                                       const char* text, const cTalvexSynthesizeOptions* options,
                                                       cTalvexAudioCallback callback, void* userData) {
    cTalvexSynthesizeOptions defaults;
    options = orDefaults(options, defaults);
    return guarded([&] {
        requireText(text);
        if (!callback) throw std::invalid_argument("null callback");
        // Needs no cleanup like that of the buffer form, because the records belong to the API.
        // Records already delivered stay delivered when a later part fails and the result is 0.
        talvexengine::synthesizeTextToCallback(engine, model, text, options, callback, userData);
    });
}

TALVEX_ENGINE_API int cTalvex_SynthesizePhonemesToBuffer(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                                         const char* phonemes,
                                                         const cTalvexSynthesizeOptions* options,
                                                         cTalvexGeneratedAudio* out) {
    cTalvexSynthesizeOptions defaults;
    options = orDefaults(options, defaults);
    return guarded([&] {
        // The check is shared with the text functions, so a null phoneme string is logged as "null
        // text".
        requireText(phonemes);
        if (!out) throw std::invalid_argument("null output record");
        try {
            talvexengine::synthesizePhonemesToBufferRecord(engine, model, phonemes, options, out);
        } catch (...) {
            // Free first, then reset: the other order would wipe the pointers before their memory
            // was released.
            talvexengine::freeGeneratedAudio(out);
            talvexengine::initGeneratedAudio(out);
            throw;
        }
    });
}

TALVEX_ENGINE_API int cTalvex_SynthesizePhonemesToCallback(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                                           const char* phonemes,
                                                           const cTalvexSynthesizeOptions* options,
                                                           cTalvexAudioCallback callback, void* userData) {
    cTalvexSynthesizeOptions defaults;
    options = orDefaults(options, defaults);
    return guarded([&] {
        requireText(phonemes);
        if (!callback) throw std::invalid_argument("null callback");
        talvexengine::synthesizePhonemesToCallback(engine, model, phonemes, options, callback, userData);
    });
}

TALVEX_ENGINE_API char* cTalvex_GeneratePhonemesForModel(cTalvexModelImpl* model, const char* text,
                                                         const cTalvexPhoneticizerOptions* options) {
    // Lives outside the lambda because the result of guarded is dropped here; a pointer that is
    // still null is what reports failure.
    char* result = nullptr;
    guarded([&] {
        requireText(text);
        // Only the presence of the feature name counts, not any value stored with it.
        const bool smooth = model->features.count("use_smooth_phonemes") != 0;
        const std::string ph = talvexengine::phonemes::generatePhonemes(model, text, options, smooth);
        // strdup allocates with malloc, which matches the std::free in cTalvex_Free; change both
        // together or not at all.
        result = strdup(ph.c_str());
        // strdup reports failure by returning null, so the throw is what gets this case into the
        // log.
        if (!result) throw std::bad_alloc();
    });
    return result;
}

TALVEX_ENGINE_API void cTalvex_FreeGeneratedAudio(cTalvexGeneratedAudio* audio) {
    talvexengine::freeGeneratedAudio(audio);
}

// The cast is needed because std::free takes a non-const pointer; null is allowed and does
// nothing.
TALVEX_ENGINE_API void cTalvex_Free(const void* pointer) { std::free(const_cast<void*>(pointer)); }

}  // extern "C"
