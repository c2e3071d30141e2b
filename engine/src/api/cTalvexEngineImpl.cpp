/*
 * Holds the back-end engines of one engine object and keeps synthesized audio in a disk cache. Two
 * back ends are created with the object, the third when its handle is first requested. Saving and
 * lookup build the same file name from a digest of the phonemes, the model path and the speed,
 * pitch and denoiser options, and an empty cacheDir turns both off. A save writes the samples as
 * bytes XORed with cacheKey and then prunes the folder. A lookup reverses the encoding and renews
 * the file's time, which pruning uses for age and order.
 */
#include "api/cTalvexEngineImpl.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <exception>

#include "FileUtils.h"
#include "Log.h"
#include "StringUtils.h"
#include "api/globals.h"
#include "cDnnRunner.h"
#include "cPiper.h"
#include "md5.h"
#include "model/LumivoxLibrary.h"
#include "model/cTalvexModelImpl.h"

namespace fs = boost::filesystem;

namespace {

constexpr const char* kTag = "talvex";
// A save takes far less; an older temporary file is a leftover.
constexpr int64_t kStaleTemporarySeconds = 600;

// Files of both audio caches begin with this; engine entries add "e_".
bool isCacheFileName(const fs::path& p) {
    const std::string name = p.filename().string();
    // A temporary file ending in ".dat.tmp" has the extension ".tmp", so it is not taken for an
    // entry here.
    return name.rfind("synth_", 0) == 0 && p.extension().string() == ".dat";
}

}  // namespace

const std::string& cTalvexEngineImpl::defaultCacheKey() {
    // The explicit length makes the key 16 bytes long whatever their values; without it the string
    // would end at the first zero byte.
    static const std::string key("\x5b\xe1\x07\x9c\x3a\xd4\x62\x18\xf0\x2e\x85\x4d\xb7\x13\xc9\x6a", 16);
    return key;
}

cTalvexEngineImpl::cTalvexEngineImpl() : cacheKey(defaultCacheKey()) {
    cDnnRunner_CreateEngine(&dnnEngine);
    cPiper_CreateEngine(&piperEngine);
}

cTalvexEngineImpl::~cTalvexEngineImpl() {
    // Runs even when no handle was ever requested, so FreeEngine has to accept a null engine.
    talvexengine::lumivox::FreeEngine(lumivoxEngine);
    cDnnRunner_FreeEngine(dnnEngine);
    cPiper_FreeEngine(piperEngine);
}

cLumivoxEngine* cTalvexEngineImpl::lumivoxEngineHandle() {
    // As long as the member is null, each call tries the creation again.
    if (!lumivoxEngine) talvexengine::lumivox::CreateEngine(&lumivoxEngine);
    return lumivoxEngine;
}

void cTalvexEngineImpl::setupCache(const std::u16string& folder, int32_t maxSize, int32_t expirySeconds) {
    // Only stores the settings; the folder is created later, by getCachePath. Zero for the size or
    // the age switches off that kind of pruning.
    cacheDir = folder;
    maxCacheSize = maxSize;
    cacheExpirySeconds = expirySeconds;
}

void cTalvexEngineImpl::setCacheKey(const std::string& key) {
    // The key is not part of the file name, so a folder must be used with one key throughout:
    // entries written under another would be found but decoded to different samples.
    if (!key.empty()) cacheKey = key;
}

std::string cTalvexEngineImpl::getCachePath(cTalvexModelImpl* model, const std::string& phonemes,
                                            const cTalvexSynthesizeOptions* options) const {
    if (cacheDir.empty()) return std::string();
    const fs::path dir(StringUtils::wstring_to_stringUTF8(cacheDir));
    // Lookups come through here too, so even a miss creates the folder.
    fs::create_directories(dir);
    fs::path file = dir / ("synth_e_" + talvexengine::getCacheKey(model, phonemes, options));
    file.replace_extension(".dat");
    return file.string();
}

void cTalvexEngineImpl::saveToCache(cTalvexModelImpl* model, const std::string& phonemes,
                                    const cTalvexSynthesizeOptions* options, const std::vector<int16_t>& samples,
                                    int sampleRate) const {
    const std::string path = getCachePath(model, phonemes, options);
    if (path.empty() || static_cast<int32_t>(samples.size()) <= 0) return;
    try {
        std::string bytes(samples.size() * 2, '\0');
        for (size_t k = 0; k < samples.size(); ++k) {
            // Going through uint16_t gives a defined low-byte-first layout on any machine: -2
            // becomes 0xFFFE and is stored as FE, FF.
            const uint16_t v = static_cast<uint16_t>(samples[k]);
            bytes[2 * k] = static_cast<char>(v & 0xff);
            bytes[2 * k + 1] = static_cast<char>(v >> 8);
        }
        // Temporary file and rename: a crash or a second process never
        // leaves a truncated entry under the final name.
        FileUtils::writeBinaryFile(path, talvexengine::xorCache(bytes, cacheKey));
        if (talvexengine::verbose) talvex::logLine(kTag, "Cache saved");
        // Size and age limits are applied here, after a save, and not during lookups.
        pruneCache();
    } catch (const std::exception& e) {
        talvex::logLine(kTag, "Unable to save cache file: %s", e.what());
    }
}

bool cTalvexEngineImpl::getFromCache(cTalvexModelImpl* model, const std::string& phonemes,
                                     const cTalvexSynthesizeOptions* options, std::vector<int16_t>& samples,
                                     int& sampleRate) const {
    const std::string path = getCachePath(model, phonemes, options);
    if (talvexengine::verbose) talvex::logLine(kTag, "Cache file: %s", path.c_str());
    if (path.empty()) return false;
    try {
        struct stat info;
        // lstat examines the name itself and not a link's target. A missing file is an ordinary
        // miss and returns without an error line.
        if (::lstat(path.c_str(), &info) != 0) return false;
        if (talvexengine::verbose) talvex::logLine(kTag, "Cache hit");
        // Only a regular file of at most one request's audio is an entry: a
        // planted FIFO, link or device is refused, never waited on or followed.
        const uint64_t maxBytes = static_cast<uint64_t>(talvexengine::maxRequestSamples()) * 2;
        const std::string bytes =
            talvexengine::xorCache(FileUtils::readRegularFile(path, maxBytes), cacheKey);
        // Age pruning counts from the last use of an entry.
        ::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
        // An entry is bare samples without a header, so the rate is supplied here and not read
        // from the file.
        sampleRate = 22050;
        // Integer division drops an odd last byte: 5 bytes give 2 samples.
        const size_t count = bytes.size() / 2;
        samples.resize(count);
        for (size_t k = 0; k < count; ++k) {
            // The unsigned casts prevent sign extension where char is signed; otherwise a low byte
            // of FE would overwrite the high byte with ones. FE, FF gives 0xFFFE, which is -2
            // again.
            const uint16_t v = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                                     (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
            samples[k] = static_cast<int16_t>(v);
        }
        return true;
    } catch (const std::exception& e) {
        talvex::logLine(kTag, "Unable to read cache file: %s", e.what());
        return false;
    }
}

void cTalvexEngineImpl::pruneCache() const {
    talvex::logLine(kTag, "Pruning cache");
    const std::time_t now = std::time(nullptr);
    const fs::path dir(StringUtils::wstring_to_stringUTF8(cacheDir));
    // Temporary files of saves that never finished (the process ended between
    // write and rename), and of the single fixed temporary name used before.
    const int leftovers = FileUtils::removeStaleTemporaries(dir.string(), "synth_e_", kStaleTemporarySeconds);
    if (leftovers > 0) talvex::logLine(kTag, "Removed %d leftover temporary files", leftovers);
    {
        boost::system::error_code ec;
        // The error_code forms end this loop quietly on a directory error, where the throwing
        // forms used further down would abandon the pruning.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // Prefix and suffix are 8 characters each, and the size test keeps size() - 8 from
            // wrapping below zero.
            if (name.rfind("synth_e_", 0) != 0 || name.size() < 8 || name.compare(name.size() - 8, 8, ".dat.tmp") != 0)
                continue;
            if (fs::is_symlink(it->symlink_status()) || !fs::is_regular_file(it->symlink_status())) continue;
            boost::system::error_code ageError;
            const std::time_t modified = fs::last_write_time(it->path(), ageError);
            // A file whose age cannot be read is kept. At exactly 600 seconds it also stays; at
            // 601 it goes.
            if (!ageError && now - modified > kStaleTemporarySeconds) fs::remove(it->path(), ageError);
        }
    }
    if (cacheExpirySeconds != 0) {
        if (talvexengine::verbose)
            talvex::logLine(kTag, "Pruning cache entries older than %d seconds", cacheExpirySeconds);
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            // The name test accepts the shared prefix "synth_", so entries of both audio caches in
            // this folder are pruned, not just those of this class.
            if (!fs::is_regular_file(entry.status()) || !isCacheFileName(entry.path())) continue;
            const int32_t age = static_cast<int32_t>(now - fs::last_write_time(entry.path()));
            // With a limit of 3600, an entry aged 3600 seconds stays and one aged 3601 is removed.
            if (age > cacheExpirySeconds) {
                if (talvexengine::verbose) talvex::logLine(kTag, "Removing cache entry: %s", entry.path().c_str());
                fs::remove(entry.path());
            }
        }
    }
    if (maxCacheSize != 0) {
        struct File {
            fs::path path;
            int32_t size;
            std::time_t modified;
        };
        std::vector<File> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            if (!fs::is_regular_file(entry.status()) || !isCacheFileName(entry.path())) continue;
            files.push_back({entry.path(), static_cast<int32_t>(fs::file_size(entry.path())),
                             fs::last_write_time(entry.path())});
        }
        // Newest first, so the size limit is spent on the most recently used entries.
        std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.modified > b.modified; });
        uint32_t total = 0;
        for (const File& f : files) {
            total += static_cast<uint32_t>(f.size);
            // Removed files still count towards the total, so older ones after them go too. With a
            // limit of 100 and sizes 60, 50, 10, the totals are 60, 110, 120: only the first
            // stays, although 60 + 10 would fit.
            if (total > static_cast<uint32_t>(maxCacheSize)) {
                if (talvexengine::verbose) talvex::logLine(kTag, "Removing cache: %s", f.path.c_str());
                fs::remove(f.path);
            }
        }
    }
}

namespace talvexengine {

std::string getCacheKey(cTalvexModelImpl* model, const std::string& phonemes,
                        const cTalvexSynthesizeOptions* options) {
    // Replacement dictionaries need no place in the key, since they act on the text before it
    // becomes phonemes.
    const std::string h1 = talvex_common::md5(phonemes.data(), static_cast<int>(phonemes.size()));
    const std::string& modelPath = model->path;
    const std::string h2 = talvex_common::md5(modelPath.data(), static_cast<int>(modelPath.size()));
    // Three decimals: speeds such as 1.02 and 1.04 must not share audio.
    char text[256];
    // Hashing phonemes and path beforehand keeps this text short enough for the buffer, whatever
    // their length. Speed 1.02, pitch 1 and no denoiser end it with ":1.020:1.000:0".
    std::snprintf(text, sizeof text, "%s:%s:%.3f:%.3f:%d", h1.c_str(), h2.c_str(),
                  static_cast<double>(options->speed), static_cast<double>(options->pitch), options->useDenoiser);
    return talvex_common::md5(text, static_cast<int>(std::strlen(text)));
}

// The same call encodes and decodes, because applying XOR twice with one key restores the data.
std::string xorCache(const std::string& data, const std::string& key) { return StringUtils::xorStrings(data, key); }

}  // namespace talvexengine
