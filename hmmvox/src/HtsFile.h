#pragma once
// The file and token layer the model readers use: hts_engine-style reads over
// vfs::File objects (archive entries), under our own names. Writing is
// refused. Errors print "\nError: " + message on standard error and throw
// HtsError instead of ending the process; warnings print "\nWarning: " and
// return.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vfs {
class File;
}

namespace hmmvox::htsfile {

struct HtsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The next byte (0..255); -1 at the end of the file.
int fgetc(vfs::File* fp);
// True as soon as the position is at or past the size.
bool feof(vfs::File* fp);
// One read of size x count bytes; the count of whole elements read.
size_t fread(void* buffer, size_t size, size_t count, vfs::File* fp);
// As fread, then the bytes of each element read are reversed (big-endian
// data on this little-endian machine).
size_t freadBigEndian(void* buffer, int size, int count, vfs::File* fp);
// Releases what the file holds in memory; the file object stays valid.
void fclose(vfs::File* fp);
// Always throws std::runtime_error "write not allowed".
[[noreturn]] size_t fwrite(const void* buffer, size_t size, size_t count, vfs::File* fp);

// One token of a decision tree file: a pattern (quotes removed), "{", "}",
// "," or a bare word. False at the end of the file.
bool getPatternToken(vfs::File* fp, std::string& token);
// One white-space separated token (tab, line feed, blank). False at the end.
bool getToken(vfs::File* fp, std::string& token);
// One token of a NUL-terminated string from *index, advancing *index past the
// character that ended it. A call that starts on white space running to the
// NUL gives an empty token and true; the text must carry a second NUL after
// the first, since the index moves past the first.
bool getTokenFromString(const char* text, size_t* index, std::string& token);

// status > 0: prints "\nError: " + message and throws HtsError(message);
// otherwise prints "\nWarning: " + message and returns.
void error(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace hmmvox::htsfile
