#pragma once
// Whole-file byte reads and replace-by-rename writes. Bytes are not
// interpreted (no line-end or encoding conversion). Wide paths are UTF-16 and
// are opened by their UTF-8 form.
#include <string>

namespace FileUtils {

// The whole file. Throws std::runtime_error("unable to open file: |path|")
// when it cannot be opened or read.
std::string readBinaryFile(const std::string& path);
std::string readBinaryFile(const std::u16string& path);

// Writes data to path + ".tmp", closes it and renames it over path, so a
// reader of path sees either the old or the complete new content.
// Throws std::runtime_error("unable to open file: |path|") when the temporary
// file cannot be created, std::runtime_error("unable to write file: |path|")
// when writing or closing it fails (the temporary file is removed and the
// target kept), and boost::filesystem::filesystem_error when the rename fails
// (the temporary file stays).
// Two writers of the same path at once share one temporary name: callers
// must not do that.
void writeBinaryFile(const std::string& path, const std::string& data);
void writeBinaryFile(const std::u16string& path, const std::string& data);

}  // namespace FileUtils
