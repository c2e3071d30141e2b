// Files that several processes write at once, and files someone else may have
// placed: replace-by-rename writes of whole files and of ini keys, leftover
// temporary files, and reads that refuse links, FIFOs, devices and oversized
// files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "FileUtils.h"
#include "foundation_test_support.h"
#include "profile.h"

namespace {

using foundationtest::makeTempDir;
using foundationtest::thrownMessage;

// A file that cannot be opened reads as an empty string; no exception tells the two apart.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Leaves out "." and ".." by their first character, and with them every hidden name. A folder that
// cannot be opened gives an empty list. Names come in the order of readdir, which is not sorted.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Runs body(i) in `count` child processes at once; returns how many failed.
int inChildren(int count, const std::function<bool(int)>& body) {
  // All children are started before the first wait, so their bodies overlap; waiting inside the
  // first loop would run them one after another.
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t child = fork();
    // The child reports through its exit status alone. _exit skips exit handlers and the flush of
    // stdio buffers copied from the parent, which would otherwise be written twice.
    if (child == 0) _exit(body(i) ? 0 : 1);
    children.push_back(child);
  }
  int failed = 0;
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal counts as failed too, not only one with a non-zero status.
    failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  return failed;
}

// Gives the id of a process that no longer exists: waitpid has reaped the child, so not even a
// zombie holds the number. The system may hand it out again later.
pid_t endedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

TEST(FileWrites, ConcurrentWritersNeverLeaveADamagedFile) {
  const std::string dir = makeTempDir("writers");
  const std::string path = dir + "/entry.dat";
  constexpr int kWriters = 16, kRounds = 25;
  constexpr size_t kBytes = 128 * 1024;  // several write() calls each
  const int damaged = inChildren(kWriters, [&](int writer) {
    // Each writer fills the file with its own letter, 'A' to 'P', so a mix of two writers shows as
    // a second letter.
    const std::string mine(kBytes, static_cast<char>('A' + writer));
    for (int round = 0; round < kRounds; ++round) {
      try {
        FileUtils::writeBinaryFile(path, mine);
      } catch (const std::exception&) {
        return false;
      }
      // Another writer may have replaced the file since, so the letter need not be this writer's
      // own. The size check finds a partial file, the search for a second letter a mixed one.
      const std::string seen = slurp(path);
      // Whoever wrote last, the file is one writer's whole content.
      if (seen.size() != kBytes || seen.find_first_not_of(seen[0]) != std::string::npos) return false;
    }
    return true;
  });
  EXPECT_EQ(damaged, 0);
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"entry.dat"}) << "no temporary file is left";
}

// All writers change different keys of one file. If two of them read the same old text and both
// wrote it back, one key would be lost or fall back to an older value, and the read after each
// write would notice.
TEST(FileWrites, ConcurrentIniWritersKeepEveryKeyWhole) {
  const std::string dir = makeTempDir("ini-writers");
  const std::string path = dir + "/Talvex-runtime.ini";
  constexpr int kWriters = 12, kRounds = 25;
  const int failed = inChildren(kWriters, [&](int writer) {
    const std::string key = "key-" + std::to_string(writer);
    for (int round = 0; round < kRounds; ++round) {
      const std::string value = "value-" + std::to_string(writer) + "-" + std::to_string(round);
      if (!talvex::profile::writePrivateProfileString("general", key, value, path)) return false;
      if (talvex::profile::getPrivateProfileString("general", key, "", path) != value) return false;
    }
    return true;
  });
  EXPECT_EQ(failed, 0);
  // With all writers finished, every key must hold the value of its last round, such as
  // "value-3-24" for writer 3.
  for (int writer = 0; writer < kWriters; ++writer) {
    EXPECT_EQ(talvex::profile::getPrivateProfileString("general", "key-" + std::to_string(writer), "", path),
              "value-" + std::to_string(writer) + "-" + std::to_string(kRounds - 1));
  }
  const std::string text = slurp(path);
  // One line for the section and one for each key: 12 + 1 = 13 line feeds, so no key was added
  // twice.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kWriters + 1) << text;
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"Talvex-runtime.ini"});
}

TEST(FileWrites, LinksPlantedAtTemporaryNamesAreNeverWrittenThrough) {
  const std::string dir = makeTempDir("planted-tmp");
  const std::string victim = dir + "/victim";
  std::ofstream(victim) << "keep";
  const std::string file = dir + "/file.dat";
  const std::string ini = dir + "/settings.ini";
  // Opening such a name for writing without refusing links would change the victim file instead of
  // a temporary one.
  ASSERT_EQ(symlink(victim.c_str(), (file + ".tmp").c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), (ini + ".tmp").c_str()), 0);
  // Links at the names the next writes of this process would pick, too.
  for (int n = 0; n < 4; ++n) {
    const std::string suffix = "." + std::to_string(getpid()) + "." + std::to_string(n) + ".tmp";
    symlink(victim.c_str(), (file + suffix).c_str());
    symlink(victim.c_str(), (ini + suffix).c_str());
  }

  FileUtils::writeBinaryFile(file, "new");
  EXPECT_TRUE(talvex::profile::writePrivateProfileString("general", "k", "v", ini));

  // The victim keeps its text, so neither write followed a link.
  EXPECT_EQ(slurp(victim), "keep");
  EXPECT_EQ(slurp(file), "new");
  EXPECT_EQ(talvex::profile::getPrivateProfileString("general", "k", "", ini), "v");
  // lstat does not follow links; stat would report a regular file even if the target had become a
  // link to one.
  struct stat st;
  ASSERT_EQ(lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(FileWrites, TemporaryFilesOfEndedWritersAreRemoved) {
  const std::string dir = makeTempDir("leftovers");
  // The two process ids decide the cases: a temporary name carries its writer's id, and only the
  // ended writer's file may go while the files are fresh.
  const std::string dead = std::to_string(endedProcessId());
  const std::string live = std::to_string(getpid());
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {"synth_e_a.dat." + dead + ".0.tmp", true},
      {"synth_e_b.dat." + live + ".3.tmp", false},   // a write still going on
      {"synth_e_c.dat.tmp", false},                  // not a name writeBinaryFile makes
      {"synth_e_d.dat.x" + dead + ".0.tmp", false},  // nor this
      {"other.dat." + dead + ".0.tmp", false},        // another prefix
  };
  for (const Case& c : cases) std::ofstream(dir + "/" + c.name) << "x";
  // The name fits an ended writer, but the entry is a link. The count of 1 below is used up by
  // synth_e_a.dat, so the link is not removed.
  ASSERT_EQ(symlink("/etc/hostname", (dir + "/synth_e_link.dat." + dead + ".1.tmp").c_str()), 0);

  EXPECT_EQ(FileUtils::removeStaleTemporaries(dir, "synth_e_", 600), 1);
  for (const Case& c : cases) {
    struct stat st;
    // lstat fails once the name is gone, so a non-zero result means removed.
    EXPECT_EQ(lstat((dir + "/" + c.name).c_str(), &st) != 0, c.removed) << c.name;
  }

  // Old enough, a file is stale whoever wrote it.
  const std::string old = dir + "/synth_e_b.dat." + live + ".3.tmp";
  // The access time is left alone and the modification time set one hour back, 3600 seconds
  // against the limit of 600 passed below.
  const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
  EXPECT_EQ(FileUtils::removeStaleTemporaries(dir, "synth_e_", 600), 1);

  // The ini writer removes what ended writers of its file left.
  const std::string ini = dir + "/Talvex-runtime.ini";
  // No call to removeStaleTemporaries follows here: the ini write itself has to clear the ended
  // writer's file and leave the one whose writer still runs.
  std::ofstream(ini + "." + dead + ".7.tmp") << "half";
  std::ofstream(ini + "." + live + ".7.tmp") << "busy";
  ASSERT_TRUE(talvex::profile::writePrivateProfileString("general", "last-voice", "x", ini));
  struct stat st;
  EXPECT_NE(lstat((ini + "." + dead + ".7.tmp").c_str(), &st), 0);
  EXPECT_EQ(lstat((ini + "." + live + ".7.tmp").c_str(), &st), 0);
}

TEST(FileWrites, RegularFileReadsRefuseWhatSomeonePlanted) {
  const std::string dir = makeTempDir("planted-read");
  const std::string plain = dir + "/plain";
  std::ofstream(plain) << "0123456789";
  const std::string fifo = dir + "/fifo";
  // A plain blocking open of a FIFO for reading waits until a writer comes, so a reader that did
  // not guard against it would hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = dir + "/zero";
  // The device behind this link never reaches an end of file, so an unlimited read would not
  // finish.
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  const std::string link = dir + "/link";
  ASSERT_EQ(symlink(plain.c_str(), link.c_str()), 0);

  // The limit is inclusive: the ten bytes of plain are read with maxBytes 10 and refused with 9. A
  // link is refused even though it leads to a readable regular file.
  struct Case {
    std::string path;
    uint64_t maxBytes;
    bool refused;
  };
  const Case cases[] = {
      {plain, 10, false}, {plain, 9, true},      {fifo, 1 << 20, true}, {zero, 1 << 20, true},
      {link, 1 << 20, true}, {dir, 1 << 20, true}, {dir + "/none", 10, true},
  };
  for (const Case& c : cases) {
    // Every refusal carries the same message as a missing file, so a caller cannot tell the
    // reasons apart by the text.
    const std::string message = thrownMessage([&] { FileUtils::readRegularFile(c.path, c.maxBytes); });
    if (c.refused)
      EXPECT_EQ(message, "unable to open file: |" + c.path + "|") << c.path;
    else
      EXPECT_EQ(message, "(no exception)") << c.path;
  }
  EXPECT_EQ(FileUtils::readRegularFile(plain, 10), "0123456789");
}

}  // namespace
