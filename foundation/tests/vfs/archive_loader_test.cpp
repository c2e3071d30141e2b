// The archive loader: folders, zips and XOR-enciphered ".dat" zips, whole-file
// reads, the stream buffer and every error it reports.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "talvex_vfs_loader.h"
#include "vfs_test_util.h"

namespace ldr = talvex_vfs_loader;
using vfstest::ZipEntry;

namespace {

// Keys of these tests only; lengths chosen so entries rarely start on a key boundary.
const std::string kTestModelKey = "tEsTmOdElKeY0123456789abcdefXYZw"; // 32 characters
// The length 11 is passed because the key contains a zero byte, at which the constructor that
// takes just a C string would stop.
const std::string kTestResourcesKey = std::string("\x01\xfe\x80\x00\x7f\x33\xc4\x11\x99\x42\xaa", 11);

// Puts the two test keys in place around each test and gives the test its own temporary directory.
// Keys and limits are loader-wide settings, so a test that changes them would otherwise affect the
// tests that run after it.
class ArchiveLoader : public ::testing::Test {
protected:
    void SetUp() override {
        // The keys in force must be read before setKeys replaces them, or TearDown would put the
        // test keys back.
        saved = ldr::currentKeys();
        ldr::setKeys(ldr::Keys{kTestModelKey, kTestResourcesKey});
    }
    // Runs after failed assertions too, so a test may change keys or limits and leave early. Keys
    // return to their remembered values, while the limits return to default-constructed ones.
    void TearDown() override {
        ldr::setKeys(saved);
        ldr::setReadLimits(ldr::ReadLimits());
        ldr::setInflateLimits(ldr::InflateLimits());
    }

    ldr::Keys saved;
    vfstest::TempDir tmp;
};

// Runs f and turns its outcome into a string, so a table of cases can compare errors with
// EXPECT_EQ. The runtime_error handler comes first because std::exception would also match it.
// Other standard exceptions get a prefix, so a bad_alloc can't pass for a loader message. Success
// gives "<no exception>".
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other exception: ") + e.what();
    }
    return "<no exception>";
}

// Makes n reproducible bytes that look irregular. With seed 7, byte 0 is 7, byte 1 is 167 + 7 =
// 174 and byte 13 is (2171 + 7 + 1) & 0xff = 131. The i / 13 term stretches the repeat from 256
// bytes to 832, so data shifted by a small power of two doesn't compare equal.
std::string patterned(size_t n, unsigned seed = 7) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)((i * 167 + seed + i / 13) & 0xff);
    return s;
}

// A file whose size promises more than its reads deliver (a file shortened
// while being read).
class ShortFile : public vfs::File {
public:
    ShortFile() : File("short.bin") {}
    const char* getType() const override { return "ShortFile"; }
    bool open(const char*) override { return true; }
    bool isopen() const override { return true; }
    bool iseof() const override { return pos >= 10; }
    bool seek(int64_t, int) override { return false; }
    bool flush() override { return true; }
    int64_t getpos() const override { return pos; }
    // Delivers at most ten bytes over the object's life: a first read of 1000 returns 10, the next
    // returns 0. Testing pos < 10 first keeps 10 - pos from going negative and turning into a huge
    // unsigned count.
    uint64_t read(void* dst, uint64_t n) override {
        uint64_t k = pos < 10 ? std::min<uint64_t>(n, 10 - pos) : 0;
        std::memset(dst, 'z', (size_t)k);
        pos += (int64_t)k;
        return k;
    }
    uint64_t write(const void*, uint64_t) override { return 0; }
    // Claims 1000 bytes against the ten that read delivers; this mismatch is what a whole-file
    // read has to notice.
    int64_t size() override { return 1000; }
    int64_t pos = 0;
};

} // namespace

// Covers the built-in keys, their replacement by environment variables and the refusal of empty
// keys. It reads keysFromEnvironment directly and doesn't install the result.
TEST(ArchiveKeys, DefaultsAreOursAndTheEnvironmentOverridesThem) {
    ldr::Keys d = ldr::defaultKeys();
    ASSERT_EQ(d.modelKey.size(), 32u);
    for (char c : d.modelKey)
        EXPECT_TRUE(std::isalnum((unsigned char)c));
    EXPECT_EQ(d.resourcesKey.size(), 32u);
    // The byte array is compared with an explicit length, so a zero byte inside it would not
    // shorten the expected key.
    EXPECT_EQ(d.resourcesKey, std::string((const char*)ldr::resourcesKeyBytes, sizeof ldr::resourcesKeyBytes));

    // A null input means that the variable is unset. The resources key is written in hex, so
    // "00ff10" becomes three bytes, the first of them zero. An empty model key, text that isn't
    // hex and an odd number of digits each fall back to the default for that key alone.
    struct Case {
        const char* model;
        const char* resources;
        std::string wantModel;
        std::string wantResources;
    } cases[] = {
        {"EnvModelKey", "00ff10", "EnvModelKey", std::string("\x00\xff\x10", 3)},
        {"", "not hex!", d.modelKey, d.resourcesKey},
        {nullptr, "abc", d.modelKey, d.resourcesKey}, // odd number of digits
        {nullptr, nullptr, d.modelKey, d.resourcesKey},
    };
    for (const Case& c : cases) {
        // Both variables are set or cleared for each case, so no value carries over from the case
        // before.
        if (c.model) ::setenv("TALVEX_MODEL_KEY", c.model, 1); else ::unsetenv("TALVEX_MODEL_KEY");
        if (c.resources) ::setenv("TALVEX_RESOURCES_KEY", c.resources, 1); else ::unsetenv("TALVEX_RESOURCES_KEY");
        ldr::Keys k = ldr::keysFromEnvironment();
        EXPECT_EQ(k.modelKey, c.wantModel);
        EXPECT_EQ(k.resourcesKey, c.wantResources);
    }
    ::unsetenv("TALVEX_MODEL_KEY");
    ::unsetenv("TALVEX_RESOURCES_KEY");
    // Either key being empty is enough for a refusal, and the error is invalid_argument, not the
    // runtime_error that the loading functions raise.
    EXPECT_THROW(ldr::setKeys(ldr::Keys{"", "x"}), std::invalid_argument);
    EXPECT_THROW(ldr::setKeys(ldr::Keys{"x", ""}), std::invalid_argument);
}

// Compares the loader's cipher with the plain reference version in the test utilities. The cases
// mix key lengths, starts inside the key and lengths around block sizes, where a version that
// works on several bytes at once could go wrong.
TEST(XorCipher, MatchesTheByteByByteDefinitionAtAnyOffset) {
    // The offset is the position of the first byte in the whole file and decides where in the key
    // the cipher starts. For key length 7 and offset 2^33 + 3 the start is key index 4, since 2^33
    // leaves remainder 1. An offset cut to 32 bits would be 3 and start at index 3. The case with
    // n = 0 must leave the empty buffer alone.
    struct Case {
        size_t keyLen;
        uint64_t offset;
        size_t n;
    } cases[] = {
        {1, 0, 10},      {3, 5, 5000},       {32, 31, 100000},          {32, 0, 1023},
        {32, 4095, 4097}, {7, (1ull << 33) + 3, 9000}, {5000, 17, 20000}, {32, 13, 0},
        {11, 1, 65537},
    };
    for (const Case& c : cases) {
        // The key uses seed 99 and the text seed 7. With equal seeds, text and key would match at
        // offset 0 and XOR to zeros, which would hide errors.
        std::string key = patterned(c.keyLen, 99);
        std::string plain = patterned(c.n);
        std::string fast = plain;
        ldr::xorWithKeyAtOffset(fast.data(), fast.size(), key, c.offset);
        EXPECT_EQ(fast, vfstest::xorReference(plain, key, c.offset)) << c.keyLen << " " << c.offset << " " << c.n;
    }
}

// XOR with the same key stream undoes itself, so one function both enciphers and deciphers. The
// comparison with the reference also proves that the first pass changed the text with the model
// key, since a function that did nothing would pass the round trip.
TEST_F(ArchiveLoader, DecryptWithModelKeyTwiceGivesTheTextBack) {
    std::string text = "[{\"Id\":\"voice1\"}]";
    std::string once = ldr::decryptWithModelKey(text);
    EXPECT_EQ(once, vfstest::xorReference(text, kTestModelKey));
    EXPECT_EQ(ldr::decryptWithModelKey(once), text);
}

// Reads an enciphered file from several positions and expects plain bytes each time, so the key
// position has to follow the file position after a seek. The key has 11 bytes: a read at offset 31
// starts at key index 9.
TEST_F(ArchiveLoader, EncipheredFileDeliversPlainBytesAtAnyOffset) {
    std::string plain = patterned(20000);
    std::string path = tmp / "blob.dat";
    vfstest::writeFile(path, vfstest::xorReference(plain, kTestResourcesKey));
    vfs::CountedPtr<ldr::VFSEncryptedFile> f(new ldr::VFSEncryptedFile(path.c_str(), kTestResourcesKey));
    EXPECT_STREQ(f->getType(), "VFSEncryptedFile");
    ASSERT_TRUE(f->open("rb"));
    struct Case {
        int64_t offset;
        size_t len;
    } cases[] = {{0, 1}, {13, 50}, {31, 4097}, {4096, 8192}, {19999, 5}, {7, 19993}};
    for (const Case& c : cases) {
        // Each case seeks from the start of the file, so its result doesn't depend on where the
        // previous read ended.
        ASSERT_TRUE(f->seek(c.offset, 0));
        std::string got(c.len, '\0');
        size_t k = (size_t)f->read(got.data(), c.len);
        // A read near the end returns fewer bytes than asked: offset 19999 with length 5 gives one
        // byte. The substr below shortens its result in the same way, so the two stay comparable.
        got.resize(k);
        EXPECT_EQ(got, plain.substr((size_t)c.offset, c.len)) << c.offset << "+" << c.len;
    }
    EXPECT_EQ(messageOf([&] { f->write("x", 1); }), "not supported");
    // Write modes are refused, so the archive is never truncated.
    EXPECT_FALSE(f->open("wb"));
    EXPECT_EQ(vfstest::readFile(path).size(), plain.size());
    // An empty key makes open fail; the constructor still accepts it.
    vfs::CountedPtr<ldr::VFSEncryptedFile> keyless(new ldr::VFSEncryptedFile(path.c_str(), ""));
    EXPECT_FALSE(keyless->open("rb"));
}

// Loads a voice from an enciphered archive whose large entry starts in the middle of the key, then
// reads entries by names in a different letter case. Stored and deflated entries are both covered.
TEST_F(ArchiveLoader, VoiceDatArchiveReadsEntriesAtOffsetsOffTheKeyGrid) {
    std::string body = patterned(7777, 3);
    std::string zip = vfstest::makeZip({{"voice_name", "  voice1\r\n", false},
                                        {"Model/Acoustic.bin", body, false},
                                        {"engine_type", "dnn", true}});
    // The search finds the body because the entry is stored uncompressed, so its bytes appear
    // unchanged in the zip.
    size_t at = zip.find(body);
    ASSERT_NE(at, std::string::npos);
    // If the entry began at a multiple of the 32-byte key length, a reader that restarted the key
    // at each entry would pass too. A change to the names or sizes above can move the entry, and
    // this assertion reports it.
    ASSERT_NE(at % kTestModelKey.size(), 0u) << "fixture must put the entry off the key grid";
    std::string path = tmp / "voice1.dat";
    vfstest::writeFile(path, vfstest::xorReference(zip, kTestModelKey));

    std::string name;
    auto root = ldr::vfsLoadTalvexModel(path, "voice1", name);
    EXPECT_EQ(name, "voice1");
    EXPECT_EQ(ldr::vfsReadFile(*root, "model/acoustic.BIN", ldr::EntryKind::Model), body);
    EXPECT_EQ(ldr::vfsReadFile(*root, "ENGINE_TYPE", ldr::EntryKind::Setting), "dnn");
    EXPECT_EQ(ldr::vfsReadFile(*root, "Engine_Type", ldr::EntryKind::Setting), "dnn"); // unpacked afresh each time

    std::string fromEmpty;
    // An empty expected name skips the comparison, and the trimmed name stored in the archive is
    // handed back.
    ldr::vfsLoadTalvexModel(path, "", fromEmpty);
    EXPECT_EQ(fromEmpty, "voice1");
}

TEST_F(ArchiveLoader, ArchiveFormsOpenByTheirExtension) {
    std::string zip = vfstest::makeZip({{"voice_name", "v\n"}, {"data/x.txt", "x"}});
    vfstest::writeFile(tmp / "plain.zip", zip);
    // Enciphered with the resources key, so the table below opens this file as resources and not
    // as a model.
    vfstest::writeFile(tmp / "res.dat", vfstest::xorReference(zip, kTestResourcesKey));
    vfstest::writeFile(tmp / "folder.zip/data/X.txt", "x from folder");
    vfstest::writeFile(tmp / "folder.zip/voice_name", "ignored for folders");

    struct Case {
        std::string path;
        bool model;
        std::string expectX;
    } cases[] = {
        {tmp / "plain.zip", true, "x"},
        {tmp / "plain.zip", false, "x"},
        {tmp / "res.dat", false, "x"},
        {tmp / "folder.zip", true, "x from folder"},
        {tmp / "folder.zip", false, "x from folder"},
    };
    // Runs each case through the model or the resources loader and reads one file. The name asked
    // for, "DATA/x.txt", differs in case from the stored one in both the directory part and, for
    // the folder, the file part.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.model ? " as model" : " as resources"));
        std::string name;
        auto root = c.model ? ldr::vfsLoadTalvexModel(c.path, "", name)
                            : ldr::vfsLoadTalvexResources(c.path);
        ASSERT_TRUE(root);
        EXPECT_EQ(ldr::vfsReadFile(*root, "DATA/x.txt", ldr::EntryKind::Table), c.expectX);
    }
    std::string name;
    // The folder holds a voice_name file with other text, which is neither returned nor compared
    // with the expected name.
    ldr::vfsLoadTalvexModel(tmp / "folder.zip", "expected", name);
    EXPECT_EQ(name, "expected"); // a folder voice keeps the expected name
    auto zipRoot = ldr::vfsOpenZip(tmp / "plain.zip");
    EXPECT_EQ(ldr::vfsReadFile(*zipRoot, "data/X.TXT", ldr::EntryKind::Table), "x");
}

// White space around the stored name is dropped before the comparison, so "  voice1\r\n" matches
// "voice1". Letter case counts here, unlike in entry lookups: "Voice1" is refused. An empty stored
// name is accepted when no name is expected.
TEST_F(ArchiveLoader, VoiceNameIsTrimmedAndComparedExactly) {
    struct Case {
        std::string stored;
        std::string expected;
        std::string result; // the voice name, or the error
    } cases[] = {
        {"  voice1\r\n", "voice1", "voice1"},
        {"  voice1\r\n", "", "voice1"},
        {"\tvoice1 ", "voice1", "voice1"},
        {"voice1", "Voice1", "invalid archive voice name"},
        {"voice1", "voice2", "invalid archive voice name"},
        {"", "", ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each case writes its own archive, v0.zip, v1.zip and so on, so no case opens the file of
        // another.
        std::string path = tmp / ("v" + std::to_string(i++) + ".zip");
        vfstest::writeFile(path, vfstest::makeZip({{"voice_name", c.stored}}));
        std::string name;
        std::string got;
        // The returned name and the error text go into the same variable, so one column of the
        // table can describe success and failure.
        try {
            ldr::vfsLoadTalvexModel(path, c.expected, name);
            got = name;
        } catch (const std::runtime_error& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.result) << "stored |" << c.stored << "| expected |" << c.expected << "|";
    }
}

// Fixes the exact text of the loader's errors. The files are prepared first, then each table row
// makes one call that must throw. The model loader adds the file size to "unable to add archive",
// while the resources loader and vfsOpenZip don't.
TEST_F(ArchiveLoader, EveryFailureHasItsMessage) {
    std::string good = vfstest::makeZip({{"voice_name", "voice1"}, {"f.txt", "f"}});
    std::string noName = vfstest::makeZip({{"other", "x"}});
    vfstest::writeFile(tmp / "good.zip", good);
    // The content is properly enciphered with the model key, so the upper-case extension is the
    // one reason left for refusing it.
    vfstest::writeFile(tmp / "upper.DAT", vfstest::xorReference(good, kTestModelKey));
    vfstest::writeFile(tmp / "mixed.Zip", good);
    vfstest::writeFile(tmp / "voice.txt", good);
    vfstest::writeFile(tmp / "noext", good);
    vfstest::writeFile(tmp / "junk.zip", "not a zip archive");
    vfstest::writeFile(tmp / "empty.zip", "");
    // A zip ends with the record that leads to its directory. Cutting nine bytes damages that
    // record, so the archive fails when it is opened and not at a later read.
    vfstest::writeFile(tmp / "truncated.zip", good.substr(0, good.size() - 9));
    // Deciphering with the model key turns this into bytes that aren't a zip, so a wrong key shows
    // up as an archive that can't be added.
    vfstest::writeFile(tmp / "wrongkey.dat", vfstest::xorReference(good, "another key entirely"));
    vfstest::writeFile(tmp / "noname.zip", noName);
    std::string fifo = tmp / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string missing = tmp / "missing.zip";
    vfstest::writeFile(tmp / "fifovoice/voice_name", "v");
    ASSERT_EQ(::mkfifo((tmp / "fifovoice/lang").c_str(), 0600), 0); // would block a reader for ever
    // Takes the size from the file on disk, so the expected messages stay right if the fixtures
    // change length.
    auto sizeOf = [](const std::string& p) { return std::to_string(ldr::file_size(p)); };

    std::string name;
    // The calls are stored as functions and run in the loop at the end. They capture the paths and
    // name by reference, so those have to outlive the table.
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {"missing resources", [&] { ldr::vfsLoadTalvexResources(missing); }, "file doesn't exist: |" + missing + "|"},
        {"missing model", [&] { ldr::vfsLoadTalvexModel(missing, "", name); }, "file doesn't exist: |" + missing + "|"},
        {"resources fifo", [&] { ldr::vfsLoadTalvexResources(fifo); }, "resources path should be a regular file or directory"},
        {"model fifo", [&] { ldr::vfsLoadTalvexModel(fifo, "", name); }, "model path should be a regular file or directory"},
        {"upper-case .DAT", [&] { ldr::vfsLoadTalvexModel(tmp / "upper.DAT", "", name); }, "file should be a .zip or .dat archive"},
        {"upper-case .DAT resources", [&] { ldr::vfsLoadTalvexResources(tmp / "upper.DAT"); }, "file should be a .zip or .dat archive"},
        {"mixed-case .Zip", [&] { ldr::vfsLoadTalvexModel(tmp / "mixed.Zip", "", name); }, "file should be a .zip or .dat archive"},
        {".txt", [&] { ldr::vfsLoadTalvexResources(tmp / "voice.txt"); }, "file should be a .zip or .dat archive"},
        {"no extension", [&] { ldr::vfsLoadTalvexModel(tmp / "noext", "", name); }, "file should be a .zip or .dat archive"},
        {"resources not a zip", [&] { ldr::vfsLoadTalvexResources(tmp / "junk.zip"); }, "unable to add archive: |" + (tmp / "junk.zip") + "|"},
        {"resources empty", [&] { ldr::vfsLoadTalvexResources(tmp / "empty.zip"); }, "unable to add archive: |" + (tmp / "empty.zip") + "|"},
        {"open zip not a zip", [&] { ldr::vfsOpenZip(tmp / "junk.zip"); }, "unable to add archive: |" + (tmp / "junk.zip") + "|"},
        {"open zip missing", [&] { ldr::vfsOpenZip(missing); }, "unable to add archive: |" + missing + "|"},
        {"model not a zip", [&] { ldr::vfsLoadTalvexModel(tmp / "junk.zip", "", name); },
         "unable to add archive: |" + (tmp / "junk.zip") + "|, size: " + sizeOf(tmp / "junk.zip")},
        {"model empty", [&] { ldr::vfsLoadTalvexModel(tmp / "empty.zip", "", name); },
         "unable to add archive: |" + (tmp / "empty.zip") + "|, size: 0"},
        {"model truncated", [&] { ldr::vfsLoadTalvexModel(tmp / "truncated.zip", "", name); },
         "unable to add archive: |" + (tmp / "truncated.zip") + "|, size: " + sizeOf(tmp / "truncated.zip")},
        {"model under another key", [&] { ldr::vfsLoadTalvexModel(tmp / "wrongkey.dat", "", name); },
         "unable to add archive: |" + (tmp / "wrongkey.dat") + "|, size: " + sizeOf(tmp / "wrongkey.dat")},
        {"model without voice_name", [&] { ldr::vfsLoadTalvexModel(tmp / "noname.zip", "", name); }, "file doesn't exist: |voice_name|"},
        {"voice name differs", [&] { ldr::vfsLoadTalvexModel(tmp / "good.zip", "voice2", name); }, "invalid archive voice name"},
        {"read null file", [&] { ldr::vfsReadFile(nullptr, ldr::EntryKind::Table); }, "file is empty (vfs)"},
        {"read unopenable file",
         [&] {
             // Creating the DiskFile for a missing path raises nothing; the error comes when
             // vfsReadFile tries to open it.
             vfs::CountedPtr<vfs::File> f(new vfs::DiskFile(missing.c_str()));
             ldr::vfsReadFile(f, ldr::EntryKind::Table);
         },
         "unable to open file (vfs)"},
        {"folder entry that is a FIFO",
         [&] {
             // The folder loads although it holds a FIFO, because the entry isn't opened until it
             // is read. Opening it then fails at once and doesn't wait for a writer.
             auto root = ldr::vfsLoadTalvexModel(tmp / "fifovoice", "", name);
             ldr::vfsReadFile(*root, "lang", ldr::EntryKind::Setting);
         },
         "unable to open file (vfs)"},
        {"stream over a FIFO",
         [&] {
             auto root = ldr::vfsLoadTalvexResources(tmp / "fifovoice");
             // Unlike a null file, an entry that exists but can't be opened doesn't make the
             // stream's constructor throw: the stream is simply at its end. The case throws its
             // own text to report this, since messageOf sees nothing but exceptions.
             ldr::VFSFileIStream in(root->GetFile("LANG"));
             if (in.get() != std::char_traits<char>::eof())
                 throw std::runtime_error("read from a FIFO");
             throw std::runtime_error("ends at once");
         },
         "ends at once"},
        {"read missing path",
         [&] {
             auto root = ldr::vfsOpenZip(tmp / "good.zip");
             ldr::vfsReadFile(*root, "nope.txt", ldr::EntryKind::Table);
         },
         "file doesn't exist: |nope.txt|"},
        {"read shortened file",
         [&] {
             // The file opens and claims 1000 bytes but delivers ten, and a partial result must
             // not be returned as if it were whole.
             vfs::CountedPtr<vfs::File> f(new ShortFile());
             ldr::vfsReadFile(f, ldr::EntryKind::Table);
         },
         "unable to read file (vfs)"},
        {"stream over missing file", [&] { ldr::VFSFileStreamBuf buf(nullptr); }, "file does not exist"},
        {"stream over missing path",
         [&] {
             // GetFile returns null for the unknown name, and the stream refuses a null file in
             // its constructor.
             auto root = ldr::vfsOpenZip(tmp / "good.zip");
             ldr::VFSFileIStream in(root->GetFile("nope"));
         },
         "file does not exist"},
        {"write to enciphered file",
         [&] {
             // The write is refused on a file that was never opened, so the error doesn't depend
             // on the open state.
             vfs::CountedPtr<ldr::VFSEncryptedFile> f(new ldr::VFSEncryptedFile((tmp / "good.zip").c_str(), "k"));
             f->write("x", 1);
         },
         "not supported"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf(c.call), c.message) << c.what;
}

// The directories of these archives are intact, so loading succeeds and the damage shows when the
// entry is read. Three kinds are covered: a false size on a stored entry, a changed data byte and
// a false size on a deflated entry.
TEST_F(ArchiveLoader, DamagedEntriesFailToReadWithAnError) {
    std::string zip = vfstest::makeZip({{"voice_name", "v"}, {"big.bin", patterned(4000), false}});
    // Declares almost 2 GiB for an entry that stores 4000 bytes. The error is the one for reading,
    // so this size is still within the default limit for models.
    vfstest::declareSize(zip, "big.bin", 0x7ffffff0u);
    vfstest::writeFile(tmp / "declared.zip", zip);
    std::string name;
    auto root = ldr::vfsLoadTalvexModel(tmp / "declared.zip", "v", name);
    EXPECT_EQ(messageOf([&] { ldr::vfsReadFile(*root, "big.bin", ldr::EntryKind::Model); }), "unable to read file (vfs)");

    std::string crc = vfstest::makeZip({{"voice_name", "v"}, {"big.bin", patterned(4000), false}});
    // Skips the 30 fixed bytes of the local header and the 7 characters of "big.bin", then goes
    // 500 bytes into the data. Flipping one bit there leaves the sizes right but breaks the
    // checksum.
    crc[vfstest::localRecordOf(crc, "big.bin") + 30 + 7 + 500] ^= 1;
    vfstest::writeFile(tmp / "crc.zip", crc);
    root = ldr::vfsLoadTalvexModel(tmp / "crc.zip", "v", name);
    EXPECT_EQ(messageOf([&] { ldr::vfsReadFile(*root, "big.bin", ldr::EntryKind::Model); }), "unable to read file (vfs)");

    // A 4.5 MiB deflated entry that declares 4 GiB (within the ratio deflate
    // can reach) fails by its data, not by reserving the declared size first:
    // read in a child whose address space cannot hold 4 GiB, where reserving
    // it would raise bad_alloc instead of the loader's error.
    std::string noise(4608u << 10, '\0');
    // A fixed start value makes the same noise on each run.
    uint32_t state = 12345;
    for (char& ch : noise) {
        // A linear congruential step modulo 2^32. The top eight bits are used because the low bits
        // of such a generator repeat after short periods, and deflate would find the pattern.
        state = state * 1103515245u + 12345u;
        ch = (char)(state >> 24);
    }
    std::string bomb = vfstest::makeZip({{"voice_name", "v"}, {"big.bin", noise, true}});
    // Almost 4 GiB declared for about 4.5 MiB of data is a ratio near 910. That is far over the
    // default ratio of 100, yet the message expected below is "file too large", so the limit for
    // the kind is checked before the ratio.
    vfstest::declareSize(bomb, "big.bin", 0xfffffff0u);
    vfstest::writeFile(tmp / "bomb.zip", bomb);
    root = ldr::vfsLoadTalvexModel(tmp / "bomb.zip", "v", name);
    // With our limits it is refused before anything is unpacked.
    EXPECT_EQ(messageOf([&] { ldr::vfsReadFile(*root, "big.bin", ldr::EntryKind::Model); }), "file too large (vfs)");
    // The child inherits the opened archive and gets its own copy of the limits. Its changes and
    // its smaller address space end with it and don't reach the parent's later tests.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A limit above the declared size: the data path itself must fail cleanly.
        ldr::ReadLimits generous = ldr::currentReadLimits();
        // 8 GiB is above the declared 4 GiB, so the size check lets the entry through.
        generous.modelBytes = 1ull << 33;
        ldr::setReadLimits(generous);
        ldr::InflateLimits unbounded;
        // About a million to one, well above the 910 of this entry, so the ratio check doesn't
        // stop it either.
        unbounded.maxRatio = 1u << 20;
        ldr::setInflateLimits(unbounded);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // Sanitizer runtimes reserve terabytes of address space at start, so
        // their builds read without the limit (their allocator still refuses
        // a 4 GiB reservation).
        struct rlimit limit = {3ull << 30, 3ull << 30};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        // A failed expectation in the child wouldn't be counted by the parent, so the result
        // travels as the exit status. Using _exit also skips the exit handlers and buffered output
        // copied from the parent.
        const std::string message = messageOf([&] { ldr::vfsReadFile(*root, "big.bin", ldr::EntryKind::Model); });
        ::_exit(message == "unable to read file (vfs)" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFEXITED is tested first because a child killed by a signal has no valid exit status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Names that lead out of the folder are treated as missing by both loaders. Files inside are still
// found, also with directory and file name in another letter case.
TEST_F(ArchiveLoader, FolderArchivesKeepNamesInside) {
    vfstest::writeFile(tmp / "voice/voice_name", "v");
    vfstest::writeFile(tmp / "voice/sub/in.txt", "inside");
    vfstest::writeFile(tmp / "outside.txt", "secret");
    for (bool model : {true, false}) {
        std::string name;
        auto root = model ? ldr::vfsLoadTalvexModel(tmp / "voice", "", name) : ldr::vfsLoadTalvexResources(tmp / "voice");
        EXPECT_EQ(ldr::vfsReadFile(*root, "sub/in.txt", ldr::EntryKind::Table), "inside");
        EXPECT_EQ(ldr::vfsReadFile(*root, "SUB/IN.TXT", ldr::EntryKind::Table), "inside");
        // The first three names lead to outside.txt, which really exists, so a null result means
        // refusal and not just absence. The last uses a backslash, which must not work as a way up
        // either.
        for (std::string bad : {std::string("../outside.txt"), std::string("sub/../../outside.txt"), tmp / "outside.txt",
                                std::string("/etc/passwd"), std::string("..\\outside.txt")}) {
            EXPECT_EQ(root->GetFile(bad.c_str()), nullptr) << bad;
            // The error is the same as for a name that isn't there, and it repeats the name
            // exactly as it was asked for.
            EXPECT_EQ(messageOf([&] { ldr::vfsReadFile(*root, bad, ldr::EntryKind::Table); }), "file doesn't exist: |" + bad + "|");
        }
    }
}

// Puts links to a file, a directory and a device, and a FIFO, into a voice folder. Both loaders
// must still read the ordinary file next to them.
TEST_F(ArchiveLoader, FolderArchivesNeverFollowLinksOrWaitOnPlantedFiles) {
    vfstest::writeFile(tmp / "voice/voice_name", "v");
    vfstest::writeFile(tmp / "voice/own.txt", "own");
    vfstest::writeFile(tmp / "outside/secret.txt", "secret");
    ASSERT_EQ(::symlink((tmp / "outside/secret.txt").c_str(), (tmp / "voice/file-link.txt").c_str()), 0);
    ASSERT_EQ(::symlink((tmp / "outside").c_str(), (tmp / "voice/dir-link").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", (tmp / "voice/zero").c_str()), 0);
    ASSERT_EQ(::mkfifo((tmp / "voice/fifo").c_str(), 0600), 0);
    for (bool model : {true, false}) {
        std::string name;
        auto root = model ? ldr::vfsLoadTalvexModel(tmp / "voice", "", name) : ldr::vfsLoadTalvexResources(tmp / "voice");
        EXPECT_EQ(ldr::vfsReadFile(*root, "own.txt", ldr::EntryKind::Table), "own");
        // A FIFO would block its reader for ever and /dev/zero never ends:
        // the test's time limit catches either.
        for (const char* planted : {"file-link.txt", "dir-link/secret.txt", "zero", "fifo", "FIFO"}) {
            // Either answer is accepted: the lookup finds nothing, or it returns a file that won't
            // open. "FIFO" in capitals takes the lookup through its case-insensitive matching.
            vfs::File* f = root->GetFile(planted);
            EXPECT_TRUE(f == nullptr || !f->open("rb")) << planted;
            // Any exception will do, because the message depends on whether the lookup or the open
            // refused the name.
            EXPECT_ANY_THROW(ldr::vfsReadFile(*root, planted, ldr::EntryKind::Table)) << planted;
        }
        // Looking up the directory first and then the file is a second route to the same target,
        // so it is checked separately.
        vfs::DirBase* dir = root->GetDir("dir-link");
        EXPECT_TRUE(dir == nullptr || dir->getFile("secret.txt") == nullptr);
    }
}

TEST_F(ArchiveLoader, EntriesReadWholeHaveLimitsByKind) {
    // Small archives whose entries inflate past the default limits: a
    // setting just over 64 KiB and a table just over 64 MiB (a 1 MiB zip
    // whose entry inflates to a gigabyte is refused the same way, unread).
    const ldr::ReadLimits defaults;
    // Only the kinds' limits here: entries this compressible are also past
    // the inflate ratio, which has a test of its own.
    ldr::InflateLimits unbounded;
    // The default of 100 would refuse entries made of one repeated byte, and the ratio's message
    // would take the place of the size message under test.
    unbounded.maxRatio = 1u << 20;
    ldr::setInflateLimits(unbounded);
    // The large entries are one byte over a limit, so the cases test the boundary itself.
    const std::string zip = vfstest::makeZip({
        {"lang", std::string(defaults.settingBytes + 1, ' ')},
        {"voice_name", "v"},
        {"prepopulated/lookup.txt", std::string(defaults.tableBytes + 1, '\t')},
        {"model.bin", std::string(defaults.tableBytes + 1, '\0')},
    });
    // Confirms that the archive is small although its entries are not, so a check of the archive's
    // size couldn't replace the check of the entries.
    ASSERT_LT(zip.size(), 1u << 20);
    auto root = ldr::vfsOpenMemory(zip);
    struct Case {
        const char* entry;
        ldr::EntryKind kind;
        bool refused;
    };
    const Case cases[] = {
        {"lang", ldr::EntryKind::Setting, true},
        {"voice_name", ldr::EntryKind::Setting, false},
        {"prepopulated/lookup.txt", ldr::EntryKind::Table, true},
        {"model.bin", ldr::EntryKind::Model, false},
        {"lang", ldr::EntryKind::Table, false},
    };
    // The kind given by the caller sets the limit, not the entry's name: "lang" is refused as a
    // Setting and accepted as a Table. In the same way model.bin is over the table limit but
    // passes as a Model.
    for (const Case& c : cases) {
        const std::string message = messageOf([&] { ldr::vfsReadFile(*root, c.entry, c.kind); });
        EXPECT_EQ(message, c.refused ? "file too large (vfs)" : "<no exception>") << c.entry;
        // The size check alone answers alike, for readers that stream.
        EXPECT_EQ(messageOf([&] { ldr::vfsCheckEntrySize(root->GetFile(c.entry), c.kind); }), message) << c.entry;
    }
    // On success the check returns the entry's size, here 1 for "v". A null file raises the same
    // error as in vfsReadFile.
    EXPECT_EQ(ldr::vfsCheckEntrySize(root->GetFile("voice_name"), ldr::EntryKind::Setting), 1u);
    EXPECT_EQ(messageOf([&] { ldr::vfsCheckEntrySize(nullptr, ldr::EntryKind::Table); }), "file is empty (vfs)");

    // A voice archive's name is a setting.
    vfstest::writeFile(tmp / "long-name.zip",
                       vfstest::makeZip({{"voice_name", std::string(defaults.settingBytes + 1, 'v')}}));
    std::string name;
    EXPECT_EQ(messageOf([&] { ldr::vfsLoadTalvexModel(tmp / "long-name.zip", "", name); }), "file too large (vfs)");

    // The limits are settings: the environment's values, or setReadLimits.
    const ldr::ReadLimits saved = ldr::currentReadLimits();
    // With limits of one byte the one-byte "v" is still read, so a size equal to the limit is
    // allowed. The new limits apply to a root that is already open.
    ldr::ReadLimits tight;
    tight.settingBytes = 1;
    tight.tableBytes = 1;
    tight.modelBytes = 1;
    ldr::setReadLimits(tight);
    EXPECT_EQ(ldr::vfsReadFile(*root, "voice_name", ldr::EntryKind::Setting), "v");
    EXPECT_EQ(messageOf([&] { ldr::vfsReadFile(*root, "model.bin", ldr::EntryKind::Model); }), "file too large (vfs)");
    // This is the local ReadLimits, which hides the fixture's member of the same name that holds
    // the keys.
    ldr::setReadLimits(saved);
    setenv("TALVEX_VFS_MAX_SETTING_BYTES", "12", 1);
    setenv("TALVEX_VFS_MAX_TABLE_BYTES", "-5", 1);  // refused: the default stays
    // The values are read while the variables are set and checked after these are cleared, so a
    // failed expectation leaves nothing behind in the environment. A refused value affects its own
    // limit alone.
    const ldr::ReadLimits fromEnvironment = ldr::readLimitsFromEnvironment();
    unsetenv("TALVEX_VFS_MAX_SETTING_BYTES");
    unsetenv("TALVEX_VFS_MAX_TABLE_BYTES");
    EXPECT_EQ(fromEnvironment.settingBytes, 12u);
    EXPECT_EQ(fromEnvironment.tableBytes, defaults.tableBytes);
    EXPECT_EQ(fromEnvironment.modelBytes, defaults.modelBytes);
}

// A small compressed entry may declare a size far beyond what its bytes can
// honestly hold; past the grace size, one that declares more than the ratio
// allows is refused before it is inflated, whatever its kind allows, with
// a log line naming the entry and the settings.
TEST_F(ArchiveLoader, EntriesPastTheInflateRatioAreRefusedBeforeInflating) {
    const ldr::InflateLimits defaults;
    // Data shaped like real entries: weights (about 1:1 deflated) and a
    // lexicon's lines (a few to one).
    uint32_t state = 2024;
    // Returns the upper 16 bits of the generator's state, 0 to 65535. Both noise and text draw
    // from the same state, so changing the noise length changes the text as well.
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    std::string noise(3u << 20, '\0');
    for (char& ch : noise)
        ch = (char)next();
    std::string text;
    // Builds lines of a word with 3 to 10 letters, a tab and 2 to 7 syllables. The length is
    // checked once per line, so the text ends on a complete line, slightly past 3 MiB.
    while (text.size() < (3u << 20)) {
        for (uint32_t n = 3 + next() % 8; n > 0; --n)
            text += (char)('a' + next() % 26);
        text += '\t';
        for (uint32_t n = 2 + next() % 6; n > 0; --n) {
            text += "bdfgklmnprst"[next() % 12];
            text += "aeiou"[next() % 5];
            text += ' ';
        }
        text += '\n';
    }
    // The zeros.bin and stored.bin entries have the same content and size, and differ in being
    // deflated or stored. Stored data is 1:1, so the ratio never counts against it.
    const std::string zip = vfstest::makeZip({
        {"zeros.bin", std::string(6u << 20, '\0')},                    // about 1000:1, past the ratio
        {"grace.bin", std::string(defaults.graceBytes, '\0')},          // as far, within the grace size
        {"noise.bin", noise},
        {"text.txt", text},
        {"stored.bin", std::string(6u << 20, '\0'), false},
    });
    ASSERT_LT(zip.size(), 12u << 20);
    auto root = ldr::vfsOpenMemory(zip);
    struct Case {
        const char* entry;
        bool refused;
    };
    const Case cases[] = {
        {"zeros.bin", true}, {"grace.bin", false}, {"noise.bin", false}, {"text.txt", false}, {"stored.bin", false},
    };
    for (const Case& c : cases) {
        // The capture encloses the read alone. The size check below logs outside it, so the log
        // examined here comes from one call.
        testing::internal::CaptureStderr();
        const std::string message = messageOf([&] { ldr::vfsReadFile(*root, c.entry, ldr::EntryKind::Model); });
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(message, c.refused ? "file inflates beyond the allowed ratio (vfs)" : "<no exception>") << c.entry;
        EXPECT_EQ(messageOf([&] { ldr::vfsCheckEntrySize(root->GetFile(c.entry), ldr::EntryKind::Model); }), message)
            << c.entry;
        // Compares both directions: a refusal must name the setting in the log, and an accepted
        // entry must not mention it.
        EXPECT_EQ(log.find("TALVEX_VFS_MAX_INFLATE_RATIO") != std::string::npos, c.refused) << log;
        if (c.refused) {
            // 6291456 is 6 << 20, the size of zeros.bin. The compressed size that follows isn't
            // compared, as it depends on the compressor.
            EXPECT_NE(log.find(std::string(c.entry) + " declares 6291456 bytes from "), std::string::npos) << log;
        }
    }
    // A reader that skips the checks gets nothing: the archive reader itself
    // refuses to inflate the entry.
    vfs::File* zeros = root->GetFile("zeros.bin");
    // Opening still succeeds; the refusal comes at the read, as a count of zero together with a
    // log line.
    ASSERT_TRUE(zeros && zeros->open("rb"));
    char byte = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(zeros->read(&byte, 1), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused before inflating"), std::string::npos);

    // The ratio and the grace size are settings: setInflateLimits, or the
    // environment's values.
    ldr::InflateLimits wide;
    // 2000 is above the roughly 1000:1 of zeros.bin, so the same open archive now delivers the
    // entry in full.
    wide.maxRatio = 2000;
    ldr::setInflateLimits(wide);
    EXPECT_EQ(ldr::vfsReadFile(*root, "zeros.bin", ldr::EntryKind::Model), std::string(6u << 20, '\0'));
    ldr::InflateLimits graceful;
    // The ratio stays at its default, but 8 MiB of grace covers the 6 MiB entry, so the ratio
    // isn't applied to it.
    graceful.graceBytes = 8u << 20;
    ldr::setInflateLimits(graceful);
    EXPECT_EQ(ldr::vfsCheckEntrySize(root->GetFile("zeros.bin"), ldr::EntryKind::Model), 6u << 20);
    ldr::InflateLimits tight;
    // At ratio 1 and one byte of grace, any real compression is too much: the text is refused even
    // though it shrinks just a few times. The stored entry declares exactly what it holds and
    // still passes.
    tight.maxRatio = 1;
    tight.graceBytes = 1;
    ldr::setInflateLimits(tight);
    EXPECT_EQ(messageOf([&] { ldr::vfsReadFile(*root, "text.txt", ldr::EntryKind::Table); }),
              "file inflates beyond the allowed ratio (vfs)");
    EXPECT_EQ(ldr::vfsReadFile(*root, "stored.bin", ldr::EntryKind::Model).size(), 6u << 20);
    setenv("TALVEX_VFS_MAX_INFLATE_RATIO", "250", 1);
    setenv("TALVEX_VFS_INFLATE_GRACE_BYTES", "many", 1); // refused: the default stays
    const ldr::InflateLimits fromEnvironment = ldr::inflateLimitsFromEnvironment();
    unsetenv("TALVEX_VFS_MAX_INFLATE_RATIO");
    unsetenv("TALVEX_VFS_INFLATE_GRACE_BYTES");
    EXPECT_EQ(fromEnvironment.maxRatio, 250u);
    EXPECT_EQ(fromEnvironment.graceBytes, defaults.graceBytes);
    // The table above relies on this value: zeros.bin lies well over 100 and the text well under
    // it.
    EXPECT_EQ(defaults.maxRatio, 100u);
}

// An empty file or entry is a valid result and gives an empty string. The message "file is empty
// (vfs)" belongs to a null file pointer.
TEST_F(ArchiveLoader, WholeFileReads) {
    vfstest::writeFile(tmp / "empty.txt", "");
    vfs::CountedPtr<vfs::File> empty(new vfs::DiskFile((tmp / "empty.txt").c_str()));
    EXPECT_EQ(ldr::vfsReadFile(empty, ldr::EntryKind::Table), "");
    std::string data = patterned(300000);
    std::string zip = vfstest::makeZip({{"d.bin", data}, {"e", ""}});
    auto root = ldr::vfsOpenMemory(zip);
    EXPECT_EQ(ldr::vfsReadFile(*root, "D.BIN", ldr::EntryKind::Model), data);
    EXPECT_EQ(ldr::vfsReadFile(*root, "e", ldr::EntryKind::Table), "");
    // Bytes that aren't a zip still give a root here, one in which the lookup finds nothing.
    // vfsOpenZip throws for the same kind of content, so callers of vfsOpenMemory have to check
    // the lookups.
    auto junk = ldr::vfsOpenMemory(std::string("no zip here"));
    ASSERT_TRUE(junk);
    EXPECT_EQ(junk->GetFile("d.bin"), nullptr);
}

TEST_F(ArchiveLoader, StreamDeliversByte255AndCrossesRefills) {
    // The literal is split because a hex escape takes as many hex digits as follow: in "\xffb" the
    // b would become part of the number.
    std::string text = std::string("a\xff") + "b\nline two\n";
    // Longer than the buffer by 12345 bytes, so reading it needs at least one refill.
    std::string big = patterned(ldr::VFSFileStreamBuf::kBufferBytes + 12345);
    std::string zip = vfstest::makeZip({{"t.txt", text}, {"big.bin", big, false}});
    auto root = ldr::vfsOpenMemory(zip);
    {
        ldr::VFSFileIStream in(root->GetFile("t.txt"));
        EXPECT_EQ(in.get(), 'a');
        // Byte 255 as a signed char is -1, the value of end of file. The buffer has to return it
        // as 255, or the stream would seem to end after the "a".
        EXPECT_EQ(in.peek(), 0xff);
        EXPECT_EQ(in.get(), 0xff);
        std::string line;
        ASSERT_TRUE((bool)std::getline(in, line));
        EXPECT_EQ(line, "b");
        ASSERT_TRUE((bool)std::getline(in, line));
        EXPECT_EQ(line, "line two");
        // The text ends with a newline, so nothing is left after the second line and the third
        // getline fails.
        EXPECT_FALSE((bool)std::getline(in, line));
    }
    {
        ldr::VFSFileIStream in(root->GetFile("big.bin"));
        // Asks for ten bytes more than exist, so the read runs into the end and gcount shows how
        // much really came.
        std::string got(big.size() + 10, '\0');
        in.read(got.data(), (std::streamsize)got.size());
        EXPECT_EQ((size_t)in.gcount(), big.size());
        got.resize((size_t)in.gcount());
        // Comparing inside EXPECT_TRUE keeps a failure from printing two large binary strings.
        EXPECT_TRUE(got == big);
    }
    {
        ldr::VFSFileStreamBuf buf(*root, "t.txt");
        // The 13 bytes of the text fit into one fill. The first reload reports that there is data,
        // the second that the file is finished.
        EXPECT_TRUE(buf.reload());
        EXPECT_FALSE(buf.reload()); // everything delivered
    }
}

TEST(LoaderHelpers, TrimAndPathQueries) {
    // Trimming works on both ends and keeps inner spaces, so "x y" stays whole. A string of
    // nothing but white space becomes empty. The byte 0xa0 isn't treated as white space, which
    // matters where it is part of a UTF-8 character.
    struct Case {
        std::string in, out;
    } cases[] = {{"  voice1\r\n", "voice1"}, {"\t\v\f x y \n", "x y"}, {"", ""}, {" \r\n", ""}, {"\xa0x", "\xa0x"}};
    for (const Case& c : cases) {
        std::string s = c.in;
        ldr::trimInplace(s);
        EXPECT_EQ(s, c.out);
    }
    vfstest::TempDir tmp;
    vfstest::writeFile(tmp / "f", "abc");
    EXPECT_TRUE(ldr::file_exists(tmp / "f"));
    EXPECT_TRUE(ldr::is_regular_file(tmp / "f"));
    EXPECT_FALSE(ldr::is_directory(tmp / "f"));
    EXPECT_TRUE(ldr::is_directory(tmp.path()));
    EXPECT_EQ(ldr::file_size(tmp / "f"), 3);
    // A missing file gives -1, which a caller can tell apart from the 0 of an empty file.
    EXPECT_EQ(ldr::file_size(tmp / "none"), -1);
    EXPECT_FALSE(ldr::file_exists(tmp / "none"));
}
