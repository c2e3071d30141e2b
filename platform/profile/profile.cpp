// Stand-in for the Windows private-profile functions; see profile.h.
#include "profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace talvex::profile {

namespace {

// A settings file is small; a larger file is treated as unreadable rather
// than loaded into memory.
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

// Longest wait for another writer of the same folder.
constexpr auto kLockWait = std::chrono::seconds(5);

std::optional<std::string> readFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || data.size() + static_cast<size_t>(n) > kMaxFileBytes) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  return data;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// One line of an ini file as the profile rules see it.
struct Line {
  enum Kind { Other, Section, Key } kind = Other;
  std::string name;   // section or key name, trimmed
  std::string value;  // key value, trimmed, quotes kept
};

Line classify(const std::string& raw) {
  Line line;
  std::string text = trimmed(raw);
  if (text.empty() || text[0] == ';') return line;
  if (text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return line;  // not a section header
    line.kind = Line::Section;
    line.name = trimmed(text.substr(1, close - 1));
    return line;
  }
  size_t equals = text.find('=');
  if (equals == std::string::npos) return line;
  line.kind = Line::Key;
  line.name = trimmed(text.substr(0, equals));
  line.value = trimmed(text.substr(equals + 1));
  return line;
}

std::vector<std::string> splitLines(const std::string& data) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < data.size()) {
    size_t end = data.find('\n', begin);
    if (end == std::string::npos) end = data.size();
    lines.push_back(data.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

std::string withoutQuotes(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

std::optional<std::string> findValue(const std::string& section, const std::string& key, const std::string& path) {
  std::optional<std::string> data = readFile(path);
  if (!data) return std::nullopt;
  const std::string wantedSection = trimmed(section);
  const std::string wantedKey = trimmed(key);
  bool inSection = false;
  bool sectionSeen = false;
  for (const std::string& raw : splitLines(*data)) {
    Line line = classify(raw);
    if (line.kind == Line::Section) {
      if (inSection) return std::nullopt;  // only the first section of a name counts
      inSection = !sectionSeen && sameName(line.name, wantedSection);
      sectionSeen = sectionSeen || inSection;
    } else if (line.kind == Line::Key && inSection && sameName(line.name, wantedKey)) {
      return withoutQuotes(line.value);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path) {
  std::optional<std::string> value = findValue(section, key, path);
  return value ? *value : defaultValue;
}

int getPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& path) {
  std::optional<std::string> value = findValue(section, key, path);
  if (!value || value->empty()) return defaultValue;
  const std::string& text = *value;
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Accumulates modulo 2^32 as the platform's converter does.
  uint32_t number = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') number = number * 10u + uint32_t(text[i++] - '0');
  if (negative) number = 0u - number;
  return static_cast<int32_t>(number);
}

namespace {

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Holds an exclusive lock on the file's folder while it lives, so that
// writers of one file (in this process or another) read and replace it one
// after the other and none loses the other's keys. Without the lock within
// kLockWait the write goes ahead unlocked: it still replaces the file whole.
class FolderLock {
 public:
  explicit FolderLock(const std::string& path) {
    fd_ = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// Removes temporary files of this file left by writers that ended between
// creating and renaming them ("<name>.<pid>.<n>.tmp" of a process that is gone).
void removeLeftoverTemporaries(const std::string& path) {
  const std::string folder = folderOf(path);
  const size_t slash = path.rfind('/');
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
      continue;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);  // "<pid>.<n>"
    const size_t dot = middle.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 10 || dot + 1 == middle.size()) continue;
    if (middle.find_first_not_of("0123456789.") != std::string::npos || middle.find('.', dot + 1) != std::string::npos)
      continue;
    const long pid = std::strtol(middle.substr(0, dot).c_str(), nullptr, 10);
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat info;
    if (::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      ::unlinkat(::dirfd(dir), name.c_str(), 0);
  }
  ::closedir(dir);
}

bool writeUnderLock(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& path);

}  // namespace

bool writePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path) {
  FolderLock lock(path);
  removeLeftoverTemporaries(path);
  return writeUnderLock(section, key, value, path);
}

namespace {

bool writeUnderLock(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& path) {
  std::optional<std::string> data = readFile(path);
  std::vector<std::string> lines = data ? splitLines(*data) : std::vector<std::string>();
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string wantedSection = trimmed(section);
  const std::string wantedKey = trimmed(key);
  const std::string newLine = wantedKey + "=" + value;

  bool done = false;
  size_t sectionIndex = lines.size();  // index of the first matching section header
  size_t insertAt = lines.size();      // after the last key of that section
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    Line line = classify(lines[i]);
    if (line.kind == Line::Section) {
      if (sectionIndex != lines.size()) break;  // left the section
      if (sameName(line.name, wantedSection)) {
        sectionIndex = i;
        insertAt = i + 1;
      }
    } else if (sectionIndex != lines.size() && line.kind == Line::Key) {
      insertAt = i + 1;
      if (sameName(line.name, wantedKey)) {
        lines[i] = line.name + "=" + value;  // the key keeps its spelling
        done = true;
      }
    }
  }
  if (!done) {
    if (sectionIndex == lines.size()) {
      lines.push_back("[" + wantedSection + "]");
      lines.push_back(newLine);
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), newLine);
    }
  }

  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  // A name of our own per write, created exclusively: writers never share
  // (or truncate) one temporary file, and a link planted at the name is
  // never written through.
  static std::atomic<uint64_t> counter{0};
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = path + "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return false;
  const char* p = out.data();
  size_t left = out.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

}  // namespace talvex::profile
