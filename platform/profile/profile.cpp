// Stand-in for the Windows private-profile functions; see profile.h.
#include "profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace talvex::profile {

namespace {

// A settings file is small; a larger file is treated as unreadable rather
// than loaded into memory.
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

std::optional<std::string> readFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

bool writePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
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
  const std::string temporary = path + ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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

}  // namespace talvex::profile
