#include "FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>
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

std::string readBinaryFile(const std::u16string& path) {
  return readBinaryFile(StringUtils::wstring_to_stringUTF8(path));
}

void writeBinaryFile(const std::string& path, const std::string& data) {
  const std::string temporary = path + ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throwOpen(path);
  bool written = writeAll(fd, data);
  // close reports delayed write errors (e.g. on network file systems).
  bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temporary.c_str());
    throw std::runtime_error("unable to write file: |" + path + "|");
  }
  boost::filesystem::rename(temporary, path);
}

void writeBinaryFile(const std::u16string& path, const std::string& data) {
  writeBinaryFile(StringUtils::wstring_to_stringUTF8(path), data);
}

}  // namespace FileUtils

namespace ProcessUtils {

uint32_t getProcessId() { return static_cast<uint32_t>(::getpid()); }

}  // namespace ProcessUtils
