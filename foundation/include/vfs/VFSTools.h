// Path and disk tools of the virtual file system (narrow, 8-bit paths).
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace vfs {

struct _AbiCheck {
    uint32_t structSize;
    uint32_t vfsposSize;
    uint32_t largefile;
    uint32_t nocase;
};

// Drops leading "./" pairs, trailing slashes (keeping a lone "/") and turns
// backslashes into "/" with runs collapsed. ".." has no special meaning.
void FixPath(std::string& p);
void FixSlashes(std::string& p);
void MakeSlashTerminated(std::string& p);
const char* GetBaseNameFromPath(const char* p);
// "a/b.txt" becomes "a/b." (the dot stays).
void StripFileExtension(std::string& p);
// "a/b/c/" becomes "a/b/", "abc" becomes "".
void StripLastPath(std::string& p);
// Whole-string, case-sensitive; "*" any run, "?" one character.
bool WildcardMatch(const char* str, const char* pattern);
bool FileExists(const char* path);
bool IsDirectory(const char* path);
bool CreateDir(const char* path);
bool CreateDirRec(const char* path);
bool GetFileSize(const char* path, int64_t& size);
// Names only (no path) of the files, respectively folders, in dir.
bool GetFileList(const char* dir, std::deque<std::string>& files);
// depth 0: one level; negative: no limit. Children follow their parent as "parent/child".
bool GetDirList(const char* dir, std::deque<std::string>& dirs, int depth = 0);
// Copies src to dst turning CR LF, LF CR and lone CR into LF; writes at most
// n - 1 characters and a zero; dst may equal src. Returns bytes written with the zero.
size_t strnNLcpy(char* dst, const char* src, unsigned int n = (unsigned int)-1);
bool _checkCompatInternal(_AbiCheck* c);

} // namespace vfs
