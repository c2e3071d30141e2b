// Files of the virtual file system: memory files and disk files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "vfs/vfs.h"
#include "vfs_test_util.h"

using namespace vfs;

namespace {

// Checks memory files and disk files through opening, seeking, reading, writing and closing. The
// memory files work directly on local arrays, so each array is declared before the file that uses
// it and outlives it. Disk files are made in a temporary folder for each test. Refused calls are
// checked for what they leave behind, such as an unchanged position. The counter below is shared
// state that has to be reset before each delete mode is tried.
int g_deleteCalls = 0;
// Counts without freeing, because the buffers given to it are local arrays.
void countDelete(void*) { ++g_deleteCalls; }

} // namespace

TEST(MemFile, SeekFollowsTheTableForEveryWhence) {
    char buf[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Whence 0 is absolute, 1 is relative and 2 counts back from the end, so offset 3 gives 10 - 3
    // = 7 and a negative offset is refused. Position 10 is reached only by whence 2 with offset 0:
    // an absolute 10, or 4 + 6, fails. A refused seek leaves the position at start.
    struct Case {
        int64_t start;
        int64_t offset;
        int whence;
        bool ok;
        int64_t pos; // position afterwards
    } cases[] = {
        {0, 10, 0, false, 0}, {0, 9, 0, true, 9},   {0, -1, 0, false, 0}, {4, 3, 1, true, 7},
        {4, -4, 1, true, 0},  {4, -5, 1, false, 4}, {4, 6, 1, false, 4},  {0, 0, 2, true, 10},
        {0, 3, 2, true, 7},   {5, 10, 2, false, 5}, {5, -1, 2, false, 5}, {5, 1, 3, false, 5},
    };
    for (const Case& c : cases) {
        CountedPtr<MemFile> f(new MemFile("m.bin", buf, sizeof buf));
        // A new file already stands at 0, so only a nonzero start needs this seek to succeed.
        ASSERT_TRUE(f->seek(c.start, 0) || c.start == 0);
        EXPECT_EQ(f->seek(c.offset, c.whence), c.ok) << c.start << " " << c.offset << " " << c.whence;
        EXPECT_EQ(f->getpos(), c.pos) << c.start << " " << c.offset << " " << c.whence;
    }
}

TEST(MemFile, ReadsAdvanceAndStopAtTheEnd) {
    char buf[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    CountedPtr<MemFile> f(new MemFile("m.bin", buf, sizeof buf));
    char out[16];
    ASSERT_EQ(f->read(out, 4), 4u);
    EXPECT_EQ(std::memcmp(out, buf, 4), 0);
    ASSERT_EQ(f->read(out, 4), 4u);
    EXPECT_EQ(std::memcmp(out, buf + 4, 4), 0);
    EXPECT_EQ(f->getpos(), 8);
    // After 8 of 10 bytes, a request for 16 is cut to the 2 that remain.
    EXPECT_EQ(f->read(out, 16), 2u);
    EXPECT_TRUE(f->iseof());
    EXPECT_EQ(f->read(out, 1), 0u);

    ASSERT_TRUE(f->seek(0, 2));
    EXPECT_EQ(f->getpos(), 10);
    EXPECT_TRUE(f->iseof());
    EXPECT_EQ(f->read(out, 1), 0u);
}

TEST(MemFile, WritesChangeTheBufferInPlaceAndNeverGrowIt) {
    char buf[4] = {'a', 'b', 'c', 'd'};
    CountedPtr<MemFile> f(new MemFile("m.bin", buf, sizeof buf));
    ASSERT_TRUE(f->seek(2, 0));
    // From position 2 of 4 only X and Y fit. Z is dropped, and the return value is how the caller
    // learns of it.
    EXPECT_EQ(f->write("XYZ", 3), 2u);
    EXPECT_EQ(std::string(buf, 4), "abXY");
    EXPECT_EQ(f->write("Q", 1), 0u);
    EXPECT_EQ(f->size(), 4);
}

TEST(MemFile, EmptyBufferIsOpenAtEndOfFile) {
    char one = 'x';
    CountedPtr<MemFile> f(new MemFile("empty", &one, 0));
    EXPECT_TRUE(f->isopen());
    EXPECT_TRUE(f->iseof());
    // Even whence 2 with offset 0 is refused here, though it succeeds on the ten-byte file above.
    for (int whence = 0; whence < 3; ++whence)
        EXPECT_FALSE(f->seek(0, whence));
    char out;
    EXPECT_EQ(f->read(&out, 1), 0u);
}

TEST(MemFile, DeleteModesReleaseTheBufferOnce) {
    char buf[8] = {};
    {
        g_deleteCalls = 0;
        // In this mode close() releases the buffer, so the file ends up closed, with size 0, and
        // cannot be opened again.
        CountedPtr<MemFile> f(new MemFile("c", buf, sizeof buf, countDelete, MemFile::DeleteOnClose));
        f->close();
        EXPECT_EQ(g_deleteCalls, 1);
        EXPECT_FALSE(f->isopen());
        EXPECT_EQ(f->size(), 0);
        EXPECT_FALSE(f->open("rb"));
    }
    EXPECT_EQ(g_deleteCalls, 1); // destruction afterwards calls nothing
    {
        g_deleteCalls = 0;
        CountedPtr<MemFile> f(new MemFile("d", buf, sizeof buf, countDelete, MemFile::DeleteOnDestroy));
        // Here close() keeps the buffer and the file stays open; the release waits until the
        // CountedPtr leaves the block.
        f->close();
        EXPECT_EQ(g_deleteCalls, 0);
        EXPECT_TRUE(f->isopen());
    }
    EXPECT_EQ(g_deleteCalls, 1);
}

TEST(VFSBase, NamesAreNormalisedAndTheBaseNameFollowsTheLastSlash) {
    // In the first case the leading "./" goes, the backslash becomes a slash and the double slash
    // becomes one. A trailing slash is dropped before the base name is taken, but a lone "/"
    // stays.
    struct Case {
        const char* given;
        const char* full;
        const char* base;
    } cases[] = {
        {"./a\\b//c.txt", "a/b/c.txt", "c.txt"},
        {"plain", "plain", "plain"},
        {"/", "/", "/"},
        {"dir/", "dir", "dir"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        CountedPtr<MemFile> f(new MemFile(c.given, nullptr, 0));
        EXPECT_STREQ(f->fullname(), c.full) << c.given;
        EXPECT_STREQ(f->name(), c.base) << c.given;
    }
}

TEST(DiskFile, ClosedFileReportsFailureValues) {
    vfstest::TempDir tmp;
    vfstest::writeFile(tmp / "x.bin", "0123456789");
    CountedPtr<DiskFile> f(new DiskFile((tmp / "x.bin").c_str()));
    EXPECT_FALSE(f->isopen());
    EXPECT_EQ(f->getpos(), -1);
    // A closed file counts as being at its end, so a loop that reads until iseof() stops.
    EXPECT_TRUE(f->iseof());
    char out[4];
    EXPECT_EQ(f->read(out, 4), 0u);
    EXPECT_FALSE(f->seek(0, 0));
    EXPECT_FALSE(f->flush());
    EXPECT_EQ(f->size(), 10); // the size comes from the file system, open or not

    CountedPtr<DiskFile> missing(new DiskFile((tmp / "missing").c_str()));
    EXPECT_EQ(missing->size(), -1);
    EXPECT_FALSE(missing->open(nullptr));
}

TEST(DiskFile, NullModeOpensForBinaryReadingAndReopenStartsOver) {
    vfstest::TempDir tmp;
    // The length is given because the text holds a zero byte; without it the string would stop
    // after 4 of its 6 bytes.
    vfstest::writeFile(tmp / "x.bin", std::string("a\r\nb\0c", 6));
    CountedPtr<DiskFile> f(new DiskFile((tmp / "x.bin").c_str()));
    ASSERT_TRUE(f->open(nullptr));
    char out[8];
    ASSERT_EQ(f->read(out, 8), 6u);
    EXPECT_EQ(std::string(out, 6), std::string("a\r\nb\0c", 6));
    EXPECT_TRUE(f->iseof());
    // The file is still open here and stands at its end; opening again goes back to 0.
    ASSERT_TRUE(f->open("rb"));
    EXPECT_EQ(f->getpos(), 0);
    // Disk files take a negative offset from the end, the opposite of MemFile: 6 - 2 = 4 leaves
    // two bytes to read.
    ASSERT_TRUE(f->seek(-2, 2));
    EXPECT_EQ(f->read(out, 8), 2u);
    f->close();
    EXPECT_FALSE(f->isopen());
}

// Only regular files open: a folder, a FIFO (whose open would wait for a
// writer) and an endless device are refused at once, whatever the mode.
TEST(DiskFile, OnlyRegularFilesOpen) {
    vfstest::TempDir tmp;
    vfstest::writeFile(tmp / "plain.bin", "data");
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* mode;
        bool opens;
    } cases[] = {
        {tmp / "plain.bin", "rb", true},
        {tmp / "plain.bin", nullptr, true},
        {tmp.path(), "rb", false},
        {tmp / "fifo", "rb", false},
        {tmp / "fifo", "wb", false},
        {"/dev/zero", "rb", false},
        {tmp / "missing", "rb", false},
        {tmp / "made.bin", "wb", true}, // a write mode may create the file
    };
    for (const Case& c : cases) {
        CountedPtr<DiskFile> f(new DiskFile(c.path.c_str()));
        // A null char pointer must not be streamed, so the message spells out the null mode.
        EXPECT_EQ(f->open(c.mode), c.opens) << c.path << " " << (c.mode ? c.mode : "null");
        EXPECT_EQ(f->isopen(), c.opens) << c.path;
    }
}
