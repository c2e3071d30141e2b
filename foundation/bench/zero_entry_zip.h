// Archives for the inflate benchmarks: a zip whose one entry is `zeroBytes`
// zero bytes, deflated, fed to libzip from a callback so that the program
// writing it never holds the zeros; and the peak memory and time of what the
// benchmark measures. Archives go to a private folder below /tmp.
#pragma once

#include <sys/resource.h>
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace benchzip {

struct ZeroState {
  uint64_t total = 0;
  uint64_t done = 0;
  zip_error_t error{};
};

inline zip_int64_t zeroSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* state = static_cast<ZeroState*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      state->done = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const uint64_t n = std::min<uint64_t>(len, state->total - state->done);
      std::memset(data, 0, static_cast<size_t>(n));
      state->done += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = state->total;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state->error, data, len);
    case ZIP_SOURCE_FREE:
      delete state;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Adds (or, when the name is there, replaces) the entry `name` as zeroBytes
// zeros, deflated at the default level.
inline void putZeros(zip_t* archive, const std::string& name, uint64_t zeroBytes) {
  auto* state = new ZeroState;
  state->total = zeroBytes;
  zip_source_t* source = zip_source_function(archive, zeroSource, state);
  if (!source) {
    delete state;
    throw std::runtime_error("zip source");
  }
  const zip_int64_t existing = zip_name_locate(archive, name.c_str(), 0);
  zip_int64_t index = existing;
  if (existing >= 0) {
    if (zip_file_replace(archive, static_cast<zip_uint64_t>(existing), source, 0) < 0) index = -1;
  } else {
    index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  }
  if (index < 0) {
    zip_source_free(source);
    throw std::runtime_error("zip add " + name);
  }
  zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
}

// A zip at `path` of the entries, with `zeroEntry` holding zeroBytes zeros.
inline void writeZip(const std::string& path, const std::map<std::string, std::string>& entries,
                     const std::string& zeroEntry, uint64_t zeroBytes) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open " + path);
  for (const auto& [name, content] : entries) {
    if (name == zeroEntry) continue;
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
      throw std::runtime_error("zip add " + name);
  }
  putZeros(archive, zeroEntry, zeroBytes);
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close " + path);
}

// The zip at `path` rewritten in place with its first entry whose name ends
// with `suffix` holding zeroBytes zeros.
inline void replaceWithZeros(const std::string& path, const std::string& suffix, uint64_t zeroBytes) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), 0, &error);
  if (!archive) throw std::runtime_error("zip_open " + path);
  std::string name;
  for (zip_int64_t i = 0; name.empty() && i < zip_get_num_entries(archive, 0); ++i) {
    const std::string candidate = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (candidate.size() >= suffix.size() && candidate.compare(candidate.size() - suffix.size(), suffix.size(), suffix) == 0)
      name = candidate;
  }
  if (name.empty()) throw std::runtime_error("no entry ending with " + suffix);
  putZeros(archive, name, zeroBytes);
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close " + path);
}

// A fresh folder below /tmp, removed at destruction.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = "/tmp/talvex-inflate-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

inline double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs load once; prints its time, the process's peak memory before and
// after, and its outcome ("loaded" or the error).
template <class Load>
void measure(const char* what, uint64_t entryBytes, Load load) {
  const double before = peakMiB();
  const auto start = std::chrono::steady_clock::now();
  std::string outcome;
  try {
    outcome = load();
  } catch (const std::exception& e) {
    outcome = std::string("error: ") + e.what();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-10s entry %8.1f MiB  %7.3f s  peak memory %8.1f MiB (%.1f before the load)  %s\n", what,
              static_cast<double>(entryBytes) / 1048576.0, seconds, peakMiB(), before, outcome.c_str());
}

}  // namespace benchzip
