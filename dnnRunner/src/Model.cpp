/*
 * Opens a voice from disk or from memory and fills the model with its two passes. The path and
 * buffer overloads only mount their source into a local vfs root and settle the voice name; both
 * then end in the root overload, which reads configurations, networks and vowels out of it. An
 * archive must carry a voice_name entry that fits the request, while a folder is loaded under the
 * name the caller gave. The root is local to those overloads, so it goes away when loading ends or
 * throws.
 */
#include "Model.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "Definitions.h"
#include "HtsConverter.h"
#include "Synth.h"
#include "talvex_vfs_loader.h"
#include "vfs/vfs.h"

namespace {

// Buffers are made with new char[], so the pointer must be a char pointer again before delete[].
void freeBuffer(void* p) { delete[] static_cast<char*>(p); }

// The whole disk file; "" when it cannot be opened or read.
std::string readWholeFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) return std::string();
  std::string bytes;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    // A failed ftell gives -1 and ends like an empty file, with an empty result.
    const long size = std::ftell(f);
    if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<size_t>(size));
      // The second resize cuts the string to the bytes really read, in case fread comes up short.
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    }
  }
  std::fclose(f);
  return bytes;
}

// The archive's file, read whole within the size limit of its kind. A
// missing, unreadable or oversized one raises "unable to open file"; the log
// line says which file and why.
std::string readArchiveFile(vfs::Root& root, const std::string& path, talvex_vfs_loader::EntryKind kind) {
  vfs::File* file = root.GetFile(path.c_str());
  std::string reason = "not in the voice";
  if (file) {
    try {
      return talvex_vfs_loader::vfsReadFile(file, kind);
    } catch (const std::exception& e) {
      reason = e.what();
    }
  }
  Dnn::GetLogger("load_models")->error("unable to open file {}: {}", path, reason);
  throw std::runtime_error("unable to open file");
}

// Adds an archive image (copied, or taken over when owned) at the top level.
bool addImage(vfs::Root& root, const void* data, size_t size, bool copyAndDecipher) {
  void* buffer = const_cast<void*>(data);
  void (*release)(void*) = nullptr;
  if (copyAndDecipher) {
    // Deciphering works in place, so it runs on a copy and the caller's bytes stay as they were.
    // Size 0 still gets a one-byte buffer.
    char* copy = new char[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    talvex_vfs_loader::xorWithKeyAtOffset(copy, size, talvex_vfs_loader::modelKey, 0);
    buffer = copy;
    release = freeBuffer;
  }
  auto* file = new vfs::MemFile("memdata.zip", buffer, size, release, vfs::MemFile::DeleteOnDestroy);
  return root.AddArchive(file, "") != nullptr;
}

// Works on the caller's string: an empty request is replaced by the archive's trimmed name, and
// any other must equal it exactly. With "bench" in the archive, "" becomes "bench" and "Bench"
// throws.
void checkVoiceName(vfs::Root& root, std::string& requested) {
  std::string archiveName = readArchiveFile(root, "voice_name", talvex_vfs_loader::EntryKind::Setting);
  talvex_vfs_loader::trimInplace(archiveName);
  if (requested.empty()) requested = archiveName;
  if (requested != archiveName) throw std::runtime_error("invalid archive voice name");
}

}  // namespace

void Model::clear() {
  networks.clear();
  configurations.clear();
  vowels.clear();
}

void Model::loadModel(const std::string& path, const std::string& requestedName) {
  std::string name = requestedName;
  vfs::Root root;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // A path that does not exist is left to the last branch and its message; other errors, such as
  // denied access, are thrown with their system code.
  if (ec && ec != std::errc::no_such_file_or_directory)
    throw std::filesystem::filesystem_error("status", path, ec);
  if (std::filesystem::is_regular_file(status)) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension != ".zip" && extension != ".dat") throw std::runtime_error("file should be a .zip or .dat archive");
    root.AddArchiveLoader(new vfs::VFSZipArchiveLoader());
    const std::string image = readWholeFile(path);
    if (extension == ".zip") {
      // The root is still read after this branch ends, when image is already destroyed, so the
      // archive needs a copy of its own.
      char* copy = new char[image.size() ? image.size() : 1];
      std::memcpy(copy, image.data(), image.size());
      auto* file = new vfs::MemFile("memdata.zip", copy, image.size(), freeBuffer, vfs::MemFile::DeleteOnDestroy);
      if (!root.AddArchive(file, "")) throw std::runtime_error("ERROR adding embedded archive");
    } else if (!addImage(root, image.data(), image.size(), true)) {
      throw std::runtime_error("unable to add archive");
    }
    checkVoiceName(root, name);
  } else if (std::filesystem::is_directory(status)) {
    root.AddLoader(new vfs::DiskLoader(), nullptr);
    if (!root.Mount(path.c_str(), "")) throw std::runtime_error("model path should be a regular file or directory");
  } else {
    throw std::runtime_error("model path should be a regular file or directory");
  }
  loadModel(root, name);
}

void Model::loadModel(const void* data, size_t size, const std::string& requestedName) {
  std::string name = requestedName;
  vfs::Root root;
  // The signature test below reads four bytes, so shorter data is refused first.
  if (!data || size < 4) throw std::runtime_error("invalid model");
  root.AddArchiveLoader(new vfs::VFSZipArchiveLoader());
  const auto* bytes = static_cast<const unsigned char*>(data);
  // A plain zip opens with these four bytes and is mounted from the caller's memory without a
  // copy; anything else is treated as ciphered.
  if (bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 3 && bytes[3] == 4) {
    if (!addImage(root, data, size, false)) throw std::runtime_error("ERROR adding embedded archive");
  } else if (!addImage(root, data, size, true)) {
    throw std::runtime_error("unable to add archive");
  }
  checkVoiceName(root, name);
  loadModel(root, name);
}

void Model::loadModel(vfs::Root& root, const std::string& name) {
  InstallRunnerBuilders();
  try {
    LoadConfiguration(root, name, configurations, networks);
    // Synth indexes passes 0 and 1 without checking, so the count is enforced here.
    if (configurations.size() != 2 || networks.size() != 2)
      throw std::runtime_error("a DNN voice needs exactly a duration and an acoustic pass");
    for (const auto& cfg : configurations) cfg->CheckWaveformSettings();
    configurations[0]->utterance_ids.push_back("output");
    configurations[1]->utterance_ids.push_back("output");
    vowels = ReadVowelsFromQuestions(readArchiveFile(root, configurations[0]->question_file_name, talvex_vfs_loader::EntryKind::Table));
    vocoderType.clear();
    for (const auto& cfg : configurations) {
      // Two passes "A" and "B" give "A/B"; if the first is empty the result is just "B".
      if (!vocoderType.empty()) vocoderType += "/";
      vocoderType += cfg->vocoder_type;
    }
    // Set last, so a failed load does not change the name.
    voiceName = name;
  } catch (...) {
    // Nothing half-built stays behind: the model is empty again.
    clear();
    vocoderType.clear();
    throw;
  }
}
