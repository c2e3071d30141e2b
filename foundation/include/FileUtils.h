#pragma once
// Whole-file byte reads and replace-by-rename writes. Bytes are not
// interpreted (no line-end or encoding conversion). Wide paths are UTF-16 and
// are opened by their UTF-8 form.
#include <cstdint>
#include <string>

namespace FileUtils {

// The whole file. Throws std::runtime_error("unable to open file: |path|")
// when it cannot be opened or read.
std::string readBinaryFile(const std::string& path);
std::string readBinaryFile(const std::u16string& path);

// The whole file, for files that someone else may have placed: a link at the
// last component, anything but a regular file (a FIFO is never waited on) and
// a file of more than maxBytes are refused with
// std::runtime_error("unable to open file: |path|"); at most maxBytes are
// ever read, even from a file that grows meanwhile.
std::string readRegularFile(const std::string& path, uint64_t maxBytes);

// Writes data to a temporary file beside path, closes it and renames it over
// path, so a reader of path sees either the old or the complete new content.
// The temporary name is path + "." + <process id> + "." + <number> + ".tmp",
// created exclusively (never through an existing file or link), so any
// number of writers of one path may run at once; the last rename wins.
// Throws std::runtime_error("unable to open file: |path|") when the temporary
// file cannot be created, std::runtime_error("unable to write file: |path|")
// when writing or closing it fails (the temporary file is removed and the
// target kept), and boost::filesystem::filesystem_error when the rename fails
// (the temporary file is removed).
void writeBinaryFile(const std::string& path, const std::string& data);
void writeBinaryFile(const std::u16string& path, const std::string& data);

// True for a name that writeBinaryFile gives its temporary files, taking the
// writer's process id out of it.
bool parseTemporaryName(const std::string& fileName, uint32_t& ownerPid);

// Removes the temporary files of writeBinaryFile in folder whose name starts
// with prefix and that a writer left behind: their process has ended, or they
// are older than maxAgeSeconds (a live write takes far less). Regular files
// only; returns how many were removed. Never throws.
int removeStaleTemporaries(const std::string& folder, const std::string& prefix, int64_t maxAgeSeconds);

}  // namespace FileUtils
