// Zip archives in the virtual file system (archives made by libzip's writer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vfs/vfs.h"
#include "vfs_test_util.h"

using namespace vfs;
using vfstest::ZipEntry;

namespace {

// Owns the archive image and a root with the archive mounted at the top.
struct MountedZip {
    explicit MountedZip(std::string image) : bytes(std::move(image)) {
        root.AddArchiveLoader(new VFSZipArchiveLoader());
        dir = root.AddArchive(new MemFile("test.zip", bytes.data(), bytes.size()), "");
    }
    // Declared before root, so it is filled before the MemFile takes its buffer and destroyed only
    // after root has gone. Swapping the two members would break both.
    std::string bytes;
    Root root;
    // Stays null when root rejects the image, so tests check it before they use the archive.
    DirBase* dir = nullptr;
};

// Opens the file and reads until a read returns 0. A null file or a refused open gives
// "<unopened>", which keeps a missing entry apart from an empty one, whose result is "". The file
// is left open, and a failed read looks like the end of the data.
std::string readAll(File* f, size_t chunk = 4096) {
    std::string out;
    if (!f || !f->open("rb"))
        return "<unopened>";
    std::vector<char> buf(chunk);
    uint64_t k;
    while ((k = f->read(buf.data(), chunk)) > 0)
        out.append(buf.data(), (size_t)k);
    return out;
}

std::string patterned(size_t n) {
    std::string s(n, '\0');
    // The i / 7 term keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is 36. A
    // chunk delivered from the wrong offset therefore shows up in a comparison.
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)((i * 131 + i / 7) & 0xff);
    return s;
}

} // namespace

TEST(ZipArchive, FoldersComeFromEntryPathsAndNamesIgnoreCase) {
    auto nested = [](const char* folder, size_t levels) {
        std::string path;
        // Each level adds two characters, so 20000 levels make a name of 40000 bytes, which still
        // fits the 16-bit name length of a zip header.
        for (size_t i = 0; i < levels; ++i)
            path += std::string(folder) + "/";
        return path;
    };
    // Entries below more than 128 folders are left out (a crafted name of
    // thousands of levels once cost seconds and deep recursion).
    MountedZip z(vfstest::makeZip({{"a/b/c.txt", "deep"},
                                   {"Engine_Type", "dnn"},
                                   {"emptydir/", "", true, true},
                                   {nested("x", 128) + "kept.txt", "kept"},
                                   {nested("y", 20000) + "far.txt", "far"},
                                   {nested("z", 20000), "", true, true}}));
    ASSERT_NE(z.dir, nullptr);
    EXPECT_STREQ(z.dir->getType(), "ZipDir");
    struct Case {
        std::string path;
        const char* content;
    } cases[] = {
        {"a/b/c.txt", "deep"}, {"A/B/C.TXT", "deep"}, {"./a/B/c.txt", "deep"},
        {"engine_type", "dnn"}, {"ENGINE_TYPE", "dnn"},
        {nested("x", 128) + "kept.txt", "kept"}, {nested("y", 20000) + "far.txt", "<unopened>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAll(z.root.GetFile(c.path.c_str())), c.content) << c.path.substr(0, 40);
    // The archive has no entries of their own for these two folders; they exist only because
    // a/b/c.txt lies below them.
    EXPECT_NE(z.root.GetDir("a", false), nullptr);
    EXPECT_NE(z.root.GetDir("a/b", false), nullptr);
    EXPECT_NE(z.root.GetDir("EmptyDir", false), nullptr);
    // Not even the top folder of a path that is too deep appears, so such an entry is dropped
    // whole, not cut off at the limit.
    EXPECT_EQ(z.root.GetDir("y", false), nullptr);
    EXPECT_EQ(z.root.GetDir("z", false), nullptr);
    File* f = z.root.GetFile("a/b/c.txt");
    EXPECT_STREQ(f->fullname(), "test.zip/a/b/c.txt");
    EXPECT_STREQ(f->name(), "c.txt");
    EXPECT_STREQ(f->getType(), "ZipFile");
}

TEST(ZipArchive, FirstOfTwoEqualNamesWins) {
    // Case twins, and exact twins made by renaming an entry in place.
    std::string exact = vfstest::makeZip({{"x.txt", "first"}, {"y.txt", "second"}});
    // The name stands in both the local header and the central directory, so the loop patches
    // every hit. Old and new name are equally long, which keeps all offsets valid, and the
    // checksum covers only the data.
    for (size_t at = exact.find("y.txt"); at != std::string::npos; at = exact.find("y.txt", at + 1))
        exact[at] = 'x';
    std::string cased = vfstest::makeZip({{"X.TXT", "first"}, {"x.txt", "second"}});
    for (const std::string& image : {exact, cased}) {
        MountedZip z(image);
        ASSERT_NE(z.dir, nullptr);
        EXPECT_EQ(readAll(z.root.GetFile("x.txt")), "first");
    }
}

TEST(ZipArchive, EncryptedEntriesAreLeftOut) {
    std::string image = vfstest::makeZip({{"open.txt", "visible", false}, {"secret.txt", "hidden", false}});
    // Only the flag bit changes and the data stays plain, so the flag alone must keep the entry
    // out.
    vfstest::flagEncrypted(image, "secret.txt");
    MountedZip z(image);
    ASSERT_NE(z.dir, nullptr);
    EXPECT_EQ(z.root.GetFile("secret.txt"), nullptr);
    EXPECT_EQ(readAll(z.root.GetFile("open.txt")), "visible");
}

TEST(ZipFile, ChunkedReadsDeliverTheWholeEntryThenZero) {
    // Not a multiple of either chunk size: 10007 leaves 7 bytes after chunks of 1000 and 17 after
    // chunks of 333, so both passes end on a short read.
    std::string data = patterned(10007);
    for (bool deflate : {true, false}) {
        MountedZip z(vfstest::makeZip({{"big.bin", data, deflate}}));
        File* f = z.root.GetFile("big.bin");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->size(), (int64_t)data.size()); // before the first read
        EXPECT_EQ(readAll(f, 1000), data);
        char b;
        EXPECT_EQ(f->read(&b, 1), 0u);
        f->close();
        EXPECT_EQ(readAll(f, 333), data); // unpacked afresh
    }
}

TEST(ZipFile, SeekOpenAndWriteRules) {
    MountedZip z(vfstest::makeZip({{"f.txt", "0123456789"}}));
    File* f = z.root.GetFile("f.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->seek(0, 2)); // nothing unpacked yet
    EXPECT_TRUE(f->iseof());
    char buf[4];
    ASSERT_EQ(f->read(buf, 4), 4u);
    EXPECT_TRUE(f->seek(0, 2));
    EXPECT_EQ(f->getpos(), 10);
    // An offset from the end counts backwards, unlike fseek: 10 - 3 puts the position at 7, and
    // the next read gets only the three bytes left.
    EXPECT_TRUE(f->seek(3, 2));
    EXPECT_EQ(f->read(buf, 4), 3u);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_TRUE(f->seek(2, 0));
    EXPECT_TRUE(f->seek(-1, 1));
    EXPECT_EQ(f->getpos(), 1);
    // The position is 1 here, so this would land at -1.
    EXPECT_FALSE(f->seek(-2, 1));
    // Positions far past the 10 bytes of the entry are accepted up to 2^32 - 2; 2^32 - 1 is the
    // first one refused.
    EXPECT_TRUE(f->seek(4294967294LL, 0));
    EXPECT_FALSE(f->seek(4294967295LL, 0));
    EXPECT_FALSE(f->seek(0, 7));
    EXPECT_FALSE(f->open("w"));
    EXPECT_FALSE(f->open("ab"));
    EXPECT_EQ(f->write("x", 1), 0u);
    EXPECT_FALSE(f->flush());
    // No open call has succeeded in this test: the first read opened the file, and the refused
    // write modes did not close it.
    EXPECT_TRUE(f->isopen());
}

TEST(ZipFile, TextModeTurnsLineEndsIntoLineFeedsAndAddsAZero) {
    MountedZip z(vfstest::makeZip({{"t.txt", "a\r\nb\rc"}}));
    File* f = z.root.GetFile("t.txt");
    ASSERT_TRUE(f->open("r"));
    char buf[16];
    uint64_t k = f->read(buf, sizeof buf);
    // The CR LF pair and the lone CR each become one line feed, leaving five characters plus the
    // added zero. The explicit length 6 keeps that zero in the expected string.
    EXPECT_EQ(std::string(buf, (size_t)k), std::string("a\nb\nc\0", 6));
    ASSERT_TRUE(f->open("rb")); // another mode drops the text form
    EXPECT_EQ(readAll(f), "a\r\nb\rc");
}

TEST(ZipArchive, ForEachListsTheTopLevel) {
    MountedZip z(vfstest::makeZip({{"b.txt", "b"}, {"A.txt", "a"}, {"dir/c.txt", "c"}}));
    std::vector<std::string> files, dirs;
    auto fileCb = [](File* f, void* u) { static_cast<std::vector<std::string>*>(u)->push_back(f->name()); };
    auto dirCb = [](DirBase* d, void* u) { static_cast<std::vector<std::string>*>(u)->push_back(d->name()); };
    EXPECT_TRUE(z.root.ForEach("", fileCb, nullptr, &files));
    // The archive stores b.txt first, so the listing follows the names and not the archive order.
    // c.txt is absent because subfolders are not entered.
    EXPECT_EQ(files, (std::vector<std::string>{"A.txt", "b.txt"}));
    EXPECT_TRUE(z.root.ForEach("", nullptr, dirCb, &dirs));
    EXPECT_EQ(dirs, std::vector<std::string>{"dir"});
    files.clear();
    EXPECT_TRUE(z.root.ForEach("DIR", fileCb, nullptr, &files));
    EXPECT_EQ(files, std::vector<std::string>{"c.txt"});
}

// Bad archives are rejected, or their damaged entries fail to read; never a
// crash, a hang or an allocation of a declared size the archive cannot hold.
TEST(ZipArchive, DamagedArchivesGiveFailuresNotCrashes) {
    const std::string good = vfstest::makeZip({{"one.txt", patterned(3000), false}, {"two.txt", patterned(5000), true}});
    enum Outcome { Rejected, EntryFails, Fine };
    struct Case {
        const char* what;
        std::string image;
        Outcome outcome;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", "", Rejected});
    cases.push_back({"text, not a zip", "this is not a zip archive at all", Rejected});
    cases.push_back({"cut in half", good.substr(0, good.size() / 2), Rejected});
    cases.push_back({"last 10 bytes cut", good.substr(0, good.size() - 10), Rejected});
    // This end record still points to a central directory that is no longer there.
    cases.push_back({"only the end record", good.substr(good.rfind(std::string("PK\x05\x06", 4))), Rejected});
    // The smallest valid zip: an end record of 4 signature bytes and 18 zero bytes, with all
    // counts zero.
    cases.push_back({"archive without entries", std::string("PK\x05\x06", 4) + std::string(18, '\0'), Fine});
    {
        std::string bad = good;
        // Skips the 30 fixed bytes of the local header and the 7 of the name "one.txt". The damage
        // then covers 64 bytes well inside the 3000 stored ones.
        size_t data = vfstest::localRecordOf(bad, "one.txt") + 30 + 7;
        for (size_t i = 0; i < 64; ++i)
            bad[data + 100 + i] ^= 0x5a; // stored bytes changed: checksum fails
        cases.push_back({"stored data damaged", bad, EntryFails});
    }
    {
        std::string bad = good;
        vfstest::declareSize(bad, "one.txt", 0x7ffffff0u);
        cases.push_back({"stored entry declares 2 GiB", bad, EntryFails});
    }
    {
        std::string bad = good;
        // Stays below 0xffffffff, which in this field would mean that a zip64 record holds the
        // size.
        vfstest::declareSize(bad, "two.txt", 0xfffffff0u);
        cases.push_back({"deflated entry declares 4 GiB", bad, EntryFails});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = c.image;
        Root root;
        root.AddArchiveLoader(new VFSZipArchiveLoader());
        DirBase* d = root.AddArchive(new MemFile("bad.zip", image.empty() ? &image[0] : image.data(), image.size()), "");
        if (c.outcome == Rejected) {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        ASSERT_NE(d, nullptr);
        if (c.outcome == Fine)
            continue;
        File* one = root.GetFile("one.txt");
        File* two = root.GetFile("two.txt");
        ASSERT_TRUE(one && two);
        // The wording of the labels steers the checks: "deflated" selects two.txt, and "declares"
        // adds the size check. Keep these words when renaming or adding cases.
        File* damaged = std::string(c.what).find("deflated") != std::string::npos ? two : one;
        if (std::string(c.what).find("declares") != std::string::npos) {
            EXPECT_EQ(damaged->size(), -1); // refused before anything is allocated
        }
        char buf[64];
        // With damaged stored data the first 64 bytes are still intact, yet nothing is delivered:
        // the entry has to pass its checksum before a read returns any of it.
        EXPECT_EQ(damaged->read(buf, sizeof buf), 0u);
    }
}

TEST(ZipArchiveLoader, NonZipMemoryGivesNoDirectory) {
    std::string junk(4096, 'j');
    CountedPtr<File> f(new MemFile("junk.zip", junk.data(), junk.size()));
    CountedPtr<VFSZipArchiveLoader> loader(new VFSZipArchiveLoader());
    VFSLoader* out = nullptr;
    // Load is called directly here, without a Root, so the test opens the file itself.
    ASSERT_TRUE(f->open("rb"));
    EXPECT_EQ(loader->Load(f, &out, nullptr), nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST(ZipDir, ClosedArchiveReopensOnTheNextRead) {
    // Declared before root, so the folder is removed only after root and its DiskFile are done
    // with it.
    vfstest::TempDir tmp;
    vfstest::writeFile(tmp / "a.zip", vfstest::makeZip({{"x.txt", "x"}, {"d/y.txt", "y"}}));
    Root root;
    root.AddArchiveLoader(new VFSZipArchiveLoader());
    DirBase* d = root.AddArchive(new DiskFile((tmp / "a.zip").c_str()), "");
    ASSERT_NE(d, nullptr);
    d->close();
    EXPECT_EQ(readAll(root.GetFile("x.txt")), "x");
    std::vector<std::string> files;
    auto fileCb = [](File* f, void* u) { static_cast<std::vector<std::string>*>(u)->push_back(f->name()); };
    // Closed a second time, so that now a listing, not a read, has to bring the archive back.
    d->close();
    EXPECT_TRUE(root.ForEach("", fileCb, nullptr, &files));
    EXPECT_EQ(files, std::vector<std::string>{"x.txt"}); // reloaded, nothing doubled
    EXPECT_EQ(readAll(root.GetFile("D/Y.TXT")), "y");
}
