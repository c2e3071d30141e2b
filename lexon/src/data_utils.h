#pragma once
// Readers of the resources archive: opening it, turning its text files into
// lines, rows of TAB-separated columns or maps (UTF-8 or UTF-32), and loading
// a letter-to-sound model from it.
//
//   auto root = lexon::openArchive(dataPath);
//   auto rows = lexon::loadVectorOfVectorsOfStrings(root, "lexon_resources/en/letters.txt", false);
//
// Text files are UTF-8, lines end at '\n' (a '\r' before it stays in the line
// unless trimmed), every line is an entry. A row is split at each TAB; the text
// after the last TAB is a column only when it is not empty; a line without a
// TAB is one column. `trim` applies to the whole line before splitting.
// Every failure is an exception of the standard family; none is caught here.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "G2P_CRF.h"
#include "talvex_vfs_loader.h"

namespace lexon {

// Throws std::runtime_error "data path must be provided" for an empty path.
std::shared_ptr<vfs::Root> openArchive(const std::string& dataPath);

// The model file read whole from the archive; a missing file throws
// std::runtime_error "file is empty (vfs)".
std::unique_ptr<crf::G2P_CRF> createCRFFromVFS(std::shared_ptr<vfs::Root>& root, const std::string& path);

// The readers that take a file throw std::runtime_error "file does not exist"
// for a null file.
std::vector<std::string> loadVectorOfStrings(vfs::File* file, bool trim);
// Throws std::range_error on text that is not UTF-8.
std::vector<std::u32string> loadVectorOfStringsU(vfs::File* file, bool trim);
std::vector<std::vector<std::string>> loadVectorOfVectorsOfStrings(vfs::File* file, bool trim);
// Throws std::runtime_error "file doesn't exist: |<path>|" when the file is absent.
std::vector<std::vector<std::string>> loadVectorOfVectorsOfStrings(std::shared_ptr<vfs::Root>& root,
                                                                   std::string path, bool trim);
std::vector<std::vector<std::u32string>> loadVectorOfVectorsOfStringsU(vfs::File* file, bool trim);
// Rows of fewer than two columns are skipped; the last row of a key wins.
std::map<std::string, std::string> loadMapOfStringToString(vfs::File* file, bool trim);
std::map<std::string, std::vector<std::string>> loadMapOfStringToVectorOfStrings(vfs::File* file, bool trim);

// The row splitting of the readers above, on one line.
std::vector<std::string> splitRow(const std::string& line);
std::vector<std::u32string> splitRow(const std::u32string& line);

}  // namespace lexon
