// IPC audio cache: finished audio of the helper-program and HMM back ends,
// kept on disk so that a repeated request for the same voice and text is
// answered without synthesising again.
//
// Files "synth_<md5 of key>.dat" in one flat folder, the raw PCM XOR-ed with a
// fixed key, aged out by last use (every hit refreshes the file's time) and
// optionally capped in total size. Entries are written through a temporary
// file unique to this process and renamed into place, so two voxhost
// processes storing the same entry never mix their bytes; temporaries left by
// a crash are removed by pruning once they are old.
//
// Request thread only: the settings below are process-wide and unlocked.
#pragma once

#include <cstdint>
#include <string>

namespace cache_manager {

extern std::u16string cacheDir;  // UTF-16 folder; empty: the cache is off
extern int32_t daysToKeep;       // <= 0: no age pruning
extern uint64_t maxSize;         // 0: no size pruning

// Temporary files older than this are leftovers of a crashed store.
inline constexpr int64_t kStaleTempSeconds = 600;

void setCacheDir(const std::u16string& folder);
void setExpirationTime(int days);
void setMaxSize(uint64_t bytes);
// Replaces the XOR key of the cache files (32 ASCII letters or digits; false
// and no change otherwise). The key is a setting: TALVEX_IPC_CACHE_KEY, read
// at first use, else our default.
bool setCacheEncKey(const std::string& key);

// The cache key of a text spoken by a voice: speakingVoice, "@", and the MD5
// (32 lower-case hex digits) of the text's UTF-16LE bytes. speakingVoice must
// name the voice that actually speaks (after any fallback), so that two
// voices never share an entry.
std::string makeKey(const std::string& speakingVoice, const std::u16string& text);

// <cacheDir>/synth_<md5 hex of key>.dat; logs it.
std::u16string getCachePathForKey(const std::string& key);
// True with the deciphered audio on a hit; false on a miss or an error (logged).
bool getFromCache(const std::string& key, std::string& audio);
// Stores the entry; errors are logged, never raised.
void saveToCache(const std::string& key, const std::string& audio);
// Removes entries older than daysToKeep, the oldest beyond maxSize, and stale
// temporary files. File-system errors are raised (std::exception).
void pruneCache();

}  // namespace cache_manager
