// The engine object behind cTalvexEngineImpl*: one engine handle of each
// synthesis runtime and the engine-level audio cache.
//
// Cache files: <cacheDir>/synth_e_<key>.dat, raw 16-bit little-endian mono
// PCM at 22050 Hz, every byte XOR-ed with the cache key (16 bytes). The key
// of an entry hashes the phoneme string, the model's archive path, speed and
// pitch (three decimals) and the denoiser switch.
//
// Thread rules: one request thread uses an engine at a time; the cache takes
// no lock. Several processes may share a folder: writes go through a
// temporary file and a rename, so readers never see a half-written entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "talvex_engine.h"

struct cDnnRunnerEngine;
struct cLumivoxEngine;
struct cPiperEngine;

class cTalvexEngineImpl {
public:
    // Our default cache key; any fixed 16 bytes serve, files written with
    // one key read back as noise with another.
    static const std::string& defaultCacheKey();

    cTalvexEngineImpl();
    ~cTalvexEngineImpl();
    cTalvexEngineImpl(const cTalvexEngineImpl&) = delete;
    cTalvexEngineImpl& operator=(const cTalvexEngineImpl&) = delete;

    // Empty folder keeps the cache off. maxSize bytes (0: no limit),
    // expirySeconds (0: no age limit).
    void setupCache(const std::u16string& folder, int32_t maxSize, int32_t expirySeconds);
    // Replaces the XOR key of the cache (must not be empty; ignored if so);
    // cTalvex_CreateEngine takes it from the TALVEX_ENGINE_CACHE_KEY setting.
    void setCacheKey(const std::string& key);
    const std::string& getCacheKey() const { return cacheKey; }

    // Entry path in UTF-8; empty when the cache is off. Creates cacheDir
    // (throws boost::filesystem::filesystem_error when that fails).
    std::string getCachePath(cTalvexModelImpl* model, const std::string& phonemes,
                             const cTalvexSynthesizeOptions* options) const;
    // Stores one result (empty audio is never stored), then prunes. Write
    // failures are logged, never raised.
    void saveToCache(cTalvexModelImpl* model, const std::string& phonemes, const cTalvexSynthesizeOptions* options,
                     const std::vector<int16_t>& samples, int sampleRate) const;
    // True on a hit: samples replaced, sampleRate 22050, the entry's
    // modification time refreshed. Read failures are logged as a miss.
    bool getFromCache(cTalvexModelImpl* model, const std::string& phonemes, const cTalvexSynthesizeOptions* options,
                      std::vector<int16_t>& samples, int& sampleRate) const;
    // Age pass, then size pass, over files named "synth_*.dat".
    void pruneCache() const;

    // libLumivox's engine handle, created on the first call: libLumivox is
    // opened only for a voice that needs it.
    cLumivoxEngine* lumivoxEngineHandle();

    cDnnRunnerEngine* dnnEngine = nullptr;
    cLumivoxEngine* lumivoxEngine = nullptr;  // null until lumivoxEngineHandle()
    cPiperEngine* piperEngine = nullptr;
    std::u16string cacheDir;
    int32_t maxCacheSize = 0;
    int32_t cacheExpirySeconds = 0;

private:
    std::string cacheKey;
};

namespace talvexengine {

// 32 hexadecimal digits: md5("md5(phonemes):md5(model path):speed:pitch:denoiser")
// with speed and pitch printed to three decimals.
std::string getCacheKey(cTalvexModelImpl* model, const std::string& phonemes, const cTalvexSynthesizeOptions* options);
// Repeating-key XOR with the given key; the same call enciphers and deciphers.
std::string xorCache(const std::string& data, const std::string& key);

}  // namespace talvexengine
