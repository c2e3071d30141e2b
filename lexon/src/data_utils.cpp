/*
 * Turns text entries of the resources archive into lines, rows of columns or maps, and hands a
 * model entry to the CRF code as bytes. The text loaders rest on one two-pass line reader, which
 * gives each line to a small callback that trims, decodes or splits it. The map loaders build on
 * the row loader, so they share its splitting rules. Nothing is kept between calls; a caller opens
 * the archive first and passes its root, or a file obtained from it, to the loaders.
 */
#include "data_utils.h"

#include <cctype>
#include <istream>
#include <stdexcept>

#include "StringUtils.h"
#include "SuperStringU32.h"

namespace lexon {

namespace {

// The cast matters for UTF-8: where char is signed, bytes from 0x80 up arrive negative, and
// std::isspace is undefined for negative values other than EOF.
bool isSpaceByte(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trimLine(const std::string& line) { return StringUtils::trim(line, isSpaceByte); }

// Empty columns between TABs are kept, so positions stay stable: "a\t\tb\t" gives "a", "", "b",
// and a lone "\t" gives one empty column.
template <typename String>
std::vector<String> splitAtTabs(const String& line) {
  using Char = typename String::value_type;
  const Char tab = static_cast<Char>('\t');
  std::vector<String> columns;
  size_t start = 0;
  for (size_t pos = line.find(tab); pos != String::npos; pos = line.find(tab, start)) {
    columns.emplace_back(line, start, pos - start);
    start = pos + 1;
  }
  // The text after the last TAB counts only when there is some; a line
  // without any TAB is always one column, even when empty.
  if (start < line.size() || columns.empty()) columns.emplace_back(line, start);
  return columns;
}

// Counts the lines of the file first so the result is allocated once, then
// reads them again from the start, handing each to add. The file is a table:
// its size is checked against that kind's limit before anything is unpacked,
// since a small zip may hold an entry that inflates to gigabytes.
template <typename Result, typename Add>
Result readLines(vfs::File* file, Add add) {
  if (!file) throw std::runtime_error("file does not exist");
  talvex_vfs_loader::vfsCheckEntrySize(file, talvex_vfs_loader::EntryKind::Table);
  // std::getline yields a last line without '\n' but no extra one after a final '\n', so "a\nb"
  // and "a\nb\n" both count 2. Both passes use the same loop, so the reserved size matches the
  // lines handed to add.
  size_t lines = 0;
  {
    talvex_vfs_loader::VFSFileIStream counting(file);
    std::string line;
    while (std::getline(counting, line)) ++lines;
  }
  Result result;
  result.reserve(lines);
  talvex_vfs_loader::VFSFileIStream in(file);
  std::string line;
  while (std::getline(in, line)) add(result, line);
  return result;
}

}  // namespace

std::vector<std::string> splitRow(const std::string& line) { return splitAtTabs(line); }
std::vector<std::u32string> splitRow(const std::u32string& line) { return splitAtTabs(line); }

std::shared_ptr<vfs::Root> openArchive(const std::string& dataPath) {
  if (dataPath.empty()) throw std::runtime_error("data path must be provided");
  return talvex_vfs_loader::vfsLoadTalvexResources(dataPath);
}

std::unique_ptr<crf::G2P_CRF> createCRFFromVFS(std::shared_ptr<vfs::Root>& root, const std::string& path) {
  vfs::File* file = root->GetFile(path.c_str());
  return crf::G2P_CRF::create_from_memory(talvex_vfs_loader::vfsReadFile(file, talvex_vfs_loader::EntryKind::Model));
}

std::vector<std::string> loadVectorOfStrings(vfs::File* file, bool trim) {
  return readLines<std::vector<std::string>>(file, [trim](auto& out, const std::string& line) {
    out.push_back(trim ? trimLine(line) : line);
  });
}

std::vector<std::u32string> loadVectorOfStringsU(vfs::File* file, bool trim) {
  return readLines<std::vector<std::u32string>>(file, [trim](auto& out, const std::string& line) {
    SuperStringU32 text(StringUtils::u8_to_u32(line));
    out.push_back(trim ? text.strip() : std::move(text));
  });
}

std::vector<std::vector<std::string>> loadVectorOfVectorsOfStrings(vfs::File* file, bool trim) {
  return readLines<std::vector<std::vector<std::string>>>(file, [trim](auto& out, const std::string& line) {
    out.push_back(splitAtTabs(trim ? trimLine(line) : line));
  });
}

std::vector<std::vector<std::string>> loadVectorOfVectorsOfStrings(std::shared_ptr<vfs::Root>& root,
                                                                   std::string path, bool trim) {
  vfs::File* file = root->GetFile(path.c_str());
  // Checked here, although the reader also refuses a null file, so that the message can name the
  // path.
  if (!file) throw std::runtime_error("file doesn't exist: |" + path + "|");
  return loadVectorOfVectorsOfStrings(file, trim);
}

std::vector<std::vector<std::u32string>> loadVectorOfVectorsOfStringsU(vfs::File* file, bool trim) {
  return readLines<std::vector<std::vector<std::u32string>>>(file, [trim](auto& out, const std::string& line) {
    SuperStringU32 text(StringUtils::u8_to_u32(line));
    // The template argument is spelled out because deduction from a SuperStringU32 would give
    // columns of that type, not the std::u32string ones that out holds. Stripping comes first and
    // removes TABs at the ends too, so "\tb" becomes the single column "b".
    out.push_back(splitAtTabs<std::u32string>(trim ? text.strip() : text));
  });
}

std::map<std::string, std::string> loadMapOfStringToString(vfs::File* file, bool trim) {
  std::map<std::string, std::string> result;
  for (auto& row : loadVectorOfVectorsOfStrings(file, trim)) {
    // A key followed by a TAB and nothing else is one column, so it gets no entry, not an empty
    // value.
    if (row.size() < 2) continue;
    result[row[0]] = std::move(row[1]);
  }
  return result;
}

std::map<std::string, std::vector<std::string>> loadMapOfStringToVectorOfStrings(vfs::File* file, bool trim) {
  std::map<std::string, std::vector<std::string>> result;
  for (auto& row : loadVectorOfVectorsOfStrings(file, trim)) {
    if (row.size() < 2) continue;
    // Assignment replaces the list of an earlier row with the same key; the lists are not merged.
    result[row[0]] = std::vector<std::string>(row.begin() + 1, row.end());
  }
  return result;
}

}  // namespace lexon
