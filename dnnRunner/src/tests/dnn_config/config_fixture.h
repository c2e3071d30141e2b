// Voice archives for the configuration tests: a folder on disk or a zip image
// in memory holding .conf files and statistics files, mounted into a vfs::Root.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "Configuration.h"
#include "vfs/vfs.h"

namespace dnnconfig {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // archive name -> bytes

// Values rise by one per index, so a test can tell from a value which position it was read from.
// Each float adds sizeof(float) bytes in the machine's own byte order: 260 floats give 1,040
// bytes.
inline std::string floatBytes(size_t count, float first = 0.0f) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    float v = first + static_cast<float>(i);
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  return bytes;
}

// A zip image of the files, made with libzip's writer.
inline std::string makeZip(const Files& files) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &err);
  // zip_close gives up the archive's reference to the source; the extra one taken here keeps the
  // finished buffer readable afterwards.
  zip_source_keep(target);
  for (const auto& [name, data] : files) {
    // The last argument 0 leaves the bytes with the caller. libzip may read them as late as
    // zip_close, so files must stay unchanged until then.
    zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
    zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
  }
  zip_close(za);
  zip_source_open(target);
  zip_source_seek(target, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(target);
  zip_source_seek(target, 0, SEEK_SET);
  std::string image(static_cast<size_t>(size), '\0');
  zip_source_read(target, image.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(target);
  zip_source_free(target);
  return image;
}

enum class ArchiveKind { Folder, Zip };

// Owns the root and whatever backs it.
class Archive {
public:
  Archive(const Files& files, ArchiveKind kind) {
    root_ = std::make_unique<vfs::Root>();
    if (kind == ArchiveKind::Folder) {
      static int counter = 0;
      // Process id plus counter keeps parallel test processes, and several archives within one
      // process, out of each other's folders.
      dir_ = fs::path(TALVEX_BINARY_DIR) / "test-home" /
             ("dnn_config_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
      fs::remove_all(dir_);
      for (const auto& [name, data] : files) {
        // Names may hold subfolders, as conf/test_synth_v.conf does, and ofstream does not create
        // them.
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << data;
      }
      root_->AddLoader(new vfs::DiskLoader(), nullptr);
      EXPECT_TRUE(root_->Mount(dir_.c_str(), ""));
    } else {
      // The image is kept in a member because MemFile is given a pointer into it.
      image_ = makeZip(files);
      root_->AddArchiveLoader(new vfs::VFSZipArchiveLoader());
      EXPECT_NE(root_->AddArchive(new vfs::MemFile("voice.zip", image_.data(), image_.size()), ""), nullptr);
    }
  }
  ~Archive() {
    // The root goes first, so nothing mounted still refers to the folder when it is deleted. For a
    // zip, dir_ stays empty and no folder is touched.
    root_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  vfs::Root& root() { return *root_; }

private:
  fs::path dir_;
  std::string image_;
  std::unique_ptr<vfs::Root> root_;
};

// Exceptions not derived from std::exception pass through and fail the test.
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace dnnconfig
