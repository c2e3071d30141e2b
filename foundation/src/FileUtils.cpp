/*
 * Reads whole files into strings, replaces files by way of a temporary neighbour, and clears away
 * temporaries that were left behind. writeBinaryFile names its temporary
 * "<path>.<pid>.<number>.tmp"; parseTemporaryName takes that form apart again and
 * removeStaleTemporaries depends on it, so the format must change in both places together.
 * Failures to open, read or write are reported as exceptions, while the cleanup skips what it
 * cannot examine or remove.
 */
#include "FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <ctime>
#include <stdexcept>

#include "ProcessUtils.h"
#include "StringUtils.h"

namespace FileUtils {

namespace {

[[noreturn]] void throwOpen(const std::string& path) {
  throw std::runtime_error("unable to open file: |" + path + "|");
}

bool writeAll(int fd, const std::string& data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    // write may take fewer bytes than asked, so the loop goes on with the rest.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string readBinaryFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwOpen(path);
  std::string data;
  struct stat info;
  // The size is only a hint that saves reallocations; the loop below reads until the end of the
  // file, whatever fstat said.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) data.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      throwOpen(path);  // e.g. a directory
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

std::string readRegularFile(const std::string& path, uint64_t maxBytes) {
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  // O_NOFOLLOW makes this fail too when the last part of the path is a symbolic link.
  if (fd < 0) throwOpen(path);
  struct stat info;
  // Checked on the open descriptor, so the file examined is the one that is read.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<uint64_t>(info.st_size) > maxBytes) {
    ::close(fd);
    throwOpen(path);
  }
  std::string data;
  data.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const uint64_t room = maxBytes - data.size();
    // Asks for one byte even when no room is left, because a read of zero bytes would look like
    // the end of the file. With maxBytes 100 and 100 bytes read, a result of 0 ends the loop,
    // while 1 shows that the file has grown.
    ssize_t n = ::read(fd, buffer, room < sizeof buffer ? static_cast<size_t>(room) + (room == 0) : sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      throwOpen(path);
    }
    if (n == 0) break;
    if (static_cast<uint64_t>(n) > room) {  // grew past the limit while being read
      ::close(fd);
      throwOpen(path);
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

std::string readBinaryFile(const std::u16string& path) {
  return readBinaryFile(StringUtils::wstring_to_stringUTF8(path));
}

void writeBinaryFile(const std::string& path, const std::string& data) {
  // Shared by all threads, so that two writes to the same path within the process get different
  // temporaries.
  static std::atomic<uint64_t> counter{0};
  const std::string pid = std::to_string(::getpid());
  std::string temporary;
  int fd = -1;
  // A name can only be taken already by a leftover of an ended process that
  // had our process id; a few numbers further on there is a free one.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = path + "." + pid + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Another name helps only when this one is taken; a missing folder, for instance, would fail
    // again.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throwOpen(path);
  bool written = writeAll(fd, data);
  // close reports delayed write errors (e.g. on network file systems).
  bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temporary.c_str());
    throw std::runtime_error("unable to write file: |" + path + "|");
  }
  try {
    // The temporary lies in the target's folder, hence normally on the same file system, where
    // rename swaps the file in one step: a reader finds the old content or the new, not a part of
    // it.
    boost::filesystem::rename(temporary, path);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

bool parseTemporaryName(const std::string& fileName, uint32_t& ownerPid) {
  static const std::string kSuffix = ".tmp";
  if (fileName.size() <= kSuffix.size() ||
      fileName.compare(fileName.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return false;
  // Walks back over ".<number>" and ".<pid>".
  size_t end = fileName.size() - kSuffix.size();
  uint64_t numbers[2] = {0, 0};
  // Goes from back to front: "data.bin.1234.7.tmp" puts 7 into numbers[0] and 1234 into
  // numbers[1], and leaves end at 8, behind "data.bin".
  for (uint64_t& number : numbers) {
    size_t begin = end;
    while (begin > 0 && fileName[begin - 1] >= '0' && fileName[begin - 1] <= '9') --begin;
    // Ten digits at most keep stoull from overflowing.
    if (begin == end || begin == 0 || fileName[begin - 1] != '.' || end - begin > 10) return false;
    number = std::stoull(fileName.substr(begin, end - begin));
    end = begin - 1;
  }
  // The id is later passed to kill, where 0 would mean the own process group and a value above
  // 0x7fffffff would turn negative.
  if (end == 0 || numbers[1] == 0 || numbers[1] > 0x7fffffff) return false;
  ownerPid = static_cast<uint32_t>(numbers[1]);
  return true;
}

int removeStaleTemporaries(const std::string& folder, const std::string& prefix, int64_t maxAgeSeconds) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const int dirFd = ::dirfd(dir);
  const std::time_t now = std::time(nullptr);
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    uint32_t pid = 0;
    if (name.compare(0, prefix.size(), prefix) != 0 || !parseTemporaryName(name, pid)) continue;
    struct stat info;
    if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    // Signal 0 only probes. Failure with EPERM means that the process exists under another user,
    // so ESRCH alone counts as gone.
    const bool ownerGone = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    // Age catches leftovers whose process id now belongs to a different process; maxAgeSeconds
    // must therefore exceed the time a live write can take.
    const bool old = now - info.st_mtime > maxAgeSeconds;
    if ((ownerGone || old) && ::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

void writeBinaryFile(const std::u16string& path, const std::string& data) {
  writeBinaryFile(StringUtils::wstring_to_stringUTF8(path), data);
}

}  // namespace FileUtils

namespace ProcessUtils {

uint32_t getProcessId() { return static_cast<uint32_t>(::getpid()); }

}  // namespace ProcessUtils
