/*
 * Gives the model readers stdio-like access to archive entries and cuts their text into tokens.
 * The two file tokenisers take one byte at a time through fgetc and ask feof whether more follow,
 * while the string tokeniser works on plain memory with an index the caller keeps. The file's own
 * position carries over between calls, so each read goes on where the last one stopped. Failures
 * reported through error with a positive status reach the caller as exceptions.
 */
#include "HtsFile.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

#include "vfs/VFSFile.h"

namespace hmmvox::htsfile {

// Reading into an unsigned char keeps byte 0xFF at 255, apart from the -1 that marks the end.
int fgetc(vfs::File* fp) {
  unsigned char c = 0;
  if (!fp || fp->read(&c, 1) != 1) return -1;
  return c;
}

bool feof(vfs::File* fp) {
  if (!fp) return true;
  return fp->getpos() >= fp->size();
}

size_t fread(void* buffer, size_t size, size_t count, vfs::File* fp) {
  if (!fp || size == 0) return 0;
  return static_cast<size_t>(fp->read(buffer, static_cast<uint64_t>(size) * count)) / size;
}

size_t freadBigEndian(void* buffer, int size, int count, vfs::File* fp) {
  if (!fp || size <= 0 || count <= 0) return 0;
  const uint64_t bytes = static_cast<uint64_t>(size) * static_cast<uint64_t>(count);
  // The division rounds down, so a partly read last element is neither counted nor reversed: 10
  // bytes at size 4 give 2.
  const size_t n = static_cast<size_t>(fp->read(buffer, bytes) / static_cast<uint64_t>(size));
  if (size > 1) {
    auto* p = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < n; ++i) {
      unsigned char* element = p + i * static_cast<size_t>(size);
      for (int j = 0; j < size / 2; ++j) std::swap(element[j], element[size - 1 - j]);
    }
  }
  return n;
}

void fclose(vfs::File* fp) {
  if (fp) fp->close();
}

size_t fwrite(const void*, size_t, size_t, vfs::File*) { throw std::runtime_error("write not allowed"); }

bool getPatternToken(vfs::File* fp, std::string& token) {
  token.clear();
  if (!fp || feof(fp)) return false;
  int c;
  do {
    c = fgetc(fp);
    if (c < 0) return false;
  } while (c == ' ' || c == '\n');

  bool squote = false;
  bool dquote = false;
  if (c == ',') {
    token = ",";
    return true;
  }
  if (c == '\'') {
    if (feof(fp)) return false;
    c = fgetc(fp);
    if (c == '"') {
      squote = true;
      if (feof(fp)) return false;
      c = fgetc(fp);
      if (c == ',') {
        token = ",";
        return true;
      }
      dquote = true;
    } else if (c == ',') {
      token = ",";
      return true;
    } else {
      squote = true;
    }
  } else if (c == '"') {
    if (feof(fp)) return false;
    c = fgetc(fp);
    if (c == ',') {
      token = ",";
      return true;
    }
    dquote = true;
  }
  if (c < 0) return false;

  if (squote || dquote) {
    // The first character always belongs to the token; then up to the
    // closing quote. An unclosed quote ends with the file.
    token.push_back(static_cast<char>(c));
    while ((c = fgetc(fp)) >= 0) {
      if ((squote && c == '\'') || (dquote && c == '"')) break;
      token.push_back(static_cast<char>(c));
    }
    return true;
  }
  // After its first character a bare word ends only at a blank, a line feed or the end of the
  // file, so a comma or quote inside it is kept.
  while (true) {
    token.push_back(static_cast<char>(c));
    if (feof(fp)) break;
    c = fgetc(fp);
    if (c < 0 || c == ' ' || c == '\n') break;
  }
  return true;
}

bool getToken(vfs::File* fp, std::string& token) {
  token.clear();
  if (!fp || feof(fp)) return false;
  int c;
  do {
    c = fgetc(fp);
    if (c < 0) return false;
  } while (c == '\t' || c == '\n' || c == ' ');
  while (true) {
    token.push_back(static_cast<char>(c));
    if (feof(fp)) break;
    c = fgetc(fp);
    if (c < 0 || c == '\t' || c == '\n' || c == ' ') break;
  }
  return true;
}

// For "a b" the first call returns a and leaves the index at 2; the second returns b and leaves it
// at 4, one past the NUL at 3. The third call therefore reads text[4], which has to be the second
// NUL.
bool getTokenFromString(const char* text, size_t* index, std::string& token) {
  token.clear();
  char c = text[*index];
  if (c == '\0') return false;
  c = text[(*index)++];
  while (c == ' ' || c == '\t' || c == '\n') c = text[(*index)++];
  if (c == '\0') return true;
  while (c != ' ' && c != '\t' && c != '\n' && c != '\0') {
    token.push_back(c);
    c = text[(*index)++];
  }
  return true;
}

void error(int status, const char* format, ...) {
  std::fflush(stdout);
  std::fflush(stderr);
  va_list args;
  va_start(args, format);
  // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
  // pass that writes.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The extra one makes room for the NUL, which lands on the string's own terminator.
  if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, args);
  va_end(args);
  std::fprintf(stderr, "%s%s", status > 0 ? "\nError: " : "\nWarning: ", message.c_str());
  std::fflush(stderr);
  if (status > 0) throw HtsError(message);
}

}  // namespace hmmvox::htsfile
