/*
 * Checks MD5 digests, whole-file reads and replacing writes, and the process id helper. Digests
 * are taken both through the init, update and final calls and through the one-call md5, and must
 * agree with known values. The file tests work in new temporary folders and compare the text of
 * thrown errors as well as the contents, so the wording of those errors is part of what is fixed
 * here.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "FileUtils.h"
#include "ProcessUtils.h"
#include "StringUtils.h"
#include "md5.h"
#include "foundation_test_support.h"

using foundationtest::makeTempDir;
using foundationtest::thrownMessage;

namespace {

// The context must be initialised before the update, and its digest is read only after MD5Final
// has added the padding and length.
std::string digestOf(const std::string& message) {
  talvex_common::MD5_CTX context;
  talvex_common::MD5Init(&context);
  talvex_common::MD5Update(&context, reinterpret_cast<const unsigned char*>(message.data()),
                           static_cast<uint32_t>(message.size()));
  talvex_common::MD5Final(&context);
  // Room for 32 digits and a NUL. Each snprintf writes two digits and a NUL at 2 * i, and the next
  // one overwrites that NUL.
  char hex[33];
  for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
  return hex;
}

// stat follows links, so a link whose target is gone counts as absent, as does any path stat
// cannot reach.
bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

TEST(Md5, MatchesTheReferenceTestSuite) {
  struct Case {
    std::string message, digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(digestOf(c.message), c.digest) << c.message;
    EXPECT_EQ(talvex_common::md5(c.message.data(), static_cast<int>(c.message.size())), c.digest);
  }
  // A negative length counts as an empty message: the digest is that of "", not of "abc".
  EXPECT_EQ(talvex_common::md5("abc", -1), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, PiecewiseUpdatesGiveTheWholeMessageDigest) {
  // Lengths around the 56- and 64-byte block edges exercise the padding paths.
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
    std::string message;
    // Steps of 7 through the alphabet give a, h, o, v, c and so on, repeating after 26 letters. As
    // 64 is no multiple of 26, successive blocks differ and a skipped or repeated block changes
    // the digest.
    for (size_t i = 0; i < length; ++i) message += static_cast<char>('a' + i * 7 % 26);
    const std::string whole = digestOf(message);
    for (size_t piece : {1u, 3u, 63u, 64u}) {
      talvex_common::MD5_CTX context;
      talvex_common::MD5Init(&context);
      // The last piece may be shorter: 65 bytes in pieces of 64 give updates of 64 and 1. Pieces
      // of 63 leave a partly filled block for the next update to complete.
      for (size_t at = 0; at < message.size(); at += piece) {
        size_t n = std::min(piece, message.size() - at);
        talvex_common::MD5Update(&context, reinterpret_cast<const unsigned char*>(message.data() + at),
                                 static_cast<uint32_t>(n));
      }
      talvex_common::MD5Final(&context);
      char hex[33];
      for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
      EXPECT_EQ(std::string(hex), whole) << "length " << length << " piece " << piece;
    }
  }
}

TEST(FileUtilsTest, ReadsWholeFilesAndReportsMissingOnes) {
  std::string dir = makeTempDir("fileutils");
  std::string path = dir + "/data.bin";
  // The length is given because the data has a NUL inside, where a C string would end.
  std::ofstream(path, std::ios::binary).write("a\0\r\nb", 5);
  EXPECT_EQ(FileUtils::readBinaryFile(path), std::string("a\0\r\nb", 5));  // no line-end translation
  EXPECT_EQ(FileUtils::readBinaryFile(StringUtils::stringUTF8_to_wstring(path)), std::string("a\0\r\nb", 5));
  // The unnamed stream is closed at the end of the statement, which leaves an empty file for the
  // next read.
  std::ofstream(dir + "/empty.bin", std::ios::binary);
  EXPECT_EQ(FileUtils::readBinaryFile(dir + "/empty.bin"), "");
  EXPECT_EQ(thrownMessage([&] { FileUtils::readBinaryFile(dir + "/nope"); }), "unable to open file: |" + dir + "/nope|");
  // The UTF-16 path appears in the message as UTF-8: U+05D0 becomes the bytes D7 90.
  EXPECT_EQ(thrownMessage([&] { FileUtils::readBinaryFile(std::u16string(u"/no/such/\u05D0")); }),
            "unable to open file: |/no/such/\xD7\x90|");
}

TEST(FileUtilsTest, WriteReplacesTargetThroughTemporaryFile) {
  std::string dir = makeTempDir("fileutils");
  std::string path = dir + "/cache.dat";
  // The 17 bytes are 16 of text and the NUL, which has to survive the round trip.
  FileUtils::writeBinaryFile(path, std::string("long old content\0", 17));
  EXPECT_EQ(FileUtils::readBinaryFile(path), std::string("long old content\0", 17));
  // The new content is shorter than the old, so a write over the old bytes without truncation
  // would leave a tail.
  FileUtils::writeBinaryFile(path, "new");
  EXPECT_EQ(FileUtils::readBinaryFile(path), "new");
  EXPECT_FALSE(exists(path + ".tmp"));
  // The overload for UTF-16 paths is checked too, with empty content, which still has to create
  // the file.
  std::u16string wide = StringUtils::stringUTF8_to_wstring(dir + "/\u05D0.dat");
  FileUtils::writeBinaryFile(wide, "");
  EXPECT_EQ(FileUtils::readBinaryFile(wide), "");
  EXPECT_FALSE(exists(dir + "/\u05D0.dat.tmp"));
}

TEST(FileUtilsTest, WriteIntoMissingFolderNamesTheTarget) {
  std::string dir = makeTempDir("fileutils");
  std::string target = dir + "/missing/x.dat";
  // The message names the path the caller gave, not the temporary name that could not be created.
  EXPECT_EQ(thrownMessage([&] { FileUtils::writeBinaryFile(target, "data"); }), "unable to open file: |" + target + "|");
}

TEST(FileUtilsTest, FailedWriteKeepsTheOldTarget) {
  // A file-size limit makes the write of the temporary file fail (EFBIG once
  // SIGXFSZ is ignored); temporary names are unique, so a planted link can
  // no longer send the write anywhere.
  std::string dir = makeTempDir("fileutils");
  std::string path = dir + "/good.dat";
  FileUtils::writeBinaryFile(path, "good content");
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // Only the soft limit is lowered, so the process may raise it again without privileges. 4096
  // bytes are far fewer than the 100000 to be written.
  small.rlim_cur = 4096;
  // This comes before the limit is set: the default action of SIGXFSZ would end the whole test
  // process instead of letting the write return an error.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message = thrownMessage([&] { FileUtils::writeBinaryFile(path, std::string(100000, 'x')); });
  // Limit and handler are put back before the results are checked, so that later writes of this
  // process, test output to a file included, are not cut off.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(message, "unable to write file: |" + path + "|");
  EXPECT_EQ(FileUtils::readBinaryFile(path), "good content");
  // Hidden names are not counted; one entry means only good.dat is left.
  int entries = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) entries += e->d_name[0] != '.';
    closedir(d);
  }
  EXPECT_EQ(entries, 1) << "the temporary file is removed";
}

TEST(ProcessUtilsTest, ReportsOwnProcessId) { EXPECT_EQ(ProcessUtils::getProcessId(), static_cast<uint32_t>(getpid())); }
