// Builds small voice archives for the model tests, in the three forms the
// archive loader opens: a folder, a ".zip" and a ".dat" (the zip under the
// model key's repeating XOR). Everything lives below a private temp folder.
#pragma once

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "StringUtils.h"
#include "talvex_vfs_loader.h"

namespace modeltest {

enum class ArchiveForm { Folder, Zip, Dat };

inline const char* formName(ArchiveForm form) {
  switch (form) {
    case ArchiveForm::Folder: return "folder";
    case ArchiveForm::Zip: return "zip";
    case ArchiveForm::Dat: return "dat";
  }
  return "?";
}

// A fresh folder below the system temp folder, removed at destruction.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvex-model-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

inline std::string zipBytes(const std::map<std::string, std::string>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!sink) throw std::runtime_error("zip source");
  zip_source_keep(sink);
  zip_t* archive = zip_open_from_source(sink, ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip open");
  for (const auto& [name, content] : entries) {
    zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (!data || zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0)
      throw std::runtime_error("zip add " + name);
  }
  if (zip_close(archive) < 0) throw std::runtime_error("zip close");
  std::string bytes;
  if (zip_source_open(sink) == 0) {
    zip_source_seek(sink, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(sink);
    zip_source_seek(sink, 0, SEEK_SET);
    bytes.resize(static_cast<size_t>(size));
    zip_source_read(sink, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(sink);
  }
  zip_source_free(sink);
  return bytes;
}

// The zip `zip` with one more entry holding `zeros` zero bytes, deflated: a
// TorchScript module (a zip) with a record that inflates about a thousand
// times past its compressed bytes, which libtorch would inflate.
inline std::string withZeroRecord(const std::string& zip, const std::string& name, size_t zeros) {
  zip_error_t error;
  zip_error_init(&error);
  // libzip writes the new archive over a clone of the old one's bytes, which
  // it must own.
  void* image = std::malloc(zip.size());
  if (!image) throw std::runtime_error("zip image");
  std::memcpy(image, zip.data(), zip.size());
  zip_source_t* source = zip_source_buffer_create(image, zip.size(), 1, &error);
  if (!source) {
    std::free(image);
    throw std::runtime_error("zip source");
  }
  zip_source_keep(source);
  zip_t* archive = zip_open_from_source(source, 0, &error);
  if (!archive) throw std::runtime_error("zip open");
  const std::string content(zeros, '\0');
  zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
  const zip_int64_t index = data ? zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
  if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) < 0)
    throw std::runtime_error("zip add " + name);
  if (zip_close(archive) < 0) throw std::runtime_error("zip close");
  std::string bytes;
  if (zip_source_open(source) == 0) {
    zip_source_seek(source, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source);
    zip_source_seek(source, 0, SEEK_SET);
    bytes.resize(static_cast<size_t>(size));
    zip_source_read(source, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(source);
  }
  zip_source_free(source);
  return bytes;
}

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Writes the archive below folder as <stem>, <stem>.zip or <stem>.dat and
// returns its path. Archives (not folders) carry "voice_name".
inline std::string writeArchive(const std::filesystem::path& folder, const std::string& stem, ArchiveForm form,
                                std::map<std::string, std::string> entries, const std::string& voiceName) {
  if (form == ArchiveForm::Folder) {
    auto dir = folder / stem;
    for (const auto& [name, content] : entries) writeFile(dir / name, content);
    return dir.string();
  }
  entries["voice_name"] = voiceName + "\r\n";
  std::string bytes = zipBytes(entries);
  if (form == ArchiveForm::Dat) bytes = talvex_vfs_loader::decryptWithModelKey(bytes);  // XOR both ways
  auto file = folder / (stem + (form == ArchiveForm::Zip ? ".zip" : ".dat"));
  writeFile(file, bytes);
  return file.string();
}

}  // namespace modeltest
