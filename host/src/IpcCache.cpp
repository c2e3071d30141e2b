/*
 * Serves and stores synthesised audio as one file per voice-and-text key. Lookups and stores
 * follow the same path: prune the folder first, hash the key into a file name, then pass the bytes
 * through the same XOR step, which both ciphers and deciphers. The folder, the limits and the XOR
 * key are process-wide state, so the folder has to be set before either call can do anything
 * useful. Pruning raises file-system errors; lookup and store catch them, so a broken cache costs
 * a new synthesis and not the request.
 */
#include "IpcCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "ExternalBackends.h"
#include "FileUtils.h"
#include "Log.h"
#include "StringUtils.h"
#include "utils.h"

namespace cache_manager {

std::u16string cacheDir;
// With daysToKeep and maxSize both left at zero, pruning removes stale temporaries but no finished
// entries.
int32_t daysToKeep = 0;
uint64_t maxSize = 0;

namespace {

namespace fs = std::filesystem;

// Only voxhost reads and writes the cache; any fixed 32-character text serves.
// Our default; the setting TALVEX_IPC_CACHE_KEY (32 ASCII letters or digits)
// replaces it, and setCacheEncKey does for tests.
constexpr const char* kDefaultCacheEncKey = "Kq7Zt2mWv9XpL4cRb8NhY3sJf6DgA1uE";

// Compares explicit ASCII ranges, so the process locale cannot change which keys are accepted.
bool isValidCacheEncKey(const std::string& key)
{
    if (key.size() != 32) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// Returns a reference to the one live key, which setCacheEncKey assigns through. The environment
// is read only on the first call; changing the variable later has no effect.
std::string& CacheEncKey()
{
    static std::string key = [] {
        const char* setting = std::getenv("TALVEX_IPC_CACHE_KEY");
        if (setting == nullptr) return std::string(kDefaultCacheEncKey);
        if (isValidCacheEncKey(setting)) return std::string(setting);
        talvex::logLine("voxhost/cache", "Ignoring TALVEX_IPC_CACHE_KEY: 32 letters or digits expected");
        return std::string(kDefaultCacheEncKey);
    }();
    return key;
}

constexpr const char* kTag = "voxhost/cache";
constexpr const char* kPrefix = "synth_";
constexpr const char* kExtension = ".dat";
constexpr const char* kTempSuffix = ".tmp";

std::string utf8(const std::u16string& s)
{
    return StringUtils::wstring_to_stringUTF8(s);
}

bool startsWith(const std::string& s, const std::string& p)
{
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

bool endsWith(const std::string& s, const std::string& p)
{
    // The size test must come first: with a shorter s the unsigned subtraction would wrap to a
    // huge position and compare would throw.
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// Last-write time in whole seconds; throws std::system_error.
int64_t lastWriteSeconds(const std::string& path, uint64_t* sizeBytes = nullptr)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), "stat " + path);
    if (sizeBytes)
        *sizeBytes = static_cast<uint64_t>(st.st_size);
    return static_cast<int64_t>(st.st_mtime);
}

void removeEntry(const fs::path& path)
{
    talvex::logLine(kTag, "Removing cache entry: %s", path.string().c_str());
    fs::remove(path);  // throws filesystem_error
}

// Regular files named "synth_*.dat" (extension exact, case-sensitive).
bool isEntry(const fs::directory_entry& e)
{
    // A temporary such as synth_ab.dat.812.3.tmp has the extension .tmp, so it is neither aged nor
    // counted towards the size cap as an entry.
    const std::string name = e.path().filename().string();
    return e.is_regular_file() && startsWith(name, kPrefix) && e.path().extension().string() == kExtension;
}

// Removes ".<digits>" from the end of s; false when s does not end so.
bool dropNumberSuffix(std::string& s)
{
    size_t end = s.size();
    while (end > 0 && s[end - 1] >= '0' && s[end - 1] <= '9')
        --end;
    // Needs at least one digit with a dot before it: "a.dat.12" becomes "a.dat", while "a.dat.",
    // "a.dat" and "12" are left unchanged.
    if (end == s.size() || end == 0 || s[end - 1] != '.')
        return false;
    s.resize(end - 1);
    return true;
}

// Temporary files of our own stores, exactly "synth_*.dat.<pid>.<n>.tmp";
// other ".tmp" files (synth_x.dat.tmp) are not ours and are left alone.
bool isTemporary(const fs::directory_entry& e)
{
    std::string name = e.path().filename().string();
    if (!e.is_regular_file() || !startsWith(name, kPrefix) || !endsWith(name, kTempSuffix))
        return false;
    name.resize(name.size() - std::string(kTempSuffix).size());
    // Strips the store number, then the process id: synth_ab.dat.812.3 becomes synth_ab.dat.812,
    // then synth_ab.dat, which must end in .dat.
    return dropNumberSuffix(name) && dropNumberSuffix(name) && endsWith(name, kExtension);
}

// Writes data beside path under a name unique to this process and store, then
// renames it over path.
void writeReplacing(const std::string& path, const std::string& data)
{
    static std::atomic<uint64_t> counter{0};
    // The temporary sits in the same folder as its target, so the rename stays within one file
    // system and replaces the entry in one step. A reader sees the old file or the new one, never
    // half of one.
    const std::string tmp = path + "." + std::to_string(utils::getProcessId()) + "." +
                            std::to_string(counter.fetch_add(1)) + kTempSuffix;
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("unable to open file: |" + tmp + "|");
    size_t done = 0;
    // write may accept fewer bytes than asked, so the loop resumes at done. An interrupted call is
    // retried; any other failure leaves done short, which the check after close detects.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts as well before
    // the file may replace an entry.
    const bool closed = ::close(fd) == 0;
    if (done != data.size() || !closed) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("unable to write file: |" + tmp + "|");
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        // Saved before unlink, which can overwrite errno.
        const int err = errno;
        ::unlink(tmp.c_str());
        throw std::system_error(err, std::generic_category(), "rename " + tmp);
    }
}

}  // namespace

void setCacheDir(const std::u16string& folder)
{
    cacheDir = folder;
}

void setExpirationTime(int days)
{
    daysToKeep = days;
}

void setMaxSize(uint64_t bytes)
{
    maxSize = bytes;
}

bool setCacheEncKey(const std::string& key)
{
    if (!isValidCacheEncKey(key)) return false;
    CacheEncKey() = key;
    return true;
}

std::string makeKey(const std::string& speakingVoice, const std::u16string& text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        // Low byte first by shifting, so the hash does not depend on the machine's byte order:
        // U+05D0 gives D0 05.
        bytes += static_cast<char>(unit & 0xff);
        bytes += static_cast<char>(unit >> 8);
    }
    return speakingVoice + "@" + utils::hashDataToMD5Hex(bytes);
}

std::u16string getCachePathForKey(const std::string& key)
{
    // Hashing the whole key gives a fixed-length name without path separators, whatever characters
    // the voice name holds.
    const std::string name = std::string(kPrefix) + utils::hashDataToMD5Hex(key) + kExtension;
    const std::u16string path = utf8(cacheDir).empty()
                                    ? StringUtils::stringUTF8_to_wstring(name)
                                    : StringUtils::stringUTF8_to_wstring((fs::path(utf8(cacheDir)) / name).string());
    talvex::logLine(kTag, "Cache file: %s", utf8(path).c_str());
    return path;
}

bool getFromCache(const std::string& key, std::string& audio)
{
    if (cacheDir.empty()) {
        talvex::logLine(kTag, "Unable to read cache file: %s", "no cache folder set");
        return false;
    }
    const std::u16string path = getCachePathForKey(key);
    try {
        // Runs before the lookup so that an entry past its age limit is dropped and not served,
        // and then made young again by the hit.
        pruneCache();
        const std::string path8 = utf8(path);
        struct stat st {};
        // An absent file is the ordinary miss and returns without an error line.
        if (::lstat(path8.c_str(), &st) != 0)
            return false;
        // An entry is a regular file no larger than one helper's audio: a
        // planted FIFO, link or device is refused, never waited on or followed.
        audio = StringUtils::xorStrings(FileUtils::readRegularFile(path8, helperbackend::kMaxAudioBytes), CacheEncKey());
        // A hit makes the entry young again: age means time since last use.
        if (::utimensat(AT_FDCWD, path8.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) != 0)
            throw std::system_error(errno, std::generic_category(), "touch " + path8);
        return true;
    } catch (const std::exception& e) {
        talvex::logLine(kTag, "Unable to read cache file: %s", e.what());
        return false;
    }
}

void saveToCache(const std::string& key, const std::string& audio)
{
    try {
        if (cacheDir.empty())
            throw std::runtime_error("no cache folder set");
        // Pruning comes before the write, so the new entry may take the folder over maxSize until
        // the next lookup or store.
        pruneCache();
        const std::u16string path = getCachePathForKey(key);
        writeReplacing(utf8(path), StringUtils::xorStrings(audio, CacheEncKey()));
    } catch (const std::exception& e) {
        talvex::logLine(kTag, "Unable to save cache file: %s", e.what());
    }
}

void pruneCache()
{
    // An unset or missing folder makes the directory iterator below throw; both callers in the
    // cache check for an unset one first.
    const fs::path folder = utf8(cacheDir);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));

    // Temporaries of stores that never finished (a crash between write and
    // rename); a live store takes far less than kStaleTempSeconds.
    for (const auto& e : fs::directory_iterator(folder)) {
        if (isTemporary(e) && now - lastWriteSeconds(e.path().string()) > kStaleTempSeconds) {
            talvex::logLine(kTag, "Removing leftover temporary file: %s", e.path().string().c_str());
            fs::remove(e.path());
        }
    }

    if (daysToKeep > 0) {
        // Widened before multiplying, since 24856 days or more in seconds would overflow 32 bits.
        // With one day the limit is 86400: an entry aged exactly that stays, and one second more
        // removes it.
        const int64_t limit = static_cast<int64_t>(daysToKeep) * 86400;
        talvex::logLine(kTag, "Pruning cache entries older than %lld seconds", static_cast<long long>(limit));
        for (const auto& e : fs::directory_iterator(folder)) {
            if (!isEntry(e))
                continue;
            const int64_t age = now - lastWriteSeconds(e.path().string());
            if (age > limit)
                removeEntry(e.path());
        }
    }

    if (maxSize != 0) {
        struct Entry {
            fs::path path;
            uint64_t size;
            int64_t lastWrite;
        };
        std::vector<Entry> entries;
        for (const auto& e : fs::directory_iterator(folder)) {
            if (!isEntry(e))
                continue;
            uint64_t size = 0;
            const int64_t t = lastWriteSeconds(e.path().string(), &size);
            entries.push_back({e.path(), size, t});
        }
        // Newest first, so the running total spends the cap on the most recently used entries.
        // Times are whole seconds; entries with equal times come in no fixed order.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.lastWrite > b.lastWrite; });
        uint64_t total = 0;
        bool over = false;
        for (const auto& entry : entries) {
            total += entry.size;
            // Once the cap is passed, everything older goes too, even a file that would fit. With
            // maxSize 100 and sizes 60, 50, 10 from newest to oldest, the total reaches 110 at the
            // second, so both 50 and 10 are removed. A total of exactly maxSize is kept.
            if (total > maxSize)
                over = true;
            if (over)
                removeEntry(entry.path);
        }
    }
}

}  // namespace cache_manager
