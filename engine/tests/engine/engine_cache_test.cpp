// The engine cache: keys, enciphered files written through a temporary file,
// hits that refresh the entry's age, and the age and size pruning passes.
#include "api/cTalvexEngineImpl.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "api/globals.h"
#include "model/cTalvexModelImpl.h"

namespace {

namespace fs = boost::filesystem;

// The explicit length takes exactly the sixteen bytes of the literal, without its terminator.
// Tests that compare enciphered bytes rely on this length, because the key repeats after sixteen
// bytes.
const std::string kTestKey("k3y-for-tests!!\x7f", 16);

// Reads the raw bytes without any text conversion. A file that cannot be opened gives an empty
// string, so callers check the size before they index into the result.
std::string readFile(const fs::path& p) {
    std::ifstream f(p.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The stream is a temporary that closes at the end of its statement, before the time is set. A
// write flushed later would replace `modified` with the current time.
void writeFile(const fs::path& p, size_t bytes, std::time_t modified) {
    std::ofstream(p.string(), std::ios::binary) << std::string(bytes, 'x');
    fs::last_write_time(p, modified);
}

// Each test gets its own engine and its own folder name. The cache stays off until a test calls
// enable(), so tests can also look at the engine without one.
class EngineCache : public ::testing::Test {
protected:
    void SetUp() override {
        // This only makes up a name and does not create the folder. OffWithoutAFolder later checks
        // that nothing has appeared there.
        dir = fs::temp_directory_path() / fs::unique_path("talvex-cache-%%%%-%%%%");
        engine = std::make_unique<cTalvexEngineImpl>();
        // Tests write and decipher entries themselves with kTestKey, so the engine has to use the
        // same key instead of its default one.
        engine->setCacheKey(kTestKey);
        model.path = "/voices/one.zip";
        options = cTalvexSynthesizeOptions{};
        options.speed = 1.0f;
        options.pitch = 1.0f;
    }
    void TearDown() override {
        engine.reset();
        fs::remove_all(dir);
    }
    // Zero for either limit must switch that pass off, not make it remove everything: the tests of
    // one pass leave the other limit at 0. The path is widened byte by byte, which is right for
    // ASCII paths.
    void enable(int maxSize = 0, int expiry = 0) {
        const std::string d = dir.string();
        engine->setupCache(std::u16string(d.begin(), d.end()), maxSize, expiry);
    }

    fs::path dir;
    std::unique_ptr<cTalvexEngineImpl> engine;
    cTalvexModelImpl model;
    cTalvexSynthesizeOptions options;
};

// The key must be 32 lower-case hex digits and the same for equal inputs. Each case below then
// changes one input and must give a new key.
TEST_F(EngineCache, KeyKeepsThreeDecimalsAndEveryVoiceOption) {
    const std::string base = talvexengine::getCacheKey(&model, "_ a _", &options);
    EXPECT_EQ(base.size(), 32u);
    EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(talvexengine::getCacheKey(&model, "_ a _", &options), base);

    struct Case {
        const char* name;
        float speed, pitch;
        int denoiser;
        const char* path;
        const char* phonemes;
    };
    // Speeds 1.02 and 1.04 would both become 1.0 with one decimal, and pitch 1.001 would become
    // 1.00 with two. Only a key that keeps three decimals tells all of them from the base.
    const Case cases[] = {
        {"speed 1.02", 1.02f, 1.0f, 0, "/voices/one.zip", "_ a _"},
        {"speed 1.04", 1.04f, 1.0f, 0, "/voices/one.zip", "_ a _"},
        {"pitch 1.001", 1.0f, 1.001f, 0, "/voices/one.zip", "_ a _"},
        {"denoiser", 1.0f, 1.0f, 1, "/voices/one.zip", "_ a _"},
        {"model path", 1.0f, 1.0f, 0, "/voices/two.zip", "_ a _"},
        {"phonemes", 1.0f, 1.0f, 0, "/voices/one.zip", "_ b _"},
    };
    std::vector<std::string> keys{base};
    for (const Case& c : cases) {
        cTalvexModelImpl other;
        other.path = c.path;
        cTalvexSynthesizeOptions o = options;
        o.speed = c.speed;
        o.pitch = c.pitch;
        o.useDenoiser = c.denoiser;
        const std::string key = talvexengine::getCacheKey(&other, c.phonemes, &o);
        // The comparison is with all keys so far, not just the base, so two cases that differ from
        // the base but collide with each other fail as well.
        for (const std::string& k : keys) EXPECT_NE(key, k) << c.name;
        keys.push_back(key);
    }
}

TEST_F(EngineCache, OffWithoutAFolder) {
    std::vector<int16_t> samples{1, 2, 3};
    int rate = 0;
    testing::internal::CaptureStderr();
    engine->saveToCache(&model, "_ a _", &options, samples, 22050);
    EXPECT_FALSE(engine->getFromCache(&model, "_ a _", &options, samples, rate));
    const std::string log = testing::internal::GetCapturedStderr();
    // With no folder set the path is empty, so the line break follows the colon and blank
    // directly. The lookup must miss and the save must not start a pruning pass.
    EXPECT_NE(log.find("[talvex] Cache file: \n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Pruning"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(EngineCache, RoundTripIsEncipheredAndAtomic) {
    enable();
    // The values cover zero, both signs, both ends of the 16-bit range, and 258 (0x0102), whose
    // two bytes differ and so reveal the byte order.
    const std::vector<int16_t> samples{0, 1, -1, 32767, -32768, 258};
    engine->saveToCache(&model, "_ a _", &options, samples, 16000);
    const std::string path = engine->getCachePath(&model, "_ a _", &options);
    EXPECT_EQ(fs::path(path).filename().string(),
              "synth_e_" + talvexengine::getCacheKey(&model, "_ a _", &options) + ".dat");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    const std::string bytes = readFile(path);
    // Six samples of two bytes each make twelve, which leaves no room for a header. The sample
    // rate is therefore not stored: the entry saved with 16000 comes back as 22050 below.
    ASSERT_EQ(bytes.size(), 12u);
    // Byte i is the little-endian PCM byte XOR key[i mod 16].
    const std::string plain = talvexengine::xorCache(bytes, kTestKey);
    // Sample 3 lies at bytes 6 and 7: 32767 is 0x7fff, low byte first. Sample 5, 258, lies at
    // bytes 10 and 11 as 02 01.
    EXPECT_EQ(static_cast<unsigned char>(plain[6]), 0xff);
    EXPECT_EQ(static_cast<unsigned char>(plain[7]), 0x7f);
    EXPECT_EQ(static_cast<unsigned char>(plain[10]), 0x02);
    EXPECT_EQ(static_cast<unsigned char>(plain[11]), 0x01);

    std::vector<int16_t> back;
    int rate = 0;
    ASSERT_TRUE(engine->getFromCache(&model, "_ a _", &options, back, rate));
    EXPECT_EQ(back, samples);
    EXPECT_EQ(rate, 22050);

    // Another key reads noise; the default key is ours, not the test's.
    EXPECT_NE(cTalvexEngineImpl::defaultCacheKey(), kTestKey);
    // This engine keeps the default key and gets the folder by assignment. Its read still
    // succeeds, because an entry holds nothing by which a wrong key could be noticed; only the
    // samples come out different.
    cTalvexEngineImpl other;
    other.cacheDir = engine->cacheDir;
    ASSERT_TRUE(other.getFromCache(&model, "_ a _", &options, back, rate));
    EXPECT_NE(back, samples);

    // Empty audio is never stored.
    engine->saveToCache(&model, "_ b _", &options, {}, 22050);
    EXPECT_FALSE(fs::exists(engine->getCachePath(&model, "_ b _", &options)));
}

TEST_F(EngineCache, OddTrailingByteIsIgnored) {
    enable();
    const std::string path = engine->getCachePath(&model, "_ c _", &options);
    // XOR undoes itself, so the same function enciphers here and deciphers in the engine. The
    // length 5 is spelled out because the literal contains zero bytes: 01 00 is sample 1, 02 00 is
    // sample 2, and 03 is left over. The stream creates no folder, so it must exist by now.
    std::ofstream(path, std::ios::binary) << talvexengine::xorCache(std::string("\x01\x00\x02\x00\x03", 5), kTestKey);
    std::vector<int16_t> back;
    int rate = 0;
    ASSERT_TRUE(engine->getFromCache(&model, "_ c _", &options, back, rate));
    EXPECT_EQ(back, (std::vector<int16_t>{1, 2}));
}

TEST_F(EngineCache, HitRefreshesTheEntrysAge) {
    enable(0, 3600);
    engine->saveToCache(&model, "_ a _", &options, {5, 6}, 22050);
    const std::string path = engine->getCachePath(&model, "_ a _", &options);
    // The entry is now 7200 seconds old against an expiry of 3600. The lookup must still hit,
    // since age counts only in the pruning pass, and the pass would remove the file if the hit had
    // not renewed its time.
    fs::last_write_time(path, std::time(nullptr) - 7200);
    std::vector<int16_t> back;
    int rate = 0;
    // Taken before the lookup and compared with >=, because the times are whole seconds and the
    // refresh may fall within the same one.
    const std::time_t beforeHit = std::time(nullptr);
    ASSERT_TRUE(engine->getFromCache(&model, "_ a _", &options, back, rate));
    EXPECT_GE(fs::last_write_time(path), beforeHit);
    engine->pruneCache();
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(EngineCache, AgePassRemovesOnlyOlderCacheFiles) {
    enable(0, 604800);
    fs::create_directories(dir);
    const std::time_t now = std::time(nullptr);
    struct Case {
        const char* name;
        long age;
        bool kept;
    };
    // The pass reads the clock itself, later than `now`: the young entry has
    // an hour of slack, more than any run of this test lasts, the old one
    // only grows older.
    const Case cases[] = {
        {"synth_e_young.dat", 604800 - 3600, true},
        {"synth_e_old.dat", 604800 + 2, false},
        {"synth_ipc_old.dat", 700000, false},
        {"synth_e_upper.DAT", 700000, true},
        {"other_old.dat", 700000, true},
    };
    // What decides is the name first and then the age: `synth_` at the front and a lower-case
    // `.dat` at the end, whichever kind of entry it is. Old files outside that pattern stay.
    for (const Case& c : cases) writeFile(dir / c.name, 10, now - c.age);
    // A folder whose name fits the pattern must neither be removed nor upset the pass.
    fs::create_directories(dir / "synth_dir.dat");
    engine->pruneCache();
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), c.kept) << c.name;
    EXPECT_TRUE(fs::exists(dir / "synth_dir.dat"));
}

TEST_F(EngineCache, SizePassKeepsTheNewestWithinBudget) {
    // The limit counts bytes. Going from the newest entry, 600 + 300 = 900 fits into 1000, while
    // another 200 would make 1100, so the oldest file goes.
    enable(1000, 0);
    fs::create_directories(dir);
    const std::time_t now = std::time(nullptr);
    writeFile(dir / "synth_e_a.dat", 600, now - 10);
    writeFile(dir / "synth_e_b.dat", 300, now - 20);
    writeFile(dir / "synth_e_c.dat", 200, now - 30);
    engine->pruneCache();
    EXPECT_TRUE(fs::exists(dir / "synth_e_a.dat"));
    EXPECT_TRUE(fs::exists(dir / "synth_e_b.dat"));
    EXPECT_FALSE(fs::exists(dir / "synth_e_c.dat"));
}

TEST_F(EngineCache, UnwritableFolderIsLoggedNotRaised) {
    enable();
    fs::create_directories(dir);
    // A folder at the entry's name makes the rename over it fail (temporary
    // names are unique per save, so a folder can no longer block those).
    const std::string path = engine->getCachePath(&model, "_ a _", &options);
    fs::create_directories(path + "/inside");
    testing::internal::CaptureStderr();
    // The failure may show only in the log. An exception leaving the save would fail the test
    // here.
    engine->saveToCache(&model, "_ a _", &options, {1, 2, 3}, 22050);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Unable to save cache file: "), std::string::npos) << log;
    EXPECT_FALSE(fs::is_regular_file(path));
    // The failed save removed its temporary file.
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

// A pid that no process has any more: a child that has ended and been reaped.
pid_t endedProcessId() {
    const pid_t child = fork();
    // _exit() ends the child without running the exit handlers or flushing the output buffers it
    // inherited from the test process.
    if (child == 0) _exit(0);
    int status = 0;
    // Until it is reaped, an ended child still occupies its process id and would look alive to a
    // check by pid.
    waitpid(child, &status, 0);
    return child;
}

TEST_F(EngineCache, LeftoverTemporaryFilesOfEndedSavesArePruned) {
    enable();
    const std::string base = engine->getCachePath(&model, "_ x _", &options);
    // Temporary names have the form entry, pid, number, `.tmp`. The pid tells whether the owner
    // still runs: this one goes although it is brand new, and the next one stays. A name without a
    // pid is judged by age, so the hour-old one goes and the fresh one stays.
    const std::string deadOwner = base + "." + std::to_string(endedProcessId()) + ".0.tmp";
    const std::string liveOwner = base + "." + std::to_string(getpid()) + ".999.tmp";
    const std::string oldFixedName = base + ".tmp";  // the single name used before
    const std::string freshFixedName = engine->getCachePath(&model, "_ y _", &options) + ".tmp";
    const std::string notOurs = (dir / "someone-else.dat.1.2.tmp").string();
    for (const std::string& p : {deadOwner, liveOwner, oldFixedName, freshFixedName, notOurs})
        writeFile(p, 0, std::time(nullptr));
    fs::last_write_time(oldFixedName, std::time(nullptr) - 3600);

    // The save itself does the cleaning. No test code calls pruneCache() here and both limits are
    // 0, so leftovers go even when the age and size passes are off.
    engine->saveToCache(&model, "_ a _", &options, {1, 2, 3}, 22050);

    EXPECT_FALSE(fs::exists(deadOwner));
    EXPECT_FALSE(fs::exists(oldFixedName));
    EXPECT_TRUE(fs::exists(liveOwner)) << "a save still in progress keeps its file";
    EXPECT_TRUE(fs::exists(freshFixedName));
    EXPECT_TRUE(fs::exists(notOurs));
    // The save itself leaves no temporary file behind.
    int temporaries = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        temporaries += e.path().extension() == ".tmp";
    // The three are liveOwner, freshFixedName and notOurs; a fourth would be the save's own file.
    EXPECT_EQ(temporaries, 3);
}

TEST_F(EngineCache, PlantedEntriesAreRefusedWithoutWaitingOrFollowing) {
    enable();
    const std::string victim = (dir / "victim").string();
    engine->saveToCache(&model, "_ seed _", &options, {1}, 22050);  // creates the folder
    // Dated two hours back so that a refresh of its time through the planted link would show in
    // the comparison after the loop.
    writeFile(victim, 4, std::time(nullptr) - 7200);
    const std::time_t victimTime = fs::last_write_time(victim);

    struct Case {
        const char* phonemes;
        std::function<void(const std::string&)> plant;
    };
    const Case cases[] = {
        {"_ fifo _", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"_ zero _", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
        {"_ link _", [&](const std::string& p) { ASSERT_EQ(symlink(victim.c_str(), p.c_str()), 0); }},
        {"_ folder _", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }},
    };
    for (const Case& c : cases) {
        const std::string path = engine->getCachePath(&model, c.phonemes, &options);
        // An ASSERT that fails inside the function returns only from that function, so the loop
        // goes on to the lookup.
        c.plant(path);
        std::vector<int16_t> back;
        int rate = 0;
        // A FIFO would block open() for ever and /dev/zero never ends: the
        // test's time limit catches either.
        EXPECT_FALSE(engine->getFromCache(&model, c.phonemes, &options, back, rate)) << c.phonemes;
        EXPECT_TRUE(back.empty()) << c.phonemes;
    }
    EXPECT_EQ(fs::last_write_time(victim), victimTime) << "a hit must not touch a link's target";

    // An entry larger than any request can produce is refused too.
    const std::string big = engine->getCachePath(&model, "_ big _", &options);
    {
        std::ofstream out(big, std::ios::binary);
        // Seeking past the end and writing one byte gives the file its size without writing all of
        // it. The size is 2 * maximum + 3 bytes, one whole sample over the limit plus an odd byte.
        out.seekp(static_cast<std::streamoff>(talvexengine::maxRequestSamples()) * 2 + 2);
        out.put('x');
    }
    std::vector<int16_t> back;
    int rate = 0;
    EXPECT_FALSE(engine->getFromCache(&model, "_ big _", &options, back, rate));

    // A link planted at a temporary name is never written through.
    const std::string target = engine->getCachePath(&model, "_ t _", &options);
    ASSERT_EQ(symlink(victim.c_str(), (target + ".tmp").c_str()), 0);
    engine->saveToCache(&model, "_ t _", &options, {7, 8}, 22050);
    // The victim must still hold its four bytes, and the entry itself must have been stored
    // properly despite the link beside it.
    EXPECT_EQ(readFile(victim), "xxxx");
    ASSERT_TRUE(engine->getFromCache(&model, "_ t _", &options, back, rate));
    EXPECT_EQ(back, (std::vector<int16_t>{7, 8}));
}

}  // namespace
