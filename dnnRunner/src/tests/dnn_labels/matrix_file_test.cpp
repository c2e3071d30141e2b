/*
 * Checks reading and writing of float matrices stored as raw row-by-row values with no header. The
 * caller's dimension is the column count, and the row count follows from the file size. Reads go
 * through a virtual file root and writes go to a plain disk path, so the tests write first and
 * mount the folder afterwards. Sizes that don't fit, absent files and short reads must end in an
 * exact error text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "BinaryIOCollection.h"
#include "vfs/vfs.h"

namespace fs = std::filesystem;
using Dnn::IOFuncs::CBinaryIOCollection;

namespace {

// Gives each test its own folder, named after the process and the test, so tests running side by
// side don't share files. Leftovers are removed before the folder is made.
class MatrixFiles : public testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::path(TALVEX_BINARY_DIR) / "test-home" /
           ("dnn_matrix_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void writeBytes(const std::string& name, const std::string& bytes) {
    // Binary mode keeps newline translation from changing the byte count, on which the matrix
    // shape depends.
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Copies the values in the machine's own byte order, with four bytes for each float.
  static std::string floats(std::initializer_list<float> values) {
    std::string bytes;
    for (float v : values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    return bytes;
  }
  // A root over the test folder, mounted after the files were written.
  std::unique_ptr<vfs::Root> mountedRoot() {
    auto root = std::make_unique<vfs::Root>();
    root->AddLoader(new vfs::DiskLoader(), nullptr);
    EXPECT_TRUE(root->Mount(dir_.c_str(), ""));
    return root;
  }
  // Returns the message of a runtime_error, or a marker text when loading succeeds. An exception
  // of another type passes through and fails the test.
  static std::string errorOf(vfs::Root& root, const std::string& name, int dim) {
    try {
      CBinaryIOCollection::LoadBinaryFile(root, name, dim);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "(no error)";
  }

  fs::path dir_;
};

// Rows are bytes / (4 * dim): twelve bytes give 1 x 3 with dimension 3 and 3 x 1 with dimension 1.
// An empty file is valid and keeps its column count, giving 0 x 4.
TEST_F(MatrixFiles, ShapeFollowsTheDimension) {
  writeBytes("twelve.dat", floats({1.f, 2.f, 3.f}));
  // The length is passed because the literal starts with zero bytes and would otherwise end there.
  // The four bytes must read back as 1.0.
  writeBytes("one.dat", std::string("\x00\x00\x80\x3F", 4));
  writeBytes("empty.dat", "");
  auto root = mountedRoot();

  struct Case { std::string name; int dim; long rows; long cols; };
  for (const Case& c : {Case{"twelve.dat", 3, 1, 3}, Case{"twelve.dat", 1, 3, 1}, Case{"one.dat", 1, 1, 1},
                        Case{"empty.dat", 4, 0, 4}}) {
    Dnn::MatrixRXf m = CBinaryIOCollection::LoadBinaryFile(*root, c.name, c.dim);
    EXPECT_EQ(m.rows(), c.rows) << c.name << " dim " << c.dim;
    EXPECT_EQ(m.cols(), c.cols) << c.name << " dim " << c.dim;
  }
  // The file was written in lower case, so this also pins that names are found regardless of case.
  Dnn::MatrixRXf row = CBinaryIOCollection::LoadBinaryFile(*root, "TWELVE.DAT", 3);
  EXPECT_EQ(row(0, 0), 1.f);
  EXPECT_EQ(row(0, 2), 3.f);
  EXPECT_EQ(CBinaryIOCollection::LoadBinaryFile(*root, "one.dat", 1)(0, 0), 1.0f);
  auto [emptyMatrix, emptyFrames] = CBinaryIOCollection::LoadBinaryFileFrame(*root, "empty.dat", 1);
  EXPECT_EQ(emptyFrames, 0);
  EXPECT_EQ(emptyMatrix.rows(), 0);
}

TEST_F(MatrixFiles, FrameCountIsTheRowCount) {
  std::string bytes;
  // Ten values of one float each make 40 bytes; the last is 9 * 0.5 = 4.5, checked below.
  for (int i = 0; i < 10; ++i) bytes += floats({static_cast<float>(i) * 0.5f});
  ASSERT_EQ(bytes.size(), 40u);
  writeBytes("forty.dat", bytes);
  auto root = mountedRoot();
  auto [m, frames] = CBinaryIOCollection::LoadBinaryFileFrame(*root, "forty.dat", 1);
  EXPECT_EQ(frames, 10);
  ASSERT_EQ(m.rows(), 10);
  EXPECT_EQ(m.cols(), 1);
  EXPECT_EQ(m(9, 0), 4.5f);
}

// With dimension 2 a row takes 8 bytes, so twelve bytes leave half a row over. Thirteen bytes with
// dimension 3 leave one byte. Zero and negative dimensions get the same error, and a missing file
// is reported by name.
TEST_F(MatrixFiles, PartialRowsAndMissingFilesAreRefused) {
  writeBytes("twelve.dat", floats({1.f, 2.f, 3.f}));
  writeBytes("thirteen.dat", floats({1.f, 2.f, 3.f}) + "x");
  writeBytes("short.dat", "ab");
  auto root = mountedRoot();
  struct Case { std::string name; int dim; std::string error; };
  const Case cases[] = {
      {"twelve.dat", 2, "specified dimension 2 not compatible with data"},
      {"thirteen.dat", 3, "specified dimension 3 not compatible with data"},
      {"short.dat", 1, "specified dimension 1 not compatible with data"},
      {"twelve.dat", 0, "specified dimension 0 not compatible with data"},
      {"twelve.dat", -3, "specified dimension -3 not compatible with data"},
      {"absent.dat", 1, "file doesn't exist: |absent.dat|"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(*root, c.name, c.dim), c.error) << c.name << " dim " << c.dim;
}

// A file that announces more bytes than it delivers.
class ShortFile : public vfs::MemFile {
public:
  ShortFile(const char* name, std::string* bytes) : vfs::MemFile(name, bytes->data(), bytes->size()) {}
  // The 24 real bytes are announced as 36, exactly three rows of dimension 3. The size check
  // therefore passes, and the failure has to come from the read itself.
  int64_t size() override { return vfs::MemFile::size() + 12; }
};

TEST_F(MatrixFiles, FileShorterThanItsSizeIsRefused) {
  std::string bytes(24, '\0');
  vfs::Root root;
  auto* dir = new vfs::MemDir("");
  dir->add(new ShortFile("short.dat", &bytes));
  root.AddVFSDir(dir, "");
  EXPECT_EQ(errorOf(root, "short.dat", 3), "unable to read file: |short.dat|");
}

TEST_F(MatrixFiles, WrittenMatrixReadsBackIdentically) {
  Dnn::MatrixRXf m(7, 5);
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> dist(-1e6f, 1e6f);
  for (Eigen::Index r = 0; r < m.rows(); ++r)
    for (Eigen::Index c = 0; c < m.cols(); ++c) m(r, c) = dist(rng);
  // Negative zero equals zero under ==, and a denormal is easily flushed to zero, so both show
  // whether the bits really survive.
  m(0, 0) = -0.0f;
  m(1, 1) = std::numeric_limits<float>::denorm_min();
  // Writing takes a disk path, so a root with nothing mounted is enough.
  vfs::Root unused;
  CBinaryIOCollection::ArrayToBinaryFile(unused, m, (dir_ / "written.dat").string());
  EXPECT_EQ(fs::file_size(dir_ / "written.dat"), 7u * 5u * 4u);

  auto root = mountedRoot();
  Dnn::MatrixRXf back = CBinaryIOCollection::LoadBinaryFile(*root, "written.dat", 5);
  // The shape must hold before 35 floats are compared as raw memory.
  ASSERT_EQ(back.rows(), 7);
  ASSERT_EQ(back.cols(), 5);
  EXPECT_EQ(0, std::memcmp(back.data(), m.data(), sizeof(float) * 35)) << "bit-exact round trip";

  // Rewriting truncates; an unwritable path is not an exception.
  CBinaryIOCollection::ArrayToBinaryFile(unused, Dnn::MatrixRXf(1, 2), (dir_ / "written.dat").string());
  EXPECT_EQ(fs::file_size(dir_ / "written.dat"), 8u);
  EXPECT_NO_THROW(CBinaryIOCollection::ArrayToBinaryFile(unused, m, (dir_ / "no/such/dir/x.dat").string()));
}

}  // namespace
